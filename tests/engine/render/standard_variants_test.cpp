// Each standard-material draw runs a program built with only the parts it needs; the
// picture must be the one the whole program draws, for every kind of material.

#include <cmath>

#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/render_shaders.h"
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
            // Unshaded ones share a program whatever they use of it: textured, cut, unfogged.
            material([&](eng::StandardMaterial& m) { m.unshaded = true, m.albedo_texture = tex, m.alpha_scissor = 0.5f; }),
            material([](eng::StandardMaterial& m) { m.unshaded = true, m.disable_fog = true, m.albedo_color.a = 0.6f; }),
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

// Each draw takes only the point lights that reach it, and a program with room for just
// those; a second sun and a single shadow cascade choose their own programs too. None of it
// may change a pixel: a light dropped from a draw it does reach (a box measured in the
// wrong space, a batch taking only its first member's lights, room for fewer lights than
// reach) shows as a dark patch.
TEST_F(StandardVariantsTest, DrawsLitByTheirOwnPointLightsLookAsTheWholeProgramDrawsThem) {
    eng::Node3D* w = make_world({0, 7, 9}, {0, 0, 0});
    env_->environment.ambient_energy = 0.15f;
    auto* sun = w->make_child<eng::DirectionalLight3D>();
    sun->set_rotation({-1.1f, 0.5f, 0});
    sun->shadow_enabled = true;
    auto* second_sun = w->make_child<eng::DirectionalLight3D>();
    second_sun->set_rotation({-0.6f, -2.0f, 0});
    second_sun->light_energy = 0.3f;
    add(w, std::make_shared<eng::PlaneMesh>(glm::vec2(40.0f)), eng::StandardMaterial::colored({0.6f, 0.6f, 0.6f, 1}),
        {0, 0, 0});
    // A row of boxes of one mesh and material (one batch) across the lamps' reach, and two
    // balls under three lamps at once.
    auto box = std::make_shared<eng::BoxMesh>(glm::vec3(0.8f));
    auto boxes = eng::StandardMaterial::colored({0.8f, 0.7f, 0.5f, 1});
    for (int i = 0; i < 7; ++i) add(w, box, boxes, {float(i) * 1.6f - 4.8f, 0.4f, 0.0f});
    auto ball = std::make_shared<eng::SphereMesh>(0.5f, 1.0f, 24, 12);
    add(w, ball, eng::StandardMaterial::colored({0.5f, 0.6f, 0.9f, 1}), {3.5f, 0.5f, 2.0f});
    add(w, ball, eng::StandardMaterial::colored({0.9f, 0.5f, 0.6f, 0.6f}), {-3.0f, 0.5f, 2.2f});
    struct Lamp {
        glm::vec3 at, colour;
        float range;
    };
    const Lamp lamps[] = {
        {{-4.8f, 1.2f, 0.8f}, {1.0f, 0.5f, 0.2f}, 2.2f},   // the leftmost boxes only
        {{15.0f, 1.0f, 15.0f}, {0.2f, 1.0f, 0.2f}, 3.0f},  // only the ground, out of view
        {{3.0f, 1.5f, 2.8f}, {0.3f, 0.4f, 1.0f}, 2.5f},    // the three around the blue ball
        {{4.3f, 1.0f, 1.2f}, {1.0f, 1.0f, 0.3f}, 2.5f},
        {{3.5f, 2.0f, 1.5f}, {1.0f, 0.2f, 0.8f}, 2.0f},
        {{-3.0f, 1.6f, 3.0f}, {0.9f, 0.9f, 1.0f}, 2.0f},   // the see-through ball
    };
    std::vector<eng::OmniLight3D*> made;
    for (const Lamp& l : lamps) {
        auto* lamp = w->make_child<eng::OmniLight3D>();
        lamp->set_position(l.at);
        lamp->light_color = l.colour;
        lamp->omni_range = l.range;
        made.push_back(lamp);
    }
    for (const int cascades : {4, 1}) {
        SCOPED_TRACE(cascades);
        eng::RenderLimits limits;
        limits.max_shadow_cascades = cascades;
        renderer_->renderer().set_limits(limits);
        for (const bool two_suns : {true, false}) {
            second_sun->set_visible(two_suns);
            const std::vector<uint8_t> whole = draw_with(false);
            EXPECT_EQ(differing(whole, draw_with(true)), 0) << (two_suns ? "two suns" : "one sun");
        }
    }
    renderer_->renderer().set_limits({});
    // The lamps do show: without them the same view is darker in many places.
    const std::vector<uint8_t> lit = draw_with(true);
    for (eng::OmniLight3D* lamp : made) lamp->set_visible(false);
    EXPECT_GT(differing(lit, draw_with(true)), 200);
}

// Combinations that differ only in parts a uniform switches off share a program: each
// program a software renderer links holds a megabyte or more.
TEST_F(StandardVariantsTest, CombinationsThatShareAProgramGetTheSameOne) {
    namespace sp = eng::standard_parts;
    eng::StandardVariants variants;
    namespace sh = eng::shaders;
    const std::string defines = "#define MAX_BONES " + std::to_string(sh::MAX_BONES) + "\n#define MAX_OMNI " +
                                std::to_string(sh::MAX_OMNI) + "\n#define MAX_CASCADES " +
                                std::to_string(sh::MAX_CASCADES) + "\n";
    struct Case {
        uint32_t a, b;
        bool shared;
    };
    const Case cases[] = {
        {0, sp::TEXTURE | sp::DISCARD, true},
        {sp::FOG, sp::TEXTURE, true},
        {sp::LIGHTING | sp::SHADOW | sp::FOG, sp::LIGHTING | sp::SHADOW | sp::FOG | (1u << sp::OMNI_SHIFT), true},
        {sp::SKINNED, sp::SKINNED | sp::TEXTURE, true},
        {0, sp::SKINNED, false},
        {sp::LIGHTING | sp::SHADOW | sp::FOG, sp::LIGHTING | sp::SHADOW | sp::FOG | sp::FLAT, true},
        {sp::LIGHTING | (1u << sp::OMNI_SHIFT), sp::LIGHTING | sp::FLAT | (1u << sp::OMNI_SHIFT), true},
        {sp::LIGHTING, sp::LIGHTING | sp::SKINNED, false},
        {sp::LIGHTING | (1u << sp::OMNI_SHIFT), sp::LIGHTING | (2u << sp::OMNI_SHIFT), false},
        {sp::LIGHTING, sp::LIGHTING | sp::SHADOW, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " and " << c.b);
        eng::GlProgram* a = variants.get(c.a, defines);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a == variants.get(c.b, defines), c.shared);
    }
}

// A combination is drawn by a program that holds every part it uses: room for at least its
// point lights, and none of the cuts (one sun, one cascade, fewer shadow taps) it does not take.
TEST(StandardParts, TheProgramForACombinationHoldsAllItUses) {
    namespace sp = eng::standard_parts;
    constexpr uint32_t USES = sp::TEXTURE | sp::DISCARD | sp::LIGHTING | sp::FLAT | sp::SHADOW | sp::FOG | sp::SKINNED;
    constexpr uint32_t CUTS = sp::ONE_SUN | sp::ONE_CASCADE | sp::ONE_TAP | sp::TWO_TAPS;
    for (uint32_t parts = 0; parts < sp::COUNT; ++parts) {
        const uint32_t program = eng::standard_program_parts(parts);
        ASSERT_LT(program, sp::COUNT) << parts;
        EXPECT_EQ(program & parts & USES, parts & USES) << parts;
        EXPECT_EQ(program & CUTS & ~parts, 0u) << parts;
        EXPECT_GE(eng::omni_slots(program), eng::omni_slots(parts)) << parts;
        EXPECT_EQ(program & sp::SKINNED, parts & sp::SKINNED) << parts;
        EXPECT_EQ(eng::standard_program_parts(program), program) << parts;
    }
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

    // Room for the point lights that reach the draw, in a few steps; the frame's suns,
    // cascades and filter. An unshaded draw takes none of it, a shadowless one no shadow parts.
    const int counts[] = {0, 1, 2, 3, 4, 5, 8};
    const int room[] = {0, 1, 2, 4, 4, 8, 8};
    for (size_t i = 0; i < std::size(counts); ++i) {
        EXPECT_EQ(eng::omni_slots(eng::standard_parts_for(plain, false, false, true, false, false, counts[i])), room[i])
            << counts[i] << " lights";
        EXPECT_EQ(eng::omni_slots(eng::standard_parts_for(unshaded, false, false, true, false, false, counts[i])), 0);
    }
    const eng::FrameShading lean{1, 1, 1};
    EXPECT_EQ(eng::standard_parts_for(plain, false, false, true, false, false, 0, lean),
              sp::LIGHTING | sp::SHADOW | sp::ONE_SUN | sp::ONE_CASCADE | sp::ONE_TAP);
    EXPECT_EQ(eng::standard_parts_for(dull, false, false, true, false, false, 0, lean), sp::LIGHTING | sp::ONE_SUN);
    EXPECT_EQ(eng::standard_parts_for(unshaded, false, false, true, false, false, 3, lean), 0u);
}

}  // namespace
