/*
 * Loads the render demo through the scene tree's own file loader and checks that the parts of it
 * are live objects, not just parsed data. One zero-length step brings the scene up, then the sun,
 * a physics ray and the walker's animation are read at rest. Half a second of stepping follows,
 * and the walker's path is compared with its position before.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/paths.h"
#include "engine/physics/physics_world.h"
#include "engine/render/animation_player.h"
#include "engine/render/model_instance.h"
#include "game/game_setup.h"
#include "game/settings/sun_shadow_mobile.h"
#include "game/world/demo_walker.h"

namespace game::testing {
namespace {

// The demo scene opens through the ordinary scene loader, with the game's script classes behind it.
TEST(RenderDemoScene, OpensAsASceneFileWithItsScriptsRunning) {
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    eng::SceneTree tree;
    game_setup::install_scene_files(tree);
    ASSERT_TRUE(tree.change_scene_to_file("scenes/RenderDemo"));
    tree.step(0.0);
    eng::Node* scene = tree.current_scene();
    ASSERT_TRUE(scene);

    auto* sun = dynamic_cast<SunShadowMobile*>(scene->get_node("Sun"));
    ASSERT_TRUE(sun) << "the sun is the quality-following light class";
    EXPECT_TRUE(sun->is_in_group(sun_shadow_mobile::GROUP));
    EXPECT_TRUE(sun->shadow_enabled);

    // The ray drops from y = 5 to y = -5 at x = z = 6, so flat ground at height 0 is met halfway.
    auto hit = tree.service<eng::PhysicsWorld>().cast_ray({{6, 5, 6}, {6, -5, 6}});
    ASSERT_TRUE(hit) << "the ground has collision";
    EXPECT_NEAR(hit->point.y, 0.0f, 1e-3f);

    auto* walker = dynamic_cast<DemoWalker*>(scene->get_node("Walker"));
    ASSERT_TRUE(walker);
    eng::AnimationPlayer* hero = eng::find_animation_player(walker->get_node("Hero"));
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->current_animation(), "walk");
    glm::vec3 before = walker->global_position();
    for (int i = 0; i < 30; ++i) tree.step(1.0 / 60.0);
    glm::vec3 after = walker->global_position();
    glm::vec3 center(0, 0, 1);
    EXPECT_NEAR(glm::length(after - center), 2.2f, 1e-3f) << "it keeps to its circle";
    EXPECT_GT(glm::length(after - before), 0.3f);
    // The hero model faces +z: it looks the way it walks.
    glm::vec3 facing = glm::normalize(static_cast<eng::Node3D*>(walker->get_node("Hero"))->global_basis()[2]);
    // This chord points along the circle's tangent at the middle of the arc, so the final facing
    // differs from it by half the angle walked. The 0.95 limit leaves room for that: it allows
    // about 18 degrees.
    glm::vec3 heading = glm::normalize(after - before);
    EXPECT_GT(glm::dot(facing, heading), 0.95f);

    auto* slime = dynamic_cast<DemoWalker*>(scene->get_node("Slime"));
    ASSERT_TRUE(slime);
    EXPECT_EQ(slime->position(), glm::vec3(-1.2f, 0, -1.6f)) << "radius 0 stands still";
    EXPECT_EQ(eng::find_animation_player(slime)->current_animation(), "CharacterArmature|Idle");
    eng::paths::set_data_root("");
}

}  // namespace
}  // namespace game::testing
