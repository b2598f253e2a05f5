/*
 * Drives the HUD compass with touches and mouse presses in a small scene tree of its own, and
 * reads back its needle angle, button state and kind of scene. The fixture opens a scene under a
 * given path, puts a simple player and a compass into it and steps the GUI once. Tests then turn
 * the player or send a press, step again where a frame is needed, and look at the compass's
 * fields. Opening another path replaces scene, player and compass together, so pointers into the
 * old scene must be fetched again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/test_driver.h"
#include "game/hud/hud_compass.h"
#include "support/test_unit.h"

namespace game::testing {
namespace {

constexpr double PI = 3.14159265358979323846;

// The player's facing as the body answers it: its model's yaw less the model's offset.
struct FacingPlayer : testing_support::TestUnit {
    FacingPlayer() : testing_support::TestUnit(testing_support::UnitKind::Player, "Player") {}
    eng::Node3D* model = make_child<eng::Node3D>("Model");
    eng::Node3D* facing_model() const override { return model; }
    double model_y_offset() const override { return PI; }
    // Adds the same offset that the facing calculation takes off again, so face(0) turns the model
    // by PI and the player's facing still comes out as 0.
    void face(double yaw) { model->set_rotation({0.0f, float(yaw + PI), 0.0f}); }
};

class HudCompassTest : public ::testing::Test {
protected:
    eng::SceneTree tree;
    eng::ui::UiDriver ui{tree};
    HudCompass* compass = nullptr;
    FacingPlayer* player = nullptr;

    void SetUp() override { open_scene("scenes/ForestCamp"); }

    void open_scene(const std::string& path) {
        tree.change_scene_to_node(std::make_unique<eng::Node3D>("Scene"), path);
        // A step of no time lets the scene change happen, so that current_scene() below is already
        // the new scene.
        tree.step(0.0);
        player = tree.current_scene()->add_child(std::make_unique<FacingPlayer>());
        compass = tree.current_scene()->add_child(std::make_unique<HudCompass>());
        compass->player = player;
        ui.step();
    }
    // The button's rectangle is relative to the compass, so the compass's place is added: 1024 + 0
    // + 70 = 1094 across and 12 + 34 + 19.5 = 65.5 down.
    glm::vec2 button_centre() const {
        const eng::ui::Rect2 r = HudCompass::map_button_rect();
        return compass->get_global_rect().position + r.position + r.size / 2.0f;
    }
    glm::vec2 dial_centre() const { return compass->get_global_rect().position + glm::vec2(HudCompass::WIDTH - 40, 40); }
};

TEST_F(HudCompassTest, ItSits244By80TwelvePixelsFromTheTopRightCorner) {
    const eng::ui::Rect2 r = compass->get_global_rect();
    EXPECT_EQ(r.size, glm::vec2(244, 80));
    // The 256 is the width of 244 plus the margin of 12, in a window 1280 wide.
    EXPECT_EQ(r.position, glm::vec2(1280 - 256, 12));
    EXPECT_EQ(HudCompass::map_button_rect().position, glm::vec2(0, 34)) << "on the window: W − 256 to W − 116, y 46 to 85";
    EXPECT_EQ(HudCompass::map_button_rect().size, glm::vec2(140, 39));
    EXPECT_EQ(HudCompass::SCENE_NAME_BOX_R, 56.0f);
}

TEST_F(HudCompassTest, TheNeedleIsMinusTheFacingAndAStillPlayerCostsNoRedraw) {
    const struct {
        double yaw, angle;
    } cases[] = {{0.0, 0.0}, {-PI / 2, PI / 2}, {PI / 2, -PI / 2}, {1.234, -1.234}};
    for (const auto& c : cases) {
        player->face(c.yaw);
        ui.step();
        EXPECT_NEAR(compass->_angle, c.angle, 1e-6) << c.yaw;
        const double before = compass->_angle;
        // Counted before the second step, so an unchanged facing must leave both the angle and the
        // number of redraws alone.
        const int redraws = compass->redraws();
        ui.step();
        EXPECT_EQ(compass->_angle, before) << "a second frame with the same facing";
        EXPECT_EQ(compass->redraws(), redraws);
    }
    // A turn below 0.002 rad is not drawn.
    player->face(1.234 + 0.001);
    // The last case left the needle drawn for a yaw of 1.234, so the turn waiting here is only
    // 0.001.
    const int redraws = compass->redraws();
    ui.step();
    EXPECT_EQ(compass->redraws(), redraws);
    // Without a player the needle points up.
    player->queue_free();
    ui.step(2);
    EXPECT_EQ(compass->_angle, 0.0);
}

// The button belongs to the pointer that pressed it until that same pointer lets go: the release
// of finger 1 changes nothing while finger 0 holds, and afterwards the holder is -1 again.
TEST_F(HudCompassTest, ThePressOnTheButtonTakesItAtOnceAndASecondFingerWaits) {
    ui.touch(button_centre(), true, 0);
    EXPECT_TRUE(compass->_map_pressed) << "on the press, not the release";
    EXPECT_EQ(compass->_map_btn_pointer, 0);
    ui.touch(button_centre(), true, 1);
    EXPECT_EQ(compass->_map_btn_pointer, 0) << "a second touch does nothing while the first holds";
    ui.touch(button_centre(), false, 1);
    EXPECT_TRUE(compass->_map_pressed);
    ui.touch(button_centre(), false, 0);
    EXPECT_FALSE(compass->_map_pressed);
    EXPECT_EQ(compass->_map_btn_pointer, -1);
    ui.mouse_button(button_centre(), 1, true);
    EXPECT_EQ(compass->_map_btn_pointer, 0) << "the mouse counts as pointer 0";
    ui.mouse_button(button_centre(), 1, false);
}

// What reaches the game after the GUI: presses the compass did not take.
struct Listener : eng::Node {
    int presses = 0;
    void _unhandled_input(eng::InputEvent& e) override {
        if (e.kind == eng::InputEvent::Kind::MouseButton && static_cast<eng::MouseButtonEvent&>(e).pressed) ++presses;
    }
};

TEST_F(HudCompassTest, PressesOnTheDialAreTakenAndOnADungeonFloorNothingIs) {
    auto* game = tree.current_scene()->make_child<Listener>();
    ui.mouse_button(dial_centre(), 1, true);
    ui.mouse_button(dial_centre(), 1, false);
    EXPECT_EQ(game->presses, 0) << "a press on the dial is the compass's";
    EXPECT_FALSE(compass->_map_pressed);

    open_scene("scenes/DungeonFloor");
    // The first listener belonged to the scene just replaced, so a new one with a count of zero is
    // needed.
    game = tree.current_scene()->make_child<Listener>();
    ui.step();
    EXPECT_EQ(compass->_scene_kind, "dungeon");
    ui.mouse_button(button_centre(), 1, true);
    ui.mouse_button(button_centre(), 1, false);
    EXPECT_FALSE(compass->_map_pressed) << "no button on a dungeon floor";
    EXPECT_EQ(game->presses, 1) << "and the press goes on to the game";
}

TEST_F(HudCompassTest, TheKindOfSceneComesFromTheFilesBaseName) {
    // Only a base name that begins with Cave counts as a cave: IceCave merely ends with it and is
    // surface, while the folder in front of Cave01 makes no difference.
    const struct {
        const char* path;
        const char* kind;
    } cases[] = {{"scenes/Cave07", "cave"}, {"scenes/IceCave", "surface"}, {"scenes/DungeonFloor", "dungeon"},
                 {"scenes/GreenCity", "surface"}, {"scenes/caves/Cave01", "cave"}};
    for (const auto& c : cases) {
        open_scene(c.path);
        ui.step();
        EXPECT_EQ(compass->_scene_kind, c.kind) << c.path;
    }
}

}  // namespace
}  // namespace game::testing
