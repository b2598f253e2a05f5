// The launcher's 背包 and 技能 under what dims the view: a dialog's dim, or a screen that takes
// every press, covers them; a screen that keeps the launcher's band leaves them one press away.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/ui/gui.h"
#include "engine/ui/test_driver.h"
#include "game/hud/side_buttons.h"
#include "game/item_screens/shop_ui.h"
#include "game/player/player.h"
#include "support/screen_fixture.h"

namespace {

using game::Player;

class DimsOverLauncher : public testing_support::HeroScreensTest {
protected:
    void SetUp() override {
        HeroScreensTest::SetUp();
        step();
    }
    game::SideButtons* launcher() const { return dynamic_cast<game::SideButtons*>(p->_side_buttons.get()); }
    /// The centres of 背包 and 技能 while a screen is open (the launcher folded to them).
    std::vector<glm::vec2> primary_centres() {
        p->set_inventory_open(true);
        step(2);
        std::vector<glm::vec2> out;
        for (const game::SideButtons::Cell& c : launcher()->cells())
            if (c.button < 2) out.push_back(launcher()->get_global_position() + c.icon_centre);
        p->set_inventory_open(false);
        step(2);
        return out;
    }
    /// The screen (a child of the HUD's root) a press at `at` lands in.
    eng::Node* screen_at(glm::vec2 at) const {
        eng::Node* n = eng::ui::GuiService::of(tree).control_at(at);
        while (n && n->parent() != p->_side_buttons->parent()) n = n->parent();
        return n;
    }
};

TEST_F(DimsOverLauncher, ADimCoversTheSideIconsAndAScreenKeepingTheBandLeavesThem) {
    const std::vector<glm::vec2> icons = primary_centres();
    ASSERT_EQ(icons.size(), 2u);
    struct Case {
        const char* what;
        std::function<void()> open;
        eng::NodeRef<> Player::*screen;
        bool covered;
    };
    const Case cases[] = {
        {"the redeem screen, which takes every press", [&] { p->set_redeem_open(true); }, &Player::_redeem_ui, true},
        {"the shop's buy-back list",
         [&] {
             ASSERT_TRUE(p->show_shop(nullptr, "blacksmith"));
             step();
             dynamic_cast<game::ShopUI*>(p->_shop_ui.get())->open_sold_dialog();
         },
         &Player::_shop_ui, true},
        {"the bag, which keeps the band", [&] { p->set_inventory_open(true); }, &Player::_inv_ui, false},
        {"the pet warehouse, which keeps the band", [&] { p->set_pet_warehouse_open(true); }, &Player::_pet_ui, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        step(2);
        eng::Node* screen = (p->*c.screen).get();
        ASSERT_NE(screen, nullptr);
        for (glm::vec2 at : icons) {
            if (c.covered) {
                EXPECT_EQ(screen_at(at), screen) << "a side icon stays bright and pressable above the dim";
            } else {
                EXPECT_EQ(screen_at(at), p->_side_buttons.get());
            }
        }
        if (c.covered) {
            ui->touch(icons[0], true, 0);
            ui->touch(icons[0], false, 0);
            step();
            EXPECT_FALSE(p->_inv_open) << "背包 pressed through the dim";
            EXPECT_TRUE(dynamic_cast<eng::ui::Control*>(screen)->is_visible());
        }
        p->_close_other_panels("");
        step(2);
        EXPECT_TRUE(launcher()->is_visible()) << "back once the dim goes";
    }
}

}  // namespace
