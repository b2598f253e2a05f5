// The quest log on a real player body: its four groups and their order, what a giver's
// blocking quest hides, the lord-manor grant while a manor exists, folding cards that stay
// open across refreshes, a chain card's stages, claiming from a card once, and the log
// closing when another screen opens.

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/test_driver.h"
#include "game/player_screens/quest_ui.h"
#include "game/quests/quest_system.h"
#include "game/town/build_state.h"
#include "support/inventory_fixture.h"

namespace {

namespace quests = game::quest_system;
using game::player_screens::QuestUI;
using State = quests::State;

// The order of the entries matters, because the log lists quests of equal standing in this order.
// "late" stands after "open_one" and "second" on purpose, so that its place at the top of the
// unfinished group must come from being under way.
constexpr const char* QUESTS = R"({"quests": {
  "first":   {"name": "初见", "giver": "hunter", "giver_name": "老猎人", "next": "second", "summary": "打史莱姆",
              "objective": {"kind": "kill", "target": "green_blob", "count": 3}, "reward": {"type": "potion", "count": 2}},
  "second":  {"name": "再会", "giver": "hunter", "giver_name": "老猎人",
              "objective": {"kind": "kill", "target": "green_blob", "count": 5}},
  "daily_a": {"name": "日常", "giver": "board", "daily": true, "objective": {"kind": "kill", "target": "green_blob", "count": 1}},
  "daily_b": {"name": "日常二", "giver": "board", "daily": true, "objective": {"kind": "kill", "target": "green_blob", "count": 1}},
  "open_one": {"name": "可接", "giver": "smith", "giver_name": "铁匠", "objective": {"kind": "kill", "target": "cat", "count": 1}},
  "late":    {"name": "后来", "giver": "miner", "objective": {"kind": "kill", "target": "cat", "count": 2}},
  "ready":   {"name": "待领", "giver": "miner2", "objective": {"kind": "kill", "target": "cat", "count": 1},
              "reward": {"type": "potion", "count": 1}},
  "guard_a": {"name": "守卫甲", "giver": "guard", "blocking": true, "objective": {"kind": "kill", "target": "cat", "count": 1}},
  "guard_b": {"name": "守卫乙", "giver": "guard", "objective": {"kind": "kill", "target": "cat", "count": 1}},
  "frost_manor_grant": {"name": "城主府", "giver": "frost_city_lord", "objective": {"kind": "submit_gold", "count": 10}},
  "chain":   {"name": "六环", "giver": "pet_keeper", "giver_name": "宠物管理员", "chain": true,
              "final_reward": {"type": "potion", "count": 9}, "stages": [
                {"label": "一", "objective": {"kind": "kill", "target": "cat", "count": 1}},
                {"label": "二", "objective": {"kind": "kill", "target": "cat", "count": 1}},
                {"label": "三", "objective": {"kind": "kill", "target": "cat", "count": 1}},
                {"label": "四", "objective": {"kind": "kill", "target": "cat", "count": 1}},
                {"label": "五", "objective": {"kind": "kill", "target": "cat", "count": 1}},
                {"label": "六", "objective": {"kind": "kill", "target": "cat", "count": 1}}]}
}})";

// A test calls `start` with its quest definitions first, and `states` after that, since `states`
// refreshes the log that `start` has found.
class QuestLog : public testing_support::InventoryTest {
protected:
    // Null until `start` has run.
    QuestUI* log = nullptr;
    void start(const char* quests_json) {
        // The definitions are replaced before the player is spawned, so the HUD and its log are
        // built on the test's quests from the beginning.
        use_data_with({{"data/quests.json", quests_json}});
        p = spawn();
        step(2);
        log = dynamic_cast<QuestUI*>(p->_screen(&game::Player::_quest_ui));
        ASSERT_NE(log, nullptr) << "the HUD builds the log from its row";
    }
    // Replaces the state of all quests at once: one missing from the list counts as not taken. The
    // numbers are 1 for under way, 2 for ready and 3 for done.
    void states(std::initializer_list<std::pair<const char*, int>> list) {
        eng::Dict all;
        // Progress is 0 even for a ready quest. The stored state is taken as it is and not worked
        // out again from the count.
        for (const auto& [id, s] : list) all.set(id, eng::Dict{{"state", s}, {"progress", 0}});
        quests::from_save(all);
        log->refresh();
    }
    /// The texts of every label in the card's detail, joined by line breaks.
    static std::string detail_text(const QuestUI::Card& c) {
        // Each text is followed by a line break, the last one too, so a search for a text ending
        // in a break also proves that the line ends there. Nested labels are not collected.
        std::string out;
        for (eng::Node* n : c.detail->children())
            if (auto* l = dynamic_cast<eng::ui::Label*>(n)) out += l->get_text() + "\n";
        return out;
    }
};

TEST_F(QuestLog, NothingToShowIsOneLineAndZeros) {
    start(R"({"quests": {}})");
    EXPECT_EQ(log->count_label()->get_text(), "当前共 0 个任务（每日 0 · 未完成 0 · 待领取 0 · 已完成 0）");
    EXPECT_TRUE(log->headers().empty());
    // The list's single child is the notice itself, with no empty group headers around it.
    ASSERT_EQ(log->list()->child_count(), 1);
    EXPECT_EQ(dynamic_cast<eng::ui::Label*>(log->list()->child(0))->get_text(), QuestUI::EMPTY_LINE);
}

// Eleven quests are defined and ten are shown; the missing one is the guard's second, held back by
// his blocking quest.
TEST_F(QuestLog, GroupsKeepTheirOrderAndHideWhatCannotBeTaken) {
    start(QUESTS);
    // "late" is under way though defined after the acceptable ones; the guard's blocking quest
    // hides his other one; "second" waits for "first"; a handed-in daily quest is done.
    states({{"late", 1}, {"ready", 2}, {"guard_a", 1}, {"daily_b", 3}, {"first", 3}, {"chain", 1}});
    const QuestUI::Groups g = log->_group_ids();
    EXPECT_EQ(g.daily, std::vector<std::string>({"daily_a"}));
    // Under way come first, "late", "guard_a" and "chain" in the order they are defined; the ones
    // that can be accepted follow, in that order too. "second" is among them because "first" is
    // done.
    EXPECT_EQ(g.unfinished, std::vector<std::string>({"late", "guard_a", "chain", "second", "open_one", "frost_manor_grant"}));
    EXPECT_EQ(g.ready, std::vector<std::string>({"ready"}));
    EXPECT_EQ(g.done, std::vector<std::string>({"first", "daily_b"}));
    EXPECT_EQ(log->headers(), std::vector<std::string>({"每日任务（未交付）", "未完成的任务", "待领取的任务", "已完成的任务"}));
    // The total is the sum of the four groups, 1 + 6 + 1 + 2 = 10, so the hidden quest is not
    // counted.
    EXPECT_EQ(log->count_label()->get_text(), "当前共 10 个任务（每日 1 · 未完成 6 · 待领取 1 · 已完成 2）");
    EXPECT_EQ(log->card("daily_a")->name->get_text(), "日常（每日任务）");
    EXPECT_EQ(log->card("ready")->state->get_text(), "可交付");

    // With a lord manor in the build bag the grant quest leaves every group.
    game::build_state_ref::get_state(&tree).add_to_bag("lord_manor");
    log->refresh();
    EXPECT_EQ(log->card("frost_manor_grant"), nullptr);
    // Ready is the state that would otherwise put a quest in the group to be claimed, so it is the
    // strongest test of the hiding.
    states({{"frost_manor_grant", 2}});
    EXPECT_TRUE(log->_group_ids().ready.empty()) << "whatever its state";
}

TEST_F(QuestLog, CardsFoldOutStayOpenAndClaimOnce) {
    start(QUESTS);
    states({{"ready", 2}, {"chain", 1}});
    for (const QuestUI::Card& c : log->cards()) EXPECT_FALSE(c.detail->is_visible()) << c.quest_id << " starts folded";
    EXPECT_EQ(log->card("chain")->arrow->get_text(), "▸");

    log->toggle_card("chain");
    // The open state must be kept by quest and not by the card on show, or this refresh would fold
    // the card again.
    log->refresh();
    const QuestUI::Card* chain = log->card("chain");
    ASSERT_TRUE(chain->detail->is_visible()) << "open after the next refresh";
    EXPECT_EQ(chain->arrow->get_text(), "▾");
    // Stage 0 is under way and is shown as 1/6 with its label, while the later stages appear as
    // plain list entries.
    const std::string text = detail_text(*chain);
    EXPECT_NE(text.find("委托人：宠物管理员\n"), std::string::npos);
    EXPECT_NE(text.find("任务环 1/6\u3000一\n"), std::string::npos);
    EXPECT_NE(text.find("· 六\n"), std::string::npos);
    EXPECT_NE(text.find("最终奖励\n"), std::string::npos);
    EXPECT_NE(text.find(quests::final_reward_text("chain")), std::string::npos);
    // This card was never opened, yet its text can be read: the detail is filled while folded and
    // merely not visible.
    EXPECT_NE(detail_text(*log->card("open_one")).find("尚未接取 —— 去铁匠处接取该任务。"), std::string::npos);

    // The claim moves the card to the done group; a second claim changes nothing.
    const QuestUI::Card* ready = log->card("ready");
    ASSERT_NE(ready->claim, nullptr);
    const int64_t potions = slots_of("potion");
    EXPECT_TRUE(log->claim("ready"));
    EXPECT_EQ(quests::state_of("ready"), State::DONE);
    EXPECT_EQ(log->_group_ids().done.back(), "ready");
    EXPECT_EQ(log->card("ready")->claim, nullptr);
    // The quest is done by now, so the second call returns false and cannot pay the reward again.
    EXPECT_FALSE(log->claim("ready"));
    EXPECT_GE(slots_of("potion"), potions);
}

// Only one screen is open at a time, so opening the inventory must close the log without a call to
// the log itself.
TEST_F(QuestLog, OpensFromItsToggleAndClosesForAnotherScreen) {
    start(QUESTS);
    p->toggle_quest();
    step(1);
    EXPECT_TRUE(log->is_visible());
    EXPECT_TRUE(p->panel_open());
    p->toggle_inventory();
    step(1);
    EXPECT_FALSE(log->is_visible());
    // Closes the inventory and opens the log again, so that the close button has something to
    // close.
    p->toggle_inventory();
    p->toggle_quest();
    step(1);
    // The fixture steps without a driver; this test needs one for a real press on the button.
    eng::ui::UiDriver ui(tree);
    ASSERT_TRUE(ui.click(log->close_button()));
    ui.step(1);
    EXPECT_FALSE(log->is_visible());
    EXPECT_FALSE(p->panel_open());
}

// Broken definitions must give a card with some text instead of stopping the log or dropping the
// quest from it.
TEST_F(QuestLog, DefinitionsOfTheWrongTypesShowDefaults) {
    start(R"({"quests": {
      "odd_chain": {"name": 7, "giver": ["x"], "chain": true, "stages": [5, {"label": [], "objective": "kill"}]},
      "odd_plain": {"name": "怪", "giver": "g", "objective": {"kind": 3, "count": "many", "target": {}},
                    "reward": "lots", "summary": 4},
      "no_stages": {"name": "空环", "giver": "h", "chain": true, "stages": "none"}
    }})");
    states({{"odd_chain", 1}, {"odd_plain", 2}, {"no_stages", 1}});
    // Walks over a copy of the cards, so the loop does not depend on what `toggle_card` does to
    // the log's own list.
    for (const QuestUI::Card& c : std::vector<QuestUI::Card>(log->cards())) log->toggle_card(c.quest_id);
    log->refresh();
    ASSERT_EQ(log->cards().size(), 3u);
    for (const QuestUI::Card& c : log->cards()) {
        EXPECT_TRUE(c.detail->is_visible()) << c.quest_id;
        EXPECT_FALSE(detail_text(c).empty()) << c.quest_id;
    }
    EXPECT_NE(detail_text(*log->card("odd_chain")).find("任务环"), std::string::npos);
    // The result is left unchecked because the reward here is a text and not a record. What
    // matters is that the claim does not crash and the quest stays listed.
    log->claim("odd_plain");
    ASSERT_NE(log->card("odd_plain"), nullptr) << "still listed after the claim";
    EXPECT_EQ(log->card("odd_chain")->name->get_text(), "odd_chain") << "a name that is no text reads as the id";
}

}  // namespace
