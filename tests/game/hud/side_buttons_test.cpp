// The launcher: its cells and widths in each state, where it lies, what its presses open,
// one screen at a time, the fold strip and a second finger.

#include <gtest/gtest.h>

#include <functional>

#include "hud_fixture.h"
#include "support/typing_field.h"

namespace {

using game::SideButtons;

class SideButtonsTest : public testing_support::HudTest {
protected:
    SideButtons* s = nullptr;
    eng::ui::Control *inv = nullptr, *skills = nullptr, *quest = nullptr, *pets = nullptr, *codex = nullptr;
    void SetUp() override {
        HudTest::SetUp();
        s = side();
        ASSERT_NE(s, nullptr);
        inv = stand_in_screen(&game::Player::_inv_ui, "InventoryStandIn");
        skills = stand_in_screen(&game::Player::_skill_ui, "SkillStandIn");
        quest = stand_in_screen(&game::Player::_quest_ui, "QuestStandIn");
        pets = stand_in_screen(&game::Player::_pet_ui, "PetStandIn");
        codex = stand_in_screen(&game::Player::_codex_ui, "CodexStandIn");
        step();
    }
    int cell_of(int button) const {
        for (int i = 0; i < int(s->cells().size()); ++i)
            if (s->cells()[size_t(i)].button == button) return i;
        return -1;
    }
    /// A finger press and release on a button's icon.
    void tap_button(int button, int finger = 0) {
        const int cell = cell_of(button);
        ASSERT_GE(cell, 0) << "button " << button << " is not shown";
        const glm::vec2 at = s->get_global_position() + s->cells()[size_t(cell)].icon_centre;
        ui->touch(at, true, finger);
        ui->touch(at, false, finger);
        step();
    }
};

TEST_F(SideButtonsTest, SixCellsWithQuestLeftOfBagAndSkillsBelowEveryCentreHittingItsCell) {
    ASSERT_EQ(s->cells().size(), 6u);
    const auto& bag = s->cells()[size_t(cell_of(0))];
    const auto& skill = s->cells()[size_t(cell_of(1))];
    const auto& q = s->cells()[size_t(cell_of(2))];
    EXPECT_FLOAT_EQ(q.icon_centre.y, bag.icon_centre.y);
    EXPECT_LT(q.icon_centre.x, bag.icon_centre.x);
    EXPECT_FLOAT_EQ(skill.icon_centre.x, bag.icon_centre.x);
    EXPECT_GT(skill.icon_centre.y, bag.icon_centre.y);
    for (int i = 0; i < int(s->cells().size()); ++i) {
        const SideButtons::Cell& c = s->cells()[size_t(i)];
        EXPECT_EQ(s->hit(c.icon_centre), i);
        EXPECT_EQ(s->hit(c.caption_centre), i);
        EXPECT_GT(c.caption_centre.y, c.icon_centre.y);
    }
    EXPECT_EQ(s->hit(bag.rect.position + glm::vec2(bag.rect.size.x / 2, bag.rect.size.y + 6)), -1);
    EXPECT_EQ(s->hit({-500, -500}), -1);
    EXPECT_GT(SideButtons::ICON_BOX, 52.0f);
    // Wholly above the action panel and inside the screen.
    const eng::ui::Rect2 r = s->get_global_rect(), panel = actions()->get_global_rect();
    EXPECT_LE(r.end().y, panel.position.y);
    EXPECT_GE(r.position.x, 0.0f);
    EXPECT_GE(r.position.y, 0.0f);
    EXPECT_LE(r.end().x, 1280.0f);
}

TEST_F(SideButtonsTest, TheLauncherIs297WideUnfolded141Folded111WithOnlyThePrimaryColumn) {
    EXPECT_NEAR(s->get_size().x, 297.0f, 1e-3f);
    EXPECT_GT(s->strip_rect().size.x, 0.0f);
    // Folding with the strip leaves bag and skills and the unfold arrow.
    const glm::vec2 strip = s->get_global_position() + s->strip_rect().center();
    ui->touch(strip, true, 0);
    ui->touch(strip, false, 0);
    EXPECT_TRUE(s->collapsed);
    EXPECT_EQ(s->cells().size(), 2u);
    EXPECT_NEAR(s->get_size().x, 141.0f, 1e-3f);
    // The bag open: the primary column only, inside the band every screen keeps free.
    tap_button(0);
    ASSERT_TRUE(p->_inv_open);
    EXPECT_EQ(s->cells().size(), 2u);
    EXPECT_EQ(s->strip_rect().size.x, 0.0f);
    EXPECT_NEAR(s->get_size().x, 111.0f, 1e-3f);
    EXPECT_NEAR(s->get_global_position().x, 1280.0f - 112.5f, 1e-3f);
    EXPECT_GE(s->get_global_position().x, 1280.0f - std::ceil(SideButtons::PANEL_BAND));
}

TEST_F(SideButtonsTest, EachPressTogglesItsScreenAndOpeningOneClosesTheOthers) {
    struct Step {
        int button;
        bool game::Player::*open;
    };
    // A secondary screen folds the launcher to bag and skills: the bag or the skills may
    // follow at once, another secondary screen once the open one is closed.
    const std::vector<Step> buttons = {{2, &game::Player::_quest_open}, {3, &game::Player::_pet_open},
                                       {4, &game::Player::_codex_open}};
    for (const Step& b : buttons) {
        SCOPED_TRACE(b.button);
        tap_button(b.button);
        EXPECT_TRUE(p->*b.open);
        EXPECT_EQ(s->open_code(), b.button + 1);
        EXPECT_EQ(cell_of(3 - (b.button == 3)), -1) << "the other secondary buttons are folded away";
        tap_button(0);
        EXPECT_TRUE(p->_inv_open);
        EXPECT_FALSE(p->*b.open);
        EXPECT_EQ(s->open_code(), 1);
        tap_button(1);
        EXPECT_TRUE(p->_skill_open);
        EXPECT_FALSE(p->_inv_open);
        tap_button(1);
        EXPECT_EQ(s->open_code(), 0);
    }
    // Bag, then skills, then bag again: one screen at a time; pressing the open one closes it.
    tap_button(0);
    tap_button(1);
    EXPECT_TRUE(p->_skill_open);
    EXPECT_FALSE(p->_inv_open);
    tap_button(0);
    EXPECT_TRUE(p->_inv_open);
    EXPECT_FALSE(p->_skill_open);
    tap_button(0);
    EXPECT_FALSE(p->_inv_open);
    EXPECT_FALSE(p->_skill_open);
    // The keyboard path behaves the same.
    p->toggle_skill_repo();
    p->toggle_inventory();
    EXPECT_TRUE(p->_inv_open);
    EXPECT_FALSE(p->_skill_open);
    p->toggle_inventory();
    EXPECT_FALSE(p->_inv_open);
    // A focused text field keeps the keys; the launcher still opens.
    testing_support::focus_a_text_field(tree);
    tap_button(0);
    EXPECT_TRUE(p->_inv_open);
}

TEST_F(SideButtonsTest, AnyOpenScreenFoldsTheLauncherIntoTheBandTheScreensKeepFree) {
    // The launcher's own secondary screen, and a screen it does not open (the shop).
    const std::function<void(bool)> screens[] = {[this](bool open) { p->set_quest_open(open); },
                                                 [this](bool open) { p->set_shop_open(open); }};
    for (const auto& set_open : screens) {
        set_open(true);
        step();
        EXPECT_EQ(s->cells().size(), 2u);
        EXPECT_EQ(s->strip_rect().size.x, 0.0f) << "nothing to unfold over the screen";
        EXPECT_GE(s->get_global_position().x, 1280.0f - std::ceil(SideButtons::PANEL_BAND));
        EXPECT_EQ(s->caption_color(cell_of(0)), SideButtons::CAPTION_REST);
        set_open(false);
        step();
        EXPECT_EQ(s->cells().size(), 6u) << "unfolded again over no screen";
    }
    tap_button(2);
    ASSERT_TRUE(p->_quest_open);
    // The quest screen hides the action panel and the log; closing brings them back.
    EXPECT_FALSE(actions()->is_visible());
    EXPECT_FALSE(log()->is_visible());
    p->toggle_quest();
    step();
    EXPECT_TRUE(actions()->is_visible());
    EXPECT_TRUE(log()->is_visible());
}

TEST_F(SideButtonsTest, ASecondFingerOpensNothingWhileTheStripIsHeld) {
    const glm::vec2 strip = s->get_global_position() + s->strip_rect().center();
    ui->touch(strip, true, 0);
    ASSERT_TRUE(s->collapsed);
    const glm::vec2 bag = s->get_global_position() + s->cells()[size_t(cell_of(0))].icon_centre;
    ui->touch(bag, true, 1);
    ui->touch(bag, false, 1);
    EXPECT_FALSE(p->_inv_open);
    ui->touch(strip, false, 0);
    EXPECT_EQ(s->pressed_item(), -1);
}

TEST_F(SideButtonsTest, TheLauncherLiesAboveTheScreensAndTheActionPanelStaysUnderTheDeathDialog) {
    EXPECT_GT(s->get_index(), inv->get_index());
    EXPECT_GT(s->get_index(), skills->get_index());
    tap_button(0);
    tap_button(0);
    step();
    EXPECT_EQ(actions()->get_index() + 1, p->_death_dialog->get_index());
    (void)quest, (void)pets, (void)codex;
}

}  // namespace
