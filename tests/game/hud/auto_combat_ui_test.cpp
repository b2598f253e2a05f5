// The automatic-combat screen walked through the GUI as a player would: opened from the
// HUD's button, switches and sliders that write one key at once, the skill-order dialog's
// drags (pool to slot, slot to slot, back to the pool, closed slots), and the save that is
// written once, on closing with the close button, and only after a change.

#include <gtest/gtest.h>

#include "game/hud/screen_frame.h"

#include <vector>

#include "engine/core/format.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/range.h"
#include "engine/ui/scroll_container.h"
#include "game/base/save_system.h"
#include "game/hud/auto_combat.h"
#include "game/hud/auto_combat_ui.h"
#include "game/hud/skill_order_dialog.h"
#include "hud_fixture.h"
#include "support/typing_field.h"

namespace {

using game::AutoCombatUI;
using game::SkillOrderDialog;
using Order = std::vector<std::string>;

// Four active skills of the shipped table, and a passive one.
const std::string A = "arc_slash", B = "triple_slash", C = "backstab", D = "fireball";

class AutoCombatUITest : public testing_support::HudTest {
protected:
    AutoCombatUI* screen() const { return dynamic_cast<AutoCombatUI*>(p->_screen(&game::Player::_auto_ui)); }
    SkillOrderDialog* dialog() const { return screen()->skill_order_dialog(); }
    game::SlotCell* slot(int i) const { return dialog()->slot(i); }

    void open() {
        ASSERT_TRUE(ui->click(bars()->auto_settings_button()));
        ui->step();
        ASSERT_TRUE(screen()->is_visible_in_tree());
    }
    void open_dialog() {
        ASSERT_TRUE(ui->click(AutoCombatUI::SKILL_CONFIG_TEXT));
        ui->step();
        ASSERT_NE(dialog(), nullptr);
    }
    void learn(const eng::Array& ids) {
        p->_learned_skills = ids;
        p->_refresh_skill_repo();
    }
    /// Level 15 opens slot 0; a scroll has opened slot 3.
    void two_open_slots() {
        p->level = 15;
        eng::Dict config = p->get_auto_combat_config();
        config.set("item_unlocked_slots", eng::Array{3});
        p->set_auto_combat_config(config);
    }
    /// A bag screen as a card beside the bars, which stay reachable.
    eng::ui::Control* bag_card() {
        eng::ui::Control* bag = stand_in_screen(&game::Player::_inv_ui, "BagStandIn");
        bag->set_anchors_and_offsets_preset(eng::ui::LayoutPreset::TopLeft);
        bag->set_position({440, 210});
        bag->set_size({400, 300});
        return bag;
    }
    Order order() const { return game::skill_order::order_of(p->get_auto_combat_config()); }
    std::vector<std::string> slot_skills() const {
        std::vector<std::string> out;
        for (int i = 0; i < 4; ++i) out.push_back(slot(i)->skill());
        return out;
    }
    bool drag(eng::ui::Control* from, eng::ui::Control* to, bool touch = false) {
        const bool done = ui->drag(from, to, touch);
        ui->step();
        return done;
    }
    static eng::Dict saved_config() {
        return eng::dict_of(eng::dict_of(eng::dict_of(game::save_system::load_raw(), "player"), "auto_combat"), "config");
    }
};

// ---- the rules of the list --------------------------------------------------------------------

TEST(SkillOrderRules, ADropKeepsTheListCompactSwapsWithinItAndReturnsPoolOccupants) {
    struct Case {
        const char* what;
        Order before;
        std::string skill;
        int position, open;
        Order after;
    };
    const std::vector<Case> cases = {
        {"pool skill on an empty slot lands at the end", {}, "x", 1, 2, {"x"}},
        {"pool skill on an occupied slot replaces it", {"a", "b"}, "x", 0, 2, {"x", "b"}},
        {"listed skill on another's slot swaps them", {"a", "b"}, "b", 0, 2, {"b", "a"}},
        {"swap the other way", {"a", "b", "c"}, "a", 2, 3, {"c", "b", "a"}},
        {"listed skill on its own slot changes nothing", {"a", "b"}, "a", 0, 2, {"a", "b"}},
        {"listed skill on an empty slot moves to the end", {"a", "b"}, "a", 3, 5, {"b", "a"}},
        {"the list is cut to the open slots", {"a", "b", "c"}, "x", 2, 2, {"a", "b"}},
        {"an empty skill changes nothing", {"a"}, "", 0, 2, {"a"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(game::skill_order::after_drop(c.before, c.skill, c.position, c.open), c.after) << c.what;
}

TEST(SkillOrderRules, ThePoolHasBetweenThreeAndFiveColumnsByTheDialogsWidth) {
    const std::vector<std::pair<float, int>> widths = {{300, 3}, {540, 3}, {640, 4}, {732, 5}, {880, 5}};
    for (auto [w, columns] : widths) EXPECT_EQ(game::skill_order::pool_columns(w), columns) << w;
}

// ---- opening and closing ------------------------------------------------------------------------

TEST_F(AutoCombatUITest, TheHudButtonOpensItOverAnotherScreenAndItsCloseButtonClosesIt) {
    eng::ui::Control* bag = bag_card();
    p->set_inventory_open(true);
    ASSERT_TRUE(bag->is_visible());
    open();
    EXPECT_FALSE(bag->is_visible());
    EXPECT_FALSE(p->_inv_open);
    EXPECT_TRUE(p->panel_open());
    EXPECT_TRUE(p->gameplay_locked());
    for (const char* text : {"自动打怪设置", "自动功能当前：关闭", "自动条目", "自动普攻", "自动技能", "自动巡逻", "自动喝药",
                             "红药触发", "蓝药触发", "40%", "30%", "已填入 0 个，已解锁 0/10 个槽位"})
        EXPECT_TRUE(ui->shows(text)) << text;
    // The backdrop keeps the HUD's own buttons from the pointer.
    EXPECT_FALSE(ui->click(bars()->auto_settings_button()));

    // The master switch is shown, not changed, here; the line follows it while open.
    p->set_auto_combat_enabled(true);
    EXPECT_EQ(screen()->status_label()->get_text(), "自动功能当前：开启");

    ASSERT_TRUE(ui->click("CloseButton"));
    EXPECT_FALSE(screen()->is_visible());
    EXPECT_FALSE(p->panel_open());
    EXPECT_FALSE(p->gameplay_locked());
    EXPECT_TRUE(p->auto_combat_enabled);

    // A text field holding the keyboard keeps keys away, not the screen's button.
    eng::ui::LineEdit* field = testing_support::focus_a_text_field(tree);
    p->toggle_auto_combat_settings();
    EXPECT_TRUE(screen()->is_visible());
    field->release_focus();
}

TEST_F(AutoCombatUITest, AScreenWithoutAPlayerShowsItsDefaultsAndDoesNothing) {
    const eng::Var before(p->get_auto_combat_config());
    auto* lone = hud_root()->add_child(std::make_unique<AutoCombatUI>());
    ui->step();
    EXPECT_EQ(lone->hp_value_label()->get_text(), "40%");
    EXPECT_EQ(lone->mana_value_label()->get_text(), "30%");
    lone->sync_ui();
    lone->open_skill_order();
    EXPECT_EQ(lone->skill_order_dialog(), nullptr);
    ASSERT_TRUE(ui->click(lone->flag_switch("auto_attack")));
    lone->hp_slider()->set_value(70);
    lone->close();
    EXPECT_FALSE(lone->is_dirty());
    EXPECT_TRUE(lone->is_visible());
    EXPECT_EQ(eng::Var(p->get_auto_combat_config()), before);
}

// ---- switches and sliders -----------------------------------------------------------------------

TEST_F(AutoCombatUITest, EachSwitchWritesItsOwnKeyAtOnce) {
    open();
    for (std::string_view key : AutoCombatUI::FLAG_KEYS) {
        SCOPED_TRACE(std::string(key));
        const eng::Dict before = p->get_auto_combat_config();
        const bool was = eng::flag_true_only(before, eng::Var(key));
        ASSERT_TRUE(ui->click(screen()->flag_switch(key)));
        const eng::Dict after = p->get_auto_combat_config();
        EXPECT_EQ(eng::flag_true_only(after, eng::Var(key)), !was);
        EXPECT_EQ(screen()->flag_switch(key)->is_pressed(), !was);
        for (std::string_view other : AutoCombatUI::FLAG_KEYS)
            if (other != key) EXPECT_EQ(after.get(eng::Var(other)), before.get(eng::Var(other))) << other;
        EXPECT_TRUE(screen()->is_dirty());
    }
}

TEST_F(AutoCombatUITest, SlidersWriteWholePercentagesAndASyncShowsTheConfigWithoutWritingIt) {
    open();
    eng::ui::HSlider* hp = screen()->hp_slider();
    ASSERT_TRUE(ui->click(hp));
    const double middle = hp->get_value();
    EXPECT_EQ(middle, std::round(middle));
    EXPECT_NEAR(middle, 50, 3);
    EXPECT_EQ(eng::num(p->get_auto_combat_config(), "hp_threshold"), middle);
    EXPECT_EQ(screen()->hp_value_label()->get_text(), eng::format("%d%%", int(middle)));

    // Dragged past the ends: 100 and 1; the mana slider writes its own key.
    ui->drag_by(ui->centre_of(hp), {2000, 0});
    EXPECT_EQ(eng::num(p->get_auto_combat_config(), "hp_threshold"), 100.0);
    EXPECT_EQ(screen()->hp_value_label()->get_text(), "100%");
    ui->drag_by(ui->centre_of(screen()->mana_slider()), {-2000, 0});
    EXPECT_EQ(eng::num(p->get_auto_combat_config(), "mana_threshold"), 1.0);
    EXPECT_EQ(screen()->mana_value_label()->get_text(), "1%");
    EXPECT_EQ(eng::num(p->get_auto_combat_config(), "hp_threshold"), 100.0);

    // A config written elsewhere is shown rounded but left as it is.
    ASSERT_TRUE(ui->click("CloseButton"));
    open();
    EXPECT_FALSE(screen()->is_dirty());
    eng::Dict config = p->get_auto_combat_config();
    config.set("hp_threshold", 45.4);
    config.set("mana_threshold", 250.0);
    config.set("auto_patrol", true);
    p->set_auto_combat_config(config);
    EXPECT_EQ(screen()->hp_slider()->get_value(), 45.0);
    EXPECT_EQ(screen()->hp_value_label()->get_text(), "45%");
    EXPECT_EQ(screen()->mana_value_label()->get_text(), "100%");
    EXPECT_TRUE(screen()->flag_switch("auto_patrol")->is_pressed());
    EXPECT_EQ(eng::num(p->get_auto_combat_config(), "hp_threshold"), 45.4);
    EXPECT_FALSE(screen()->is_dirty());
}

// ---- saving ------------------------------------------------------------------------------------

TEST_F(AutoCombatUITest, TheGameIsSavedOnceOnClosingAndOnlyAfterAChange) {
    learn({A, B});
    two_open_slots();
    const int64_t start = game::save_system::save_write_count();
    open();
    ASSERT_TRUE(ui->click("CloseButton"));
    EXPECT_EQ(game::save_system::save_write_count(), start) << "nothing changed";

    // Changes, the dialog's "完成" and another screen opening write nothing yet.
    open();
    ASSERT_TRUE(ui->click(screen()->flag_switch("auto_skill")));
    open_dialog();
    ASSERT_TRUE(drag(dialog()->pool_cell(A), slot(0)));
    ASSERT_TRUE(ui->click("DoneButton"));
    ui->step();
    EXPECT_EQ(dialog(), nullptr);
    bag_card();
    p->set_inventory_open(true);
    EXPECT_FALSE(screen()->is_visible());
    EXPECT_EQ(game::save_system::save_write_count(), start);
    EXPECT_TRUE(screen()->is_dirty());

    // The close button writes one save holding the changes.
    open();
    ASSERT_TRUE(ui->click("CloseButton"));
    EXPECT_EQ(game::save_system::save_write_count(), start + 1);
    const eng::Dict saved = saved_config();
    EXPECT_TRUE(eng::flag_true_only(saved, "auto_skill"));
    EXPECT_EQ(game::skill_order::order_of(saved), Order{A});
    EXPECT_FALSE(screen()->is_dirty());
    open();
    ASSERT_TRUE(ui->click("CloseButton"));
    EXPECT_EQ(game::save_system::save_write_count(), start + 1);

    // The dialog belongs to the screen: hidden with it, rebuilt when it opens again.
    open();
    open_dialog();
    const int builds = dialog()->build_count();
    p->set_inventory_open(true);
    EXPECT_FALSE(dialog()->is_visible_in_tree());
    open();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(dialog()->is_visible_in_tree());
    EXPECT_GT(dialog()->build_count(), builds);
    EXPECT_EQ(slot(0)->skill(), A);
}

// ---- the skill-order dialog -----------------------------------------------------------------------

TEST_F(AutoCombatUITest, SlotsShowWhetherTheyAreOpenAndHowTheyOpen) {
    learn({A, B, "attack_up", A, "no_such_skill", C});
    two_open_slots();
    open();
    EXPECT_TRUE(ui->shows("已填入 0 个，已解锁 2/10 个槽位"));
    open_dialog();
    EXPECT_TRUE(ui->shows("最多 10 个，已开放 2 个。"));
    const std::vector<std::pair<int, std::string>> texts = {
        {0, "拖入技能"}, {1, "20级解锁"}, {2, "30级解锁"}, {3, "拖入技能"}, {4, "未解锁"}, {9, "未解锁"}};
    for (const auto& [i, text] : texts) EXPECT_EQ(slot(i)->slot_text(), text) << i;
    const std::vector<std::pair<int, std::optional<int>>> positions = {{0, 0}, {1, std::nullopt}, {2, std::nullopt}, {3, 1}, {4, std::nullopt}};
    for (const auto& [i, position] : positions) EXPECT_EQ(game::skill_order::compact_position(*p, i), position) << i;
    // The pool: the repository's active known skills, once each, in its order.
    std::vector<std::string> pool;
    for (game::PoolCell* cell : dialog()->pool_cells()) pool.push_back(cell->skill());
    EXPECT_EQ(pool, (Order{A, B, C}));
    EXPECT_TRUE(dialog()->clear_button()->is_disabled());
}

TEST_F(AutoCombatUITest, DragsFillSwapReplaceAndRemoveWhileClosedSlotsRefuse) {
    learn({A, B, C});
    two_open_slots();
    open();
    open_dialog();

    // Onto slot 3 of an empty list: shown in slot 0, slot 3 still empty.
    ASSERT_TRUE(drag(dialog()->pool_cell(A), slot(3)));
    EXPECT_EQ(order(), Order{A});
    EXPECT_EQ(slot_skills(), (Order{A, "", "", ""}));
    EXPECT_EQ(slot(3)->slot_text(), "拖入技能");
    EXPECT_EQ(slot(1)->slot_text(), "20级解锁");
    EXPECT_EQ(dialog()->pool_cell(A), nullptr) << "a listed skill leaves the pool";
    EXPECT_FALSE(dialog()->clear_button()->is_disabled());

    // A second one goes to slot 3, dragged by a finger.
    ASSERT_TRUE(drag(dialog()->pool_cell(B), slot(3), true));
    EXPECT_EQ(slot_skills(), (Order{A, "", "", B}));

    // Slot 3 onto slot 0 swaps.
    ASSERT_TRUE(drag(slot(3), slot(0)));
    EXPECT_EQ(order(), (Order{B, A}));

    // A pool skill onto the occupied slot 0 replaces it; the replaced one is back in the pool.
    ASSERT_TRUE(drag(dialog()->pool_cell(C), slot(0)));
    EXPECT_EQ(order(), (Order{C, A}));
    EXPECT_NE(dialog()->pool_cell(B), nullptr);

    // A closed slot takes no drop and starts no drag.
    ASSERT_TRUE(drag(dialog()->pool_cell(B), slot(1)));
    EXPECT_EQ(order(), (Order{C, A}));
    int drags = 0;
    ui->gui().drag_started.connect([&drags](const eng::Var&) { ++drags; }, dialog());
    ASSERT_TRUE(drag(slot(1), slot(0)));
    EXPECT_EQ(drags, 0);
    EXPECT_EQ(order(), (Order{C, A}));
    EXPECT_EQ(slot(1)->skill(), "");

    // Back onto the pool, and the "×": out of the list.
    ASSERT_TRUE(drag(slot(3), dialog()->pool_area()));
    EXPECT_EQ(order(), Order{C});
    ASSERT_TRUE(ui->click(slot(0)->remove_button()));
    ui->step();
    EXPECT_TRUE(order().empty());
    EXPECT_EQ(dialog()->pool_cells().size(), 3u);
    EXPECT_TRUE(screen()->is_dirty());
}

TEST_F(AutoCombatUITest, ClearingEmptiesTheListAndRestartsTheRotation) {
    learn({A, B, C});
    p->level = 30;
    open();
    open_dialog();
    ASSERT_TRUE(drag(dialog()->pool_cell(A), slot(0)));
    ASSERT_TRUE(drag(dialog()->pool_cell(B), slot(1)));
    ASSERT_TRUE(drag(dialog()->pool_cell(C), slot(2)));
    // The slots hold the controller's rotation, top to bottom.
    auto* controller = dynamic_cast<game::AutoCombat*>(p->_auto_controller.get());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(game::skill_order::order_of(eng::Dict{{"skill_order", controller->valid_order()}}), (Order{A, B, C}));
    EXPECT_EQ(slot_skills(), (Order{A, B, C, ""}));

    // The button lies under the ten rows: the column is scrolled down to it.
    auto* column = dynamic_cast<eng::ui::Control*>(dialog()->card()->find_child("RotationColumn", false));
    for (int i = 0; i < 12; ++i) ui->wheel(column, -1);
    ASSERT_TRUE(ui->click("ClearListButton"));
    ui->step();
    EXPECT_TRUE(order().empty());
    EXPECT_TRUE(controller->rotation_next().empty());
    EXPECT_TRUE(controller->rotation_pending_next().empty());
    EXPECT_TRUE(dialog()->clear_button()->is_disabled());
    EXPECT_EQ(slot(0)->slot_text(), "拖入技能");
}

TEST_F(AutoCombatUITest, ThePoolFollowsTheRepositoryWhileListedSkillsKeepTheirSlots) {
    learn({A, B, C});
    p->level = 20;
    open();
    open_dialog();
    ASSERT_TRUE(drag(dialog()->pool_cell(A), slot(0)));
    ASSERT_TRUE(drag(dialog()->pool_cell(B), slot(1)));
    const int builds = dialog()->build_count();

    learn({A, C, D});  // B leaves with its gear, D arrives
    EXPECT_GT(dialog()->build_count(), builds);
    std::vector<std::string> pool;
    for (game::PoolCell* cell : dialog()->pool_cells()) pool.push_back(cell->skill());
    EXPECT_EQ(pool, (Order{C, D}));
    EXPECT_EQ(slot_skills(), (Order{A, B, "", ""}));
    EXPECT_EQ(order(), (Order{A, B}));

    // Everything listed or gone: the pool says so.
    learn({A, B});
    EXPECT_TRUE(ui->shows("EmptyPoolHint"));
}

// ---- size ---------------------------------------------------------------------------------------

TEST_F(AutoCombatUITest, TheCardFitsTheViewAndItsContentScrollsWhenTooTall) {
    const std::vector<std::pair<float, float>> widths = {{1280, 640}, {600, 552}, {320, 300}};
    for (auto [view, card] : widths) EXPECT_EQ(AutoCombatUI::card_width(view), card) << view;
    EXPECT_EQ(AutoCombatUI::scroll_height(300, 720), 300);
    EXPECT_EQ(AutoCombatUI::scroll_height(900, 720), 572);
    EXPECT_EQ(AutoCombatUI::scroll_height(900, 300), 260);

    ui->gui().set_base_size({0, 0});
    open();
    {
        ui->gui().set_viewport_size({1280, 720});
        ui->step();
        const eng::ui::Rect2 card = screen()->card()->get_global_rect();
        EXPECT_EQ(card.size.x, AutoCombatUI::card_width(1280));
        EXPECT_NEAR(card.position.x + card.size.x / 2, 640, 1);
        EXPECT_NEAR(card.position.y + card.size.y / 2, 360, 1);
    }
    // On a view too narrow for the card beside the launcher's band, the card is drawn shrunk
    // clear of it rather than under the launcher.
    const glm::vec2 small(800, 400);
    ui->gui().set_viewport_size(small);
    ui->step();
    const eng::ui::Rect2 card = screen()->card()->get_global_rect();
    EXPECT_GE(card.position.x, 0.0f);
    EXPECT_LE(card.end().x, small.x - game::screen_frame::right_inset() + 0.5f);
    EXPECT_GE(card.position.y, 0.0f);
    EXPECT_LE(card.end().y, small.y);
    // 400 high: the content is taller than 260 and scrolls.
    EXPECT_EQ(screen()->content_scroll()->get_size().y, 260);
    EXPECT_GT(screen()->content_scroll()->get_v_scroll_max(), 0);
}

}  // namespace
