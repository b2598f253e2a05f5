// Each standard-material draw runs a program built with only the parts it needs; the
// picture must be the one the whole program draws, for every kind of material.

#include <cmath>

#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/standard_variants.h"
#include "engine/render/texture.h"
#include "render_fixture.h"

namespace {

std::shared_ptr<eng::Texture> checker() {
    std::vector<uint8_t> px;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t v = ((x + y) & 1) ? 255 : 40;
            px.insert(px.end(), {v, uint8_t(255 - v / 2), 90, uint8_t(((x / 2 + y) & 1) ? 255 : 0)});
        }
    auto t = eng::Texture::from_pixels(8, 8, std::move(px));
    t->filter = false;
    return t;
}

class StandardVariantsTest : public RenderTest {
protected:
    /// A fogged, sunlit yard with a lamp: a ground and one sphere for each kind of material.
    void build_yard() {
        eng::Node3D* w = make_world({0, 6, 9}, {0, 0.5f, 0});
        env_->environment.ambient_energy = 0.3f;
        env_->environment.fog_enabled = true;
        env_->environment.fog_color = {0.6f, 0.7f, 0.8f};
        env_->environment.fog_density = 0.05f;
        auto* sun = w->make_child<eng::DirectionalLight3D>();
        sun->set_rotation({-1.0f, 0.6f, 0});
        sun->shadow_enabled = true;
        auto* lamp = w->make_child<eng::OmniLight3D>();
        lamp->set_position({1.5f, 1.5f, 1.5f});
        lamp->light_color = {1.0f, 0.6f, 0.3f};
        lamp->omni_range = 6.0f;

        auto ground = eng::StandardMaterial::colored({0.7f, 0.7f, 0.6f, 1});
        add(w, std::make_shared<eng::PlaneMesh>(glm::vec2(30.0f)), ground, {0, 0, 0});

        auto material = [](auto&& change) {
            auto m = eng::StandardMaterial::colored({0.8f, 0.5f, 0.4f, 1});
            change(*m);
            return m;
        };
        const auto tex = checker();
        const std::shared_ptr<eng::StandardMaterial> kinds[] = {
            material([](eng::StandardMaterial&) {}),
            material([&](eng::StandardMaterial& m) { m.albedo_texture = tex; }),
            material([&](eng::StandardMaterial& m) { m.albedo_texture = tex, m.alpha_scissor = 0.5f; }),
            material([](eng::StandardMaterial& m) { m.unshaded = true; }),
            material([](eng::StandardMaterial& m) { m.flat_shading = true; }),
            material([](eng::StandardMaterial& m) { m.receive_shadows = false; }),
            material([](eng::StandardMaterial& m) { m.disable_fog = true, m.metallic = 0.8f, m.roughness = 0.2f; }),
            material([](eng::StandardMaterial& m) { m.emission_enabled = true, m.emission = {0.3f, 0.1f, 0}; }),
            material([](eng::StandardMaterial& m) { m.albedo_color.a = 0.5f; }),
        };
        auto sphere = std::make_shared<eng::SphereMesh>(0.5f, 1.0f, 24, 12);
        for (size_t i = 0; i < std::size(kinds); ++i)
            add(w, sphere, kinds[i], {float(i % 5) * 1.3f - 2.6f, 0.5f, float(i / 5) * 1.6f - 0.8f});
        // A tall box whose shadow falls across the spheres.
        add(w, std::make_shared<eng::BoxMesh>(glm::vec3(0.4f, 3.0f, 0.4f)), ground, {-1.0f, 1.5f, -2.5f});
    }

    void add(eng::Node* parent, const eng::MeshPtr& mesh, const eng::MaterialPtr& material, glm::vec3 at) {
        auto* m = parent->make_child<eng::MeshInstance3D>();
        m->mesh = mesh;
        m->material_override = material;
        m->set_position(at);
    }

    std::vector<uint8_t> draw_with(bool variants) {
        renderer_->renderer().set_program_variants(variants);
        draw();
        renderer_->renderer().set_program_variants(true);
        return pixels_;
    }
};

TEST_F(StandardVariantsTest, EveryKindOfMaterialLooksAsTheWholeProgramDrawsIt) {
    build_yard();
    const std::vector<uint8_t> whole = draw_with(false);
    const std::vector<uint8_t> lean = draw_with(true);
    EXPECT_EQ(differing(whole, lean), 0);
    auto dark = [](const std::vector<uint8_t>& px) {
        int n = 0;
        for (size_t i = 0; i + 3 < px.size(); i += 4) n += px[i] + px[i + 1] + px[i + 2] < 200;
        return n;
    };
    EXPECT_GT(dark(lean), 20) << "the yard shows a shadow";
    // A second frame takes the programs already built.
    EXPECT_EQ(differing(draw_with(true), whole), 0);
}

// What a draw needs follows its material and frame; a part the material cannot use is left out.
TEST(StandardParts, FollowTheMaterialAndTheFrame) {
    namespace sp = eng::standard_parts;
    eng::StandardMaterial plain, unshaded, scissor, flat, dull;
    unshaded.unshaded = true;
    scissor.alpha_scissor = 0.5f;
    flat.flat_shading = true;
    dull.receive_shadows = false;
    struct Case {
        const eng::StandardMaterial* m;
        bool textured, blended, shadows, fog;
        uint32_t parts;
    };
    const Case cases[] = {
        {&plain, false, false, true, true, sp::LIGHTING | sp::SHADOW | sp::FOG},
        {&plain, true, false, true, false, sp::TEXTURE | sp::LIGHTING | sp::SHADOW},
        {&plain, false, true, false, false, sp::DISCARD | sp::LIGHTING},
        {&scissor, false, false, false, false, sp::DISCARD | sp::LIGHTING},
        // Unshaded: no lighting, so neither flat normals nor shadows.
        {&unshaded, false, false, true, true, sp::FOG},
        {&flat, false, false, false, false, sp::LIGHTING | sp::FLAT},
        {&dull, false, false, true, false, sp::LIGHTING},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eng::standard_parts_for(*c.m, c.textured, c.blended, c.shadows, c.fog, false), c.parts)
            << "case " << (&c - cases);
    EXPECT_EQ(eng::standard_parts_for(plain, false, false, false, false, true), sp::LIGHTING | sp::SKINNED);
}

}  // namespace
