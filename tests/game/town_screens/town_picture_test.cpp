// A small town drawn on the offscreen driver at 1280 × 720: a line of stone walls joined to
// an open gate, a house with its name label, a city hall, and a ghost under the pointer.
// The picture is written to the test's folder.
#include <gtest/gtest.h>

#include "engine/render/camera3d.h"
#include "engine/render/label3d.h"
#include "game/game_setup.h"
#include "game/player/player.h"
#include "game/town/build_state.h"
#include "game/town_bodies/build_placer.h"
#include "game/town_bodies/building_body.h"
#include "support/offscreen_picture.h"

namespace {

using game::BuildPlacer;
using game::BuildState;

class TownPicture : public testing_support::OffscreenPictureTest {};

TEST_F(TownPicture, JoinedWallsAnOpenGateNameLabelsAndAGhost) {
    game::Player* player = spawn({}, {0.0f, 0.0f, 9.0f});
    ASSERT_NE(player, nullptr);
    player->close_operation_guide();
    auto* cam = world->make_child<eng::Camera3D>("ShotCamera");
    cam->set_position({0.0f, 7.0f, 13.0f});
    cam->set_rotation({-0.45f, 0.0f, 0.0f});
    cam->make_current();
    BuildState& town = game::build_state_ref::get_state(&tree);
    auto p = std::make_unique<BuildPlacer>();
    p->scene_path = WORLD_SCENE;
    p->player = player;
    BuildPlacer* placer = world->add_child(std::move(p));
    // Records the building in the town, then spawns its body under the same uid. Both steps are
    // needed: the uid is how body_of finds the house again later.
    auto place = [&](const char* type, glm::vec3 at, double yaw = 0.0) {
        const std::string uid = eng::text(town.add_placed(type, WORLD_SCENE, at, yaw), "uid");
        placer->_spawn_real(type, at, yaw, uid);
        return uid;
    };
    place("lord_manor", {-7.0f, 0.0f, -8.0f});
    town.set_city(WORLD_SCENE);
    for (float x : {-4.1f, -2.05f, 0.0f}) place("wall_stone", {x, 0.0f, 0.0f});
    // The gate stands 2.95 from the wall on either side, at 0 and at 5.9, while plain walls are
    // 2.05 apart.
    place("gate_stone", {2.95f, 0.0f, 0.0f});
    place("wall_stone", {5.9f, 0.0f, 0.0f});
    const std::string house = place("house_small", {6.0f, 0.0f, -5.0f});
    town.set_placed_name(house, "铁匠铺");
    // The name was changed in the town's state after the body was spawned, so the body is told to
    // read it again.
    placer->body_of(house)->refresh_name();
    // The lamp post goes into the bag first, so there is one to place.
    town.add_to_bag("lamp_post", 1);
    placer->start_placing("lamp_post");
    // The pointer is a screen position, so the ground point is projected through the camera, which
    // must already be in place. The steps that follow let the ghost appear there.
    placer->_pointer = cam->unproject_position({-2.0f, 0.0f, 4.0f});
    step(3);
    ASSERT_NE(placer->ghost(), nullptr);
    EXPECT_TRUE(placer->ghost()->is_visible());

    const std::vector<uint8_t> shown = shoot("town.png");
    placer->body_of(house)->name_label()->hide();
    const std::vector<uint8_t> unnamed = shoot("town_unnamed.png");
    const glm::vec2 label_at = cam->unproject_position(placer->body_of(house)->name_label()->global_position());
    // The two pictures differ by the hidden label, so the pixels that changed around its projected
    // position are the label's own drawing. More than 200 must differ.
    EXPECT_GT(ink(shown, unnamed, around(label_at, {90.0f, 30.0f})), 200) << "the name label draws over the house";
}

}  // namespace
