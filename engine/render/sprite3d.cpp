/*
 * Places and dresses the one unit quad that sprites and labels share. quad_transform turns texels
 * into metres and stretches the quad to the picture's size, while quad_material copies the node's
 * current flags into its own material on each call.
 */
#include "engine/render/sprite3d.h"

#include "engine/render/mesh_builder.h"

namespace eng {

const MeshPtr& SpriteBase3D::quad_mesh() {
    static MeshPtr quad = [] {
        MeshBuilder b;
        glm::vec3 n(0, 0, 1);
        // Corners run counter-clockwise seen from +z, and v is 1 at the bottom, so the picture's
        // first row lands on top.
        uint32_t a = b.add_vertex({-0.5f, -0.5f, 0}, n, {0, 1});
        uint32_t c = b.add_vertex({0.5f, -0.5f, 0}, n, {1, 1});
        uint32_t d = b.add_vertex({0.5f, 0.5f, 0}, n, {1, 0});
        uint32_t e = b.add_vertex({-0.5f, 0.5f, 0}, n, {0, 0});
        b.add_quad(a, c, d, e);
        return b.commit();
    }();
    return quad;
}

glm::ivec2 SpriteBase3D::picture_size() const {
    TexturePtr tex = draw_texture();
    return tex ? glm::ivec2(tex->width(), tex->height()) : glm::ivec2(0);
}

glm::mat4 SpriteBase3D::quad_transform(const glm::mat3& camera_basis) const {
    glm::vec2 px = glm::vec2(picture_size());
    glm::vec2 size = px * pixel_size;
    // Uncentred, the node sits at the quad's lower left corner: 200 by 100 texels at 0.01 make 2
    // by 1 metres, shifted by (1, 0.5).
    glm::vec2 shift = offset * pixel_size + (centered ? glm::vec2(0.0f) : size * 0.5f);
    Transform3D g = global_transform();
    glm::mat3 basis = g.basis;
    if (billboard) {
        glm::vec3 s = g.scale();
        // The camera's axes replace the node's rotation, but its global scale is kept.
        basis = glm::mat3(camera_basis[0] * s.x, camera_basis[1] * s.y, camera_basis[2] * s.z);
    }
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(basis[0] * size.x, 0.0f);
    m[1] = glm::vec4(basis[1] * size.y, 0.0f);
    m[2] = glm::vec4(basis[2], 0.0f);
    m[3] = glm::vec4(g.origin + basis[0] * shift.x + basis[1] * shift.y, 1.0f);
    return m;
}

// The reference is to the sprite's own material, which the next call rewrites.
const StandardMaterial& SpriteBase3D::quad_material() const {
    StandardMaterial& m = material_;
    m.albedo_texture = draw_texture();
    m.unshaded = !shaded;
    m.transparency = StandardMaterial::Transparency::Alpha;
    m.cull_mode = double_sided ? StandardMaterial::Cull::Disabled : StandardMaterial::Cull::Back;
    m.no_depth_test = no_depth_test;
    m.disable_fog = true;
    m.receive_shadows = false;
    return m;
}

}  // namespace eng
