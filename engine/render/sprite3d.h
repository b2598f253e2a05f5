#pragma once
// Flat textured quads in the world: sprites (textures made in code from pixel
// buffers or read from files) and the shared base that Label3D builds on.
// Billboarded quads turn to the camera; others lie in the node's own x-y plane.

#include <memory>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/texture.h"

namespace eng {

class SpriteBase3D : public GeometryInstance3D {
public:
    using GeometryInstance3D::GeometryInstance3D;
    float pixel_size = 0.01f;       ///< metres per texel
    bool billboard = false;         ///< face the camera
    bool no_depth_test = false;     ///< drawn over everything
    glm::vec4 modulate{1.0f};
    bool centered = true;
    glm::vec2 offset{0.0f};         ///< in texels
    bool double_sided = true;
    bool shaded = false;

    /// The texture drawn now (null: nothing to draw).
    virtual TexturePtr draw_texture() const = 0;
    /// Texels of the picture the quad shows (of `draw_texture()`, or of its part of an atlas page).
    virtual glm::ivec2 picture_size() const;
    /// The quad's placement in world space for a camera basis (columns: right, up, back).
    glm::mat4 quad_transform(const glm::mat3& camera_basis) const;
    /// The material the quad is drawn with (kept in step with the flags).
    const StandardMaterial& quad_material() const;
    /// The unit quad in the x-y plane, facing +z, shared by every sprite and label.
    static const MeshPtr& quad_mesh();

private:
    // Held in the sprite itself, so a new sprite or label asks the heap for no material
    // when first drawn (a pool of floating texts makes its labels long before they show).
    mutable StandardMaterial material_;
};

class Sprite3D : public SpriteBase3D {
public:
    explicit Sprite3D(std::string name = "Sprite3D") : SpriteBase3D(std::move(name)) {}
    const char* kind() const override { return "Sprite3D"; }
    TexturePtr texture;
    TexturePtr draw_texture() const override { return texture; }
};

}  // namespace eng
