// The learned-skills screen on the real body: the two tabs, the loadout grid's usable and
// locked cells, drops that equip, move and swap, the refusals, unequipping, the locked
// cells' order, drag data of every shape, and a skill dragged onto a quick slot.

#include <gtest/gtest.h>

#include "engine/core/format.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text_label.h"
#include "game/combat/passive_skills.h"
#include "game/hud/action_buttons.h"
#include "game/item_screens/skill_repo_ui.h"
#include "game/player/player.h"
#include "game/item_screens/inventory_fixture.h"

namespace {

using game::SkillRepoUI;
using game::SkillSlot;

// Fixture that gives the player four learned skills, two active and two passive, in alternating
// order. The screen is expected to split them by kind and keep the learned order, so the active
// grid starts arc_slash, triple_slash and the learned-passive grid starts attack_up, hp_up. The
// tests below rely on those indices.
class SkillScreen : public testing_support::InventoryScreenTest {
protected:
    void SetUp() override {
        InventoryScreenTest::SetUp();
        p->_learned_skills = eng::Array{"arc_slash", "attack_up", "triple_slash", "hp_up"};
        // The list above was written straight into the field, so the screen has to be told to
        // rebuild from it.
        p->_refresh_skill_repo();
    }
    // Yields null when the screen is absent or of another type. The first test asserts that it is
    // not null; the other helpers dereference it without asking.
    SkillRepoUI* repo() const { return dynamic_cast<SkillRepoUI*>(p->_screen(&game::Player::_skill_ui)); }
    // Showing the passive tab is also what turns a null loadout into an array of empty slots. A
    // test must therefore call this before it uses slots() or slot(), which read the loadout as an
    // array.
    void open_passive() {
        p->set_skill_repo_open(true);
        repo()->show_tab("passive");
        step();
    }
    SkillSlot* loadout(int i) const { return repo()->cell(repo()->loadout_grid(), i); }
    SkillSlot* learned(int i) const { return repo()->cell(repo()->learned_grid(), i); }
    SkillSlot* active(int i) const { return repo()->cell(repo()->active_grid(), i); }
    // Counts over the whole loadout grid, relying on each child of that grid being a skill cell.
    int locked_cells() const {
        int n = 0;
        for (int i = 0; i < repo()->loadout_grid()->child_count(); ++i) n += loadout(i)->locked ? 1 : 0;
        return n;
    }
    /// A drop as the GUI makes it: asked first, carried out only when the cell takes it.
    bool drop(SkillSlot* cell, const eng::Var& data) {
        // A refusal returns before _drop_data runs, so a false result means that the cell's own
        // check turned the data away and not that the drop was tried and failed.
        if (!cell->_can_drop_data({0, 0}, data)) return false;
        cell->_drop_data({0, 0}, data);
        step();
        return true;
    }
    // Reads the player's stored loadout rather than the cells, so a test can compare the saved
    // state with what the screen shows.
    eng::Array slots() const { return p->passive_equipped().as_array(); }
    // An empty slot reads as the empty text, which is what the tests compare with after a move or
    // an unequip.
    std::string slot(int i) const { return slots()[i].as_text(); }
};

// Follows the loadout from null to array. While it is null both learned passives count as acting;
// once the passive tab has created it, only equipped ones do, so the number of entries falls from
// 2 to 0.
TEST_F(SkillScreen, OpensOnTheActiveTabAndThePassiveTabCreatesTheLoadout) {
    ASSERT_NE(repo(), nullptr);
    EXPECT_TRUE(p->passive_equipped().is_null()) << "an old save: every learned passive acts";
    EXPECT_EQ(game::passive_skills::passive_entries(p).size(), 2u);
    p->set_skill_repo_open(true);
    EXPECT_TRUE(repo()->is_visible());
    EXPECT_EQ(repo()->tab(), "active");
    EXPECT_TRUE(repo()->active_part()->is_visible());
    EXPECT_FALSE(repo()->passive_part()->is_visible());
    EXPECT_EQ(repo()->active_grid()->child_count(), 10);
    EXPECT_EQ(active(0)->skill_id, "arc_slash");
    EXPECT_EQ(active(1)->skill_id, "triple_slash");
    EXPECT_FALSE(active(0)->is_passive);
    // Two of the four learned skills are active, so the third of the ten cells is the first empty
    // one.
    EXPECT_TRUE(active(2)->skill_id.empty());
    EXPECT_TRUE(p->passive_equipped().is_null()) << "the active tab leaves old saves alone";

    open_passive();
    EXPECT_TRUE(repo()->passive_part()->is_visible());
    EXPECT_FALSE(repo()->active_part()->is_visible());
    ASSERT_TRUE(p->passive_equipped().is_array());
    EXPECT_TRUE(game::passive_skills::passive_entries(p).empty()) << "until equipped again";
    EXPECT_EQ(repo()->loadout_grid()->child_count(), 20);
    // The 20 cells are 12 usable ones followed by 8 locked ones, the same two numbers that the
    // title shows.
    EXPECT_EQ(locked_cells(), 8);
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(loadout(i)->skill_id.empty()) << i;
    EXPECT_EQ(learned(0)->skill_id, "attack_up");
    EXPECT_EQ(learned(0)->slot_mode, "passive_learned");
    EXPECT_EQ(learned(1)->skill_id, "hp_up");
    EXPECT_EQ(repo()->loadout_title()->get_text(), "被动技能装备格（0/12 已装备，8 个广告格待解锁）");
    EXPECT_EQ(repo()->learned_title()->get_text(), "已学习的被动技能（2 个，拖到上方装备格生效）");
}

// One setting of the two unlock counters with the cells it should give. Usable cells are 12 + ads
// + scrolls, and locked cells are 8 - ads.
struct SlotCountCase {
    int64_t ads, scrolls;
    int usable, locked;
};

TEST_F(SkillScreen, UsableAndLockedCellsFollowTheAdvertAndScrollSlots) {
    open_passive();
    // An advert turns a locked cell into a usable one, so 2 ads give 14 + 6 and the grid stays at
    // 20. A scroll adds a cell of its own: 1 scroll gives 13 + 8 = 21. With 8 ads and 1 scroll all
    // 21 are usable and none is locked.
    for (const SlotCountCase& c : {SlotCountCase{2, 0, 14, 6}, SlotCountCase{0, 1, 13, 8}, SlotCountCase{8, 1, 21, 0}}) {
        SCOPED_TRACE(testing::Message() << c.ads << " ads, " << c.scrolls << " scrolls");
        p->passive_ad_unlocked = c.ads;
        p->passive_scroll_expand = c.scrolls;
        // The counters were set directly on the player, so the grid is rebuilt by hand before it
        // is counted.
        repo()->refresh();
        EXPECT_EQ(repo()->loadout_grid()->child_count(), c.usable + c.locked);
        EXPECT_EQ(locked_cells(), c.locked);
        // With nothing locked, index c.usable would lie one past the last cell. The other rows
        // have at least 6 locked cells, so c.usable + 1 exists as well.
        if (c.locked > 0) {
            EXPECT_TRUE(loadout(c.usable)->next_lock);
            EXPECT_EQ(loadout(c.usable)->lock_label()->get_text(), "看广告\n解锁");
            // Only the first locked cell is next in line; the one after it has to wait.
            EXPECT_FALSE(loadout(c.usable + 1)->next_lock);
        }
        // The title keeps this part at zero too: the last row expects it to speak of 0 locked
        // cells.
        EXPECT_NE(repo()->loadout_title()->get_text().find(eng::format("，%d 个广告格待解锁", c.locked)), std::string::npos);
    }
    // A later locked cell tells the order and unlocks nothing.
    p->passive_ad_unlocked = 0;
    p->passive_scroll_expand = 0;
    repo()->refresh();
    // With both counters at zero, cells 0 to 11 are usable and 12 is next in line, so 14 is two
    // places too early.
    repo()->on_locked_slot_clicked(loadout(14));
    EXPECT_EQ(toast(), "被动技能格需依次解锁：请先解锁前一个广告格");
    EXPECT_EQ(p->passive_ad_unlocked, 0);
}

// Runs one loadout through a sequence of drops, each step starting from what the one before left.
// The order of the steps matters, because the learned grid closes up when a skill is equipped and
// index 0 then means another skill.
TEST_F(SkillScreen, DropsEquipMoveAndSwapAndEveryOtherCellRefuses) {
    open_passive();
    const eng::Dict learned_attack{{"source_kind", "passive_learned"}, {"skill_id", "attack_up"}};
    // Index 12 is the first cell after the 12 usable ones.
    EXPECT_FALSE(drop(loadout(12), learned_attack)) << "locked";
    // Only two passives are learned, so this cell is empty, as is active(3) below. They refuse
    // because of the grid they belong to and not because they are taken.
    EXPECT_FALSE(drop(learned(3), learned_attack));
    EXPECT_FALSE(drop(active(3), learned_attack));
    ASSERT_TRUE(drop(loadout(2), learned_attack));
    EXPECT_EQ(slot(2), "attack_up");
    EXPECT_EQ(loadout(2)->skill_id, "attack_up");
    EXPECT_EQ(learned(0)->skill_id, "hp_up") << "no longer among the learned";
    EXPECT_EQ(game::passive_skills::passive_entries(p).size(), 1u);

    // Move to an empty cell, then another onto it swaps back: the newcomer came from a slot.
    ASSERT_TRUE(drop(loadout(5), loadout(2)->_get_drag_data({0, 0})));
    EXPECT_EQ(slot(5), "attack_up");
    EXPECT_EQ(slot(2), "");
    // attack_up is equipped, so learned(0) is hp_up here. It goes to slot 0 and is then dragged
    // onto slot 5, where attack_up sits; the two change places.
    ASSERT_TRUE(drop(loadout(0), learned(0)->_get_drag_data({0, 0})));
    ASSERT_TRUE(drop(loadout(5), loadout(0)->_get_drag_data({0, 0})));
    EXPECT_EQ(slot(5), "hp_up");
    EXPECT_EQ(slot(0), "attack_up");

    // The drag data of the three kinds of cell; empty and locked cells start none.
    EXPECT_EQ(active(0)->_get_drag_data({0, 0}), eng::Var(eng::Dict{{"source_kind", "skill"}, {"skill_id", "arc_slash"}}));
    EXPECT_EQ(loadout(5)->_get_drag_data({0, 0}),
              eng::Var(eng::Dict{{"source_kind", "passive_equipped"}, {"skill_id", "hp_up"}, {"slot_index", 5}}));
    EXPECT_TRUE(loadout(7)->_get_drag_data({0, 0}).is_null());
    EXPECT_TRUE(loadout(13)->_get_drag_data({0, 0}).is_null());

    // Data of any other shape changes nothing.
    const eng::Array before = slots().duplicate(true);
    // Each entry breaks one thing: no dictionary, a wrong source kind, a missing or non-text skill
    // id, an active or unknown skill, a slot index given as text or beyond the grid. hp_up really
    // is in slot 5 here, so the record with "5" is wrong only in the type of its index.
    for (const eng::Var& bad : {eng::Var(), eng::Var("passive_learned"), eng::Var(eng::Array{1, 2}),
                                eng::Var(eng::Dict{{"source_kind", "skill"}, {"skill_id", "arc_slash"}}),
                                eng::Var(eng::Dict{{"source_kind", "passive_learned"}}),
                                eng::Var(eng::Dict{{"source_kind", "passive_learned"}, {"skill_id", 7}}),
                                eng::Var(eng::Dict{{"source_kind", "passive_learned"}, {"skill_id", "arc_slash"}}),
                                eng::Var(eng::Dict{{"source_kind", "passive_learned"}, {"skill_id", "no_such_skill"}}),
                                eng::Var(eng::Dict{{"source_kind", "passive_equipped"}, {"skill_id", "hp_up"}, {"slot_index", "5"}}),
                                eng::Var(eng::Dict{{"source_kind", "passive_equipped"}, {"skill_id", "hp_up"}, {"slot_index", 999}}),
                                eng::Var(eng::Dict{{"source_kind", 3}, {"skill_id", "hp_up"}})}) {
        drop(loadout(8), bad);
        // The handler is called directly as well, because drop() stops at the cell's check and
        // would leave the handler's own checks untried.
        repo()->on_passive_drop(loadout(8), bad);
        EXPECT_EQ(slots(), before) << bad;
    }
}

TEST_F(SkillScreen, TheUnequipButtonFollowsTheSelectionAndARightClickUnequips) {
    open_passive();
    ASSERT_TRUE(drop(loadout(0), learned(0)->_get_drag_data({0, 0})));
    // The same expression as above picks another skill: attack_up has left the learned grid, so
    // hp_up has moved up to index 0.
    ASSERT_TRUE(drop(loadout(1), learned(0)->_get_drag_data({0, 0})));
    EXPECT_FALSE(repo()->unequip_button()->is_visible());
    repo()->select_slot(loadout(0));
    EXPECT_TRUE(repo()->unequip_button()->is_visible());
    EXPECT_EQ(loadout(0)->border_color(), eng::ui::Color(1, 1, 1, 1));
    EXPECT_NE(repo()->info_name()->get_text().find("（被动）"), std::string::npos) << repo()->info_name()->get_text();
    repo()->select_slot(loadout(6));  // an empty cell changes nothing
    EXPECT_EQ(repo()->selected(), loadout(0));
    EXPECT_TRUE(repo()->unequip_button()->is_visible());

    // The button acts on the selected cell. Afterwards the selection is gone, and the button hides
    // with it.
    repo()->unequip_button()->press();
    step();
    EXPECT_EQ(slot(0), "");
    EXPECT_EQ(repo()->selected(), nullptr);
    EXPECT_FALSE(repo()->unequip_button()->is_visible());
    EXPECT_EQ(learned(0)->skill_id, "attack_up");

    // A right click on a filled loadout cell unequips it at once.
    ASSERT_TRUE(ui->click(loadout(1), 3));
    step();
    EXPECT_EQ(slot(1), "");

    repo()->show_tab("active");
    repo()->select_slot(active(0));
    // Selecting an active skill must not bring the button back, since it has no loadout slot to
    // leave.
    EXPECT_FALSE(repo()->unequip_button()->is_visible());
    EXPECT_EQ(repo()->info_name()->get_text().find("（被动）"), std::string::npos);
}

TEST_F(SkillScreen, AnActiveSkillDraggedOntoAQuickSlotIsBound) {
    p->set_skill_repo_open(true);
    step();
    game::ActionButtons* actions = dynamic_cast<game::ActionButtons*>(p->_action_buttons.get());
    ASSERT_NE(actions, nullptr);
    // Cell 1 holds triple_slash, the second active skill. Using it rather than the first shows
    // that the binding takes the dragged skill.
    const glm::vec2 from = ui->centre_of(active(1));
    // quick_center is relative to the button panel, so the panel's global position is added to get
    // a screen point.
    const glm::vec2 to = actions->get_global_position() + actions->quick_center(0);
    // drag_by takes a distance and not a target, hence the difference.
    ui->drag_by(from, to - from);
    step();
    ASSERT_TRUE(p->quick_bindings[0].is_dict());
    EXPECT_EQ(eng::text(p->quick_bindings[0].as_dict(), "id"), "triple_slash");
    EXPECT_EQ(eng::text(p->quick_bindings[0].as_dict(), "kind"), "skill");
}

// Collects the state from one player and applies it to a newly spawned one. The helpers read p, so
// after the reassignment they look at the new player and its screen.
TEST_F(SkillScreen, TheLoadoutSurvivesASaveAndContinue) {
    open_passive();
    ASSERT_TRUE(drop(loadout(3), learned(1)->_get_drag_data({0, 0})));
    ASSERT_EQ(slot(3), "hp_up");
    const eng::Dict record = p->collect_save_state();
    open_world();
    p = spawn();
    step();
    // The collected record is only the player's part, so it is wrapped under the key "player"
    // before it is applied.
    p->apply_saved_state(eng::Dict{{"player", record}});
    // Opening the tab creates an empty loadout only where there is none; a restored one has to
    // come through unchanged.
    open_passive();
    EXPECT_EQ(slot(3), "hp_up");
    EXPECT_EQ(loadout(3)->skill_id, "hp_up");
    EXPECT_EQ(learned(0)->skill_id, "attack_up");
    ASSERT_EQ(game::passive_skills::passive_entries(p).size(), 1u);
}

}  // namespace
