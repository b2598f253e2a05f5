// The camp's HUD, with no screen open, on windows smaller than the 1280 × 720 it is made for
// and on a phone's wide screen: the launcher, the quick slots, the message log's 展开, the
// compass's 地图 and the camera slider keep clear of each other, inside the window, and a
// press where each is drawn reaches it.

#include <gtest/gtest.h>

#include "engine/platform/os.h"
#include "engine/ui/test_driver.h"
#include "game/game_setup.h"
#include "support/controls_in_window.h"
#include "support/player_fixture.h"

namespace {

struct Window {
    glm::vec2 pixels;
    bool phone;
};

class HudOnWindows : public testing_support::PlayerTest {
protected:
    void TearDown() override {
        eng::os::set_mobile_override(std::nullopt);
        PlayerTest::TearDown();
    }
};

TEST_F(HudOnWindows, EveryControlIsInsideTheWindowAndTakesThePressWhereItIsDrawn) {
    for (const Window& w : {Window{{960, 540}, false}, Window{{800, 600}, false}, Window{{1024, 720}, false},
                            Window{{1229, 691}, false}, Window{{2400, 1080}, true}}) {
        SCOPED_TRACE(testing::Message() << w.pixels.x << "x" << w.pixels.y << (w.phone ? " phone" : ""));
        eng::os::set_mobile_override(w.phone);
        tree.change_scene_to_node(std::make_unique<eng::Node3D>("ForestCamp"), "scenes/ForestCamp");
        tree.step(0.0);
        world = static_cast<eng::Node3D*>(tree.current_scene());
        game::game_setup::fit_screens_to_window(tree);
        eng::ui::UiDriver ui(tree, w.pixels);
        spawn();
        step(3);
        for (const std::string& fault : testing_support::controls_out_of_reach(tree)) ADD_FAILURE() << fault;
    }
}

}  // namespace
