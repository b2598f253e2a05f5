#pragma once
// One builder for geometry made in code: triangles and quads, fans, tubes along
// a path, ribbons between two rails, crescent bands and indexed polygons.
// Vertices added without a normal get smooth normals when the surface is taken.

#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/mesh.h"

namespace eng {

class MeshBuilder {
public:
    /// Colour given to the vertices added from now on (none: the surface has no colour array).
    void set_color(glm::vec4 color) { color_ = color, has_color_ = true; }

    uint32_t add_vertex(glm::vec3 position, glm::vec2 uv = {});
    uint32_t add_vertex(glm::vec3 position, glm::vec3 normal, glm::vec2 uv = {});
    /// A triangle, counter-clockwise seen from its front.
    void add_triangle(uint32_t a, uint32_t b, uint32_t c);
    void add_quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);

    /// A fan from `center` through the rim points; `closed` joins the last rim point to the first.
    void add_fan(glm::vec3 center, const std::vector<glm::vec3>& rim, bool closed = true);
    /// A tube of `sides` faces along `path`, with one radius per path point (or one for all).
    void add_tube(const std::vector<glm::vec3>& path, const std::vector<float>& radii, int sides = 8,
                  bool capped = true);
    /// A strip between two rails of equal length.
    void add_ribbon(const std::vector<glm::vec3>& left, const std::vector<glm::vec3>& right);
    /// A crescent in the x-z plane around `center`: outer radius `radius`, widest `width` at
    /// mid-arc, narrowing to points at the arc's ends (angles in radians from +z toward +x).
    void add_crescent(glm::vec3 center, float radius, float width, float from_angle, float to_angle,
                      int segments = 24);
    /// A polygon given as points and a triangle index list into them (out-of-range indices are skipped).
    void add_polygon(const std::vector<glm::vec3>& points, const std::vector<uint32_t>& indices);

    size_t vertex_count() const { return arrays_.positions.size(); }
    /// The arrays built so far (normals generated where missing); the builder is left empty.
    SurfaceArrays take();
    /// A new array mesh with the built surface.
    std::shared_ptr<Mesh> commit(std::shared_ptr<Material> material = nullptr);

private:
    SurfaceArrays arrays_;
    std::vector<bool> has_normal_;
    glm::vec4 color_{1.0f};
    bool has_color_ = false;
};

}  // namespace eng
