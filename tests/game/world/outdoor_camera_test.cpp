// The outdoor driver with the real player body: where the player starts, and how the
// camera follows it, turns with drags, keeps its dead zones and looks past obstacles.

#include <cmath>

#include "engine/render/camera3d.h"
#include "engine/scene/scene_files.h"
#include "game/base/game_state.h"
#include "game/player/player.h"
#include "game/settings/settings.h"
#include "game/world/forest_camp.h"
#include "world_fixture.h"

namespace game::testing {
namespace {

// Loads a small hand-written scene through the real scene loader, then drives the outdoor driver
// and the player by setting their state directly and running physics frames. Settings, a pending
// save or a pending arrival are put in place first, because the driver takes them up while the
// scene opens or in the frames after. Frame counts carry meaning: one or two frames show an
// immediate effect, 240 let the eased camera come to rest. The expected values follow from the
// sizes and places in the scene text, so a change there moves them too.
constexpr double PI = 3.14159265358979323846;

// An outdoor scene of its own: ground, a spawn marker, a crate on the obstacle layer north of
// the spawn, and a tree growing where a continue may put the player.
constexpr const char* PROBE = R"({"format": 1, "root": {"name": "Probe", "kind": "Node3D", "script": "scripts/forest_camp", "children": [
  {"name": "Ground", "kind": "StaticBody3D", "children": [{"name": "Col", "kind": "CollisionShape3D", "position": [0, -0.5, 0],
    "properties": {"shape": {"type": "box", "size": [200, 1, 200]}}}]},
  {"name": "PlayerSpawn", "kind": "Marker3D", "position": [0, 0, 0]},
  {"name": "Crate", "kind": "StaticBody3D", "position": [30, 0, 30], "children": [{"name": "Col", "kind": "CollisionShape3D",
    "properties": {"shape": {"type": "box", "size": [2, 20, 0.4]}}}]},
  {"name": "Tree", "kind": "StaticBody3D", "position": [-20, 0, -20], "children": [{"name": "Col", "kind": "CollisionShape3D",
    "position": [0, 1.5, 0], "properties": {"shape": {"type": "cylinder", "radius": 0.5, "height": 3}}}]}
]}})";

class OutdoorCameraTest : public WorldTest {
protected:
    // The settings are loaded here, before a test's own calls, so a camera mode or fade chosen in
    // the test body is not overwritten by the load.
    void SetUp() override {
        WorldTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        game_state::set_character("male_a");
        settings::load_all();
    }

    // The zero-length step lets the scene change take effect before the current scene is read,
    // without game time passing. The tree owns the result, and a second call replaces the scene,
    // so camp and player pointers from an earlier call must be fetched again.
    ForestCamp* open_probe() {
        std::string error;
        std::unique_ptr<eng::Node> scene = eng::scene_files::load_text(PROBE, "scenes/Probe", &error);
        EXPECT_TRUE(scene) << error;
        tree.change_scene_to_node(std::move(scene), "scenes/Probe");
        tree.step(0.0);
        return dynamic_cast<ForestCamp*>(tree.current_scene());
    }
    Player* player_of(ForestCamp* camp) { return dynamic_cast<Player*>(camp->_player.get()); }
    void physics(int n) {
        for (int i = 0; i < n; ++i) tree.step_physics_once();
    }
};

TEST_F(OutdoorCameraTest, InTheFixedModeDragsTurnAndTiltTheCameraWithinItsLimits) {
    settings::set_camera_mode(settings::CAMERA_FIXED);
    ForestCamp* camp = open_probe();
    Player* player = player_of(camp);
    ASSERT_TRUE(player);
    // The yaw starts at 0 and a pixel is worth 0.006 rad, with a drag to the right lowering it:
    // 100 pixels give -0.6.
    player->camera_drag_dx = 100.0;
    physics(1);
    EXPECT_NEAR(camp->_fixed_yaw, -0.6, 1e-9) << "100 pixels to the right";
    EXPECT_EQ(player->camera_drag_dx, 0.0) << "the drag is taken";
    // The order matters: 10000 runs into the upper limit, -10000 into the lower one, and the last
    // 50 then start from exactly -0.6.
    for (double dy : {10000.0, -10000.0, 50.0}) {
        player->camera_drag_dy = dy;
        physics(1);
        EXPECT_GE(camp->_fixed_pitch, -0.6);
        EXPECT_LE(camp->_fixed_pitch, 0.6);
    }
    // A pixel tilts by 0.004 rad, so 50 pixels lift the pitch from -0.6 to -0.4. Had the excess of
    // the huge drag been kept, the small one would not show.
    EXPECT_NEAR(camp->_fixed_pitch, -0.6 + 50 * 0.004, 1e-9);
    // A yaw past π comes round the other way.
    player->camera_drag_dx = -600.0;
    physics(1);
    EXPECT_NEAR(camp->_fixed_yaw, std::remainder(-0.6 + 3.6, 2 * PI), 1e-9);
    physics(240);
    // The remainder measures the gap the short way round, so two yaws a full turn apart count as
    // equal.
    EXPECT_NEAR(std::remainder(camp->_cam_yaw - camp->_fixed_yaw, 2 * PI), 0.0, 1e-3) << "the camera comes round";
    EXPECT_EQ(player->camera_yaw, camp->_cam_yaw) << "the player's input turns with the camera";
}

TEST_F(OutdoorCameraTest, InTheFollowModeTheCameraKeepsBehindThePlayerAndDragsAreThrownAway) {
    settings::set_camera_mode(settings::CAMERA_FOLLOW);
    ForestCamp* camp = open_probe();
    Player* player = player_of(camp);
    ASSERT_TRUE(player);
    // A facing other than the starting yaw of 0 makes the camera turn, so the last check cannot
    // pass by standing still.
    player->set_facing_yaw(1.0);
    player->camera_drag_dx = 100.0;
    physics(1);
    // In the fixed mode the same 100 pixels would have given -0.6. The drag is still cleared, so
    // it cannot pile up.
    EXPECT_EQ(camp->_fixed_yaw, 0.0);
    EXPECT_EQ(player->camera_drag_dx, 0.0);
    physics(240);
    EXPECT_NEAR(camp->_cam_yaw, player->facing_yaw(), 1e-3);
}

TEST_F(OutdoorCameraTest, TheFocusKeepsItsDeadZoneAndJumpsOntoAFarPlayer) {
    ForestCamp* camp = open_probe();
    Player* player = player_of(camp);
    ASSERT_TRUE(player);
    physics(2);
    const glm::vec3 home = player->global_position();
    camp->_cam_focus = home;
    player->set_global_position(home + glm::vec3(1, 0, 0));
    // The focus is put back after the player has moved, so the next frame's pull is measured from
    // home alone.
    camp->_cam_focus = home;
    physics(1);
    EXPECT_NEAR(glm::distance(camp->_cam_focus, home), 0.0f, 1e-4f) << "1 m inside the dead zone";
    // The player is 2.5 m off and the dead zone 1.5 m, so the focus moves 1 m and stops short of
    // the player.
    player->set_global_position(home + glm::vec3(2.5f, 0, 0));
    camp->_cam_focus = home;
    physics(1);
    EXPECT_NEAR(glm::distance(camp->_cam_focus, player->global_position()), 1.5f, 1e-3f) << "pulled to 1.5 m";
    // An ordinary pull would leave the focus 1.5 m behind; a distance of 0 shows that the jump was
    // taken instead.
    player->set_global_position(home + glm::vec3(25, 0, 0));
    camp->_cam_focus = home;
    physics(1);
    EXPECT_NEAR(glm::distance(camp->_cam_focus, player->global_position()), 0.0f, 1e-4f) << "more than 20 m: a jump";
}

TEST_F(OutdoorCameraTest, AnObstacleOnTheCameraRayIsFadedAndWithZoomPullsTheCameraIn) {
    settings::set_camera_mode(settings::CAMERA_FIXED);
    settings::set_obstacle_fade(true);
    settings::set_camera_occlusion_zoom(true);
    ForestCamp* camp = open_probe();
    Player* player = player_of(camp);
    ASSERT_TRUE(player);
    physics(2);
    // The crate's face stands 3 m from the eye along the camera's ray (the camera looks from +z, above).
    const glm::vec3 dir = glm::normalize(camp->camera_offset - glm::vec3(0, 0.8f, 0));
    // The crate is 0.4 deep around z = 30, so its near face is at 29.8. Stepping back 3 * dir.z in
    // depth makes the ray from the eye meet that face after 3 m.
    player->set_global_position({30.0f, 0.0f, 29.8f - 3.0f * dir.z});
    // The focus is set by hand, since the dead zone would otherwise let it rest up to 1.5 m from
    // the player and spoil the 3 m.
    camp->_cam_focus = player->global_position();
    const glm::vec3 eye = camp->_cam_focus + glm::vec3(0, 0.8f, 0);
    physics(1);
    EXPECT_EQ(camp->_occluder_fade.faded_collider(), camp->find_child("Crate", false)) << "the crate is see-through";
    // The fade shows after one frame, but the camera eases in, hence the long run before its place
    // is measured: 3 - 0.4 = 2.6 m from the eye.
    physics(240);
    const glm::vec3 camera = camp->_camera.get()->global_position();
    EXPECT_NEAR(glm::distance(camera, eye + dir * 2.6f), 0.0f, 0.02f) << "the hit's distance less 0.4";
    // Off the ray, the crate looks as it did.
    player->set_global_position({-5.0f, 0.0f, -5.0f});
    // The player has moved more than 20 m, so the focus jumps along and the ray leaves the crate
    // at once.
    physics(2);
    EXPECT_EQ(camp->_occluder_fade.faded_collider(), nullptr);
}

TEST_F(OutdoorCameraTest, AContinuedGameStandsWhereItWasSavedAndAnArrivalInATreeIsMovedOut) {
    // A continue: the pending save's place and facing, no tutorial.
    game_state::set_pending_save(eng::Dict{{"player", eng::Dict{{"position", eng::Array{12.0, 0.0, -7.0}}, {"facing_yaw", 0.5}}}});
    ForestCamp* camp = open_probe();
    Player* player = player_of(camp);
    ASSERT_TRUE(player);
    EXPECT_FALSE(camp->_tutorial_new_game);
    EXPECT_NEAR(glm::distance(player->global_position(), glm::vec3(12, 0, -7)), 0.0f, 1e-4f);
    EXPECT_NEAR(player->facing_yaw(), 0.5, 1e-6);
    // Opening the scene uses the save up, so the next scene opened here is no continue.
    EXPECT_FALSE(game_state::has_pending_save()) << "taken";

    // An arrival inside the tree: two physics frames later the player stands clear of it.
    scene_portal::set_pending_arrival({-20.0f, 0.0f, -20.0f});
    // The place and the flag are set separately, and both must be there before the scene opens.
    scene_portal::set_has_pending_arrival(true);
    camp = open_probe();
    player = player_of(camp);
    ASSERT_TRUE(player);
    // No physics frame has run yet, so the player still stands in the middle of the trunk.
    EXPECT_NEAR(glm::distance(player->global_position(), glm::vec3(-20, 0, -20)), 0.0f, 1e-4f);
    EXPECT_FALSE(scene_portal::has_pending_arrival());
    physics(3);
    const glm::vec3 p = player->global_position();
    // Adding 20 undoes the tree's place at -20, leaving the level distance from its axis: the
    // trunk's radius of 0.5 and 0.3 more.
    EXPECT_GE(std::hypot(p.x + 20.0f, p.z + 20.0f), 0.5f + 0.3f) << "out of the trunk";
}

TEST_F(OutdoorCameraTest, AContinueToAPlaceWithNoFloorUnderItStartsAtTheSpawnMarker) {
    struct Case {
        glm::vec3 saved, expected;
    };
    // The ground reaches 100 m from the middle each way with its top at y = 0, so x = 150 has
    // nothing below it. At y = 5 there is floor further down, and the saved height is kept.
    const Case cases[] = {
        {{1e9f, 0, 0}, {0, 0, 0}},
        {{0, -100000, 0}, {0, 0, 0}},
        {{150, 0, 40}, {0, 0, 0}},  // beside the ground
        {{12, 5, -7}, {12, 5, -7}},  // above the ground, as after a jump
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<float>{c.saved.x, c.saved.y, c.saved.z}));
        game_state::set_pending_save(eng::Dict{
            {"player", eng::Dict{{"position", eng::Array{c.saved.x, c.saved.y, c.saved.z}}}}});
        Player* player = player_of(open_probe());
        ASSERT_TRUE(player);
        // No physics frame runs after opening, so the player saved at 5 m has not begun to fall.
        EXPECT_NEAR(glm::distance(player->global_position(), c.expected), 0.0f, 1e-3f);
    }
}

TEST_F(OutdoorCameraTest, TheBuildSystemGetsThePlacerOfTheScenesArea) {
    ForestCamp* camp = open_probe();
    auto* placer = dynamic_cast<BuildPlacer*>(camp->find_child("BuildPlacer", false));
    ASSERT_TRUE(placer);
    EXPECT_EQ(placer->player.get(), camp->_player.get());
    // The placer is there even though its rectangle is the default one.
    EXPECT_EQ(placer->build_rect, BuildPlacer::Rect{});
    EXPECT_EQ(placer->scene_path, "scenes/Probe");
    EXPECT_TRUE(placer->is_in_group("build_placer"));
}

}  // namespace
}  // namespace game::testing
