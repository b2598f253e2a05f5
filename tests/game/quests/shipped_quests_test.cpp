// The game's own quest file played through the quest module alone: the hunter's and the
// pet keeper's lines from their first link to their last, each giver's first topic, the
// kill lines' rank rule and the daily picks.

#include <gtest/gtest.h>

#include <set>

#include "engine/core/paths.h"
#include "game/items/shop_system.h"
#include "game/quests/daily_system.h"
#include "game/quests/quest_system.h"
#include "support/game_data_fixture.h"

namespace {

namespace quests = game::quest_system;
namespace daily = game::daily_system;
using State = quests::State;

// Both the quest and the daily module keep state between calls, so each test starts and ends with
// a reset of the two. The tests move quests along with meet() and claim_and_go_on() and check the
// states in between themselves.
class ShippedQuests : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        quests::reset();
        daily::reset();
    }
    void TearDown() override {
        quests::reset();
        daily::reset();
        GameDataTest::TearDown();
    }

    /// Meets the quest's objective by the reports the game would make.
    static void meet(const std::string& id) {
        // For a chain this is the objective of the current stage, so one call meets one stage and
        // a chain needs a call for each.
        const eng::Dict o = quests::current_objective(id);
        const std::string kind = eng::text(o, "kind");
        const int64_t need = quests::current_objective_need(id);
        // Counted kinds send one report per unit of need, while the level kinds send the wanted
        // level once. turn_in_item hands over the whole need in one report and names the quest. A
        // kind without a branch of its own is reported under its own name through notify_action.
        if (kind == "kill")
            for (int64_t i = 0; i < need; ++i) quests::notify_kill(eng::text(o, "target"));
        else if (kind == "kill_multi")
            for (const eng::Var& row : eng::array_of(o, "kills"))
                for (int64_t i = 0; i < eng::whole(row.as_dict(), "count", 1); ++i) quests::notify_kill(eng::text(row.as_dict(), "target"));
        else if (kind == "reach_level") quests::notify_reach_level(eng::whole(o, "level"));
        else if (kind == "pet_reach_level") quests::notify_pet_level(eng::whole(o, "level"));
        else if (kind == "npc_reach_level") quests::notify_npc_reach_level(eng::text(o, "npc"), eng::whole(o, "level"));
        else if (kind == "expand_warehouse" || kind == "expand_storage") quests::notify_capacity(27, 27);
        else if (kind == "use_item") quests::notify_use_item(eng::text(o, "target"));
        else if (kind == "turn_in_item") quests::notify_turn_in_item(eng::text(o, "target"), need, id);
        else for (int64_t i = 0; i < need; ++i) quests::notify_action(kind);
    }

    /// Claims the quest and takes on its next link, as the player's claim does.
    static void claim_and_go_on(const std::string& id) {
        // A failed ASSERT leaves only this helper, not the test that called it, so callers still
        // have to check the state of the next quest.
        ASSERT_TRUE(quests::claim(id)) << id;
        if (const std::string next = quests::next_of(id); !next.empty()) EXPECT_TRUE(quests::accept(next)) << next;
    }

    /// The line from `head` by its `next` links.
    static std::vector<std::string> line_from(const std::string& head) {
        std::vector<std::string> ids;
        // The limit of 200 ends the walk if next links ever form a ring, so the caller's
        // comparison fails and the test does not hang. The head itself is the first entry.
        for (std::string at = head; !at.empty() && ids.size() < 200; at = quests::next_of(at)) ids.push_back(at);
        return ids;
    }
};

TEST_F(ShippedQuests, TheHuntersNineteenLinksRunByReportsAndClaims) {
    const std::vector<std::string> expected = {
        "hunter_chicken", "hunter_cat", "hunter_pigeon", "hunter_slime", "hunter_level5", "hunter_pink_slime",
        "hunter_level10", "hunter_mushnub", "hunter_mushnub_boss", "hunter_k_birb", "hunter_k_mushnub",
        "hunter_k_mushnub_big", "hunter_k_mushnub_elite", "hunter_k_mushnub_boss", "hunter_k_evolved_big",
        "hunter_k_evolved_elite", "hunter_k_king", "hunter_k_king_elite", "hunter_k_king_boss"};
    EXPECT_EQ(line_from("hunter_chicken"), expected);
    EXPECT_EQ(quests::prev_of("hunter_chicken"), "") << "the tutorials are not linked to it";
    EXPECT_EQ(quests::reward_text("hunter_chicken"), "铁剑 ×1 + 金币 ×30");
    EXPECT_EQ(quests::reward_text("hunter_pigeon"), "经验 ×100 + 金币 ×60");
    EXPECT_EQ(quests::reward_text("hunter_level10"), "扩容背包 ×1 + 金币 ×150");
    EXPECT_TRUE(quests::is_blocking("hunter_level10"));

    // As auto quests the tutorials come before the hunter's other topics, so they have to be
    // finished before he offers hunter_chicken. complete() does that without reports or a claim.
    for (const char* tutorial : {"hunter_naming", "hunter_talent", "hunter_quickbar", "hunter_settings"}) {
        EXPECT_TRUE(quests::is_auto_quest(tutorial));
        EXPECT_EQ(quests::giver_of(tutorial), "hunter");
        quests::complete(tutorial);
    }
    EXPECT_EQ(quests::dialogue_target("hunter"), (eng::Dict{{"quest_id", "hunter_chicken"}, {"key", "offer"}}));
    // Only the head is accepted by hand; each later link is taken on by the claim of the one
    // before, which the ACTIVE check at the top of the loop confirms.
    ASSERT_TRUE(quests::accept("hunter_chicken"));
    for (const std::string& id : expected) {
        SCOPED_TRACE(id);
        ASSERT_EQ(quests::state_of(id), State::ACTIVE);
        // The shop is still locked when this link begins and open once the line is done, so the
        // unlocking falls within this quest or after it.
        if (id == "hunter_mushnub_boss") EXPECT_FALSE(game::shop_system::unlocked("hunter"));
        meet(id);
        ASSERT_EQ(quests::state_of(id), State::READY);
        EXPECT_EQ(quests::dialogue_target("hunter"), (eng::Dict{{"quest_id", id}, {"key", "ready"}}));
        claim_and_go_on(id);
    }
    for (const std::string& id : expected) EXPECT_EQ(quests::state_of(id), State::DONE) << id;
    EXPECT_TRUE(game::shop_system::unlocked("hunter"));
    EXPECT_EQ(quests::final_reward("hunter_k_mushnub_elite").get("count"), eng::Var(1));
    EXPECT_EQ(quests::final_reward("hunter_k_mushnub_boss").get("count"), eng::Var(2));
    // With nothing left the hunter goes back to the first link of the line, not to hunter_naming,
    // since finished auto quests are passed over.
    EXPECT_EQ(quests::dialogue_target("hunter"), (eng::Dict{{"quest_id", "hunter_chicken"}, {"key", "done"}}));
}

TEST_F(ShippedQuests, TheLevelQuestsOfTheHunterWaitForTheLevelAndBlockHim) {
    for (const char* id : {"hunter_naming", "hunter_talent", "hunter_quickbar", "hunter_settings", "hunter_chicken",
                           "hunter_cat", "hunter_pigeon", "hunter_slime", "hunter_level5"})
        quests::complete(id);
    ASSERT_TRUE(quests::accept("hunter_pink_slime"));
    meet("hunter_pink_slime");
    claim_and_go_on("hunter_pink_slime");
    // One level short: 9 of 10 leaves the quest ACTIVE, and the hunter talks of nothing else
    // meanwhile.
    quests::notify_reach_level(9);
    EXPECT_EQ(quests::state_of("hunter_level10"), State::ACTIVE);
    EXPECT_EQ(quests::dialogue_target("hunter"), (eng::Dict{{"quest_id", "hunter_level10"}, {"key", "progress"}}));
    quests::notify_reach_level(10);
    EXPECT_EQ(quests::state_of("hunter_level10"), State::READY);
    claim_and_go_on("hunter_level10");
    EXPECT_EQ(quests::dialogue_target("hunter"), (eng::Dict{{"quest_id", "hunter_mushnub"}, {"key", "progress"}}));
    for (int i = 0; i < 9; ++i) quests::notify_kill("mushnub_evolved");
    EXPECT_EQ(quests::progress_of("hunter_mushnub"), 9);
    EXPECT_EQ(quests::state_of("hunter_mushnub"), State::ACTIVE);
    quests::notify_kill("mushnub_evolved");
    EXPECT_EQ(quests::state_of("hunter_mushnub"), State::READY);
    EXPECT_EQ(quests::reward_text("hunter_mushnub"), "金币 ×200");
    EXPECT_EQ(quests::reward_text("hunter_mushnub_boss"), "黄金剑 ×1 + 金币 ×300");
}

TEST_F(ShippedQuests, ThePetKeepersLineLeadsThroughTheSecondSlotIntoItsKillLine) {
    const std::vector<std::string> first = {"pk_chicken_elite", "pk_chicken_king", "pk_hatch", "pk_deploy", "pk_pet_equip",
                                            "pk_pet_level5", "pk_pet_skill", "pk_synth", "pk_expand_wh", "pk_expand_storage"};
    const std::vector<std::string> line = line_from("pk_chicken_elite");
    // Ten links, then pk_slot2, then 23 kill links make 34. It is an ASSERT because begin() + 10,
    // line[10] and line[11] would reach past a shorter list.
    ASSERT_EQ(line.size(), 10u + 1u + 23u);
    EXPECT_EQ(std::vector<std::string>(line.begin(), line.begin() + 10), first);
    EXPECT_EQ(line[10], "pk_slot2");

    ASSERT_TRUE(quests::accept("pk_chicken_elite"));
    for (const std::string& id : first) {
        SCOPED_TRACE(id);
        EXPECT_EQ(quests::reward_gold(id), 50);
        EXPECT_EQ(quests::reward_exp(id), 100);
        EXPECT_FALSE(eng::text(quests::reward(id), "type").empty()) << "an item besides";
        meet(id);
        ASSERT_EQ(quests::state_of(id), State::READY);
        claim_and_go_on(id);
    }
    ASSERT_EQ(quests::state_of("pk_slot2"), State::ACTIVE);
    EXPECT_EQ(quests::stage_count("pk_slot2"), 6);
    // Each call reads the objective of the stage it finds, so three calls carry the chain from
    // stage 0 to stage 3. The three stages after that take equipment or a pet and go through the
    // turnin functions.
    for (int stage = 0; stage < 3; ++stage) meet("pk_slot2");
    ASSERT_EQ(quests::stage_of("pk_slot2"), 3);

    const eng::Array silver{"silver_sword", "shield_silver", "armor_silver", "helmet_silver", "boots_silver"};
    EXPECT_EQ(quests::turnin_spec("pk_slot2").get("pieces"), silver);
    EXPECT_FALSE(quests::turnin_place("pk_slot2", eng::Dict{{"type", "claymore_silver"}})) << "not one of the five";
    // Refused here though the next stage asks for it: only the current stage's list counts.
    EXPECT_FALSE(quests::turnin_place("pk_slot2", eng::Dict{{"type", "gold_sword"}}));
    // The fifth piece closes the stage at once, and the list of placed items is empty again for
    // the next one.
    for (const eng::Var& piece : silver) EXPECT_TRUE(quests::turnin_place("pk_slot2", eng::Dict{{"type", piece}}));
    ASSERT_EQ(quests::stage_of("pk_slot2"), 4);
    EXPECT_TRUE(quests::turnin_items("pk_slot2").empty());

    const eng::Array golden{"gold_sword", "shield_golden", "armor_golden", "helmet_golden", "boots_golden"};
    EXPECT_EQ(quests::turnin_spec("pk_slot2").get("pieces"), golden);
    for (const eng::Var& piece : golden) EXPECT_TRUE(quests::turnin_place("pk_slot2", eng::Dict{{"type", piece}}));
    ASSERT_EQ(quests::stage_of("pk_slot2"), 5);
    EXPECT_EQ(quests::turnin_spec("pk_slot2").get("min_synth"), eng::Var(10));
    // Stage 5 is the last of six. The call takes no pet, only the quest id; it closes the stage,
    // and the whole chain becomes READY.
    EXPECT_TRUE(quests::turnin_pet_done("pk_slot2"));
    EXPECT_EQ(quests::state_of("pk_slot2"), State::READY);
    EXPECT_EQ(quests::final_reward("pk_slot2"), (eng::Dict{{"type", "battle_slot_token_2"}, {"count", 1}}));
    claim_and_go_on("pk_slot2");
    EXPECT_EQ(quests::state_of(line[11]), State::ACTIVE);
}

TEST_F(ShippedQuests, TheGhostWizardsPetStageWantsFiveKindsButNotTheEggOnlyOnes) {
    ASSERT_TRUE(quests::accept("ghost_wizard_trial"));
    // How many stages come before the pet stage is left to the quest file. The ASSERT also guards
    // the loop: a stage that meet() could not finish would otherwise repeat without end.
    while (!quests::is_turn_in_stage("ghost_wizard_trial")) {
        const int64_t stage = quests::stage_of("ghost_wizard_trial");
        meet("ghost_wizard_trial");
        ASSERT_EQ(quests::stage_of("ghost_wizard_trial"), stage + 1);
    }
    EXPECT_EQ(quests::turnin_pet_need("ghost_wizard_trial"), 5);
    for (const char* kind : {"slime", "platformer"}) EXPECT_FALSE(quests::can_turnin_pet("ghost_wizard_trial", kind));
    // Four of the five kinds leave the quest ACTIVE; bat is the fifth and makes it READY, so the
    // pet stage is the chain's last.
    for (const char* kind : {"cat", "dog", "owl", "fox"}) EXPECT_TRUE(quests::turnin_pet_type("ghost_wizard_trial", kind));
    EXPECT_EQ(quests::state_of("ghost_wizard_trial"), State::ACTIVE);
    EXPECT_TRUE(quests::turnin_pet_type("ghost_wizard_trial", "bat"));
    EXPECT_EQ(quests::state_of("ghost_wizard_trial"), State::READY);
}

TEST_F(ShippedQuests, EachGiverOpensWithItsFirstQuest) {
    struct Case {
        const char* giver;
        const char* quest;
    } cases[] = {
        {"hunter", "hunter_naming"},          {"pet_keeper", "pk_chicken_elite"},     {"apprentice_knight", "apprentice_level5"},
        {"green_city_lord", "guide_1"},       {"maple_city_lord", "maple_patrol"},    {"north_waste_city_lord", "north_yeti"},
        {"frost_city_lord", "frost_manor_grant"}, {"ghost_gatekeeper", "dungeon_first_floor"}, {"ghost_wizard", "ghost_wizard_trial"},
        {"training_mentor", "daily_jungle_practice"}, {"blacksmith", "daily_forge_hunt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quests::dialogue_target(c.giver), (eng::Dict{{"quest_id", c.quest}, {"key", "offer"}})) << c.giver;
    EXPECT_EQ(quests::reward_text_full("guide_1", quests::reward_text("guide_1")), "随机传送卷轴 ×10，另赠 回城卷轴 ×1");
    EXPECT_EQ(line_from("apprentice_level5").back(), "apprentice_level35");
    EXPECT_EQ(line_from("apprentice_level5").size(), 7u);
    EXPECT_EQ(quests::lines("hunter_talent", "ready_yes").size(), 1);
    EXPECT_EQ(quests::lines("hunter_talent", "ready_no").size(), 1);
}

// The appended kill lines: one monster each, never twice, count and reward by the monster's rank.
TEST_F(ShippedQuests, TheKillLinesFollowTheRankRule) {
    // One set serves both lines, so a monster hunted in the hunter's line may not turn up in the
    // pet keeper's. insert().second is false for a target already there.
    std::set<std::string> hunted;
    int lines = 0;
    for (const eng::Var& id_var : quests::all_ids()) {
        const std::string id = id_var.as_text();
        // The prefix keeps earlier links out of the rule: hunter_mushnub_boss has no k_ part, and
        // its reward is a sword and gold, not eggs.
        if (!id.starts_with("hunter_k_") && !id.starts_with("pk_k_")) continue;
        ++lines;
        SCOPED_TRACE(id);
        const std::string target = quests::objective_target(id);
        EXPECT_EQ(quests::objective_kind(id), "kill");
        EXPECT_TRUE(hunted.insert(target).second) << "hunted twice: " << target;
        const eng::Dict r = quests::reward(id);
        // The rank is read from the end of the target's id, not the quest's. A boss takes 1 kill
        // for 2 eggs, an elite 10 for 1 egg; the rest give experience for 20 kills, or 15 if the
        // id ends in _big.
        if (target.ends_with("_boss")) {
            EXPECT_EQ(quests::objective_need(id), 1);
            EXPECT_EQ(r.get("type"), eng::Var("pet_egg"));
            EXPECT_EQ(r.get("count"), eng::Var(2));
        } else if (target.ends_with("_elite")) {
            EXPECT_EQ(quests::objective_need(id), 10);
            EXPECT_EQ(r.get("type"), eng::Var("pet_egg"));
            EXPECT_EQ(r.get("count"), eng::Var(1));
        } else {
            EXPECT_EQ(quests::objective_need(id), target.ends_with("_big") ? 15 : 20);
            EXPECT_EQ(r.get("type"), eng::Var("experience"));
        }
    }
    // Ten links of the hunter's and 23 of the pet keeper's. Without this count the test would pass
    // even if no id matched the prefixes.
    EXPECT_EQ(lines, 10 + 23);
}

// The daily hunt and commission on the game's own monsters.
TEST_F(ShippedQuests, TheDailyKillQuestsPickSpawningMonstersAndCountTheirKills) {
    const std::vector<daily::PoolMonster> pool = daily::monster_pool();
    ASSERT_FALSE(pool.empty());
    const eng::Var scenes = game::DataLoader::load_json(std::string(daily::MONSTER_SCENES_PATH));
    for (const daily::PoolMonster& m : pool) {
        EXPECT_FALSE(m.id.ends_with("_boss")) << m.id;
        EXPECT_FALSE(eng::array_of(scenes.as_dict(), m.id).empty()) << m.id;
    }
    // A higher level opens more of the pool: level 1 gives tier 1 only, level 30 the whole pool.
    // From 6 to 16 the test asks only that the choice does not shrink, so it fixes no limits in
    // between.
    for (const daily::PoolMonster& m : daily::candidates_for_level(pool, 1)) EXPECT_EQ(m.tier, 1) << m.id;
    EXPECT_EQ(daily::candidates_for_level(pool, 30).size(), pool.size());
    EXPECT_LE(daily::candidates_for_level(pool, 6).size(), daily::candidates_for_level(pool, 16).size());
    EXPECT_EQ(daily::REQUIRED_LEVEL, 5);

    // Each call picks a monster, writes it into its quest in place of the placeholder and leaves
    // the quest ACTIVE. The two picks must differ, or one kill could count for both.
    daily::ensure_daily_hunt(10);
    daily::ensure_daily_forge(10);
    const std::string hunt = quests::objective_target(quests::DAILY_HUNT_ID);
    const std::string forge = quests::objective_target(quests::DAILY_FORGE_ID);
    EXPECT_NE(hunt, "__DAILY_HUNT__");
    EXPECT_NE(forge, hunt);
    EXPECT_EQ(eng::text(daily::to_save(), "hunt_id"), hunt);
    EXPECT_EQ(eng::text(quests::current_objective(quests::DAILY_HUNT_ID), "label"), eng::text(daily::to_save(), "hunt_name"));
    EXPECT_NE(eng::text(quests::current_objective(quests::DAILY_HUNT_ID), "label"), "指定怪物");
    EXPECT_EQ(quests::state_of(daily::DAILY_QUEST_ID), State::ACTIVE);

    for (const auto& [id, target, need] : {std::tuple{quests::DAILY_HUNT_ID, hunt, 10}, {quests::DAILY_FORGE_ID, forge, 20}}) {
        SCOPED_TRACE(std::string(id));
        ASSERT_EQ(quests::state_of(id), State::ACTIVE);
        // Counting from 1 makes need - 1 kills: 9 for the hunt, 19 for the forge quest, and the
        // single kill below completes it. As the targets differ, the forge quest is still at 0
        // when its turn comes.
        for (int i = 1; i < need; ++i) quests::notify_kill(target);
        EXPECT_EQ(quests::progress_of(id), need - 1);
        EXPECT_EQ(quests::state_of(id), State::ACTIVE);
        quests::notify_kill(target);
        EXPECT_EQ(quests::state_of(id), State::READY);
    }
    EXPECT_FALSE(quests::daily_hunt_scene_names().empty());
    EXPECT_EQ(quests::final_reward_text(quests::DAILY_HUNT_ID), "宠物蛋 ×1 + 经验 ×500");
    EXPECT_EQ(quests::reward_text_full(quests::DAILY_FORGE_ID, quests::reward_text(quests::DAILY_FORGE_ID)),
              "月光碎片 ×1，另赠 符文石 ×1、打孔石 ×1、彩虹宝石 ×1");

    // A new day starts both kill quests over with fresh picks.
    eng::Dict saved = daily::to_save();
    // An old date makes the ensure calls below treat the picks as stale. Both quests stand READY
    // and unclaimed here, and that does not keep them: the hunt goes back to ACTIVE and the forge
    // count to 0.
    saved.set("last_date", "2000-01-01");
    daily::from_save(saved);
    daily::ensure_daily_hunt(20);
    daily::ensure_daily_forge(20);
    EXPECT_EQ(quests::state_of(quests::DAILY_HUNT_ID), State::ACTIVE);
    EXPECT_EQ(quests::progress_of(quests::DAILY_FORGE_ID), 0);
    EXPECT_NE(quests::objective_target(quests::DAILY_HUNT_ID), quests::objective_target(quests::DAILY_FORGE_ID));
}

// A day's picks stay put whatever the level, survive a load, and a pick that no longer
// spawns is replaced.
TEST_F(ShippedQuests, TodaysDailyPicksStayUntilTheyCannotBeHunted) {
    daily::ensure_daily_hunt(15);
    daily::ensure_daily_forge(15);
    const eng::Dict record = daily::to_save();
    quests::notify_kill(eng::text(record, "hunt_id"));
    // Level 99 would open the whole pool to a new pick, yet the record must come out equal in
    // full.
    daily::ensure_daily_hunt(99);
    daily::ensure_daily_forge(99);
    EXPECT_EQ(daily::to_save(), record);
    EXPECT_EQ(quests::progress_of(quests::DAILY_HUNT_ID), 1) << "the same day keeps the progress";

    // A continue: the quest file is read afresh with its placeholders; the record writes the picks back.
    const eng::Dict states = quests::to_save();
    // Both copies have to go: the loader's cached file and the quest module's definitions, which
    // held the picks written into them. Only then does the objective show the placeholder again.
    game::DataLoader::clear_cache_for_tests();
    quests::forget_defs();
    EXPECT_EQ(quests::objective_target(quests::DAILY_HUNT_ID), "__DAILY_HUNT__");
    // The quest states are loaded first, then the daily record, and the ensure calls after them
    // put the picks into the fresh definitions. The one kill made before the save is still
    // counted.
    quests::from_save(states);
    daily::from_save(record);
    daily::ensure_daily_hunt(15);
    daily::ensure_daily_forge(15);
    EXPECT_EQ(quests::objective_target(quests::DAILY_HUNT_ID), eng::text(record, "hunt_id"));
    EXPECT_EQ(quests::objective_target(quests::DAILY_FORGE_ID), eng::text(record, "forge_id"));
    EXPECT_EQ(quests::progress_of(quests::DAILY_HUNT_ID), 1);

    eng::Dict removed = record.duplicate(true);
    // Only the id changes and the date stays today's, so the new pick is due to the monster not
    // being found, not to a change of day.
    removed.set("hunt_id", "__REMOVED_MONSTER__");
    daily::from_save(removed);
    daily::ensure_daily_hunt(15);
    EXPECT_NE(quests::objective_target(quests::DAILY_HUNT_ID), "__REMOVED_MONSTER__");
    EXPECT_EQ(quests::objective_target(quests::DAILY_HUNT_ID), eng::text(daily::to_save(), "hunt_id"));
    EXPECT_EQ(quests::progress_of(quests::DAILY_HUNT_ID), 0) << "a new pick starts the hunt over";
}

}  // namespace
