// The game killed in the middle of a hand-over: a child process runs the hand-over and stops
// at one of its steps; the save it leaves must hold either the old state or the whole new
// one. Potions handed in through the dialog, a set piece placed on the turn-in screen, and
// an entry into the daily dungeon.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "game/base/save_system.h"
#include "game/base/transfer_steps.h"
#include "game/inventory/quest_turnin.h"
#include "game/player_screens/quest_dialog.h"
#include "game/quests/quest_system.h"
#include "game/world/teleport_manager.h"
#include "support/inventory_fixture.h"

namespace {

namespace quests = game::quest_system;

// One row is a single kill: `act` runs in the child until the hand-over reports `step`, and
// `check` then runs in the parent on what the disk holds. `what` does no more than label a
// failure.
struct KillCase {
    const char* what;
    const char* step;
    std::function<void(game::Player&)> act;
    /// Checks the save the child left.
    std::function<void(const eng::Dict& saved)> check;
};

// Sums over stacks, so five potions in one slot and five single ones both give 5. A slot that is
// not a record is skipped, and a record without a count adds 1.
int64_t count_in(const eng::Dict& saved, const char* type) {
    int64_t n = 0;
    for (const eng::Var& slot : eng::array_of(eng::dict_of(saved, "player"), "inventory"))
        if (slot.is_dict() && eng::text(slot.as_dict(), "type") == type) n += eng::whole(slot.as_dict(), "count", 1);
    return n;
}
eng::Dict quest_in(const eng::Dict& saved, const char* id) { return eng::dict_of(eng::dict_of(saved, "quests"), id); }

// Runs in the child. A failed ASSERT returns from this helper alone, after which the child falls
// through to its `_exit(1)` and the parent sees the failure in the exit status.
void hand_in_potions(game::Player& p) {
    ASSERT_TRUE(p.show_quest_topic(nullptr, "healer", "herbs", "progress"));
    dynamic_cast<game::player_screens::QuestDialog*>(p._screen(&game::Player::_quest_dialog))->press_action();
}

// Slot 0 is where the test puts the silver sword before it saves.
void place_sword(game::Player& p) { game::quest_turnin::place(p, 0); }

void enter_daily(game::Player& p) { p.enter_daily_dungeon(); }

// The potions and the daily entry each have two rows with the same action, stopped on either side
// of the save, so together they pin down the moment the new state becomes the stored one.
const KillCase CASES[] = {
    {"potions handed in, killed before the save", "items_handed_in", hand_in_potions,
     [](const eng::Dict& s) {
         // Backpack and quest are checked together: potions gone without progress, or progress
         // with the potions still there, would be a half-done hand-over.
         EXPECT_EQ(count_in(s, "potion"), 5) << "the potions are still in the backpack";
         EXPECT_EQ(eng::whole(quest_in(s, "herbs"), "progress", 0), 0) << "and not counted";
     }},
    {"potions handed in, killed after the save", "items_saved", hand_in_potions,
     [](const eng::Dict& s) {
         EXPECT_EQ(count_in(s, "potion"), 0) << "gone from the backpack";
         // State 2 is ready. The five potions meet the objective's count of 5 in one press, so the
         // quest leaves state 1 in the same save that drops the stack.
         EXPECT_EQ(eng::whole(quest_in(s, "herbs"), "state", 0), 2) << "and counted: the quest is ready";
     }},
    {"a set piece placed, killed before the next save", "piece_placed", place_sword,
     [](const eng::Dict& s) {
         // The sword must be in one place. In the backpack and also among the placed items it
         // would be doubled, and in neither it would be lost.
         EXPECT_EQ(count_in(s, "silver_sword"), 1) << "back in the backpack";
         EXPECT_TRUE(eng::array_of(eng::dict_of(quest_in(s, "pk_slot2"), "sub"), "items").empty()) << "not placed";
     }},
    {"the daily entry, killed before its save", "daily_entry_spent", enter_daily,
     [](const eng::Dict& s) { EXPECT_EQ(eng::whole(eng::dict_of(s, "daily"), "entered", 0), 0); }},
    {"the daily entry, killed after its save", "daily_entry_saved", enter_daily,
     [](const eng::Dict& s) { EXPECT_EQ(eng::whole(eng::dict_of(s, "daily"), "entered", 0), 1) << "stays spent"; }},
};

class KilledMidway : public testing_support::InventoryTest, public testing::WithParamInterface<size_t> {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        use_data_with({});
        game::teleport_manager::set_headless_override(true);
        p = spawn();
        step();
    }
    // The hook and the override outlive a single test, so both are reset here before the next one
    // runs in this process.
    void TearDown() override {
        game::transfer_steps::set_hook({});
        game::teleport_manager::set_headless_override(std::nullopt);
        InventoryTest::TearDown();
    }
};

// The child works on a copy of the parent's memory, so what it changes there dies with it. The
// save on disk is the one result the parent can see.
TEST_P(KilledMidway, TheSaveHoldsTheOldStateOrTheWholeNewOne) {
    const KillCase& c = CASES[GetParam()];
    SCOPED_TRACE(c.what);
    empty_backpack();
    p->level = 30;
    quests::from_save(eng::Dict{{"herbs", eng::Dict{{"state", 1}, {"progress", 0}}},
                                {"pk_slot2", eng::Dict{{"state", 1}, {"stage", 3}}}});
    quests::register_runtime_def("herbs", eng::Dict{{"name", "送药"}, {"giver", "healer"},
                                                     {"objective", eng::Dict{{"kind", "turn_in_item"}, {"target", "potion"},
                                                                             {"count", 5}, {"label", "药水"}}}});
    put(0, "silver_sword");
    put(1, "potion", 5);
    // Writes the old state that the "killed before" rows expect to find. It has to come before the
    // fork, so that a child stopped early leaves this save behind.
    ASSERT_TRUE(p->save_now());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The hook is set in the child alone, so the parent never stops at a step. `_exit` leaves
        // at once without destructors or exit handlers, which is as close to a kill as the child
        // can come by itself.
        game::transfer_steps::set_hook([&](std::string_view step) {
            if (step == c.step) _exit(0);
        });
        c.act(*p);
        // Reached when the action ends without passing the named step, for example after a step is
        // renamed. Status 1 then fails the row instead of letting it check an unrelated save.
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The exit status has a meaning only if the child exited by itself; a child ended by a signal
    // stops the test here.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child stopped at its step";
    // Reads the file rather than the parent's quests and player, which still hold the state from
    // before the fork.
    c.check(game::save_system::load_raw());
}

// The range runs from 0 up to, but not including, the table's size, so a new row in CASES becomes
// a test without a change here.
INSTANTIATE_TEST_SUITE_P(EachStep, KilledMidway, testing::Range<size_t>(0, std::size(CASES)));

}  // namespace
