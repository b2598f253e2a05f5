// Moving items between the backpack and the time capsule: deposits, placing onto a cell
// (fill, merge, exchange), takes, the stack limit and full sides, and a crash at each step
// of a transfer that leaves the item on at least one side and never duplicates a stack.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "game/base/save_system.h"
#include "game/base/transfer_steps.h"
#include "game/store_platform/time_capsule.h"
#include "support/inventory_fixture.h"

namespace {

namespace tc = game::time_capsule;

class CapsuleTransfers : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        use_data_with({});
        tc::reset(true);
        p = spawn();
        empty_backpack();
    }
    void TearDown() override {
        game::transfer_steps::set_hook({});
        tc::reset(true);
        InventoryTest::TearDown();
    }
    static std::string cell_type(int64_t i) { return eng::text(tc::entry_at(i), "type"); }
    static int64_t cell_count(int64_t i) { return eng::whole(tc::entry_at(i), "count", 0); }
    static int64_t count_in_capsule(const std::string& type) {
        int64_t n = 0;
        for (int64_t i = 0; i < tc::capacity(); ++i) n += cell_type(i) == type;
        return n;
    }
    int64_t total(const std::string& type) const {
        int64_t n = 0;
        for (int64_t i = 0; i < p->inventory.size(); ++i)
            if (type_at(i) == type) n += count_at(i);
        return n;
    }
};

TEST_F(CapsuleTransfers, DepositsAndTakesMoveTheItemWithItsStats) {
    put(0, "sword", 1, game::item_db::gen_item_stats("sword", 1, 4));
    ASSERT_TRUE(p->capsule_deposit(0));
    EXPECT_EQ(type_at(0), "");
    EXPECT_EQ(cell_type(0), "sword");
    EXPECT_EQ(toast(), "已存入时光胶囊：" + game::item_db::get_equip_name("sword"));
    ASSERT_TRUE(p->capsule_take(0));
    EXPECT_EQ(type_at(0), "sword");
    EXPECT_EQ(game::item_db::get_stats_level(eng::dict_of(p->inventory[0].as_dict(), "stats")), 4);
    EXPECT_TRUE(tc::entry_at(0).empty());

    put(1, "hat");
    ASSERT_TRUE(p->capsule_place(1, 3));
    EXPECT_EQ(cell_type(3), "hat");
    EXPECT_TRUE(tc::entry_at(0).empty());

    // Refusals change neither side.
    put(2, "backpack");
    EXPECT_FALSE(p->capsule_deposit(2));
    EXPECT_EQ(toast(), "「" + game::item_db::get_equip_name("backpack") + "」无法存入时光胶囊");
    EXPECT_FALSE(p->capsule_deposit(7));   // empty slot
    EXPECT_FALSE(p->capsule_place(0, 6));  // outside the capsule
    EXPECT_FALSE(p->capsule_take(5));      // empty cell
    EXPECT_EQ(type_at(0), "sword");
}

TEST_F(CapsuleTransfers, StackablesStopAtThreeAndExchangesNeverSplitAStack) {
    put(0, "arrows", 4);
    ASSERT_TRUE(p->capsule_place(0, 0));
    EXPECT_EQ(cell_count(0), 3);
    EXPECT_EQ(count_at(0), 1);
    EXPECT_FALSE(p->capsule_deposit(0));
    EXPECT_EQ(toast(), "「" + game::item_db::get_equip_name("arrows") + "」在时光胶囊内最多存 3 个");
    EXPECT_EQ(count_at(0), 1);

    // Merging onto a cell of the same type.
    tc::set_entry(0, tc::make_entry("arrows", {}, 2));
    put(0, "arrows", 2);
    ASSERT_TRUE(p->capsule_place(0, 0));
    EXPECT_EQ(cell_count(0), 3);
    EXPECT_EQ(count_at(0), 1);

    // An exchange with a sword: 3 arrows would make 4 in the capsule, 2 make 3.
    tc::set_entry(0, tc::make_entry("arrows", {}, 1));
    tc::set_entry(1, tc::make_entry("sword", game::item_db::gen_item_stats("sword", 1)));
    put(0, "arrows", 3);
    EXPECT_FALSE(p->capsule_place(0, 1));
    EXPECT_EQ(cell_type(1), "sword");
    EXPECT_EQ(count_at(0), 3);
    put(0, "arrows", 2);
    ASSERT_TRUE(p->capsule_place(0, 1));
    EXPECT_EQ(cell_type(1), "arrows");
    EXPECT_EQ(cell_count(1), 2);
    EXPECT_EQ(type_at(0), "sword");
}

TEST_F(CapsuleTransfers, FullSidesRefuseAndAnOldOversizedStackComesOutWhole) {
    for (int64_t i = 0; i < 6; ++i) tc::set_entry(i, tc::make_entry("sword", game::item_db::gen_item_stats("sword", 1)));
    put(0, "bow");
    put(1, "arrows", 3);
    EXPECT_FALSE(p->capsule_deposit(0));
    EXPECT_EQ(toast(), "时光胶囊已满（6 格）");
    EXPECT_FALSE(p->capsule_deposit(1));
    EXPECT_EQ(type_at(0), "bow");
    EXPECT_EQ(count_at(1), 3);

    fill_backpack("sword");
    EXPECT_FALSE(p->capsule_take(0));
    EXPECT_EQ(toast(), "背包已满，取不出来");
    EXPECT_EQ(cell_type(0), "sword");

    tc::reset(true);
    empty_backpack();
    tc::set_entry(1, tc::make_entry("arrows", {}, 12));
    put(0, "arrows", 1);
    EXPECT_FALSE(p->capsule_deposit(0));
    ASSERT_TRUE(p->capsule_take(1));
    EXPECT_EQ(total("arrows"), 13);
    EXPECT_TRUE(tc::entry_at(1).empty());
}

TEST_F(CapsuleTransfers, EveryTransferIsSavedAtOnce) {
    put(0, "sword");
    put(1, "potion", 2);
    ASSERT_TRUE(p->capsule_deposit(0));
    ASSERT_TRUE(p->capsule_place(1, 2));
    eng::Dict saved = eng::dict_of(game::save_system::load_raw(), "player");
    EXPECT_TRUE(eng::array_of(saved, "inventory")[0].is_null());
    ASSERT_TRUE(p->capsule_take(0));
    saved = eng::dict_of(game::save_system::load_raw(), "player");
    EXPECT_EQ(eng::text(eng::array_of(saved, "inventory")[0].as_dict(), "type"), "sword");
}

// ---- a crash at each step ------------------------------------------------------------------------

struct KillCase {
    const char* transfer;
    const char* step;
};

class CapsuleKilled : public CapsuleTransfers, public testing::WithParamInterface<KillCase> {};

TEST_P(CapsuleKilled, TheItemIsOnOneSideAtLeastAndNeverDoubledBeyondOneCopy) {
    const KillCase c = GetParam();
    const std::string transfer = c.transfer;
    put(0, "sword", 1, game::item_db::gen_item_stats("sword", 1, 3));
    if (transfer == "take" || transfer == "exchange") {
        ASSERT_TRUE(p->capsule_deposit(0));
        if (transfer == "exchange") put(0, "bow");
    }
    p->save_now();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        game::transfer_steps::set_hook([&](std::string_view step) {
            if (step == c.step) _exit(0);
        });
        if (transfer == "deposit") p->capsule_deposit(0);
        else if (transfer == "take") p->capsule_take(0);
        else p->capsule_place(0, 0);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));

    // A fresh run: the save and the capsule file as the child left them, and the
    // recovery the redeem screen runs.
    const eng::Dict saved = game::save_system::load_raw();
    p->queue_free();
    step();
    tc::reset(false);
    open_world();
    p = spawn();
    p->apply_saved_state(saved, false);
    p->recover_tapgift_pending();
    const int64_t swords = total("sword") + count_in_capsule("sword");
    const int64_t bows = total("bow") + count_in_capsule("bow");
    EXPECT_GE(swords, 1) << transfer << " at " << c.step;
    EXPECT_LE(swords, 2);
    if (transfer == "exchange") {
        EXPECT_GE(bows, 1);
        EXPECT_LE(bows, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(EachStep, CapsuleKilled,
                         testing::Values(KillCase{"deposit", "capsule_written"}, KillCase{"deposit", "saved"},
                                         KillCase{"take", "saved"}, KillCase{"take", "capsule_written"},
                                         KillCase{"exchange", "parked"}, KillCase{"exchange", "saved"},
                                         KillCase{"exchange", "capsule_written"}, KillCase{"exchange", "unparked"}));

}  // namespace
