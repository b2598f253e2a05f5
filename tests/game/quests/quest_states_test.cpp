// Quest states over a small quest file of the test's own: who may take a quest on, how
// every objective kind and chain stage counts, claims and resets, the runtime quests'
// place in the id order, and the save's round trip with damaged values.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "engine/core/json.h"
#include "engine/core/scene_tree.h"
#include "game/quests/quest_system.h"
#include "game/town/build_state.h"
#include "support/game_data_fixture.h"

namespace {

namespace quests = game::quest_system;
using State = quests::State;

// File order is the order every list comes back in.
constexpr const char* QUEST_FILE = R"({"quests": {
  "a_first":  {"giver": "hunter", "objective": {"kind": "kill", "target": "wolf"}, "next": "a_level"},
  "a_level":  {"giver": "hunter", "objective": {"kind": "reach_level", "level": 5}, "next": "a_after"},
  "a_after":  {"giver": "hunter", "objective": {"kind": "kill", "target": "bear", "count": 3}},
  "a_side":   {"giver": "hunter", "objective": {"kind": "kill", "target": "wolf", "count": 5}},
  "b_flag":   {"giver": "keeper", "blocking": true, "objective": {"kind": "kill", "target": "wolf"}},
  "b_other":  {"giver": "keeper", "objective": {"kind": "use_item", "target": "scroll", "count": 2}},
  "twin_1":   {"giver": "twins", "next": "shared", "objective": {"kind": "kill", "target": "wolf"}},
  "twin_2":   {"giver": "twins", "next": "shared", "objective": {"kind": "kill", "target": "wolf"}},
  "shared":   {"giver": "twins", "objective": {"kind": "kill", "target": "wolf"}},
  "frost_manor_grant": {"giver": "frost", "objective": {"kind": "submit_gold", "count": 100}},
  "gold_too": {"giver": "frost2", "objective": {"kind": "submit_gold", "count": 30}},
  "act":      {"giver": "x", "objective": {"kind": "hatch_pet", "count": 2}},
  "pet5":     {"giver": "x1", "objective": {"kind": "pet_reach_level", "level": 5}},
  "knight5":  {"giver": "x2", "objective": {"kind": "npc_reach_level", "npc": "knight", "level": 5}},
  "floor3":   {"giver": "x3", "objective": {"kind": "dungeon_floor", "level": 3}},
  "jungle":   {"giver": "x4", "objective": {"kind": "dungeon_clear", "target": "JunglePractice"}},
  "wh":       {"giver": "x5", "objective": {"kind": "expand_warehouse"}},
  "st":       {"giver": "x5", "objective": {"kind": "expand_storage"}},
  "gems":     {"giver": "x6", "objective": {"kind": "turn_in_item", "target": "gem", "count": 5}},
  "gems_too": {"giver": "x7", "objective": {"kind": "turn_in_item", "target": "gem", "count": 5}},
  "named":    {"giver": "x8", "objective": {"kind": "rename"}},
  "chain":    {"giver": "keeper2", "chain": true, "objective": {"kind": "kill", "target": "wolf"}, "stages": [
      {"objective": {"kind": "kill_multi", "kills": [{"target": "wolf", "count": 10}, {"target": "bear", "count": 2}]}},
      {"objective": {"kind": "kill", "target": "bear", "count": 2}},
      {"objective": {"kind": "turn_in_item", "target": "gem", "count": 5}},
      {"objective": {"kind": "turn_in_set", "set": "iron_set", "count": 3}},
      {"objective": {"kind": "turn_in_pet", "distinct_types": 2, "exclude": ["slime"]}},
      {"objective": {"kind": "kill", "target": "lord", "assassinate": true}},
      {"objective": {"kind": "turn_in_pet", "min_synth": 10}}
  ]}
}})";
// The set has four pieces while the chain's stage asks for three, so iron_axe belongs to the set
// but is not wanted.
constexpr const char* SET_FILE = R"({"iron_set": {"pieces": ["iron_sword", "iron_shield", "iron_hat", "iron_axe"]}})";

// Puts a quest file and a set file in place for each test and clears states before and after. The
// definitions stay as the file gives them; tests reach a situation by restoring states, not by
// playing up to it.
class QuestStates : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        use_own_data_root();
        write_data("data/quests.json", QUEST_FILE);
        write_data("data/equipment_sets.json", SET_FILE);
        quests::reset();
    }
    void TearDown() override {
        quests::reset();
        // The town's record lives outside the quest system, so quests::reset does not touch it; a
        // manor left there would make later tests refuse the manor grant.
        game::build_state_ref::get_state(eng::SceneTree::current()).reset();
        GameDataTest::TearDown();
    }
    /// Sets states as a save would, leaving the definitions alone.
    static void states(std::initializer_list<std::pair<const char*, State>> list) {
        // from_save replaces every state, so a quest left out of the list is back at NONE. No
        // progress is stored, which reads as 0. Restoring also drops runtime quests and skips the
        // acceptance rules, so combinations that accept would refuse can be set up.
        eng::Dict saved;
        for (const auto& [id, s] : list) saved.set(id, eng::Dict{{"state", int(s)}});
        quests::from_save(saved);
    }
    // Reads the saved form, which shows fields such as "stage" and "sub" as they are written,
    // without the interpretation of the query functions.
    static eng::Dict entry(const char* id) { return quests::to_save().get(id).as_dict(); }
};

TEST_F(QuestStates, AcceptanceFollowsTheLineTheGiversBlockAndTheManor) {
    // before is the restored situation, manor puts a town hall in the bag, and accepted is the
    // expected answer for quest. The refusals cover separate rules: no definition, a state other
    // than NONE, an unfinished quest before it, a blocked giver and an owned manor.
    struct Case {
        const char* what;
        std::initializer_list<std::pair<const char*, State>> before;
        const char* quest;
        bool manor;
        bool accepted;
    } cases[] = {
        {"no definition", {}, "nobody", false, false},
        {"the head of a line", {}, "a_first", false, true},
        {"already active", {{"a_first", State::ACTIVE}}, "a_first", false, false},
        {"the quest before is not done", {{"a_first", State::READY}}, "a_level", false, false},
        {"the quest before is done", {{"a_first", State::DONE}}, "a_level", false, true},
        {"a level quest blocks its giver's other quests", {{"a_first", State::DONE}, {"a_level", State::ACTIVE}}, "a_side", false, false},
        {"and still while ready", {{"a_first", State::DONE}, {"a_level", State::READY}}, "a_side", false, false},
        {"a blocking quest not taken blocks nothing", {{"a_first", State::DONE}}, "a_side", false, true},
        {"the block goes with the claim", {{"a_first", State::DONE}, {"a_level", State::DONE}}, "a_side", false, true},
        {"a flagged blocking quest", {{"b_flag", State::ACTIVE}}, "b_other", false, false},
        {"other givers are never blocked", {{"b_flag", State::ACTIVE}}, "a_side", false, true},
        {"two links name one quest: the earlier one counts", {{"twin_1", State::DONE}}, "shared", false, true},
        {"… and the later does not", {{"twin_2", State::DONE}}, "shared", false, false},
        {"the manor grant without a manor", {}, "frost_manor_grant", false, true},
        {"the manor grant while the town owns one", {}, "frost_manor_grant", true, false},
    };
    // The quests ask the town's record where the game keeps it: under the running tree's root.
    eng::SceneTree tree;
    // The tree keeps ownership and the pointer is only borrowed. The tree has to outlive the loop,
    // because the quests look the record up through it on each question.
    game::BuildState* town = tree.add_shared_node(std::make_unique<game::BuildState>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        states(c.before);
        // Emptied for each row, so the manor of one case cannot leak into the next. A city hall
        // that is only in the bag already counts as owned.
        town->reset();
        if (c.manor) town->add_to_bag(game::BuildState::CITY_HALL_TYPE);
        // Taken before accept, so a refusal can be checked to leave the state as it was, be it
        // NONE or ACTIVE. can_accept is asked first because a successful accept would change its
        // answer.
        const State was = quests::state_of(c.quest);
        EXPECT_EQ(quests::can_accept(c.quest), c.accepted);
        EXPECT_EQ(quests::accept(c.quest), c.accepted);
        EXPECT_EQ(quests::state_of(c.quest), c.accepted ? State::ACTIVE : was);
    }
    // twin_1 stands before twin_2 in the file, so its link is the one found. The head of a line
    // has no quest before it and gives an empty string.
    EXPECT_EQ(quests::prev_of("shared"), "twin_1");
    EXPECT_EQ(quests::prev_of("a_first"), "");
}

TEST_F(QuestStates, ResetOneStartsAfreshOnlyWhereAcceptingIsAllowed) {
    // a_level is a level quest held by the same giver as a_side, so it blocks the hunter. b_flag,
    // the blocking quest of b_other's giver, is not taken.
    states({{"a_first", State::DONE}, {"a_level", State::ACTIVE}, {"a_side", State::READY}, {"b_other", State::DONE}});
    // Resetting is two steps, clearing the state and then trying to accept. Here the second is
    // refused, so the READY state is lost and the quest ends at NONE.
    quests::reset_one("a_side");
    EXPECT_EQ(quests::state_of("a_side"), State::NONE) << "the level quest blocks the hunter";
    quests::reset_one("b_other");
    EXPECT_EQ(quests::state_of("b_other"), State::ACTIVE);
    EXPECT_EQ(entry("b_other").get("progress"), eng::Var(0));
}

// Finishing a quest fills its progress to the whole need. The restored entries hold no progress,
// yet a claimed a_side shows 5, its count; the chain shows 7, its number of stages; and named,
// which has no count, shows 1. A refused call leaves the 0 in place.
TEST_F(QuestStates, ClaimAndCompleteEndAQuestFromTheirOwnStates) {
    struct Case {
        const char* what;
        const char* id;
        // claim and complete share one signature, so a plain function pointer lets both run
        // through the same table.
        bool (*act)(std::string_view);
        State before;
        bool ok;
        State after;
        int64_t progress;
    } cases[] = {
        {"claim from ready", "a_side", quests::claim, State::READY, true, State::DONE, 5},
        {"claim from active", "a_side", quests::claim, State::ACTIVE, false, State::ACTIVE, 0},
        {"claim twice", "a_side", quests::claim, State::DONE, false, State::DONE, 0},
        {"claim of nothing taken", "a_side", quests::claim, State::NONE, false, State::NONE, 0},
        {"a chain's claim", "chain", quests::claim, State::READY, true, State::DONE, 7},
        {"complete from none", "named", quests::complete, State::NONE, true, State::DONE, 1},
        {"complete from active", "a_side", quests::complete, State::ACTIVE, true, State::DONE, 5},
        {"complete when done", "a_side", quests::complete, State::DONE, false, State::DONE, 0},
        {"complete without a definition", "nobody", quests::complete, State::NONE, false, State::NONE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        quests::reset();
        // A NONE case restores nothing, so it tests a quest with no saved entry at all.
        if (c.before != State::NONE) states({{c.id, c.before}});
        EXPECT_EQ(c.act(c.id), c.ok);
        EXPECT_EQ(quests::state_of(c.id), c.after);
        EXPECT_EQ(quests::progress_of(c.id), c.progress);
    }
    // A claimed chain stands at its end with nothing inside the stage.
    states({{"chain", State::READY}});
    quests::claim("chain");
    // Stage indexes run from 0 to 6, so 7 is one past the last stage and marks the chain's end.
    EXPECT_EQ(entry("chain").get("stage"), eng::Var(7));
    EXPECT_TRUE(entry("chain").get("sub").as_dict().empty());
    EXPECT_EQ(quests::active_ids(), eng::Array());
    // A finished chain leaves the active list but is still tracked, so the two lists must not be
    // used for one another.
    EXPECT_EQ(quests::tracked_ids(), eng::Array{"chain"});
}

// Each feeder's rule, over every plain quest active at once: the ids come back in file order.
TEST_F(QuestStates, EachFeederCountsItsOwnKindInFileOrder) {
    // report is a stored call, because each row runs it twice: once with nothing taken and once
    // with every quest ACTIVE. changed lists the ids expected the second time.
    struct Case {
        const char* what;
        std::function<eng::Array()> report;
        // In the wolf row the chain is present through its first stage, whose rows ask for wolves
        // and bears; a_after wants bears only and is left out. The capacity rows show that 24 is
        // the starting size, so 27 counts as an expansion. The last item row names one quest,
        // which keeps gems from sharing the hand-in.
        eng::Array changed;
    } cases[] = {
        {"a kill", [] { return quests::notify_kill("wolf"); },
         {"a_first", "a_side", "b_flag", "twin_1", "twin_2", "shared", "chain"}},
        {"a kill of nothing asked", [] { return quests::notify_kill("fox"); }, {}},
        {"an empty type", [] { return quests::notify_kill(""); }, {}},
        {"an item use", [] { return quests::notify_use_item("scroll"); }, {"b_other"}},
        {"an action", [] { return quests::notify_action("hatch_pet"); }, {"act"}},
        {"another action", [] { return quests::notify_action("summon_pet"); }, {}},
        {"a player level below", [] { return quests::notify_reach_level(4); }, {}},
        {"the player level", [] { return quests::notify_reach_level(5); }, {"a_level"}},
        {"a pet level", [] { return quests::notify_pet_level(7); }, {"pet5"}},
        {"another character's level", [] { return quests::notify_npc_reach_level("squire", 9); }, {}},
        {"the knight's level", [] { return quests::notify_npc_reach_level("knight", 5); }, {"knight5"}},
        {"a lower floor", [] { return quests::notify_dungeon_clear(2); }, {}},
        {"a deeper floor", [] { return quests::notify_dungeon_clear(4); }, {"floor3"}},
        {"another scene", [] { return quests::notify_dungeon_clear_scene("Elsewhere"); }, {}},
        {"the practice scene", [] { return quests::notify_dungeon_clear_scene("JunglePractice"); }, {"jungle"}},
        {"capacities at the start", [] { return quests::notify_capacity(24, 24); }, {}},
        {"a bigger storage", [] { return quests::notify_capacity(24, 27); }, {"st"}},
        {"gold", [] { return quests::notify_submit_gold(40); }, {"frost_manor_grant", "gold_too"}},
        {"no gold", [] { return quests::notify_submit_gold(0); }, {}},
        {"items for every quest", [] { return quests::notify_turn_in_item("gem", 2); }, {"gems", "gems_too"}},
        {"items for one quest", [] { return quests::notify_turn_in_item("gem", 2, "gems_too"); }, {"gems_too"}},
        {"no items", [] { return quests::notify_turn_in_item("gem", 0); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        quests::reset();
        // The feeder must not start a quest by itself: a matching event with nothing taken returns
        // an empty list.
        EXPECT_TRUE(c.report().empty()) << "nothing accepted yet";
        eng::Dict saved;
        // Everything is set ACTIVE through a save. accept would refuse several of these, such as
        // shared, whose quest before it is not done, or a_side beside an ACTIVE a_level.
        for (const eng::Var& id : quests::all_ids()) saved.set(id, eng::Dict{{"state", 1}});
        quests::from_save(saved);
        EXPECT_EQ(c.report(), c.changed);
    }
}

TEST_F(QuestStates, CountsStopAtTheNeedAndThresholdsAreMetOnTheNextReport) {
    // a_first is restored as DONE so that a_level can be taken on near the end; it would be
    // refused otherwise.
    states({{"a_side", State::ACTIVE}, {"frost_manor_grant", State::ACTIVE}, {"gold_too", State::ACTIVE},
            {"gems", State::ACTIVE}, {"wh", State::ACTIVE}, {"a_first", State::DONE}});
    // Four of the five kills, so the quest is one short and the next kill is the one that readies
    // it.
    for (int i = 0; i < 4; ++i) quests::notify_kill("wolf");
    EXPECT_EQ(quests::state_of("a_side"), State::ACTIVE);
    EXPECT_EQ(quests::objective_text("a_side"), "击杀 wolf 4/5");
    EXPECT_EQ(quests::notify_kill("wolf"), eng::Array{"a_side"});
    EXPECT_EQ(quests::state_of("a_side"), State::READY);
    EXPECT_TRUE(quests::notify_kill("wolf").empty()) << "ready quests count no more";
    EXPECT_EQ(quests::progress_of("a_side"), 5);

    // The same gold is offered to every quest, each taking what it still needs.
    EXPECT_EQ(quests::notify_submit_gold(60), (eng::Array{"frost_manor_grant", "gold_too"}));
    EXPECT_EQ(quests::progress_of("frost_manor_grant"), 60);
    EXPECT_EQ(quests::progress_of("gold_too"), 30);
    EXPECT_EQ(quests::state_of("gold_too"), State::READY);
    EXPECT_EQ(quests::objective_text("frost_manor_grant"), "缴纳金币 60 / 100");

    // Item hand-ins pile up to the need, never beyond.
    quests::notify_turn_in_item("gem", 2, "gems");
    quests::notify_turn_in_item("gem", 10, "gems");
    EXPECT_EQ(quests::progress_of("gems"), 5);
    EXPECT_EQ(quests::state_of("gems"), State::READY);

    // A capacity reached before the quest was taken counts at the next report.
    EXPECT_EQ(quests::notify_capacity(30, 24), eng::Array{"wh"});

    // A level already reached counts as soon as it is reported after accepting.
    ASSERT_TRUE(quests::accept("a_level"));
    EXPECT_EQ(quests::notify_reach_level(12), eng::Array{"a_level"});
}

// A chain through every stage kind: one event moves at most one stage, and nothing carries over.
TEST_F(QuestStates, AChainAdvancesOneStageAtATimeThroughEveryStageKind) {
    // For a chain, progress_of counts the finished stages, while current_progress_of counts inside
    // the present stage. The checks below keep the two apart.
    ASSERT_TRUE(quests::accept("chain"));
    EXPECT_EQ(quests::chain_text("chain"), "任务环 1/7");
    // The wolf row is full after 10 kills. The last two still report the chain as changed, though
    // the stored count stays at 10.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(quests::notify_kill("wolf"), eng::Array{"chain"}) << "a full row still counts";
    EXPECT_EQ(quests::stage_of("chain"), 0) << "the other row is not done";
    EXPECT_EQ(quests::sub_of("chain").get("kills").as_dict().get("wolf"), eng::Var(10));
    quests::notify_kill("bear");
    EXPECT_EQ(quests::stage_of("chain"), 0);
    // The second bear fills the last open row. The next stage also asks for bears but starts at 0,
    // because an event is spent on the stage it finishes.
    quests::notify_kill("bear");
    EXPECT_EQ(quests::stage_of("chain"), 1) << "both rows full";
    EXPECT_EQ(quests::progress_of("chain"), 1);
    EXPECT_EQ(quests::current_progress_of("chain"), 0) << "the bear that ended the stage is not counted again";
    quests::notify_kill("bear");
    // This stage wants bears alone, so the wolf is ignored and two bears in all finish it.
    EXPECT_TRUE(quests::notify_kill("wolf").empty());
    quests::notify_kill("bear");
    EXPECT_EQ(quests::stage_of("chain"), 2);

    // Items: a hand-in beyond the stage's need is dropped.
    EXPECT_TRUE(quests::notify_turn_in_item("gem", 3, "chain").size() == 1);
    EXPECT_EQ(quests::current_progress_of("chain"), 3);
    // 3 and 9 make 12 against a need of 5. The stage ends, the other 7 are lost, and sub is
    // emptied so the set stage starts with no leftovers.
    quests::notify_turn_in_item("gem", 9, "chain");
    EXPECT_EQ(quests::stage_of("chain"), 3);
    EXPECT_TRUE(quests::sub_of("chain").empty());

    // Set pieces: only the first three of the set, one of each, and a taken piece may come back.
    const eng::Dict spec = quests::turnin_spec("chain");
    EXPECT_EQ(spec.get("pieces"), (eng::Array{"iron_sword", "iron_shield", "iron_hat"}));
    EXPECT_EQ(spec.get("label"), eng::Var("上交一套套装"));
    EXPECT_TRUE(quests::turnin_place("chain", eng::Dict{{"type", "iron_sword"}, {"count", 1}}));
    EXPECT_FALSE(quests::turnin_place("chain", eng::Dict{{"type", "iron_sword"}})) << "a second of the same type";
    EXPECT_FALSE(quests::turnin_place("chain", eng::Dict{{"type", "iron_axe"}})) << "a piece beyond the count";
    EXPECT_FALSE(quests::turnin_place("chain", eng::Dict{{"type", ""}}));
    // Takes by position in the placed list and hands the item back. The place is then free, so the
    // same type can be placed again; taking from an empty list gives an empty result.
    EXPECT_EQ(quests::turnin_take("chain", 0).get("type"), eng::Var("iron_sword"));
    EXPECT_TRUE(quests::turnin_items("chain").empty());
    EXPECT_TRUE(quests::turnin_take("chain", 0).empty());
    for (const char* piece : {"iron_hat", "iron_sword"}) EXPECT_TRUE(quests::turnin_place("chain", eng::Dict{{"type", piece}}));
    // Placing in another order than the set's is fine. The set stage has no label in the file, so
    // the text begins with the space before the count.
    EXPECT_EQ(quests::objective_text("chain"), " 2/3");
    EXPECT_TRUE(quests::turnin_place("chain", eng::Dict{{"type", "iron_shield"}}));
    EXPECT_EQ(quests::stage_of("chain"), 4);
    EXPECT_TRUE(quests::turnin_items("chain").empty()) << "the pieces went with the stage";

    // One pet of each of two kinds, never an excluded kind or a kind twice.
    EXPECT_EQ(quests::turnin_pet_need("chain"), 2);
    EXPECT_FALSE(quests::can_turnin_pet("chain", "slime"));
    EXPECT_FALSE(quests::turnin_pet_type("chain", "slime"));
    EXPECT_TRUE(quests::turnin_pet_type("chain", "fox"));
    EXPECT_FALSE(quests::turnin_pet_type("chain", "fox"));
    EXPECT_EQ(quests::stage_of("chain"), 4);
    EXPECT_TRUE(quests::turnin_pet_type("chain", "owl"));
    EXPECT_EQ(quests::stage_of("chain"), 5);

    // The assassination: one kill of the unique character.
    EXPECT_TRUE(quests::is_assassinate_stage("chain"));
    EXPECT_FALSE(quests::turnin_pet_done("chain")) << "not a pet stage";
    // The stage gives no count, so a single kill finishes it. The objective is an ordinary kill,
    // which is why notify_kill moves it.
    quests::notify_kill("lord");
    EXPECT_EQ(quests::stage_of("chain"), 6);
    EXPECT_FALSE(quests::is_assassinate_stage("chain"));

    // The single pet of +10: the caller checked it; the quest is ready at once.
    EXPECT_EQ(quests::turnin_spec("chain").get("min_synth"), eng::Var(10));
    EXPECT_TRUE(quests::can_turnin_pet("chain", "slime")) << "exclusions only apply to kinds";
    EXPECT_TRUE(quests::turnin_pet_done("chain"));
    EXPECT_EQ(quests::state_of("chain"), State::READY);
    // The text counts stages from one, so index 0 read 1/7 at the start. With the last stage
    // finished it shows 7/7 and does not run on to 8.
    EXPECT_EQ(quests::chain_text("chain"), "任务环 7/7");
    EXPECT_EQ(quests::objective_text("chain"), "全部 7 环已完成");
    EXPECT_FALSE(quests::turnin_pet_done("chain"));
    EXPECT_TRUE(quests::notify_kill("wolf").empty()) << "its top-level objective never counts";
}

// Traces one id order through listing, kill reports, removal and restore. File quests come first
// in their file places, then the runtime quests in the order they were first registered.
TEST_F(QuestStates, RuntimeQuestsFollowTheFileInOneOrderForEveryScan) {
    quests::register_runtime_def("refugee_GreenCity#0", eng::Dict{{"giver", "refugee_GreenCity#0"},
                                                                   {"objective", eng::Dict{{"kind", "kill"}, {"target", "wolf"}}}});
    // Has no giver and no count; it can still be taken on, and one kill is its whole need.
    quests::register_runtime_def("refugee_GreenCity#1", eng::Dict{{"objective", eng::Dict{{"kind", "kill"}, {"target", "wolf"}}}});
    // A runtime twin of a file quest hides it and keeps the file's place.
    quests::register_runtime_def("b_flag", eng::Dict{{"giver", "keeper"}, {"objective", eng::Dict{{"kind", "kill"}, {"target", "fox"}}}});
    // Registering an id again replaces its definition, here adding a name, but does not move it
    // behind the quest registered in between.
    quests::register_runtime_def("refugee_GreenCity#0", eng::Dict{{"giver", "refugee_GreenCity#0"}, {"name", "再登记"},
                                                                   {"objective", eng::Dict{{"kind", "kill"}, {"target", "wolf"}}}});
    // Neither an empty id nor an empty definition makes a quest, so both calls leave the list as
    // it was.
    quests::register_runtime_def("", eng::Dict{{"name", "无名"}});
    quests::register_runtime_def("empty", eng::Dict());

    const eng::Array ids = quests::all_ids();
    // 22 quests from the file and two refugees. The runtime b_flag adds none, because it takes
    // over the file quest's place at index 4.
    ASSERT_EQ(ids.size(), 24);
    EXPECT_EQ(ids[4], eng::Var("b_flag"));
    EXPECT_EQ(ids.slice(22, 24), (eng::Array{"refugee_GreenCity#0", "refugee_GreenCity#1"})) << "first registration decides";
    EXPECT_EQ(quests::quest_name("refugee_GreenCity#0"), "再登记");
    EXPECT_EQ(quests::objective_target("b_flag"), "fox");

    for (const char* id : {"a_side", "b_flag", "refugee_GreenCity#0", "refugee_GreenCity#1"}) ASSERT_TRUE(quests::accept(id));
    // b_flag was accepted too, but its runtime definition asks for foxes, so the wolf passes it
    // by.
    EXPECT_EQ(quests::notify_kill("wolf"), (eng::Array{"a_side", "refugee_GreenCity#0", "refugee_GreenCity#1"}));
    // The missing count means one, so the single wolf already made the quest READY and its
    // dialogue is the "ready" one.
    EXPECT_EQ(quests::dialogue_target("refugee_GreenCity#0"), (eng::Dict{{"quest_id", "refugee_GreenCity#0"}, {"key", "ready"}}));

    // Unregistering is final for a quest: its state is removed with the definition. A restore
    // differs, as the checks below show, by keeping the state.
    quests::unregister_runtime_def("refugee_GreenCity#1");
    EXPECT_FALSE(quests::has_quest("refugee_GreenCity#1"));
    EXPECT_FALSE(quests::all_ids().has("refugee_GreenCity#1"));
    EXPECT_FALSE(quests::to_save().has("refugee_GreenCity#1")) << "its state goes too";

    // A new game or a restore drops the runtime quests; the file stays.
    quests::from_save(quests::to_save());
    EXPECT_FALSE(quests::has_quest("refugee_GreenCity#0"));
    EXPECT_EQ(quests::all_ids().size(), 22);
    EXPECT_EQ(quests::state_of("refugee_GreenCity#0"), State::READY) << "its state waits for the next registration";
    EXPECT_TRUE(quests::to_save().has("refugee_GreenCity#0"));
    EXPECT_EQ(quests::objective_target("b_flag"), "wolf");
}

TEST_F(QuestStates, EveryStateShapeComesBackThroughTheSavesJson) {
    // A chain with a single stage of three kills, kept in a variable because the same definition
    // has to be registered once before the restore and once after it.
    const eng::Dict refugee{{"chain", true},
                            {"stages", eng::Array{eng::Dict{{"objective", eng::Dict{{"kind", "kill"}, {"target", "wolf"}, {"count", 3}}}}}}};
    quests::register_runtime_def("refugee_MapleCity#2", refugee);
    ASSERT_TRUE(quests::accept("chain"));
    // The chain was taken first, so it also counts the two wolves killed further down: 4 + 1 + 1
    // gives the 6 checked after the restore. The refugee's quest sees only the last one and stands
    // at 1.
    for (int i = 0; i < 4; ++i) quests::notify_kill("wolf");  // mid-stage row counts
    ASSERT_TRUE(quests::accept("a_side"));
    quests::notify_kill("wolf");
    ASSERT_TRUE(quests::accept("gold_too"));
    quests::notify_submit_gold(30);  // READY
    ASSERT_TRUE(quests::accept("refugee_MapleCity#2"));
    quests::notify_kill("wolf");
    // Holds an ordinary quest, a READY one, a chain in the middle of its rows and a runtime quest,
    // so the comparison covers these shapes at once.
    const eng::Dict before = quests::to_save();

    const std::string text = eng::json::print(before);
    // The states pass through real JSON text, not just a copied dictionary, so anything the text
    // form failed to carry would show as a difference from before.
    const eng::json::ParseResult parsed = eng::json::parse(text);
    ASSERT_TRUE(parsed.ok);
    quests::from_save(parsed.value);
    EXPECT_EQ(quests::to_save(), before);
    EXPECT_EQ(quests::state_of("gold_too"), State::READY);
    EXPECT_EQ(quests::sub_of("chain").get("kills").as_dict().get("wolf"), eng::Var(6));
    // The refugee's owner registers its quest again after the restore; the kill is still there.
    EXPECT_FALSE(quests::has_quest("refugee_MapleCity#2"));
    // The waiting state is joined to the definition by its id alone, so the owner must register
    // under the same id to get the progress back.
    quests::register_runtime_def("refugee_MapleCity#2", refugee);
    EXPECT_EQ(quests::current_progress_of("refugee_MapleCity#2"), 1);
    EXPECT_EQ(quests::objective_text("refugee_MapleCity#2"), "击杀  1/3");

    // Placed pieces and pet kinds travel the same way.
    eng::Dict saved = parsed.value.as_dict();
    // Stage 3 is the set stage. The piece carries stats to show that a placed item is stored
    // whole, not as its type only, so it can be handed back unchanged.
    saved.set("chain", eng::Dict{{"state", 1}, {"progress", 3}, {"stage", 3},
                                 {"sub", eng::Dict{{"items", eng::Array{eng::Dict{{"type", "iron_hat"}, {"stats", eng::Dict{{"defense", 3}}}}}}}}});
    quests::from_save(eng::json::parse(eng::json::print(saved)).value);
    EXPECT_EQ(quests::turnin_items("chain"), (eng::Array{eng::Dict{{"type", "iron_hat"}, {"stats", eng::Dict{{"defense", 3}}}}}));
    // The restored piece counts as placed, so a second one of its type is refused just as it would
    // have been before the save.
    EXPECT_FALSE(quests::turnin_place("chain", eng::Dict{{"type", "iron_hat"}}));
    // Stage 4 is the stage of pet kinds. The entry leaves progress out, and the restored fox still
    // counts as given.
    saved.set("chain", eng::Dict{{"state", 1}, {"stage", 4}, {"sub", eng::Dict{{"pet_types", eng::Array{"fox"}}}}});
    quests::from_save(eng::json::parse(eng::json::print(saved)).value);
    EXPECT_EQ(quests::turnin_pet_types("chain"), eng::Array{"fox"});
    EXPECT_FALSE(quests::can_turnin_pet("chain", "fox"));
}

TEST_F(QuestStates, DamagedSavesRestoreWithoutACrash) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The same broken entry is restored for a_side and for the chain. state and progress are what
    // a_side should show; the chain is checked for a stage within range.
    struct Case {
        const char* what;
        eng::Var entry;
        State state;
        int64_t progress;
    } cases[] = {
        {"state 7", eng::Dict{{"state", 7}, {"progress", 2}}, State::NONE, 2},
        {"state −1", eng::Dict{{"state", -1}}, State::NONE, 0},
        {"a text state", eng::Dict{{"state", "2"}, {"progress", "x"}}, State::NONE, 0},
        {"NaN", eng::Dict{{"state", nan}, {"progress", nan}, {"stage", nan}}, State::NONE, 0},
        {"10^30", eng::Dict{{"state", 1}, {"progress", 1e30}, {"stage", 1e30}, {"sub", 5}}, State::ACTIVE, 5},
        {"below zero", eng::Dict{{"state", 1}, {"progress", -1e30}, {"stage", -4}}, State::ACTIVE, 0},
        {"no object", eng::Var(12), State::NONE, 0},
    };
    // Each field is repaired on its own. State 7 falls back to NONE while its progress of 2 is
    // kept; a text "2" is not read as a number; NaN becomes 0; 1e30 is cut to a_side's need of 5
    // and -1e30 is raised to 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        quests::from_save(eng::Dict{{"a_side", c.entry}, {"chain", c.entry}, {"unknown_id", eng::Dict{{"state", 2}}}});
        EXPECT_EQ(quests::state_of("a_side"), c.state);
        EXPECT_EQ(quests::progress_of("a_side"), c.progress);
        EXPECT_GE(quests::stage_of("chain"), 0);
        // 7 is allowed because it is the position after the last of the seven stages, where a
        // finished chain stands.
        EXPECT_LE(quests::stage_of("chain"), 7);
        // Every reader and feeder still works.
        quests::objective_text("a_side");
        quests::objective_text("chain");
        // In the 10^30 case a_side is ACTIVE with its progress already at 5, so this kill would
        // make 6 if the count were not held at the need.
        quests::notify_kill("wolf");
        quests::notify_turn_in_item("gem", 1 << 30);
        EXPECT_LE(quests::progress_of("a_side"), 5);
        EXPECT_TRUE(quests::to_save().has("unknown_id")) << "ids without a definition are kept and written back";
    }
    // The loop above left states behind, so an empty save here shows that a value that is not an
    // object clears them and does not leave the old ones standing.
    for (const eng::Var& junk : {eng::Var(), eng::Var("quests"), eng::Var(eng::Array{1, 2})}) {
        quests::from_save(junk);
        EXPECT_TRUE(quests::to_save().empty());
    }
}

}  // namespace
