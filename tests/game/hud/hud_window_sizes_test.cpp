// The camp's HUD, with no screen open, on windows smaller than the 1280 × 720 it is made for
// and on a phone's wide screen: the launcher, the quick slots, the message log's 展开, the
// compass's 地图 and the camera slider keep clear of each other, inside the window, and a
// press where each is drawn reaches it; an open screen's dim covers the whole window.

#include <gtest/gtest.h>

#include <functional>

#include "engine/platform/os.h"
#include "engine/ui/texture_rect.h"
#include "engine/ui/test_driver.h"
#include "game/game_setup.h"
#include "support/controls_in_window.h"
#include "support/player_fixture.h"

namespace {

// The window's size in its own pixels, not canvas units, and whether the platform is to pass for a
// phone.
struct Window {
    glm::vec2 pixels;
    bool phone;
};

class HudOnWindows : public testing_support::PlayerTest {
protected:
    void TearDown() override {
        // The override outlives a test, so it is cleared even when a check has failed.
        eng::os::set_mobile_override(std::nullopt);
        PlayerTest::TearDown();
    }
};

TEST_F(HudOnWindows, EveryControlIsInsideTheWindowAndTakesThePressWhereItIsDrawn) {
    // Sizes of the design's shape (960 × 540 is three quarters of 1280 × 720), narrower ones, and
    // a wide phone screen.
    for (const Window& w : {Window{{960, 540}, false}, Window{{800, 600}, false}, Window{{1024, 720}, false},
                            Window{{1229, 691}, false}, Window{{2400, 1080}, true}}) {
        SCOPED_TRACE(testing::Message() << w.pixels.x << "x" << w.pixels.y << (w.phone ? " phone" : ""));
        // Set before the scene and the player are built, so that the HUD is made for the right
        // platform.
        eng::os::set_mobile_override(w.phone);
        tree.change_scene_to_node(std::make_unique<eng::Node3D>("ForestCamp"), "scenes/ForestCamp");
        tree.step(0.0);
        // The fixture's world is pointed at the new scene before the player is spawned; each
        // window gets a fresh scene and player.
        world = static_cast<eng::Node3D*>(tree.current_scene());
        game::game_setup::fit_screens_to_window(tree);
        eng::ui::UiDriver ui(tree, w.pixels);
        spawn();
        step(3);
        // Each fault is added as a failure of its own without ending the test, so one run lists
        // them for all the windows.
        for (const std::string& fault : testing_support::controls_out_of_reach(tree)) ADD_FAILURE() << fault;
    }
}

TEST_F(HudOnWindows, AScreensDimCoversTheWholeWindow) {
    for (const glm::vec2 window : {glm::vec2(960, 540), glm::vec2(800, 600), glm::vec2(1280, 720), glm::vec2(1920, 1080)}) {
        SCOPED_TRACE(testing::Message() << window.x << "x" << window.y);
        open_world();
        game::game_setup::fit_screens_to_window(tree);
        eng::ui::UiDriver ui(tree, window);
        game::Player* p = spawn();
        step(3);
        for (const auto& [name, open] : std::vector<std::pair<const char*, std::function<void(bool)>>>{
                 {"bag", [p](bool on) { p->set_inventory_open(on); }},
                 {"quest log", [p](bool on) { p->set_quest_open(on); }},
                 {"codex", [p](bool on) { p->set_codex_open(on); }},
                 {"world map", [p](bool on) { p->set_world_map_open(on); }},
             }) {
            SCOPED_TRACE(name);
            open(true);
            step(2);
            // Counted because the edge checks run only for dims that are found: without a count, a
            // screen with none would pass unnoticed.
            int dims = 0;
            std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
                for (eng::Node* child : n->children()) {
                    auto* c = dynamic_cast<eng::ui::Control*>(child);
                    // Skips the hidden control with everything under it, so dims of closed screens
                    // are not measured. Nodes that are not controls give null here and are still
                    // walked through.
                    if (c && !c->is_visible_in_tree()) continue;
                    if (auto* dim = dynamic_cast<eng::ui::ColorRect*>(c); dim && (dim->name() == "Backdrop" || dim->name() == "Dim" || dim->name() == "Mask")) {
                        ++dims;
                        const eng::ui::Rect2 r = dim->get_global_rect();
                        // Rectangles are in canvas units; the scale turns them into window pixels.
                        // At a scale of 0.75, a right edge at 1280 lands on pixel 960. Half a
                        // pixel is allowed for rounding, and a dim may reach past the window.
                        const float s = ui.gui().ui_scale();
                        EXPECT_LE(r.position.x * s, 0.5f);
                        EXPECT_LE(r.position.y * s, 0.5f);
                        EXPECT_GE(r.end().x * s, window.x - 0.5f) << "a bright strip at the right edge";
                        EXPECT_GE(r.end().y * s, window.y - 0.5f) << "a bright strip at the bottom";
                    }
                    walk(child);
                }
            };
            walk(tree.root());
            EXPECT_GE(dims, 1);
            // Closed before the next screen opens, so that its dim is not counted for that one.
            open(false);
            step(2);
        }
    }
}

}  // namespace
