// The green city's refugees drawn on the offscreen driver: with the hero standing before
// them, each refugee the camera sees inks the picture where it stands, and the same view
// without them does not.

#include <gtest/gtest.h>

#include "engine/render/camera3d.h"
#include "engine/ui/control.h"
#include "game/npc/npc.h"
#include "game/world/forest_camp.h"
#include "support/offscreen_picture.h"

namespace {

class RefugeePicture : public testing_support::OffscreenPictureTest {};

TEST_F(RefugeePicture, TheGreenCitysRefugeesStandWhereThePictureShowsThem) {
    ASSERT_TRUE(tree.change_scene_to_file("scenes/GreenCity"));
    step(3);
    auto* driver = dynamic_cast<game::ForestCamp*>(tree.current_scene());
    auto* p = driver ? dynamic_cast<game::Player*>(driver->_player.get()) : nullptr;
    ASSERT_NE(p, nullptr);
    p->close_operation_guide();
    // Between the two refugees of the north row, a few steps south of them.
    p->set_global_position({0.0f, 0.2f, 30.0f});
    step(40);

    std::vector<game::Npc*> refugees;
    for (eng::Node* n : tree.get_nodes_in_group("npc"))
        if (auto* npc = dynamic_cast<game::Npc*>(n); npc && npc->has_meta("refugee_slot")) refugees.push_back(npc);
    ASSERT_EQ(refugees.size(), 3u);
    eng::Camera3D* camera = eng::current_camera_of(p);
    ASSERT_NE(camera, nullptr);
    std::vector<glm::vec2> spots;
    // The launcher's corner is the HUD's: a name there is not drawn over its icons.
    const auto* launcher = dynamic_cast<const eng::ui::Control*>(p->_side_buttons.get());
    ASSERT_NE(launcher, nullptr);
    const eng::ui::Rect2 hud = launcher->get_global_rect().grow(40);
    for (game::Npc* r : refugees) {
        const glm::vec2 at = camera->unproject_position(r->global_position() + glm::vec3(0.0f, 0.8f, 0.0f));
        if (at.x > 40 && at.x < SIZE.x - 40 && at.y > 40 && at.y < SIZE.y - 40 && !hud.has_point(at)) spots.push_back(at);
    }
    ASSERT_FALSE(spots.empty()) << "the camera sees at least one refugee";
    const std::vector<uint8_t> with = shoot("green_city_refugees.png");

    for (game::Npc* r : refugees) r->set_visible(false);
    const std::vector<uint8_t> without = shoot("green_city_without_refugees.png");
    for (const glm::vec2& at : spots) EXPECT_GT(ink(with, without, around(at, {24, 40})), 60) << at.x << "," << at.y;
}

}  // namespace
