#pragma once
// A player body with its whole HUD on a 1280 × 720 screen, driven through the GUI as a
// player's fingers and mouse would; screens that do not exist yet stand in as plain
// hidden controls on the HUD, so that the launcher, the keys and the stacking rules have
// something to open.

#include <memory>

#include "engine/ui/canvas_layer.h"
#include "engine/ui/control.h"
#include "engine/ui/test_driver.h"
#include "game/hud/action_buttons.h"
#include "game/hud/hud_bars.h"
#include "game/hud/message_log.h"
#include "game/hud/side_buttons.h"
#include "game/hud/touch_controls.h"
#include "support/player_fixture.h"

namespace testing_support {

class HudTest : public PlayerTest {
protected:
    game::Player* p = nullptr;
    std::unique_ptr<eng::ui::UiDriver> ui;

    void SetUp() override {
        PlayerTest::SetUp();
        ui = std::make_unique<eng::ui::UiDriver>(tree);
        p = spawn();
        step();
    }
    void TearDown() override {
        ui.reset();
        PlayerTest::TearDown();
    }

    eng::ui::Control* hud_root() const { return dynamic_cast<eng::ui::Control*>(p->_hud_layer->find_child("HudRoot", false)); }
    game::ActionButtons* actions() const { return dynamic_cast<game::ActionButtons*>(p->_action_buttons.get()); }
    game::SideButtons* side() const { return dynamic_cast<game::SideButtons*>(p->_side_buttons.get()); }
    game::HudBars* bars() const { return dynamic_cast<game::HudBars*>(p->_hud_bars.get()); }
    game::MessageLog* log() const { return dynamic_cast<game::MessageLog*>(p->_msg_log.get()); }
    game::TouchControls* touch() const { return dynamic_cast<game::TouchControls*>(hud_root()->find_child("TouchControls", false)); }

    /// A full-screen stand-in screen, hidden, on the HUD below the action panel and the launcher.
    eng::ui::Control* stand_in_screen(eng::NodeRef<> game::Player::*field, const char* name) {
        auto screen = std::make_unique<eng::ui::Control>(name);
        screen->set_full_rect();
        screen->hide();
        eng::ui::Control* c = hud_root()->add_child(std::move(screen), std::min(actions()->get_index(), side()->get_index()));
        p->*field = c;
        return c;
    }
    /// A canvas point of the action panel's own point.
    glm::vec2 on_panel(glm::vec2 local) const { return actions()->get_global_position() + local; }
};

}  // namespace testing_support
