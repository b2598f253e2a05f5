// Pictures of the fighting hero on the offscreen driver: its shield bubble with the combat
// numbers rising over it beside a fixture target, and the same hero stealthed at 35 %.

#include <gtest/gtest.h>

#include <iostream>

#include "engine/core/paths.h"
#include "engine/render/camera3d.h"
#include "engine/render/gl_context.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "game/player/player_demo.h"
#include "support/player_fixture.h"

namespace {

using game::Player;
using testing_support::UnitKind;

constexpr glm::ivec2 SIZE{960, 540};

class PlayerPictures : public testing_support::PlayerTest {
protected:
    Player* p = nullptr;
    eng::Camera3D* camera = nullptr;

    void SetUp() override {
        PlayerTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        ASSERT_TRUE(tree.change_scene_to_file("scenes/PlayerDemo"));
        tree.step(0.0);
        auto* demo = dynamic_cast<game::PlayerDemo*>(tree.current_scene());
        ASSERT_NE(demo, nullptr);
        world = demo;
        p = demo->player();
        ASSERT_NE(p, nullptr);
        camera = demo->find_child_of<eng::Camera3D>();
        eng::Camera3D::set_viewport_size(glm::vec2(SIZE));
        step(10);
    }
    void TearDown() override {
        eng::Camera3D::set_viewport_size({1280, 720});
        eng::paths::set_data_root("");
        PlayerTest::TearDown();
    }

    std::vector<uint8_t> render(const std::string& file) {
        eng::RenderTarget target;
        EXPECT_TRUE(target.resize(SIZE));
        eng::TreeRenderer renderer;
        EXPECT_TRUE(renderer.ok()) << renderer.error();
        renderer.draw(tree, target.framebuffer(), SIZE);
        std::vector<uint8_t> px = eng::read_pixels(target.framebuffer(), SIZE);
        const std::string path = std::string(::testing::TempDir()) + file;
        eng::write_png(path, px, SIZE);
        std::cout << "[ picture  ] " << path << "\n";
        return px;
    }
    /// Pixels within `half` of a world point's place on screen that pass the test.
    template <class Test>
    int count_near(const std::vector<uint8_t>& px, glm::vec3 at, glm::ivec2 half, Test test) const {
        const glm::vec2 c = camera->unproject_position(at);
        int n = 0;
        for (int y = std::max(0, int(c.y) - half.y); y < std::min(SIZE.y, int(c.y) + half.y); ++y)
            for (int x = std::max(0, int(c.x) - half.x); x < std::min(SIZE.x, int(c.x) + half.x); ++x) {
                const uint8_t* q = &px[(size_t(y) * SIZE.x + size_t(x)) * 4];
                n += test(int(q[0]), int(q[1]), int(q[2]));
            }
        return n;
    }
    /// The mean colour difference of two pictures over a box around a world point.
    double difference_near(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, glm::vec3 at,
                           glm::ivec2 half) const {
        const glm::vec2 c = camera->unproject_position(at);
        double sum = 0.0;
        int n = 0;
        for (int y = std::max(0, int(c.y) - half.y); y < std::min(SIZE.y, int(c.y) + half.y); ++y)
            for (int x = std::max(0, int(c.x) - half.x); x < std::min(SIZE.x, int(c.x) + half.x); ++x) {
                const size_t i = (size_t(y) * SIZE.x + size_t(x)) * 4;
                for (int k = 0; k < 3; ++k) sum += std::abs(int(a[i + k]) - int(b[i + k]));
                ++n;
            }
        return n ? sum / (3.0 * n) : 0.0;
    }
};

TEST_F(PlayerPictures, TheShieldBubbleAndTheNumbersThenTheStealthedHero) {
    if (!eng::shared_test_context()) GTEST_SKIP() << "no GL context on this machine: " << eng::shared_context_error();

    // A fixture target beside the hero, drawn as a grey pillar so the picture shows it.
    testing_support::TestUnit* target = spawn_unit(UnitKind::Character, {1.9f, 0.0f, 0.6f}, "Target");
    auto* look = target->make_child<eng::MeshInstance3D>("Look");
    look->mesh = std::make_shared<eng::CapsuleMesh>(0.35f, 1.8f);
    look->material_override = eng::StandardMaterial::colored({0.55f, 0.55f, 0.58f, 1.0f});
    look->set_position({0.0f, 0.9f, 0.0f});
    p->set_facing_yaw(0.0);  // facing the camera
    step(2);
    const std::vector<uint8_t> plain = render("player_plain.png");

    // The target's blows: the first is taken by the bubble, then a hit, a critical one and a heal.
    p->_apply_shield(400.0);
    p->take_damage(60.0, target);
    run_for(0.2);
    p->_spawn_damage_text(57.0);
    run_for(0.15);
    p->_spawn_heal_text(24.5);
    run_for(0.15);
    p->_spawn_damage_text(123.9, true);
    run_for(0.05);
    const std::vector<eng::Label3D*> labels = floating_numbers();
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_TRUE(labels[0]->text.starts_with("护盾 -"));
    EXPECT_EQ(labels[1]->text, "57");
    EXPECT_EQ(labels[2]->text, "+25");
    EXPECT_EQ(labels[3]->text, "暴击 123");
    const std::vector<uint8_t> shielded = render("player_shield_numbers.png");

    // The bubble tints the hero's surroundings cyan where the plain picture shows sky and grass.
    const glm::vec3 chest = p->global_position() + glm::vec3(0.0f, 0.8f, 0.0f);
    const auto cyan_gain = [&] {
        const glm::vec2 c = camera->unproject_position(chest);
        int n = 0;
        for (int y = std::max(0, int(c.y) - 120); y < std::min(SIZE.y, int(c.y) + 120); ++y)
            for (int x = std::max(0, int(c.x) - 120); x < std::min(SIZE.x, int(c.x) + 120); ++x) {
                const size_t i = (size_t(y) * SIZE.x + size_t(x)) * 4;
                n += int(shielded[i + 2]) - int(plain[i + 2]) > 12 && int(shielded[i]) - int(plain[i]) < 8;
            }
        return n;
    };
    EXPECT_GT(cyan_gain(), 2000);

    // The critical number in warm yellow and the heal in green over the hero. (The plain hit
    // rises into the overhead labels, which may draw over it: the unit tests check its colour.)
    const auto yellow = [](int r, int g, int b) { return r > 200 && g > 180 && g < 230 && b < 90; };
    const auto green = [](int r, int g, int b) { return g > 200 && r < 150 && b < 150; };
    const glm::vec3 overhead = p->global_position() + glm::vec3(0.0f, 2.0f, 0.0f);
    EXPECT_GT(count_near(shielded, overhead, {150, 100}, yellow) - count_near(plain, overhead, {150, 100}, yellow), 300);
    EXPECT_GT(count_near(shielded, overhead, {150, 100}, green) - count_near(plain, overhead, {150, 100}, green), 60);

    // Stealthed without the bubble: the hero lets the background through at 35 %.
    p->_clear_shield();
    p->_apply_stealth(30.0);
    run_for(1.0);
    ASSERT_TRUE(floating_numbers().empty());
    const std::vector<uint8_t> stealthed = render("player_stealthed.png");
    const glm::vec3 body = p->global_position() + glm::vec3(0.0f, 0.7f, 0.0f);
    const double hidden = difference_near(stealthed, plain, body, {25, 40});
    EXPECT_GT(hidden, 15.0) << "the hero looks different when stealthed";
    const glm::vec3 beside = target->global_position() + glm::vec3(0.0f, 0.9f, 0.0f);
    EXPECT_LT(difference_near(stealthed, plain, beside, {15, 30}), 3.0) << "the fixture target does not change";
}

}  // namespace
