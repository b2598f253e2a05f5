#pragma once
// Meshes: surfaces of vertex arrays (positions, normals, UVs, colours, bone
// indices and weights, indices) with one material each. Array meshes hold what
// they are given; primitive meshes (primitive_mesh.h) build theirs from sizes.
// GPU buffers are made lazily by the renderer, so meshes exist headless.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/aabb.h"

namespace eng {

class Material;

/// The vertex arrays of one surface; optional arrays are empty or as long as `positions`.
struct SurfaceArrays {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> colors;
    std::vector<glm::ivec4> bones;   ///< up to four bone indices per vertex
    std::vector<glm::vec4> weights;  ///< their weights
    std::vector<uint32_t> indices;   ///< triangle list; empty means every three vertices make one

    size_t vertex_count() const { return positions.size(); }
    size_t triangle_count() const { return (indices.empty() ? positions.size() : indices.size()) / 3; }
    /// The three vertex numbers of triangle `t`.
    void triangle(size_t t, uint32_t out[3]) const;
    Aabb bounds() const;
};

/// GPU buffers of one surface, made and owned by the renderer.
struct GpuSurface {
    uint32_t vao = 0, vbo = 0, ibo = 0;
    int32_t index_count = 0;
    uint64_t generation = 0;   ///< context generation the buffers belong to
    uint64_t version = 0;      ///< mesh version the buffers hold
    GpuSurface() = default;
    GpuSurface(const GpuSurface&) = delete;
    GpuSurface& operator=(const GpuSurface&) = delete;
    ~GpuSurface();
    void release();
};

class Mesh {
public:
    enum class Kind { Array, Primitive };

    Mesh() = default;
    virtual ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    virtual Kind kind() const { return Kind::Array; }

    int surface_count() const;
    /// The arrays of a surface (primitives build theirs first).
    const SurfaceArrays& surface_arrays(int surface) const;
    const std::shared_ptr<Material>& surface_material(int surface) const;
    void surface_set_material(int surface, std::shared_ptr<Material> material);
    /// Adds a surface; returns its number.
    int add_surface(SurfaceArrays arrays, std::shared_ptr<Material> material = nullptr);
    void clear_surfaces();
    /// Puts `arrays` in the place of a surface's arrays and hands the old ones back, so a
    /// mesh baked again and again can reuse their room.
    void swap_surface_arrays(int surface, SurfaceArrays& arrays);
    /// Bounds of every surface in the mesh's own space.
    Aabb aabb() const;

    /// Changes with every change of geometry, and no two meshes ever share a number, so
    /// (mesh, version) names one geometry even after a freed mesh's memory is reused.
    /// GPU copies and the renderer's merged static geometry compare against it.
    uint64_t version() const { return version_; }
    /// Renderer access to a surface's buffers.
    GpuSurface& gpu_surface(int surface) const;
    /// Triangles of a surface, without making arrays the mesh has let go of.
    size_t surface_triangle_count(int surface) const;
    /// Called by the renderer once a surface's GPU copy holds its arrays: a mesh that can make
    /// them again (`remakes_arrays`) lets go of its CPU copy, and makes it again when asked
    /// for it (a lost context uploads again). The geometry and its version stay the same.
    void arrays_uploaded(int surface) const;
    /// Whether the mesh holds a surface's arrays on the CPU now (false once let go of).
    bool holds_arrays(int surface) const;

    /// A new array mesh with copies of every surface (materials shared, as a resource copy would).
    std::shared_ptr<Mesh> copy_as_array_mesh() const;

    /// The geometry to draw when the mesh's bounds cover `radius` pixels (or shadow texels)
    /// from their centre: a rounded primitive gives a copy with fewer segments while its
    /// outline stays within half a pixel of the full one; any other mesh gives itself.
    virtual const Mesh& level_of_detail(float radius) const { return *this; }
    /// The same outline in fewer triangles: no inner rows along a straight side, no triangles
    /// of no area, the normals and UVs of the corners it keeps as they were (the shading
    /// between them may differ a little). A primitive makes it once and keeps it while its
    /// geometry stays; any other mesh gives itself.
    virtual const Mesh& lean_level() const { return *this; }

protected:
    /// Primitives rebuild their surfaces here when their sizes changed.
    virtual void build() const {}
    void mark_dirty() { dirty_ = true; }
    /// Whether `remake_arrays` can make a surface's arrays again, exactly as they were.
    virtual bool remakes_arrays() const { return false; }
    virtual void remake_arrays(int surface, SurfaceArrays& out) const {}
    /// Adds a surface that `remake_arrays` makes when first asked for, given its triangles and
    /// the bounds of the whole mesh with it.
    int add_surface_made_later(size_t triangles, const Aabb& mesh_bounds, std::shared_ptr<Material> material);
    /// Leaves the mesh one surface that `remake_arrays` makes, as `clear_surfaces` then
    /// `add_surface_made_later` would, in the place of the one it had: a mesh made over and
    /// over keeps its surface's records and asks the heap for nothing.
    void replace_with_surface_made_later(size_t triangles, const Aabb& mesh_bounds, std::shared_ptr<Material> material);

    struct Surface {
        SurfaceArrays arrays;
        std::shared_ptr<Material> material;
        std::unique_ptr<GpuSurface> gpu = std::make_unique<GpuSurface>();
        bool dropped = false;   ///< `arrays` let go of once uploaded (see `arrays_uploaded`)
        size_t triangles = 0;   ///< their triangles, while dropped
    };
    void ensure() const;
    mutable std::vector<Surface> surfaces_;
    mutable bool dirty_ = false;
    static uint64_t next_version();
    mutable uint64_t version_ = next_version();
    mutable uint64_t aabb_version_ = 0;  ///< the version `aabb_` was worked out for
    mutable Aabb aabb_;
    std::shared_ptr<Material> primitive_material_;  ///< primitives keep their material across rebuilds
};

using MeshPtr = std::shared_ptr<Mesh>;

/// Flat normals for a triangle list that has none, or smooth ones (see mesh_builder.h for generation).
void generate_smooth_normals(SurfaceArrays& arrays);

}  // namespace eng
