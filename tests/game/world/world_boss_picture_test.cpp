// A world boss standing in the forest's edge, drawn on the offscreen driver at 1280 × 720
// with the player looking at it: the picture is written to the test's folder.

#include <gtest/gtest.h>

#include "engine/render/camera3d.h"
#include "game/game_setup.h"
#include "game/player/player.h"
#include "game/startup/menu_flow.h"
#include "game/world/forest_camp.h"
#include "game/world_events/world_boss.h"
#include "support/offscreen_picture.h"

namespace {

using game::WorldBoss;

class WorldBossPicture : public testing_support::NewGamePictureTest {};

TEST_F(WorldBossPicture, TheBossStandsInFrontOfThePlayerInForestEdge) {
    if (IsSkipped()) return;
    ASSERT_TRUE(tree.change_scene_to_file("scenes/ForestEdge"));
    step(3);
    auto* driver = dynamic_cast<game::ForestCamp*>(tree.current_scene());
    ASSERT_NE(driver, nullptr);
    auto* hero = dynamic_cast<game::Player*>(driver->_player.get());
    ASSERT_NE(hero, nullptr);
    hero->close_operation_guide();
    WorldBoss* boss = game::world_boss(&tree);
    ASSERT_NE(boss, nullptr);
    const std::vector<uint8_t> before = shoot("forest_edge.png");

    boss->force_spawn("green", "green_blob_worldboss", "scenes/ForestEdge", eng::clock::unix_time(), 25);
    boss->spawn_now_if_here();
    auto* body = dynamic_cast<eng::Node3D*>(boss->spawned_node("green"));
    ASSERT_NE(body, nullptr);
    // The player a few metres from it, facing it, so the following camera has it in view.
    const glm::vec3 at = body->global_position();
    hero->set_global_position(at + glm::vec3(0.0f, 0.0f, 9.0f));
    hero->velocity = glm::vec3(0.0f);
    body->set_physics_process(false);
    step(120);
    const std::vector<uint8_t> with_boss = shoot("forest_edge_world_boss.png");
    const glm::vec2 c = driver->_camera.get()->unproject_position(body->global_position() + glm::vec3(0, 1.5f, 0));
    EXPECT_GT(ink(before, with_boss, around(c, {120, 120})), 2000) << "the boss's body where it stands";
}

}  // namespace
