// The player's quest hooks: kills and actions reported with their toasts and lines, a
// refugee's chain claimed at the end of the frame, the reward of a claim, and the quest
// dialog's closing chat.

#include <gtest/gtest.h>

#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"
#include "game/quests/quest_system.h"
#include "game/town/build_state.h"
#include "support/inventory_fixture.h"

namespace {

using game::Player;
namespace quests = game::quest_system;

constexpr const char* QUESTS = R"({"quests": {
  "hunt_chicken": {"name": "抓鸡", "giver": "hunter", "giver_name": "猎人",
                   "objective": {"kind": "kill", "target": "chicken", "count": 2, "label": "小鸡"},
                   "reward": {"type": "gold", "count": 30, "gold": 20}},
  "hatch": {"name": "孵蛋", "giver": "pet_keeper", "objective": {"kind": "hatch_pet", "count": 2, "label": "孵化宠物"}},
  "refugee_GreenCity#0": {"name": "难民的委托", "giver": "refugee_GreenCity#0", "chain": true,
      "stages": [{"objective": {"kind": "kill", "target": "chicken", "count": 1, "label": "小鸡"}}]}
}})";

class QuestHooks : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        use_data_with({{"data/quests.json", QUESTS}});
        // Quest states outlive a single player, so each is put back to its start. The tests then
        // report without accepting anything and rely on a reset quest counting at once.
        for (const char* id : {"hunt_chicken", "hatch", "refugee_GreenCity#0"}) quests::reset_one(id);
        p = spawn();
    }
};

TEST_F(QuestHooks, AKillIsToldAsProgressThenAsDoneWithTheWayBack) {
    p->notify_quest_kill("cow");
    EXPECT_EQ(line_count(), 0u);
    // This kill also meets the refugee's chain, but that stays silent, so the toast and the line
    // are the hunter's.
    p->notify_quest_kill("chicken");
    EXPECT_EQ(toast(), "任务进度 击杀 小鸡 1/2");
    EXPECT_EQ(lines("info").back(), "任务进度：抓鸡 击杀 小鸡 1/2");
    p->notify_quest_kill("chicken");
    EXPECT_EQ(toast(), "任务完成：抓鸡");
    EXPECT_EQ(lines("level").back(), "任务完成：抓鸡 → 回去找猎人领取奖励");
    EXPECT_EQ(quests::state_of("hunt_chicken"), quests::State::READY);

    // The claim pays the reward's gold and its extra gold.
    EXPECT_TRUE(p->grant_quest_reward("hunt_chicken"));
    // 30 from the reward's count plus 20 from its "gold" field; the second claim below must leave
    // the 50 as it is.
    EXPECT_EQ(p->gold, 50);
    EXPECT_EQ(quests::state_of("hunt_chicken"), quests::State::DONE);
    EXPECT_FALSE(p->grant_quest_reward("hunt_chicken"));
    EXPECT_EQ(p->gold, 50);
}

TEST_F(QuestHooks, ARefugeesChainIsClaimedAtTheEndOfTheFrameWhileTheRefugeeWaits) {
    // The claim at the end of the frame looks for this pool entry, keyed by the quest's id and not
    // yet recruited.
    game::build_state_ref::get_state(&tree).refugee_pool.set("refugee_GreenCity#0", eng::Dict{{"recruited", false}, {"level", 1}});
    p->notify_quest_kill("chicken");
    EXPECT_EQ(quests::state_of("refugee_GreenCity#0"), quests::State::READY);
    // The same kill moves the hunter's quest to 1 of 2, but progress is logged under "info", so
    // the "level" lines stay empty.
    EXPECT_EQ(lines("level").size(), 0u);  // nothing said before the claim
    step();
    EXPECT_EQ(quests::state_of("refugee_GreenCity#0"), quests::State::DONE);
    EXPECT_EQ(toast(), "委托已完成：难民的委托 → 找他聊聊就能带他回城");
    EXPECT_EQ(lines("level").back(), "委托已完成：难民的委托 → 在对话里点「跟我回城里吧」收编");

    // A recruited refugee, or one not in the pool, claims nothing.
    quests::reset_one("refugee_GreenCity#0");
    game::build_state_ref::get_state(&tree).refugee_pool.set("refugee_GreenCity#0", eng::Dict{{"recruited", true}});
    p->notify_quest_kill("chicken");
    // The frame has passed and the quest is still READY, so being met is not enough for the claim.
    step();
    EXPECT_EQ(quests::state_of("refugee_GreenCity#0"), quests::State::READY);
}

TEST_F(QuestHooks, AnActionCountsForTheQuestsOfItsKind) {
    // No quest in the table has this kind, so the report leaves the log empty.
    p->notify_quest_action("summon_pet");
    EXPECT_EQ(line_count(), 0u);
    p->notify_quest_action("hatch_pet");
    EXPECT_EQ(toast(), "任务进度 孵化宠物 1/2");
    p->notify_quest_action("hatch_pet");
    EXPECT_EQ(toast(), "任务达成：孵蛋");
    EXPECT_EQ(quests::state_of("hatch"), quests::State::READY);
}

class Dialog : public eng::ui::Control, public game::QuestConversationView {
public:
    std::string conversation_key() const override { return key; }
    // Public so that a test can switch the conversation without a real dialog behind it.
    std::string key = "offer";
};

TEST_F(QuestHooks, TheClosingChatIsTheOpenDialogOnItsDoneKey) {
    // With no dialog set the answer is false, not a failure.
    EXPECT_FALSE(p->quest_dialog_is_done_chat());
    auto* dialog = p->add_child(std::make_unique<Dialog>());
    p->_quest_dialog = dialog;
    dialog->key = "done";
    EXPECT_FALSE(p->quest_dialog_is_done_chat());  // not open
    // The flag and the key are both needed: "done" on a closed dialog was refused above, and an
    // open dialog on "progress" is refused below.
    p->_quest_dialog_open = true;
    EXPECT_TRUE(p->quest_dialog_is_done_chat());
    dialog->key = "progress";
    EXPECT_FALSE(p->quest_dialog_is_done_chat());
}

}  // namespace
