// The inventory screen on the real body: its pages, its buttons, the moves by drag and drop
// and by buttons, the tidy, the dialogs and the keys that open it.

#include <gtest/gtest.h>

#include "engine/input/input_map.h"
#include "game/item_screens/compare_rules.h"
#include "game/item_screens/inventory_fixture.h"
#include "support/typing_field.h"

using game::Player;
using testing_support::InventoryScreenTest;

namespace {

// Drives the inventory screen with clicks, drags, keys and direct calls, then checks two sides:
// the player's records and what the widgets show. The player holds the state (backpack array, hand
// and gear stats, capacity) and the screen redraws from it when told of a change, so a test that
// writes a player field directly also has to send that notice before it reads the widgets. A
// typical test opens the screen, fills cells, selects one and then acts on it, in that order,
// because the buttons work on the selected cell. The class itself is empty and gives these tests a
// suite name of their own over the shared fixture.
class InventoryScreen : public InventoryScreenTest {};

TEST_F(InventoryScreen, IsBuiltHiddenOnTheHudAfterTheMessageLogAndOpensWithItsGoldLine) {
    ASSERT_NE(inv(), nullptr);
    EXPECT_FALSE(inv()->is_visible());
    // The larger child index puts the screen after the message log in tree order; building the two
    // the other way round breaks this.
    EXPECT_GT(inv()->get_index(), log()->get_index());
    p->gold = 321;
    p->toggle_inventory();
    ui->step();
    EXPECT_TRUE(inv()->is_visible());
    EXPECT_TRUE(p->_inv_open);
    EXPECT_EQ(inv()->gold_label()->get_text(), "金币 321");
    // The gold goes from 321 to 5 while the screen stays open, so the two refresh calls below can
    // be told apart: the first leaves the old text standing, the second replaces it.
    p->gold = 5;
    p->_on_inventory_changed();
    EXPECT_EQ(inv()->gold_label()->get_text(), "金币 321") << "a full refresh leaves the gold line alone";
    p->_refresh_panels();
    EXPECT_EQ(inv()->gold_label()->get_text(), "金币 5") << "the player's refresh of its open screens writes it";
    ASSERT_TRUE(ui->click("×"));
    EXPECT_FALSE(inv()->is_visible());
}

TEST_F(InventoryScreen, KeysIAndSToggleTheirScreensUnlessTextIsBeingTyped) {
    // A plain control takes the place of the player's skill screen, so the skill key has something
    // to show and hide without that screen being built.
    eng::ui::Control* skills = stand_in_screen(&Player::_skill_ui, "SkillStandIn");
    // Presses and releases the action with an update after each, so that both edges are seen.
    // Without the release, the second use of the skill key below would be a held key and not a new
    // press.
    const auto key = [&](const char* action) {
        press(action);
        step();
        press(action, false);
        step();
    };
    key("inventory_toggle");
    EXPECT_TRUE(inv()->is_visible());
    key("skill_toggle");
    EXPECT_TRUE(skills->is_visible());
    EXPECT_FALSE(inv()->is_visible()) << "one screen at a time";
    key("skill_toggle");
    EXPECT_FALSE(skills->is_visible());
    // The focus stays in the text field from here on, so the same key that opened the screen at
    // the start of the test now has to leave it hidden.
    testing_support::focus_a_text_field(tree);
    key("inventory_toggle");
    EXPECT_FALSE(inv()->is_visible());
}

TEST_F(InventoryScreen, PagesHoldTheUsableCellsThenTheLockedOnes) {
    struct Row {
        const char* what;
        int64_t capacity, unlocked;
        int64_t total;
        int pages;
        bool bar;
    };
    // The total is the capacity plus the cells still locked, and 21 less the unlocked count gives
    // those: 24 + 21 = 45, 28 + 21 = 49, 27 + 0 = 27. A page holds 27 cells, so the first two rows
    // need a second page and the last one fills a single page exactly, which also hides the page
    // bar.
    for (const Row& r : {Row{"a fresh hero", 24, 0, 45, 2, true}, Row{"28 usable", 28, 0, 49, 2, true},
                         Row{"exactly one page", 27, 21, 27, 1, false}}) {
        SCOPED_TRACE(r.what);
        // The loop below only lengthens the array. In the third row it therefore starts with the
        // 28 entries of the second while the capacity is 27, and the expected total goes by the
        // capacity.
        p->inventory_capacity = r.capacity;
        p->ad_slots_unlocked = r.unlocked;
        while (p->inventory.size() < r.capacity) p->inventory.push_back(eng::Var());
        p->_on_inventory_changed();
        open();
        EXPECT_EQ(inv()->grid_total(), r.total);
        EXPECT_EQ(inv()->page_count(), r.pages);
        EXPECT_EQ(inv()->page_bar()->is_visible(), r.bar);
        EXPECT_EQ(inv()->page_label()->get_text(), "第 1/" + std::to_string(r.pages) + " 页");
        EXPECT_TRUE(inv()->prev_page_button()->is_disabled());
        std::vector<game::SlotControl*> cells = inv()->grid_cells();
        ASSERT_EQ(cells.size(), 27u);
        EXPECT_EQ(cells[0], bag(0));
        if (r.pages == 2) {
            // The second page holds what is left over: 45 - 27 = 18 cells or 49 - 27 = 22. With 28
            // usable cells the last of them, index 27, comes first there and a locked one follows.
            // With 24, the locked cells already begin on page 1, and their numbering runs on
            // through 27.
            inv()->change_page(1);
            cells = inv()->grid_cells();
            ASSERT_EQ(int64_t(cells.size()), r.total - 27);
            if (r.capacity == 28) {
                EXPECT_EQ(cells[0], bag(27)) << "bag cell 27 opens the second page";
                EXPECT_EQ(cells[1]->slot_kind, "locked");
            } else {
                EXPECT_EQ(cells[0]->slot_kind, "locked");
                EXPECT_EQ(cells[0]->slot_index, 27);
            }
            EXPECT_TRUE(inv()->next_page_button()->is_disabled());
            // Turning back leaves the screen on page 1 for the next row, which reads the label as
            // page 1 and expects the back button disabled before it turns anything.
            inv()->change_page(-1);
        }
        p->set_inventory_open(false);
    }
}

TEST_F(InventoryScreen, ABackpackItemAddsCellsBehindTheOldOnesAndGrowsTheGrid) {
    open();
    // The backpack item is used up and adds five cells: 24 becomes 29, and with the 21 locked ones
    // the grid counts 50, still two pages of 27.
    put(3, "backpack", eng::Dict(), 1);
    ASSERT_TRUE(ui->click(bag(3)));
    EXPECT_EQ(main_text(), "使用");
    ASSERT_TRUE(ui->click(inv()->main_button()));
    EXPECT_EQ(p->inventory_capacity, 29);
    EXPECT_EQ(inv()->inv_slot_count(), 29);
    EXPECT_EQ(inv()->grid_total(), 50);
    EXPECT_EQ(inv()->page_count(), 2);
    EXPECT_TRUE(bag(3)->_current_type.empty()) << "the used cell is empty";
    // The new cells take the indexes 24 to 28, straight after the old ones, so an index that
    // pointed at an item before the growth still points at it.
    for (int64_t i = 24; i < 29; ++i) EXPECT_EQ(bag(i)->slot_index, i);
}

TEST_F(InventoryScreen, TheActionButtonsFollowTheSelectedCell) {
    open();
    put(0, "potion", eng::Dict(), 3);
    put(1, "sword", stats_of("sword", 1, {{"attack", 5.0}}));
    put(2, "sword", stats_of("sword", 8, {{"attack", 9.0}}));
    put(3, "hat", stats_of("hat", 1, {{"defense", 2.0}}), 1, true);
    hold("right", "sword", stats_of("sword", 1, {{"attack", 5.0}}));
    struct Row {
        game::SlotControl* cell;
        const char* main;
        bool main_on, drop_on;
        const char* lock;
        const char* drop;
        bool compare_on;
    };
    // Each row gives the cell, the main button's text, whether main and drop are enabled, the lock
    // and drop texts, and whether compare is enabled. Compare is on for bag equipment even when
    // the hero's level is too low (bag 2) or nothing is worn in that place (the hat). A worn item
    // can be dropped but not compared. Empty and locked cells disable all three, though the main
    // button keeps a text: the equip one in the grid, the unequip one on gear.
    const std::vector<Row> rows = {
        {bag(0), "使用", true, true, "加锁", "丢弃", false},
        {bag(1), "装备", true, true, "加锁", "丢弃", true},
        {bag(2), "等级不足", false, true, "加锁", "丢弃", true},
        {bag(3), "装备", true, true, "解锁", "解锁丢弃", true},
        {bag(9), "装备", false, false, "加锁", "丢弃", false},
        {gear("right"), "卸下", true, true, "加锁", "丢弃", false},
        {gear("boots"), "卸下", false, false, "加锁", "丢弃", false},
        {inv()->locked_slots()[1], "装备", false, false, "加锁", "丢弃", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.cell->name());
        // The cell is selected by a direct call, so each row tests the button rules alone, without
        // relying on the pointer reaching the cell.
        inv()->select_slot(r.cell);
        EXPECT_EQ(main_text(), r.main);
        EXPECT_EQ(inv()->main_button()->is_disabled(), !r.main_on);
        EXPECT_EQ(inv()->drop_button()->is_disabled(), !r.drop_on);
        EXPECT_EQ(inv()->lock_button()->get_text(), r.lock);
        EXPECT_EQ(inv()->drop_button()->get_text(), r.drop);
        EXPECT_EQ(inv()->compare_button()->is_disabled(), !r.compare_on);
    }
    // Reaching the level opens the equip button at the next update.
    inv()->select_slot(bag(2));
    // Level 8 is exactly what the sword in bag 2 asks for, so an equal level is enough. The
    // selection is not touched after the level changes, so it is the refresh that has to work out
    // the button again.
    p->level = 8;
    p->_on_inventory_changed();
    EXPECT_EQ(main_text(), "装备");
    EXPECT_FALSE(inv()->main_button()->is_disabled());
}

TEST_F(InventoryScreen, TheHandChoiceDecidesBothTheComparedHandAndWhereTheMainButtonEquips) {
    struct Row {
        const char *right, *left, *item, *hand;
    };
    // The rows fit this order. A weapon replaces a weapon, in the right hand first and then in the
    // left; with none held it takes the right hand if that is empty, otherwise the left. A shield
    // takes the left hand if empty, then the right if empty, and with both full replaces the left.
    // So a second shield goes beside the first one, while a second sword replaces the first.
    const std::vector<Row> rows = {
        {"sword", "", "sword", "right"},         {"", "sword", "sword", "left"},
        {"shield_round", "shield_round", "sword", "left"}, {"shield_round", "", "sword", "left"},
        {"", "shield_round", "sword", "right"},  {"", "", "sword", "right"},
        {"", "", "shield_round", "left"},        {"shield_round", "", "shield_round", "left"},
        {"", "shield_round", "shield_round", "right"}, {"", "sword", "shield_round", "right"},
        {"sword", "shield_round", "shield_round", "left"},
    };
    open();
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.right) + " | " + r.left + " + " + r.item);
        // The numbers work as name tags: the held items carry defense 1 and 2 and the new one
        // attack 7. Where an item replaces another of its own type, the type alone could not show
        // that the exchange took place.
        hold("right", r.right, stats_of(r.right, 1, {{"defense", 1.0}}));
        hold("left", r.left, stats_of(r.left, 1, {{"defense", 2.0}}));
        // The rule function is asked first and the button is pressed afterwards, so a row fails if
        // the hand named for the comparison and the hand really equipped ever part ways.
        EXPECT_EQ(game::compare_rules::hand_for_weapon(*p, game::item_db::get_equip_slot(r.item)), r.hand);
        put(0, r.item, stats_of(r.item, 1, {{"attack", 7.0}}));
        inv()->select_slot(bag(0));
        ui->click(inv()->main_button());
        const eng::Dict& held = std::string(r.hand) == "right" ? p->equip_right_stats : p->equip_left_stats;
        EXPECT_EQ(eng::num(held, "attack"), 7.0) << "the item went into the " << r.hand << " hand";
        const eng::Dict& other = std::string(r.hand) == "right" ? p->equip_left_stats : p->equip_right_stats;
        const char* other_type = std::string(r.hand) == "right" ? r.left : r.right;
        EXPECT_EQ(eng::text(other, "type"), other_type) << "the other hand kept what it held";
        // Both front cells are emptied so that nothing this row left in them, such as a replaced
        // item, is still there when the next row fills cell 0.
        p->inventory[0] = eng::Var();
        p->inventory[1] = eng::Var();
    }
}

TEST_F(InventoryScreen, DragsMoveItemsBetweenBagHandsAndGearAndTheSelectionFollows) {
    open();
    put(2, "sword", stats_of("sword", 1, {{"attack", 5.0}}));
    put(4, "shield_round", stats_of("shield_round", 1, {{"defense", 3.0}}));
    put(6, "boots", stats_of("boots", 1, {{"defense", 2.0}}));

    // bag → bag, the selected item carrying the selection along.
    ASSERT_TRUE(ui->drag(bag(2), bag(5)));
    // No click comes before the drag, so the drag alone has to leave the item's new cell selected
    // with its card showing.
    EXPECT_EQ(eng::text(p->inventory[5].as_dict(), "type"), "sword");
    EXPECT_TRUE(p->inventory[2].is_null());
    EXPECT_EQ(inv()->selected_slot(), bag(5));
    EXPECT_NE(card_name().find("铁剑"), std::string::npos);

    // bag → hand, bag → gear cell.
    ASSERT_TRUE(ui->drag(bag(5), gear("right")));
    // A hand is kept in two fields, the weapon kind and the stats record. The kind is checked here
    // and the record's type in the later steps.
    EXPECT_EQ(p->equip_right, Player::W::SWORD);
    ASSERT_TRUE(ui->drag(bag(4), gear("left")));
    EXPECT_EQ(eng::text(p->equip_left_stats, "type"), "shield_round");
    ASSERT_TRUE(ui->drag(bag(6), gear("boots")));
    EXPECT_EQ(eng::text(p->equip_boots_stats, "type"), "boots");

    // hand ↔ hand is an exchange.
    ASSERT_TRUE(ui->drag(gear("right"), gear("left")));
    EXPECT_EQ(eng::text(p->equip_right_stats, "type"), "shield_round");
    EXPECT_EQ(eng::text(p->equip_left_stats, "type"), "sword");

    // equipment → bag: into that cell when it is empty.
    ASSERT_TRUE(ui->drag(gear("boots"), bag(8)));
    EXPECT_TRUE(p->equip_boots_stats.empty());
    // Cells 0 to 7 are all empty by now, so an unequip that took the first free cell would put the
    // boots in 0. Finding them in 8 shows that the cell under the pointer decides.
    EXPECT_EQ(eng::text(p->inventory[8].as_dict(), "type"), "boots");
    EXPECT_EQ(bag(8)->_current_type, "boots");
}

TEST_F(InventoryScreen, ADragLightsOnlyTheCellsThatWouldTakeItAndAPotionBindsAQuickSlot) {
    open();
    put(0, "sword", stats_of("sword", 1));
    put(1, "potion", eng::Dict(), 3);
    eng::ui::GuiService& gui = ui->gui();
    const glm::vec2 from = ui->centre_of(bag(0));
    // The drag is made by hand, because the lights have to be read while the button is still down.
    // Six moves of 6 add up to 36 below the start, with an update after each, which is enough for
    // the press to count as a drag.
    ui->mouse_button(from, 1, true);
    for (int i = 1; i <= 6; ++i) {
        ui->mouse_move(from + glm::vec2(0, 6.0f * float(i)), 1);
        ui->step();
    }
    ASSERT_TRUE(gui.is_drag_under_way());
    ui->step();
    // A sword fits either hand, so both light up. Bag cells stay dark even though a bag item may
    // be dropped on them, and so do the locked cells.
    EXPECT_TRUE(gear("right")->_drop_target);
    EXPECT_TRUE(gear("left")->_drop_target);
    EXPECT_FALSE(gear("boots")->_drop_target);
    EXPECT_FALSE(gear("hat")->_drop_target);
    for (int64_t i = 0; i < inv()->inv_slot_count(); ++i) EXPECT_FALSE(bag(i)->_drop_target) << i;
    for (game::SlotControl* locked : inv()->locked_slots()) EXPECT_FALSE(locked->_drop_target);
    EXPECT_TRUE(actions()->is_visible()) << "the quick slots stay reachable during a bag drag";
    // The release comes at the last point the pointer reached, 36 below the start, so the drag
    // ends where it stands and the lights can be checked afterwards.
    ui->mouse_button(from + glm::vec2(0, 36), 1, false);
    ui->step(2);
    EXPECT_FALSE(gear("right")->_drop_target) << "every light goes off after the drag";

    // A potion dropped on a quick slot binds it to that backpack index.
    const glm::vec2 potion = ui->centre_of(bag(1));
    // The quick slot's centre is given in its own panel's terms and has to be converted before it
    // can serve as a pointer position beside the bag cell's centre.
    const glm::vec2 quick = on_panel(actions()->quick_center(0));
    ui->mouse_button(potion, 1, true);
    for (int i = 1; i <= 10; ++i) {
        // The pointer travels in tenths of the way; at i = 10 it stands exactly on the quick slot,
        // where the button is then released.
        ui->mouse_move(potion + (quick - potion) * (float(i) / 10.0f), 1);
        ui->step();
    }
    ui->mouse_button(quick, 1, false);
    ui->step();
    const eng::Var binding = p->quick_bindings[0];
    ASSERT_TRUE(binding.is_dict()) << "the potion was bound";
    EXPECT_EQ(eng::text(binding.as_dict(), "type"), "potion");
}

TEST_F(InventoryScreen, UnequippingIntoAFullBackpackKeepsTheItemAndSaysNothing) {
    open();
    hold("right", "sword", stats_of("sword", 1, {{"attack", 5.0}}));
    // One stone in every cell leaves no free place for the sword. The cells are written directly,
    // so the screen is told of the change afterwards.
    for (int64_t i = 0; i < p->inventory.size(); ++i) p->inventory[i] = eng::Dict{{"type", "rune_stone"}, {"stats", eng::Dict()}, {"count", 1}};
    p->_on_inventory_changed();
    ui->step(120);
    ASSERT_TRUE(ui->click(gear("right")));
    ASSERT_TRUE(ui->click(inv()->main_button()));
    EXPECT_EQ(p->equip_right, Player::W::SWORD);
    EXPECT_EQ(toast(), "");
    // The target cell holds a stone, so this drop could succeed only as an exchange, and a stone
    // is nothing a hand could take in return. The sword has to stay where it is.
    ASSERT_TRUE(ui->drag(gear("right"), bag(3)));
    EXPECT_EQ(p->equip_right, Player::W::SWORD) << "nor by a drag";
}

TEST_F(InventoryScreen, TheMainButtonOnAnItemNoHandHoldsChangesNothingAndSaysNothing) {
    open();
    put(0, "no_such_thing", eng::Dict{{"attack", 3.0}});
    ASSERT_TRUE(ui->click(bag(0)));
    EXPECT_EQ(main_text(), "装备");
    // The copy is deep, so a change made inside a record would show up in the comparison. A
    // shallow copy could share the records and change along with them.
    const eng::Var before = p->inventory.duplicate(true);
    ui->click(inv()->main_button());
    EXPECT_EQ(eng::Var(p->inventory), before);
    EXPECT_EQ(p->equip_right, Player::W::NONE);
    EXPECT_EQ(p->equip_left, Player::W::NONE);
    EXPECT_EQ(toast(), "");
}

TEST_F(InventoryScreen, DroppingALockedItemUnlocksItAndClearsTheSelection) {
    open();
    put(0, "sword", stats_of("sword", 1), 1, true);
    ASSERT_TRUE(ui->click(bag(0)));
    EXPECT_EQ(inv()->drop_button()->get_text(), "解锁丢弃");
    ASSERT_TRUE(ui->click(inv()->drop_button()));
    EXPECT_TRUE(p->inventory[0].is_null());
    EXPECT_EQ(toast(), "铁剑 已解锁并丢弃");
    // With the item gone nothing is selected, so the button loses its unlocking text and the card
    // goes back to its prompt.
    EXPECT_EQ(inv()->drop_button()->get_text(), "丢弃");
    EXPECT_EQ(card_name(), "（点击物品查看）");
}

TEST_F(InventoryScreen, TidyCompactsAndTheSelectionFollowsTheRecord) {
    p->inventory_capacity = 9;
    // With all 21 extra cells unlocked none stays locked, so the grid is just these nine cells on
    // one page. The array is replaced to match the capacity.
    p->ad_slots_unlocked = 21;
    p->inventory = eng::Array{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    open();
    put(1, "potion", eng::Dict(), 3);
    put(3, "hat", stats_of("hat", 1));
    put(4, "potion", eng::Dict(), 5);
    put(6, "arrows", eng::Dict(), 10);
    put(8, "arrows", eng::Dict(), 20);
    // The second stack of arrows is picked on purpose: it is the one that disappears into the
    // earlier stack, so the selection cannot simply follow a record that moved.
    ASSERT_TRUE(ui->click(bag(8)));
    ASSERT_TRUE(ui->click(inv()->tidy_button()));
    // Potions 3 + 5 become 8 in cell 0, the hat moves to 1, and arrows 10 + 20 become 30 in 2.
    // Five records shrink to three, which frees two cells. The order is that of first appearance.
    EXPECT_EQ(toast(), "整理完成，腾出 2 格");
    EXPECT_EQ(eng::whole(p->inventory[0].as_dict(), "count"), 8);
    EXPECT_EQ(eng::text(p->inventory[1].as_dict(), "type"), "hat");
    EXPECT_EQ(eng::whole(p->inventory[2].as_dict(), "count"), 30);
    for (int64_t i = 3; i < 9; ++i) EXPECT_TRUE(p->inventory[i].is_null()) << i;
    // The arrows merged into the stack now at 2: highlight, card and buttons agree on it.
    EXPECT_EQ(inv()->selected_slot(), bag(2));
    EXPECT_TRUE(bag(2)->_selected);
    EXPECT_FALSE(bag(8)->_selected);
    EXPECT_NE(card_name().find("×30"), std::string::npos);
    ui->click(inv()->drop_button());
    EXPECT_TRUE(p->inventory[2].is_null()) << "the buttons act on the same cell";

    // The old message is wiped by hand so that a new one would be noticed. After the drop only
    // cells 0 and 1 are filled, with nothing to merge, so this tidy frees no cell.
    p->_toast_label->set_text("");
    ui->click(inv()->tidy_button());
    EXPECT_EQ(toast(), "") << "nothing freed, nothing said";
}

TEST_F(InventoryScreen, AfterATidyTheSelectionIsItsItemOnTheShownPage) {
    struct Case {
        const char* what;
        int64_t capacity, potion_slot;
        bool leave_page;  // the player turns to the next page before the tidy
    };
    // Page 1 shows indexes 0 to 26. Slot 20 lies on it and slot 29 does not, and with a capacity
    // of 24 the second page holds nothing but locked cells. After the tidy the potion is on page 1
    // in all three cases, so the first two need the screen to turn back to it.
    for (const Case& c : {Case{"picked on page 1, tidied from the locked page", 24, 20, true},
                          Case{"picked on page 2, moved to page 1", 30, 29, false},
                          Case{"picked on page 1, page 1 kept", 24, 20, false}}) {
        SCOPED_TRACE(c.what);
        p->inventory_capacity = c.capacity;
        p->ad_slots_unlocked = 0;
        p->inventory = eng::Array();
        while (p->inventory.size() < c.capacity) p->inventory.push_back(eng::Var());
        p->_on_inventory_changed();
        open();
        // The hat stands before the potion, so the tidy puts the hat in 0 and the potion in 1. A
        // selection that merely fell back to the first cell would show the hat and fail.
        put(2, "hat", stats_of("hat", 1));
        put(c.potion_slot, "potion", eng::Dict(), 3);
        while (!bag(c.potion_slot)->is_visible_in_tree()) ASSERT_TRUE(ui->click(inv()->next_page_button()));
        ASSERT_TRUE(ui->click(bag(c.potion_slot)));
        ASSERT_NE(card_name().find("红药水"), std::string::npos);
        if (c.leave_page) {
            ASSERT_TRUE(ui->click(inv()->next_page_button()));
        }
        ASSERT_TRUE(ui->click(inv()->tidy_button()));

        game::SlotControl* picked = inv()->selected_slot();
        ASSERT_NE(picked, nullptr);
        EXPECT_TRUE(picked->is_visible_in_tree()) << "the card names an item the page does not show";
        EXPECT_TRUE(picked->_selected);
        ASSERT_TRUE(p->inventory[picked->slot_index].is_dict());
        EXPECT_EQ(eng::text(p->inventory[picked->slot_index].as_dict(), "type"), "potion");
        EXPECT_NE(card_name().find("红药水"), std::string::npos);
        EXPECT_EQ(main_text(), "使用");
        p->set_inventory_open(false);
        ui->step();
    }

    // The picked stack drunk away: after the tidy no bag item is picked (with nothing picked
    // the screen takes up the front locked cell, as on every refresh).
    open();
    put(20, "potion", eng::Dict(), 1);
    while (!bag(20)->is_visible_in_tree()) ASSERT_TRUE(ui->click(inv()->prev_page_button()));
    ASSERT_TRUE(ui->click(bag(20)));
    ASSERT_EQ(inv()->selected_slot(), bag(20));
    // Low health gives the potion something to heal. The stack holds one, so drinking it empties
    // cell 20 while that cell is still selected.
    p->_hp = 1;
    ASSERT_TRUE(p->use_potion(20));
    ASSERT_TRUE(p->inventory[20].is_null());
    // The potions of the last case are still in the bag, in cell 1. A selection that looked for
    // the same type instead of the same record would jump to them, which the card check below
    // rules out.
    ASSERT_TRUE(ui->click(inv()->tidy_button()));
    ASSERT_NE(inv()->selected_slot(), nullptr);
    EXPECT_EQ(inv()->selected_slot()->slot_kind, "locked") << "the selection stayed on the emptied slot";
    EXPECT_EQ(card_name().find("红药水"), std::string::npos) << card_name();
    EXPECT_NE(main_text(), "使用");
}

TEST_F(InventoryScreen, ALockedStackStaysApartThroughATidy) {
    open();
    put(0, "potion", eng::Dict(), 2, true);
    put(2, "potion", eng::Dict(), 4);
    ui->click(inv()->tidy_button());
    // Merged, the two would make one stack of 6. Instead the locked one keeps its 2 in cell 0 and
    // the loose one moves from cell 2 to cell 1 with its 4.
    EXPECT_EQ(eng::whole(p->inventory[0].as_dict(), "count"), 2);
    EXPECT_EQ(eng::whole(p->inventory[1].as_dict(), "count"), 4);
}

TEST_F(InventoryScreen, AUsedPotionShowsCoolingUntilItsCooldownEnds) {
    open();
    p->_hp = 10;
    put(0, "potion", eng::Dict(), 3);
    put(1, "potion", eng::Dict(), 2);
    ASSERT_TRUE(ui->click(bag(0)));
    EXPECT_EQ(inv()->selected_index(), 0);
    EXPECT_EQ(main_text(), "使用");
    ASSERT_TRUE(ui->click(inv()->main_button()));
    ui->step();
    EXPECT_EQ(eng::whole(p->inventory[0].as_dict(), "count"), 2);
    EXPECT_GT(p->item_cooldown_left("potion"), 0.0);
    EXPECT_EQ(main_text(), "冷却中");
    EXPECT_TRUE(inv()->main_button()->is_disabled());
    // The second stack was never used, yet it shares the wait with the first. Going to the hat
    // cell and back shows that the text is worked out anew on each selection.
    ui->click(bag(1));
    EXPECT_EQ(main_text(), "冷却中") << "the cooldown is the type's";
    ui->click(gear("hat"));
    ui->click(bag(1));
    EXPECT_EQ(main_text(), "冷却中");
    // Nothing is clicked after the wait, so the screen itself has to notice that the cooldown has
    // ended and enable the button again.
    run_for(3.1);
    EXPECT_EQ(main_text(), "使用");
    EXPECT_FALSE(inv()->main_button()->is_disabled());
}

TEST_F(InventoryScreen, ADialogClosesByItsBackdropItsButtonAndWithTheScreen) {
    open();
    ui->step();
    game::ModalDialog* detail = inv()->detail_dialog();
    ASSERT_NE(detail, nullptr);
    // Because the dialog is a sibling and not a child, hiding the screen does not hide it as well;
    // the screen has to close it, as the last check of this test requires.
    EXPECT_EQ(detail->parent(), inv()->parent()) << "a sibling above the screen";
    EXPECT_GT(detail->get_index(), inv()->get_index());

    int closed = 0;
    detail->closed.connect([&] { ++closed; });
    ASSERT_TRUE(ui->click(inv()->detail_button()));
    EXPECT_TRUE(detail->is_visible());
    ui->step(2);
    EXPECT_GT(detail->get_index(), actions()->get_index()) << "an open dialog lies above the quick slots";
    // The point lies in the corner of the window, outside the dialog's panel, so the press meets
    // the backdrop.
    ui->mouse_button({5, 5}, 1, true);
    ui->mouse_button({5, 5}, 1, false);
    ui->step();
    EXPECT_FALSE(detail->is_visible()) << "a press outside the panel";
    EXPECT_EQ(closed, 1);

    ASSERT_TRUE(ui->click(inv()->detail_button()));
    const glm::vec2 inside = ui->centre_of(detail->panel());
    ui->mouse_button(inside, 1, true);
    ui->mouse_button(inside, 1, false);
    ui->step();
    EXPECT_TRUE(detail->is_visible()) << "a press inside the panel keeps it";
    ASSERT_TRUE(ui->click(detail->close_button()));
    EXPECT_FALSE(detail->is_visible());
    EXPECT_EQ(closed, 2);
    // The signal belongs to the change from shown to hidden. A listener may therefore count on one
    // call for each closing, even if the close is asked for twice.
    detail->close_modal();
    EXPECT_EQ(closed, 2) << "closing a hidden dialog emits nothing";

    // Compare is enabled only for a bag item that can be worn, so a sword has to lie in the bag
    // and be selected before its button will react.
    put(0, "sword", stats_of("sword", 2, {{"attack", 10.0}}));
    hold("right", "sword", stats_of("sword", 1, {{"attack", 5.0}}));
    ui->click(bag(0));
    ui->click(inv()->compare_button());
    ASSERT_TRUE(inv()->compare_dialog()->is_visible());
    // The handler is called directly because a pointer press outside the panel would close the
    // compare dialog by itself and prove nothing about the switch from one dialog to the other.
    inv()->_on_detail_btn_pressed();
    EXPECT_FALSE(inv()->compare_dialog()->is_visible()) << "one dialog at a time";
    EXPECT_TRUE(detail->is_visible());
    p->set_inventory_open(false);
    EXPECT_FALSE(detail->is_visible()) << "hiding the screen closes its dialog";
}

}  // namespace
