// A claim as the player sees it: each kind of reward with its toast and its log lines in
// order, the room check that keeps a claim ready, the next link taken on with the catch-up
// of conditions already met, the shipped hunter's and pet keeper's lines claimed end to
// end, the manor grant put back on offer, the quest dialog returning to the screen it was
// opened from, and a claim or a teleport killed on either side of its save.

#include <gtest/gtest.h>

#include <set>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"
#include "game/base/transfer_steps.h"
#include "game/world/teleport_manager.h"
#include "game/base/save_system.h"
#include "game/quests/quest_system.h"
#include "game/town/build_state.h"
#include "support/inventory_fixture.h"

namespace {

using game::Player;
namespace quests = game::quest_system;
using State = quests::State;
using testing_support::PlayerTest;

// Drives a spawned player through its quest calls and judges them by what they leave behind: the
// toast, the message log, the backpack, the gold and the state held in quest_system. That state
// lives outside the player, so fixtures write it directly with from_save, while reports such as
// notify_quest_kill move it the ordinary way. A claim starts from a ready quest, pays, marks it
// done and may take on the quest named by "next". The first tests use the small table below, the
// later ones the shipped data, and the last group forks a child and reads the save it leaves.
constexpr const char* QUESTS = R"({"quests": {
  "plain": {"name": "小事一桩", "giver": "hunter", "summary": "随便做做", "objective": {"kind": "open_skill", "count": 1}},
  "pay_exp": {"name": "经验奖励", "giver": "hunter", "summary": "升级", "objective": {"kind": "open_skill", "count": 1},
              "reward": {"type": "experience", "count": 40, "gold": 7}},
  "pay_item": {"name": "送药", "giver": "hunter", "summary": "拿药", "objective": {"kind": "open_skill", "count": 1},
               "reward": {"type": "potion", "count": 3}, "extra_rewards": [{"type": "return_scroll", "count": 1},
                   {"type": "no_such_item", "count": 2}, {"type": "", "count": 1}], "next": "pay_next"},
  "pay_next": {"name": "下一环", "giver": "hunter", "summary": "到十级", "objective": {"kind": "reach_level", "level": 6}},
  "pay_sword": {"name": "送剑", "giver": "hunter", "summary": "拿剑", "objective": {"kind": "open_skill", "count": 1},
                "reward": {"type": "sword", "count": 2}},
  "pay_build": {"name": "图纸", "giver": "hunter", "summary": "建造", "objective": {"kind": "open_skill", "count": 1},
                "reward": {"type": "wall_stone", "count": 2}},
  "act_a": {"name": "甲", "giver": "pet_keeper", "summary": "甲", "objective": {"kind": "bind_quick", "count": 1}},
  "act_b": {"name": "乙", "giver": "apprentice_knight", "summary": "乙", "objective": {"kind": "bind_quick", "count": 2}},
  "floor_two": {"name": "下到二层", "giver": "ghost_gatekeeper", "giver_name": "守墓人", "summary": "二层",
                "objective": {"kind": "dungeon_floor", "level": 2}}
}})";

class QuestClaims : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        // The table goes in before the player is spawned, so anything read from the data during
        // the spawn already comes from it.
        use_data_with({{"data/quests.json", QUESTS}});
        p = spawn();
        step();
    }
    // Puts a quest straight into the claimable state without meeting its objective; 2 is READY in
    // saved form and 3 is DONE.
    void ready(const char* id) { quests::from_save(merged(id, 2)); }
    eng::Dict merged(const char* id, int state) {
        // Starts from the current states, so quests a test has already claimed or taken on stay in
        // the dictionary handed to from_save.
        eng::Dict all = quests::to_save();
        all.set(id, eng::Dict{{"state", state}});
        return all;
    }
    /// The newest `n` lines of the message log, oldest first.
    std::vector<std::string> last_lines(size_t n) const {
        std::vector<std::string> out;
        for (const eng::Var& e : message_log()->entries()) out.push_back(eng::text(e.as_dict(), "text"));
        // With fewer than n lines the whole log is returned, so a comparison fails on its size
        // instead of reading out of range.
        if (out.size() > n) out.erase(out.begin(), out.end() - long(n));
        return out;
    }
};

TEST_F(QuestClaims, EachKindOfRewardPaysAndTellsItInOrder) {
    EXPECT_FALSE(p->grant_quest_reward("plain"));  // not ready: nothing paid, nothing said
    EXPECT_EQ(line_count(), 0u);

    ready("plain");
    EXPECT_TRUE(p->grant_quest_reward("plain"));
    EXPECT_EQ(toast(), "任务完成：小事一桩");
    EXPECT_EQ(last_lines(1), std::vector<std::string>{"任务完成：小事一桩"});
    EXPECT_FALSE(p->grant_quest_reward("plain"));

    ready("pay_exp");
    // Experience can be used up by a level gained, which would leave _exp no higher than before;
    // the check below therefore accepts either more experience or a level above 1.
    const int64_t exp_before = p->_exp;
    EXPECT_TRUE(p->grant_quest_reward("pay_exp"));
    // The 7 comes from the reward's separate "gold" field, while its count of 40 is experience.
    // The exact value holds because the player had no gold before.
    EXPECT_EQ(p->gold, 7);
    EXPECT_TRUE(p->_exp > exp_before || p->level > 1);
    EXPECT_EQ(lines("exp").back(), "任务奖励：" + quests::final_reward_text("pay_exp"));

    empty_backpack();
    ready("pay_item");
    // Three potions share one slot and the scroll takes another. The extras with an unknown type
    // and with an empty type are passed over: the claim still succeeds and the log has no line for
    // them.
    EXPECT_TRUE(p->grant_quest_reward("pay_item"));
    EXPECT_EQ(slots_of("potion"), 1);
    EXPECT_EQ(slots_of("return_scroll"), 1);
    EXPECT_EQ(last_lines(3), (std::vector<std::string>{"任务奖励：" + quests::final_reward_text("pay_item"), "任务额外奖励：回城卷轴 ×1",
                                              "新委托：下一环（到十级）"}));
    // The toast shows the last thing told, here the new commission by name, while its log line
    // also quotes the summary. The level in that line is plain text from the table; the objective
    // itself asks for level 6.
    EXPECT_EQ(toast(), "新委托：下一环");
    EXPECT_EQ(quests::state_of("pay_next"), State::ACTIVE);
    EXPECT_TRUE(game::save_system::has_save());  // an item claim saves at once

    ready("pay_sword");
    EXPECT_TRUE(p->grant_quest_reward("pay_sword"));
    EXPECT_EQ(slots_of("sword"), 2);  // a type that does not stack takes a slot a copy

    ready("pay_build");
    EXPECT_TRUE(p->grant_quest_reward("pay_build"));
    // Building pieces go to the bag of the town's build state, which hangs on the tree and not on
    // the player, so the backpack must show none.
    EXPECT_EQ(game::build_state_ref::get_state(&tree).bag_count("wall_stone"), 2);
    EXPECT_EQ(slots_of("wall_stone"), 0);
}

TEST_F(QuestClaims, AClaimWithoutRoomStaysReadyAndKeepsEverything) {
    fill_backpack();
    ready("pay_item");
    // Room is checked before anything is paid. The claim needs 2 slots, one for the potion stack
    // and one for the scroll; the two extras that cannot be paid are not counted.
    EXPECT_FALSE(p->grant_quest_reward("pay_item"));
    EXPECT_EQ(toast(), "背包空间不足，需要 2 个空格");
    EXPECT_EQ(quests::state_of("pay_item"), State::READY);
    EXPECT_EQ(slots_of("potion"), 0);

    // An unlocked stack of the reward takes it in: only the extra needs a slot.
    p->inventory[0] = eng::Dict{{"type", "potion"}, {"stats", eng::Dict{{"type", "potion"}}}, {"count", 1}};
    p->inventory[1] = eng::Var();
    // The quest is not made ready again here, so this claim works only if the refusal left it
    // claimable. The stack grows from 1 to 1 + 3 = 4, and the scroll takes the slot just freed.
    EXPECT_TRUE(p->grant_quest_reward("pay_item"));
    EXPECT_EQ(count_at(0), 4);
    EXPECT_EQ(type_at(1), "return_scroll");
}

TEST_F(QuestClaims, TheNextLinkCatchesUpALevelAlreadyReached) {
    // Levels on both sides of the objective's level 6: at 5 the next link stays active, at 6 it is
    // ready as soon as it is taken on, with no level report from the test.
    for (int level : {5, 6}) {
        SCOPED_TRACE(level);
        // Clears the states of the round before; otherwise the second round would begin with both
        // quests already moved on.
        quests::reset();
        p->level = level;
        ready("pay_item");
        empty_backpack();
        ASSERT_TRUE(p->grant_quest_reward("pay_item"));
        EXPECT_EQ(quests::state_of("pay_next"), level >= 6 ? State::READY : State::ACTIVE);
    }
    // Only the round at level 6 can have written this line, as the quest stayed active at level 5.
    EXPECT_EQ(lines("level").back(), "任务达成：下一环");
}

TEST_F(QuestClaims, OneReportTellsEveryQuestItChangedInDefinitionOrder) {
    quests::accept("act_a");
    quests::accept("act_b");
    // One report reaches both quests: the first needs a single action and is met, the second goes
    // to 1 of 2. Each gets its own log line, but the toast keeps just the last one told.
    p->notify_quest_action("bind_quick");
    EXPECT_EQ(last_lines(2), (std::vector<std::string>{"任务达成：甲", "任务进度：乙 " + quests::objective_text("act_b")}));
    EXPECT_EQ(toast(), "任务进度 " + quests::objective_text("act_b"));
    // The first quest is already ready, so this report changes the second alone and takes it to 2
    // of 2.
    p->notify_quest_action("bind_quick");
    EXPECT_EQ(quests::state_of("act_b"), State::READY);
    p->notify_quest_action("open_settings");  // no quest of that kind: nothing said
    // Still the toast of the report before, which shows that an action no quest asks for leaves it
    // untouched.
    EXPECT_EQ(toast(), "任务达成：乙");

    // A cleared floor tells the way back, on a line of the level kind the log knows.
    quests::accept("floor_two");
    // Floor 1 is below the objective's level 2 and must not count.
    p->notify_quest_dungeon_clear(1);
    EXPECT_EQ(quests::state_of("floor_two"), State::ACTIVE);
    p->notify_quest_dungeon_clear(2);
    EXPECT_EQ(lines("level").back(), "任务达成：下到二层 → 回去找守墓人领取奖励");
}

TEST_F(QuestClaims, TheDialogReturnsToTheServiceScreenItWasOpenedFrom) {
    // Minimal views in place of the real screens. They start hidden, and opening the dialog
    // reports success so that the player's own bookkeeping of open panels can be followed.
    struct Dialog : eng::ui::Control, game::QuestDialogView {
        Dialog() : eng::ui::Control("QuestDialog") { hide(); }
        bool open(eng::Node*, const std::string&) override { return true; }
        bool open_topic(eng::Node*, const std::string&, const std::string&, const std::string&) override { return true; }
        void cancel_name_input() override {}
    };
    struct Keeper : eng::ui::Control, game::PetKeeperView {
        Keeper() : eng::ui::Control("PetKeeperUI") { hide(); }
        // Counts the calls, which tells a screen opened again from one that was never closed.
        void open_keeper() override { ++opened; }
        void refresh() override {}
        int opened = 0;
    };
    // The tree owns the control; the player's field is a plain pointer to it, valid as long as the
    // child stays in the tree.
    p->_quest_dialog = p->add_child(std::make_unique<Dialog>());
    auto* keeper = p->add_child(std::make_unique<Keeper>());
    p->_pet_keeper_ui = keeper;

    ASSERT_TRUE(p->show_pet_keeper());
    // Opening the dialog over the keeper's screen closes that screen and remembers its name, so
    // closing the dialog can bring it back.
    ASSERT_TRUE(p->show_quest_dialog(nullptr, "pet_keeper"));
    EXPECT_FALSE(p->_pet_keeper_open);
    EXPECT_EQ(p->_quest_return_to, "pet_keeper");
    p->set_quest_dialog_open(false);
    EXPECT_TRUE(p->_pet_keeper_open);
    // Once from show_pet_keeper and once from the return.
    EXPECT_EQ(keeper->opened, 2);
    // The remembered screen is cleared after use; a name left here would reopen the keeper after
    // some later, unrelated dialog.
    EXPECT_EQ(p->_quest_return_to, "");

    // Opened while the keeper's screen is closed, the dialog leaves it closed.
    p->set_pet_keeper_open(false);
    ASSERT_TRUE(p->show_quest_dialog(nullptr, "hunter"));
    p->set_quest_dialog_open(false);
    EXPECT_FALSE(p->panel_open());
}

TEST_F(QuestClaims, TheManorGrantComesBackOnlyOnceTheTownHasNoManor) {
    // Back to the shipped data, since the small table has no manor quest.
    use_data_with({});
    quests::from_save(eng::Dict{{"frost_manor_grant", eng::Dict{{"state", 3}}}});
    game::BuildState& town = game::build_state_ref::get_state(&tree);
    // A manor still in the bag counts as the town having one, so the finished grant must stay done
    // until the bag is emptied.
    ASSERT_TRUE(town.add_to_bag("lord_manor", 1));
    p->reconcile_lord_manor_quest();
    EXPECT_EQ(quests::state_of("frost_manor_grant"), State::DONE);
    town.bag = eng::Array();
    p->reconcile_lord_manor_quest();
    EXPECT_EQ(quests::state_of("frost_manor_grant"), State::NONE);
}

/// The shipped quests, claimed as a player would meet each objective.
class ShippedQuestLines : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        use_data_with({});
        p = spawn();
        step();
    }
    /// Meets the quest's current objective through the player's reports.
    void meet(const std::string& id) {
        // The objective is read again on each pass because it can change as the quest advances.
        // The limit of 200 ends the loop when reports make no progress, and the caller's check for
        // READY then fails instead of the test hanging.
        for (int guard = 0; guard < 200 && quests::state_of(id) == State::ACTIVE; ++guard) {
            const std::string kind = quests::current_objective_kind(id);
            const eng::Dict objective = quests::current_objective(id);
            if (kind == "kill") {
                p->notify_quest_kill(eng::text(objective, "target"));
            } else if (kind == "reach_level") {
                // Takes the larger value so that meeting a low level goal never lowers a player
                // who is already past it.
                p->level = std::max<int>(p->level, int(eng::whole(objective, "level", 1)));
                p->notify_quest_reach_level();
            } else if (kind == "pet_reach_level") {
                p->notify_pet_level(eng::whole(objective, "level", 1));
            } else if (kind == "expand_warehouse" || kind == "expand_storage") {
                (kind == "expand_warehouse" ? p->pet_capacity : p->pet_storage_capacity) = 27;
                p->notify_capacity_quests();
            } else {
                // For the remaining kinds the objective's kind is itself the action name to
                // report.
                p->notify_quest_action(kind);
            }
        }
    }
    void claim_line(const std::vector<std::string>& ids) {
        ASSERT_TRUE(quests::accept(ids.front()));
        for (size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(ids[i]);
            ASSERT_EQ(quests::state_of(ids[i]), State::ACTIVE);
            meet(ids[i]);
            ASSERT_EQ(quests::state_of(ids[i]), State::READY);
            empty_backpack();
            ASSERT_TRUE(p->grant_quest_reward(ids[i]));
            EXPECT_EQ(quests::state_of(ids[i]), State::DONE);
        }
    }
};

TEST_F(ShippedQuestLines, TheHuntersNineteenCommissionsFollowOneAnother) {
    const std::vector<std::string> chain = {
        "hunter_chicken", "hunter_cat", "hunter_pigeon", "hunter_slime", "hunter_level5", "hunter_pink_slime",
        "hunter_level10", "hunter_mushnub", "hunter_mushnub_boss", "hunter_k_birb", "hunter_k_mushnub",
        "hunter_k_mushnub_big", "hunter_k_mushnub_elite", "hunter_k_mushnub_boss", "hunter_k_evolved_big",
        "hunter_k_evolved_elite", "hunter_k_king", "hunter_k_king_elite", "hunter_k_king_boss"};
    // Just the first link is accepted by hand. For the others, being ACTIVE at the top of the loop
    // proves that the claim before took them on.
    ASSERT_TRUE(quests::accept(chain.front()));
    for (size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE(chain[i]);
        // A level link also has to be unmet when it is taken on: if earlier rewards carried the
        // player to its level, it would already be READY here.
        ASSERT_EQ(quests::state_of(chain[i]), State::ACTIVE);
        meet(chain[i]);
        ASSERT_EQ(quests::state_of(chain[i]), State::READY);
        // Gives each claim room and makes the slot counts below speak of this reward alone.
        empty_backpack();
        const int64_t gold = p->gold;
        ASSERT_TRUE(p->grant_quest_reward(chain[i]));
        if (chain[i] == "hunter_chicken") {
            EXPECT_EQ(slots_of("sword"), 1);
            EXPECT_EQ(p->gold - gold, 30);
        }
        if (chain[i] == "hunter_k_mushnub_elite") EXPECT_EQ(count_at(0), 1);
        // Accepts two eggs in either layout: two slots of one give 2 + 1 - 1 = 2, and one stack of
        // two gives 1 + 2 - 1 = 2. It relies on the eggs starting at slot 0 of the emptied
        // backpack.
        if (chain[i] == "hunter_k_mushnub_boss") EXPECT_EQ(slots_of("pet_egg") + count_at(0) - 1, 2);
        if (chain[i] == "hunter_mushnub_boss") EXPECT_EQ(slots_of("gold_sword"), 1);
    }
    // Checked again at the end, so a later claim that reopened an earlier link would show.
    for (const std::string& id : chain) EXPECT_EQ(quests::state_of(id), State::DONE) << id;
}

TEST_F(ShippedQuestLines, ThePetKeepersTenLinksEachPayFiftyGoldAndLeadIntoTheSecondSlot) {
    const std::vector<std::string> line = {"pk_chicken_elite", "pk_chicken_king", "pk_hatch",     "pk_deploy",
                                           "pk_pet_equip",     "pk_pet_level5",   "pk_pet_skill", "pk_synth",
                                           "pk_expand_wh",     "pk_expand_storage"};
    ASSERT_TRUE(quests::accept(line.front()));
    for (const std::string& id : line) {
        SCOPED_TRACE(id);
        ASSERT_EQ(quests::state_of(id), State::ACTIVE);
        meet(id);
        ASSERT_EQ(quests::state_of(id), State::READY);
        empty_backpack();
        // Gold builds up over the line, so each payment is measured as a difference.
        const int64_t gold = p->gold;
        ASSERT_TRUE(p->grant_quest_reward(id));
        EXPECT_EQ(p->gold - gold, 50);
    }
    EXPECT_EQ(quests::state_of("pk_slot2"), State::ACTIVE);
}

}  // namespace

namespace {

// ---- a crash around the save of a claim or a teleport --------------------------------------------

struct KillCase {
    // "claim" selects the quest claim; the other value runs the teleport.
    const char* what;
    // Name of the transfer step at which the child process ends.
    const char* step;
    // Tells whether that step comes after the save, and so which set of values the file must hold.
    bool after_save;
};

class PaidThenKilled : public testing_support::InventoryTest, public testing::WithParamInterface<KillCase> {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        use_data_with({});
        game::teleport_manager::set_headless_override(true);
        p = spawn();
        step();
    }
    void TearDown() override {
        // The override is not part of the fixture and would outlast it, so it is lifted for
        // whatever runs next in this process.
        game::teleport_manager::set_headless_override(std::nullopt);
        InventoryTest::TearDown();
    }
};

TEST_P(PaidThenKilled, TheSaveHoldsTheOldStateOrTheWholeNewOneNeverHalf) {
    const KillCase c = GetParam();
    const bool claim = std::string(c.what) == "claim";
    empty_backpack();
    p->gold = 10000;
    quests::from_save(eng::Dict{{"hunter_chicken", eng::Dict{{"state", 2}}}});
    // Writes the old state to disk before the fork. Without it, a child stopped ahead of its own
    // save would leave nothing to compare with.
    ASSERT_TRUE(p->save_now());
    // The child works on a copy of memory but on the same save files. The parent's player never
    // changes, so the result has to be read from disk.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        game::transfer_steps::set_hook([&](std::string_view step) {
            // _exit skips destructors, exit handlers and the flushing of buffers, so nothing gets
            // a chance to tidy up or save on the way out.
            if (step == c.step) _exit(0);
        });
        if (claim) p->grant_quest_reward("hunter_chicken");
        else p->teleport_to_city("scenes/MapleCity");
        // Reached only when the named step never came. The nonzero code fails the parent's check,
        // and leaving here keeps the child from running on through the test program.
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // False if a signal ended the child, which separates a real crash from the planned stop.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child stopped at its step";

    const eng::Dict saved = game::save_system::load_raw();
    const eng::Dict player = eng::dict_of(saved, "player");
    int64_t swords = 0;
    for (const eng::Var& slot : eng::array_of(player, "inventory"))
        if (slot.is_dict() && eng::text(slot.as_dict(), "type") == "sword") ++swords;
    // A quest absent from the save reads as 0, which matches neither expected state.
    const int64_t state = eng::whole(eng::dict_of(eng::dict_of(saved, "quests"), "hunter_chicken"), "state", 0);
    if (claim) {
        // The three values must agree: before the save state 2, no sword and 10000 gold; after it
        // state 3, one sword and 10000 + 30 = 10030. Any mixture means a half-written claim.
        EXPECT_EQ(state, c.after_save ? 3 : 2);
        EXPECT_EQ(swords, c.after_save ? 1 : 0);
        EXPECT_EQ(eng::whole(player, "gold", -1), c.after_save ? 10030 : 10000);
    } else {
        // The teleport takes the whole 10000. A missing gold entry reads as -1 and so cannot pass
        // for the 0 expected after payment.
        EXPECT_EQ(eng::whole(player, "gold", -1), c.after_save ? 0 : 10000);
        EXPECT_EQ(eng::text(saved, "scene"), WORLD_SCENE) << "saved in the city being left";
    }
}

INSTANTIATE_TEST_SUITE_P(EachSide, PaidThenKilled,
                         testing::Values(KillCase{"claim", "quest_paid", false}, KillCase{"claim", "quest_saved", true},
                                         KillCase{"teleport", "teleport_paid", false},
                                         KillCase{"teleport", "teleport_saved", true}));

}  // namespace
