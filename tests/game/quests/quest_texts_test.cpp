// The quest texts the screens show, and which quest a giver talks about, over a small
// quest file and item catalogue of the test's own.

#include <gtest/gtest.h>

#include "game/quests/quest_system.h"
#include "support/game_data_fixture.h"

namespace {

namespace quests = game::quest_system;
using State = quests::State;

// Item ids mapped to the names the reward texts print. There is no entry for odd_thing, so r_odd
// shows its bare id in place of a name.
constexpr const char* ITEMS = R"({
  "sword": {"name": "剑", "slot": "main"},
  "scroll": {"name": "随机传送卷轴", "slot": "consume"},
  "back": {"name": "回城卷轴", "slot": "consume"}
})";

// Order in this file matters, since a giver's topics are tried in it: t1 before t2, h1 before
// side. Entries that leave out a label, count or objective run into the module's fallbacks.
constexpr const char* QUESTS = R"({"quests": {
  "t1": {"giver": "hunter", "auto": true, "objective": {"kind": "rename"}},
  "t2": {"giver": "hunter", "auto": true, "objective": {"kind": "open_skill"}},
  "h1": {"giver": "hunter", "objective": {"kind": "kill", "target": "wolf", "label": "狼"}, "next": "h2"},
  "h2": {"giver": "hunter", "objective": {"kind": "reach_level", "level": 5, "label": "达到等级"}, "next": "h3"},
  "h3": {"giver": "hunter", "objective": {"kind": "kill", "target": "bear"}},
  "side": {"giver": "hunter", "objective": {"kind": "kill", "target": "fox"}},
  "r_sword": {"reward": {"type": "sword", "count": 1, "gold": 30}},
  "r_exp":   {"reward": {"type": "experience", "count": 100, "gold": 60}},
  "r_ten":   {"reward": {"type": "scroll", "count": 10, "gold": 50, "exp": 100}},
  "r_gold":  {"reward": {"type": "gold", "count": 0}},
  "r_odd":   {"reward": {"type": "odd_thing", "count": 2}},
  "r_none":  {"reward": {"gold": -5, "exp": -1}, "extra_rewards": [{"type": "back"}, {"count": 3}, "x"]},
  "r_guide": {"reward": {"type": "scroll", "count": 10}, "extra_rewards": [{"type": "back", "count": 1}]},
  "r_chain": {"chain": true, "reward": {"type": "gold", "count": 5}, "final_reward": {}},
  "gold":  {"objective": {"kind": "submit_gold", "count": 500}},
  "hand":  {"objective": {"kind": "turn_in_item", "target": "gem", "count": 5, "label": "宝石"}},
  "act":   {"objective": {"kind": "hatch_pet", "count": 1}},
  "lines": {"dialogue": {"offer": ["来吧", true], "progress": []}},
  "hunt":  {"objective": {"kind": "kill", "target": "wolf"}},
  "lonely": {"objective": {"kind": "kill", "target": "ghost"}},
  "plot": {"chain": true, "dialogue": {"progress": ["继续"], "offer": ["开始"]}, "stages": [
      {"label": "清剿", "hint": "林子里", "lines": ["先清剿"],
       "objective": {"kind": "kill_multi", "label": "清剿", "kills": [{"target": "wolf", "count": 10, "label": "狼"}, {"target": "bear", "count": 2}]}},
      {"objective": {"kind": "kill", "target": "lord", "label": "绿缘城主", "assassinate": true}},
      {"hint": "最后", "objective": {"kind": "kill", "target": "wolf", "count": 2, "label": "狼"}}
  ]}
}})";

class QuestTexts : public GameDataTest {
protected:
    // The quest module is a set of free functions whose state outlasts a test, so it is reset here
    // after the files are written, and again in TearDown.
    void SetUp() override {
        GameDataTest::SetUp();
        use_own_data_root();
        write_data("data/equipment.json", ITEMS);
        write_data("data/quests.json", QUESTS);
        write_data("data/monster_scenes.json", R"({"wolf": ["ForestEdge", "NoTitle"], "ghost": []})");
        write_data("data/scene_titles.json", R"({"ForestEdge": "森林边缘"})");
        quests::reset();
    }
    void TearDown() override {
        quests::reset();
        GameDataTest::TearDown();
    }
    // Puts quests straight into the given states by loading a made-up save, without accepting or
    // claiming. Each load replaces the one before: a quest left out of the list is back to not
    // taken. No progress or stage is stored, so counts begin at 0.
    static void states(std::initializer_list<std::pair<const char*, State>> list) {
        eng::Dict saved;
        for (const auto& [id, s] : list) saved.set(id, eng::Dict{{"state", int(s)}});
        quests::from_save(saved);
    }
};

TEST_F(QuestTexts, RewardTextsNameTheMainPartTheTailAndTheExtras) {
    struct Case {
        const char* id;
        const char* text;
        const char* full;
    } cases[] = {
        {"r_sword", "剑 ×1 + 金币 ×30", "剑 ×1 + 金币 ×30"},
        {"r_exp", "经验 ×100 + 金币 ×60", "经验 ×100 + 金币 ×60"},
        {"r_ten", "随机传送卷轴 ×10 + 金币 ×50、经验 ×100", "随机传送卷轴 ×10 + 金币 ×50、经验 ×100"},
        {"r_gold", "金币 ×1", "金币 ×1"},
        {"r_odd", "odd_thing ×2", "odd_thing ×2"},
        {"r_none", "无", "另有：回城卷轴 ×1"},
        {"r_guide", "随机传送卷轴 ×10", "随机传送卷轴 ×10，另赠 回城卷轴 ×1"},
        {"nobody", "无", "无"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(quests::reward_text(c.id), c.text);
        // The full text is built on the main text handed in. With r_guide the extra is appended to
        // it; with r_none the main text "无" is dropped and the extras stand alone. Of r_none's
        // three extras only the first counts, its missing count read as 1; the one without a type
        // and the plain string are skipped.
        EXPECT_EQ(quests::reward_text_full(c.id, quests::reward_text(c.id)), c.full);
    }
    // An empty main text is handled like "无": the extras open the line by themselves.
    EXPECT_EQ(quests::reward_text_full("r_guide", ""), "另有：回城卷轴 ×1");
    EXPECT_EQ(quests::final_reward_text("r_chain"), "金币 ×5") << "an empty final reward falls back";
    EXPECT_EQ(quests::reward_gold("r_none"), 0);
    EXPECT_EQ(quests::reward_exp("r_ten"), 100);
}

TEST_F(QuestTexts, ProgressLinesFollowTheKindAndNeverPassTheNeed) {
    // All four are active at once, so a report must reach only the quest it fits: act still stands
    // at 0/1 after the kill, gold and item reports.
    states({{"gold", State::ACTIVE}, {"hand", State::ACTIVE}, {"act", State::ACTIVE}, {"hunt", State::ACTIVE}});
    EXPECT_EQ(quests::objective_text("hunt"), "击杀 wolf 0/1") << "the target stands in for a missing label";
    quests::notify_kill("wolf");
    // The second wolf comes after the need of 1 is met and must not show as 2/1.
    quests::notify_kill("wolf");
    EXPECT_EQ(quests::objective_text("hunt"), "击杀 wolf 1/1");
    quests::notify_submit_gold(120);
    EXPECT_EQ(quests::objective_text("gold"), "缴纳金币 120 / 500");
    quests::notify_turn_in_item("gem", 2);
    EXPECT_EQ(quests::objective_text("hand"), "上交 宝石 2/5");
    // This objective has neither label nor target, which leaves nothing before the space. An
    // unknown quest reads the same, with 0 done and a need of 1.
    EXPECT_EQ(quests::objective_text("act"), " 0/1");
    EXPECT_EQ(quests::objective_text("nobody"), " 0/1");

    // 0 to 3 are the stored state numbers; 9 and -1 lie outside them and read as not taken.
    for (const auto& [state, text] : {std::pair{0, "未接取"}, {1, "进行中"}, {2, "可交付"}, {3, "已完成"}, {9, "未接取"}, {-1, "未接取"}})
        EXPECT_EQ(quests::state_text(state), text) << state;
    EXPECT_EQ(quests::lines("lines", "offer"), (eng::Array{"来吧", "true"}));
    EXPECT_TRUE(quests::lines("lines", "done").empty());
    EXPECT_TRUE(quests::chain_text("hunt").empty());
}

TEST_F(QuestTexts, AChainTellsItsStageRowsWarningAndLines) {
    ASSERT_TRUE(quests::accept("plot"));
    EXPECT_EQ(quests::chain_text("plot"), "任务环 1/3");
    for (int i = 0; i < 3; ++i) quests::notify_kill("wolf");
    EXPECT_EQ(quests::objective_text("plot"), "清剿：狼 3/10、bear 0/2");
    EXPECT_EQ(quests::stage_kill_rows("plot"), (eng::Array{eng::Dict{{"label", "狼"}, {"cur", 3}, {"need", 10}},
                                                           eng::Dict{{"label", "bear"}, {"cur", 0}, {"need", 2}}}));
    EXPECT_EQ(quests::stage_label("plot", 0), "清剿");
    // Stages are counted from 0 in calls and from 1 in texts, so stage 1, which has no label, is
    // called "第 2 环". The label of its objective is not used for it.
    EXPECT_EQ(quests::stage_label("plot", 1), "第 2 环");
    EXPECT_EQ(quests::stage_hint_current("plot"), "林子里");
    EXPECT_EQ(quests::stage_lines("plot", 0), eng::Array{"先清剿"});
    EXPECT_EQ(quests::stage_lines("plot", 1), eng::Array{"继续"}) << "the quest's progress lines stand in";
    EXPECT_TRUE(quests::assassinate_warning("plot").empty());

    // 3 + 7 wolves make 10, and two bears fill the second row. The stage moves on by itself with
    // the last needed kill, without a claim.
    for (int i = 0; i < 7; ++i) quests::notify_kill("wolf");
    for (int i = 0; i < 2; ++i) quests::notify_kill("bear");
    EXPECT_EQ(quests::chain_text("plot"), "任务环 2/3");
    EXPECT_EQ(quests::objective_text("plot"), "刺杀 绿缘城主");
    EXPECT_EQ(quests::assassinate_warning("plot"), quests::ASSASSINATE_WARN);
    EXPECT_TRUE(quests::stage_kill_rows("plot").empty());

    quests::notify_kill("lord");
    EXPECT_TRUE(quests::assassinate_warning("plot").empty());
    // The ten wolves of the first stage do not carry over: the last stage starts at 0/2.
    EXPECT_EQ(quests::objective_text("plot"), "击杀 狼 0/2");
    quests::notify_kill("wolf");
    quests::notify_kill("wolf");
    EXPECT_EQ(quests::state_of("plot"), State::READY);
    // With all stages done the number stays at 3/3 and does not run on to 4/3.
    EXPECT_EQ(quests::chain_text("plot"), "任务环 3/3");
    EXPECT_EQ(quests::objective_text("plot"), "全部 3 环已完成");
    EXPECT_EQ(quests::stage_hint_current("plot"), "最后") << "the last stage's hint once all are done";
}

// Each row loads a set of states and names the topic expected from them. h2 has no flag that makes
// it blocking; its reach_level objective sets it apart, and while it is ACTIVE it holds back even
// the reward waiting on side.
TEST_F(QuestTexts, AGiverTalksAboutItsAutoQuestsThenItsBlockThenReadyNewActiveAndDone) {
    struct Case {
        const char* what;
        std::initializer_list<std::pair<const char*, State>> states;
        const char* quest;  // null: nothing to say
        const char* key;
    } cases[] = {
        {"the first auto quest, before anything else", {}, "t1", "offer"},
        {"… while it runs", {{"t1", State::ACTIVE}, {"h1", State::READY}}, "t1", "progress"},
        {"the next auto quest by file order", {{"t1", State::DONE}}, "t2", "offer"},
        {"the first quest that can be accepted", {{"t1", State::DONE}, {"t2", State::DONE}}, "h1", "offer"},
        {"a reward waiting comes first", {{"t1", State::DONE}, {"t2", State::DONE}, {"h1", State::ACTIVE}, {"side", State::READY}}, "side", "ready"},
        {"the level quest offered once the line reaches it", {{"t1", State::DONE}, {"t2", State::DONE}, {"h1", State::DONE}}, "h2", "offer"},
        {"a blocking quest is all the giver talks about",
         {{"t1", State::DONE}, {"t2", State::DONE}, {"h1", State::DONE}, {"h2", State::ACTIVE}, {"side", State::READY}}, "h2", "progress"},
        {"… until it is claimed", {{"t1", State::DONE}, {"t2", State::DONE}, {"h1", State::DONE}, {"h2", State::READY}}, "h2", "ready"},
        {"work in progress", {{"t1", State::DONE}, {"t2", State::DONE}, {"h1", State::DONE}, {"h2", State::DONE}, {"h3", State::ACTIVE}, {"side", State::DONE}}, "h3", "progress"},
        {"everything done", {{"t1", State::DONE}, {"t2", State::DONE}, {"h1", State::DONE}, {"h2", State::DONE}, {"h3", State::DONE}, {"side", State::DONE}}, "h1", "done"},
    };
    // The rows do not build on each other, as states() overwrites what the row before loaded. In
    // the last row the topic is h1 though t1 is first in the file: finished auto quests are passed
    // over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        states(c.states);
        EXPECT_EQ(quests::dialogue_target("hunter"), (eng::Dict{{"quest_id", c.quest}, {"key", c.key}}));
    }
    EXPECT_TRUE(quests::dialogue_target("stranger").empty());

    // The claim of the level quest and the next link's acceptance: the giver moves on to it.
    states({{"t1", State::DONE}, {"t2", State::DONE}, {"h1", State::DONE}, {"h2", State::READY}, {"side", State::DONE}});
    ASSERT_TRUE(quests::claim("h2"));
    ASSERT_TRUE(quests::accept(quests::next_of("h2")));
    EXPECT_EQ(quests::dialogue_target("hunter"), (eng::Dict{{"quest_id", "h3"}, {"key", "progress"}}));
}

TEST_F(QuestTexts, SceneNamesAreTheTitlesOfWhereTheTargetLives) {
    states({{"hunt", State::ACTIVE}, {"lonely", State::ACTIVE}});
    // The scenes keep their order in monster_scenes.json, and one without a title shows its id.
    EXPECT_EQ(quests::objective_scene_names("hunt"), (eng::Array{"森林边缘", "NoTitle"}));
    EXPECT_TRUE(quests::objective_scene_names("lonely").empty()) << "an empty scene list";
    EXPECT_TRUE(quests::objective_scene_names("act").empty()) << "no target";
    EXPECT_TRUE(quests::daily_hunt_scene_names().empty()) << "no daily hunt in this file";
    remove_data("data/scene_titles.json");
    // Loaded files are cached, so without this the removed title file could still be answered from
    // memory. With no title file the list is empty; the ids do not stand in as one did for
    // NoTitle.
    game::DataLoader::clear_cache_for_tests();
    EXPECT_TRUE(quests::objective_scene_names("hunt").empty());
}

}  // namespace
