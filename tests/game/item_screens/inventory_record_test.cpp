// What the screen leaves in the player record, a continue afterwards, a crash in the middle
// of an unlock or a use, and records the screen must show without trusting them.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "game/base/save_system.h"
#include "game/base/transfer_steps.h"
#include "game/item_screens/inventory_fixture.h"

using game::Player;
using testing_support::InventoryScreenTest;

namespace {

// Checks what the inventory screen leaves behind by saving, building a new world and player, and
// applying the file to them. Clicks or player calls change the record, continue_game replaces p,
// and the same questions are then asked of the new body and its screen. The crash tests end a
// forked child at a named transfer step and continue from whatever it left on disk. The last test
// writes malformed records straight into the cells and clicks through them.
class InventoryRecord : public InventoryScreenTest {
protected:
    void TearDown() override {
        game::transfer_steps::set_hook({});
        InventoryScreenTest::TearDown();
    }
    /// A new scene with a new body continuing from the save on disk.
    void continue_game() {
        // The file is read before the old player goes, so nothing that player does while leaving
        // can be in it. The step after queue_free lets the deletion happen before the new world is
        // opened.
        const eng::Dict saved = game::save_system::load_raw();
        p->queue_free();
        step();
        open_world();
        p = spawn();
        step();
        p->apply_saved_state(saved, false);
        step();
    }
};

TEST_F(InventoryRecord, EquipLockTidyAndThreeUnlocksComeBackAfterAContinue) {
    p->vip = true;
    open();
    put(1, "sword", stats_of("sword", 1, {{"attack", 5.0}}));
    put(3, "potion", eng::Dict(), 4);
    put(5, "hat", stats_of("hat", 1, {{"defense", 2.0}}));
    put(7, "potion", eng::Dict(), 2);
    ASSERT_TRUE(ui->click(bag(1)));
    ASSERT_TRUE(ui->click(inv()->main_button()));
    ASSERT_TRUE(ui->click(bag(5)));
    ASSERT_TRUE(ui->click(inv()->lock_button()));
    ASSERT_TRUE(ui->click(inv()->tidy_button()));
    for (int i = 0; i < 3; ++i) {
        // change_page takes a difference, so the current page is subtracted from the page of the
        // first locked cell. With 27 cells a page and capacities of 24 to 26 during the loop, that
        // page is 0.
        inv()->change_page(int(p->inventory_capacity / 27) - inv()->page());
        ASSERT_TRUE(ui->click(inv()->locked_slots()[0]));
        ASSERT_TRUE(ui->click(inv()->unlock_button()));
    }
    EXPECT_EQ(p->inventory_capacity, 27);
    // Notes the type in each cell after the tidy, so the order can be compared after the continue
    // without spelling it out.
    std::vector<std::string> cells;
    for (int64_t i = 0; i < p->inventory.size(); ++i)
        cells.push_back(p->inventory[i].is_dict() ? eng::text(p->inventory[i].as_dict(), "type") : "");
    ASSERT_TRUE(p->save_now());

    continue_game();
    open();
    EXPECT_EQ(p->inventory_capacity, 27);
    EXPECT_EQ(p->ad_slots_unlocked, 3);
    EXPECT_EQ(inv()->inv_slot_count(), 27);
    EXPECT_EQ(inv()->locked_slots().size(), 18u);
    EXPECT_EQ(p->equip_right, Player::W::SWORD);
    for (int64_t i = 0; i < 27; ++i) EXPECT_EQ(bag(i)->_current_type, cells[size_t(i)]) << i;
    EXPECT_EQ(bag(0)->_current_count, 6) << "the two potion stacks joined";
    // The hat was locked in cell 5. The sword went to the hand and the potions joined in cell 0,
    // so the tidy brought the hat to cell 1, and the lock must have moved with it.
    EXPECT_TRUE(p->is_item_locked(1)) << "the locked hat, moved forward by the tidy";
    EXPECT_TRUE(bag(1)->lock_mark()->is_visible());
}

struct Kill {
    const char* what;
    const char* step;
};

class InventoryKilled : public InventoryRecord, public testing::WithParamInterface<Kill> {};

TEST_P(InventoryKilled, CapacityMovesTogetherWithWhatPaysForIt) {
    const Kill k = GetParam();
    const bool unlock = std::string(k.what) == "unlock";
    p->vip = true;
    put(0, "backpack", eng::Dict(), 1);
    // Gives the file a starting state of 24 cells and one backpack item, to fall back on when the
    // child ends before its own save.
    ASSERT_TRUE(p->save_now());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child ends inside the transfer, at the named step. Its changes never reach the
        // parent's memory, so only the file can carry them to the continue below.
        game::transfer_steps::set_hook([&](std::string_view step) {
            if (step == k.step) _exit(0);
        });
        if (unlock) p->request_unlock_ad_slot();
        else p->use_potion(0);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));

    continue_game();
    const bool item_left = p->inventory[0].is_dict();
    if (unlock) {
        // Capacity above 24 must equal the number of unlocks: 24 with 0 or 25 with 1, but never
        // one without the other.
        EXPECT_EQ(p->inventory_capacity - 24, p->ad_slots_unlocked) << k.step;
        EXPECT_TRUE(item_left);
    } else {
        // Using the item is worth five cells: either it is still there at 24, or it is gone at 29.
        // Both gone and still 24 would be a loss, and both there at 29 a gain for free.
        EXPECT_EQ(p->inventory_capacity, item_left ? 24 : 29) << k.step;
        EXPECT_EQ(p->ad_slots_unlocked, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(EachStep, InventoryKilled,
                         testing::Values(Kill{"unlock", "unlocked"}, Kill{"unlock", "saved"}, Kill{"use", "used"},
                                         Kill{"use", "saved"}),
                         [](const testing::TestParamInfo<Kill>& info) {
                             return std::string(info.param.what) + "_at_" + info.param.step;
                         });

TEST_F(InventoryRecord, StrangeRecordsAreShownPlainlyAndNothingBreaks) {
    open();
    struct Row {
        eng::Var record;
        const char* type;
        int64_t count;
    };
    // A count that is negative, zero or text shows as 1, even the text "7", and 1e30 saturates at
    // INT64_MAX. A value that is not a record, or a record without a type, shows as an empty cell.
    const std::vector<Row> rows = {
        {eng::Dict{{"type", "sword"}, {"stats", "not a table"}, {"count", 1}}, "sword", 1},
        {eng::Dict{{"type", "potion"}, {"stats", eng::Dict()}, {"count", -3}}, "potion", 1},
        {eng::Dict{{"type", "potion"}, {"stats", eng::Dict()}, {"count", 0}}, "potion", 1},
        {eng::Dict{{"type", "potion"}, {"stats", eng::Dict()}, {"count", "7"}}, "potion", 1},
        {eng::Dict{{"type", "potion"}, {"stats", eng::Dict()}, {"count", 1e30}}, "potion", INT64_MAX},
        {eng::Dict{{"type", "no_such_thing"}, {"stats", eng::Dict{{"attack", 4}}}, {"count", 1}}, "no_such_thing", 1},
        {eng::Var("a text"), "", 0},
        {eng::Dict{{"count", 2}}, "", 0},
    };
    for (size_t i = 0; i < rows.size(); ++i) p->inventory[int64_t(i)] = rows[i].record;
    p->_on_inventory_changed();
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        game::SlotControl* cell = bag(int64_t(i));
        EXPECT_EQ(cell->_current_type, rows[i].type);
        // An empty type means an empty cell, for which the count is not checked.
        if (*rows[i].type) {
            EXPECT_EQ(cell->_current_count, rows[i].count);
        }
        ASSERT_TRUE(ui->click(cell));
        // Both sides are truth values: the card shows its placeholder exactly when the cell has no
        // type.
        EXPECT_EQ(card_name() == "（点击物品查看）", !*rows[i].type);
        if (std::string(rows[i].type) == "no_such_thing")
            EXPECT_NE(card_name().find("no_such_thing"), std::string::npos) << "the unknown type names itself";
        inv()->_on_compare_btn_pressed();
        // The dialog may not exist, hence the null check. One that is open is closed, so it does
        // not lie over the cell clicked in the next round.
        if (game::ModalDialog* d = inv()->compare_dialog()) d->close_modal();
    }
}

}  // namespace
