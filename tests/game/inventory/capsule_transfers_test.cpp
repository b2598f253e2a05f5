// Moving items between the backpack and the time capsule: deposits, placing onto a cell
// (fill, merge, exchange), takes, the stack limit and full sides, and a crash at each step
// of a transfer that leaves every item on exactly one side after the next load.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "game/base/save_system.h"
#include "game/base/transfer_steps.h"
#include "game/store_platform/time_capsule.h"
#include "support/inventory_fixture.h"

namespace {

namespace tc = game::time_capsule;

// Fixture for the transfer tests: each test starts with a fresh player, an empty backpack and an
// empty capsule. The capsule lives outside the player, so it has to be reset separately from the
// body.
class CapsuleTransfers : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        use_data_with({});
        // With true the reset empties the capsule; the crash test passes false to read back what
        // is on disk instead.
        tc::reset(true);
        p = spawn();
        empty_backpack();
    }
    void TearDown() override {
        // The hook belongs to the process and not to a player, so an empty one is put back before
        // the next test runs.
        game::transfer_steps::set_hook({});
        tc::reset(true);
        InventoryTest::TearDown();
    }
    static std::string cell_type(int64_t i) { return eng::text(tc::entry_at(i), "type"); }
    static int64_t cell_count(int64_t i) { return eng::whole(tc::entry_at(i), "count", 0); }
    static int64_t count_in_capsule(const std::string& type) {
        int64_t n = 0;
        // The comparison adds 0 or 1, so this counts cells and not pieces: one cell holding 3
        // swords counts as 1.
        for (int64_t i = 0; i < tc::capacity(); ++i) n += cell_type(i) == type;
        return n;
    }
    // Adds up the pieces over all backpack slots, so the result does not depend on how they are
    // spread over stacks.
    int64_t total(const std::string& type) const {
        int64_t n = 0;
        for (int64_t i = 0; i < p->inventory.size(); ++i)
            if (type_at(i) == type) n += count_at(i);
        return n;
    }
};

TEST_F(CapsuleTransfers, DepositsAndTakesMoveTheItemWithItsStats) {
    // The last argument is the item level that get_stats_level reads back after the round trip,
    // here 4.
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
    // The backpack slot comes first and the capsule cell second. A deposit picks the cell itself,
    // which was cell 0 above, while a placement must use the one it is given even though cell 0 is
    // free.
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
    // Of 4 arrows 3 fit, so the placement still succeeds and leaves 1 behind in its slot.
    put(0, "arrows", 4);
    ASSERT_TRUE(p->capsule_place(0, 0));
    EXPECT_EQ(cell_count(0), 3);
    EXPECT_EQ(count_at(0), 1);
    // The limit counts the type over the whole capsule: five cells are still empty, yet the
    // remaining arrow may not start a second stack.
    EXPECT_FALSE(p->capsule_deposit(0));
    EXPECT_EQ(toast(), "「" + game::item_db::get_equip_name("arrows") + "」在时光胶囊内最多存 3 个");
    EXPECT_EQ(count_at(0), 1);

    // Merging onto a cell of the same type.
    tc::set_entry(0, tc::make_entry("arrows", {}, 2));
    // The cell already holds 2, so just 1 of these 2 arrows moves.
    put(0, "arrows", 2);
    ASSERT_TRUE(p->capsule_place(0, 0));
    EXPECT_EQ(cell_count(0), 3);
    EXPECT_EQ(count_at(0), 1);

    // An exchange with a sword: 3 arrows would make 4 in the capsule, 2 make 3.
    tc::set_entry(0, tc::make_entry("arrows", {}, 1));
    tc::set_entry(1, tc::make_entry("sword", game::item_db::gen_item_stats("sword", 1)));
    put(0, "arrows", 3);
    // The sword coming out needs the slot the arrows leave, so a remainder would have nowhere to
    // stay. That is why the exchange is refused rather than cut down to 2 arrows.
    EXPECT_FALSE(p->capsule_place(0, 1));
    EXPECT_EQ(cell_type(1), "sword");
    EXPECT_EQ(count_at(0), 3);
    // 1 arrow in cell 0 and 2 coming in make exactly 3, which the limit still allows.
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
    // Arrows could get past a full capsule only by merging, and no cell holds arrows here.
    EXPECT_FALSE(p->capsule_deposit(1));
    EXPECT_EQ(type_at(0), "bow");
    EXPECT_EQ(count_at(1), 3);

    fill_backpack("sword");
    EXPECT_FALSE(p->capsule_take(0));
    EXPECT_EQ(toast(), "背包已满，取不出来");
    EXPECT_EQ(cell_type(0), "sword");

    tc::reset(true);
    empty_backpack();
    // Writing the cell directly goes round the limit of 3 that a deposit keeps.
    tc::set_entry(1, tc::make_entry("arrows", {}, 12));
    put(0, "arrows", 1);
    // The 12 arrows already exceed the limit, so there is no room for even one more.
    EXPECT_FALSE(p->capsule_deposit(0));
    ASSERT_TRUE(p->capsule_take(1));
    // 12 taken out and 1 already carried make 13: the limit applies on the way in and cuts nothing
    // on the way out.
    EXPECT_EQ(total("arrows"), 13);
    EXPECT_TRUE(tc::entry_at(1).empty());
}

// An old capsule cell holding several copies of a single-item type comes back one record per
// copy in an exchange too; without the room for them the exchange is refused whole.
TEST_F(CapsuleTransfers, AnExchangeSplitsAnOldStackOfSingleItems) {
    tc::set_entry(2, tc::make_entry("sword", game::item_db::gen_item_stats("sword", 1), 3));
    put(0, "bow");
    // The bow's slot takes one sword and the other two need empty slots of their own.
    ASSERT_TRUE(p->capsule_place(0, 2));
    EXPECT_EQ(cell_type(2), "bow");
    // Both checks are needed: three slots and three pieces together mean one sword per slot.
    EXPECT_EQ(slots_of("sword"), 3);
    EXPECT_EQ(total("sword"), 3);

    tc::reset(true);
    // With every slot taken, the exchange would free slot 0 alone, which is room for one sword of
    // three.
    fill_backpack("bow");
    tc::set_entry(2, tc::make_entry("sword", game::item_db::gen_item_stats("sword", 1), 3));
    EXPECT_FALSE(p->capsule_place(0, 2));
    EXPECT_EQ(toast(), "背包已满，取不出来");
    EXPECT_EQ(cell_count(2), 3);
    EXPECT_EQ(type_at(0), "bow");
    EXPECT_EQ(slots_of("sword"), 0);
}

TEST_F(CapsuleTransfers, EveryTransferIsSavedAtOnce) {
    put(0, "sword");
    put(1, "potion", 2);
    ASSERT_TRUE(p->capsule_deposit(0));
    ASSERT_TRUE(p->capsule_place(1, 2));
    // No save is asked for in this test, so what load_raw finds was written by the transfers
    // themselves.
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

TEST_P(CapsuleKilled, EveryItemIsOnExactlyOneSideAfterTheNextLoad) {
    const KillCase c = GetParam();
    const std::string transfer = c.transfer;
    // Level 3 marks this sword, so the end of the test can tell that its stats survived the move.
    put(0, "sword", 1, game::item_db::gen_item_stats("sword", 1, 3));
    if (transfer == "take" || transfer == "exchange") {
        // The sword goes to cell 0 first. In an exchange the bow then takes over backpack slot 0,
        // so the two trade places.
        ASSERT_TRUE(p->capsule_deposit(0));
        if (transfer == "exchange") put(0, "bow");
    }
    if (transfer == "merge") {
        // 1 arrow in the cell and 2 in the backpack stay within the limit of 3, so the whole stack
        // moves and 3 must be found afterwards.
        tc::set_entry(2, tc::make_entry("arrows", {}, 1));
        put(1, "arrows", 2);
    }
    // The starting layout has to be on disk before the fork. A child that ends before its own save
    // would otherwise leave a save without these items.
    p->save_now();
    // The child works on a copy of the memory and shares only the files with the parent, so the
    // parent learns about the transfer from disk alone.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        game::transfer_steps::set_hook([&](std::string_view step) {
            // _exit runs no destructors and no exit handlers, so nothing is flushed or tidied up
            // after the step, as in a real crash.
            if (step == c.step) _exit(0);
        });
        if (transfer == "deposit") p->capsule_deposit(0);
        else if (transfer == "take") p->capsule_take(0);
        else if (transfer == "merge") p->capsule_place(1, 2);
        else p->capsule_place(0, transfer == "place" ? 4 : 0);
        // Keeps the child out of the parent's assertions below.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));

    // A fresh run: the save and the capsule file as the child left them.
    const eng::Dict saved = game::save_system::load_raw();
    // The old body must be gone and the capsule read again before the new one is spawned, because
    // applying the save is what brings the two sides into agreement.
    p->queue_free();
    step();
    tc::reset(false);
    open_world();
    p = spawn();
    p->apply_saved_state(saved, false);
    int64_t arrows = total("arrows");
    for (int64_t i = 0; i < tc::capacity(); ++i)
        if (cell_type(i) == "arrows") arrows += cell_count(i);
    // A sum of 0 would mean the sword was lost, and 2 that it was copied.
    EXPECT_EQ(total("sword") + count_in_capsule("sword"), 1) << transfer << " at " << c.step;
    EXPECT_EQ(total("bow") + count_in_capsule("bow"), transfer == "exchange" ? 1 : 0) << transfer << " at " << c.step;
    EXPECT_EQ(arrows, transfer == "merge" ? 3 : 0) << transfer << " at " << c.step;
    // A transfer that is still open would be settled again by a later load.
    EXPECT_TRUE(tc::open_transfers().empty());

    // The sword keeps its stats on whichever side it ended up.
    eng::Dict sword;
    for (int64_t i = 0; i < p->inventory.size(); ++i)
        if (type_at(i) == "sword") sword = p->inventory[i].as_dict();
    for (int64_t i = 0; i < tc::capacity(); ++i)
        if (cell_type(i) == "sword") sword = tc::entry_at(i);
    EXPECT_EQ(game::item_db::get_stats_level(eng::dict_of(sword, "stats")), 3);

    // The load settled the capsule for good: a second load changes nothing.
    const eng::Dict capsule_before = tc::entry_at(0);
    // Reading the file again shows that the settled state was written and not merely held in
    // memory. Cell 0 is the one that deposit, take and exchange work on.
    tc::reset(false);
    EXPECT_EQ(tc::entry_at(0), capsule_before);
}

constexpr const char* TRANSFERS[] = {"deposit", "place", "merge", "take", "exchange"};
// These must match the names passed to the hook. With a name that never comes up, the child would
// finish the whole transfer and the case would test no crash.
constexpr const char* STEPS[] = {"capsule_written", "saved", "settled"};

// Pairs each transfer with each step: 5 times 3 gives 15 cases.
std::vector<KillCase> every_step_of_every_transfer() {
    std::vector<KillCase> cases;
    for (const char* t : TRANSFERS)
        for (const char* s : STEPS) cases.push_back({t, s});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachStep, CapsuleKilled, testing::ValuesIn(every_step_of_every_transfer()),
                         [](const testing::TestParamInfo<KillCase>& info) {
                             // Gives names such as deposit_capsule_written. GoogleTest accepts
                             // letters, digits and underscores here and needs each name to be
                             // unique.
                             return std::string(info.param.transfer) + "_" + info.param.step;
                         });

}  // namespace
