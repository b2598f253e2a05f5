/*
 * Checks how the two daily kill quests get their monsters: a pool is built from the character
 * table and the scene index, narrowed by level, drawn from at random, then recorded and copied
 * into the quest objectives. Tests write small JSON files through use_data, call the ensure
 * functions, and read the outcome back from the saved dictionaries and the loaded quest
 * definitions. The daily record, quest states, definitions and clock are shared by the whole
 * process, so the fixture resets them around each test. Loops that need a fresh pick must also
 * reset the record themselves, because a monster already recorded for today is kept.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/quests/daily_system.h"
#include "game/quests/quest_system.h"
#include "local_day.h"
#include "support/game_data_fixture.h"

namespace {

namespace daily = game::daily_system;
namespace quests = game::quest_system;
using game::DataLoader;

// In pool order: slime (tier 1), slime_big (2), wolf (1, no name), slime_elite (3). The rest
// are left out: a human, a boss, a type that spawns nowhere, one whose scenes are not a
// list, one missing from the scene index and an entry that is not an object.
constexpr const char* TYPES = R"({"types": {
    "slime": {"race": "monster", "name": "史莱姆"},
    "hunter": {"race": "human", "name": "猎人"},
    "slime_big": {"race": "monster", "name": "大史莱姆"},
    "slime_boss": {"race": "monster", "name": "史莱姆王"},
    "wolf": {"race": "monster"},
    "ghost": {"race": "monster", "name": "幽灵"},
    "bat": {"race": "monster", "name": "蝙蝠"},
    "mole": {"race": "monster", "name": "鼹鼠"},
    "odd": "not an entry",
    "slime_elite": {"race": "monster", "name": "精英史莱姆"}}})";
// The hunter, slime_boss and odd have proper scene lists here, so it is not a lack of scenes that
// keeps them out of the pool.
constexpr const char* SCENES = R"({"slime": ["ForestCamp"], "hunter": ["ForestCamp"], "slime_big": ["GreenOutskirts"],
    "slime_boss": ["ForestDeep"], "wolf": ["ForestDeep"], "ghost": [], "bat": "ForestDeep", "odd": ["ForestDeep"],
    "slime_elite": ["ForestDeep"]})";
// Both kill targets are placeholders that a pick overwrites in the loaded definitions, never in
// this text. The forge quest has no label, so its pick has to add one, while the hunt's label is
// replaced.
constexpr const char* QUESTS = R"({"quests": {
    "daily_jungle_practice": {"daily": true, "auto": true, "objective": {"kind": "dungeon_clear", "target": "JunglePractice"}},
    "daily_monster_hunt": {"daily": true, "objective": {"kind": "kill", "target": "__DAILY_HUNT__", "label": "指定怪物", "count": 10}},
    "daily_forge_hunt": {"daily": true, "objective": {"kind": "kill", "target": "__DAILY_FORGE__", "count": 20}}}})";

// Each test starts at noon on 2024-05-20 with the three tables above, an empty daily record and no
// quest accepted.
class DailyPick : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        // Comes before use_data, which writes and deletes data files and must do so in the test's
        // own root.
        use_own_data_root();
        eng::clock::set_fake_unix_time(local_noon(2024, 5, 20));
        use_data(TYPES, SCENES, QUESTS);
        daily::reset();
        quests::reset();
    }
    void TearDown() override {
        daily::reset();
        quests::reset();
        // A fake time left in place would leak into whichever test runs next.
        eng::clock::use_real_clock();
        GameDataTest::TearDown();
    }

    /// Writes the three files (null: none) and forgets what was read of the old ones.
    void use_data(const char* types, const char* scenes, const char* quest_file) {
        // Only the first element spells out std::pair; the braced ones after it take their type
        // from it.
        for (auto [path, text] : {std::pair{"data/npc_types.json", types}, {"data/monster_scenes.json", scenes},
                                  {"data/quests.json", quest_file}}) {
            // A null text has to delete the file, since SetUp or an earlier case has already
            // written one.
            if (text) write_data(path, text);
            else remove_data(path);
        }
        // Dropped only after the files are in place, so that the next read finds the new text.
        // Each of the three holds on to something read earlier, and skipping one would mix old
        // data with new.
        DataLoader::clear_cache_for_tests();
        game::npc::reset();
        quests::forget_defs();
    }

    // Looks at the loaded definitions, where picks are written. Straight after use_data it
    // therefore shows the placeholders again.
    static eng::Dict objective(std::string_view quest_id) {
        return eng::dict_of(eng::dict_of(quests::load_defs(), eng::Var(quest_id)), "objective");
    }
    // The fallback of -1 keeps a quest without recorded progress apart from one just accepted,
    // which has 0.
    static int64_t progress(std::string_view quest_id) {
        return eng::whole(eng::dict_of(quests::to_save(), eng::Var(quest_id)), "progress", -1);
    }
    static std::string recorded(const char* key) { return eng::text(daily::to_save(), key); }
    // The hunt goes first because the forge pick steers clear of the monster the hunt has
    // recorded.
    static void ensure_both(int level) {
        daily::ensure_daily_hunt(level);
        daily::ensure_daily_forge(level);
    }
    // Keeps the pool's order, so comparing the result also checks the order of the candidates.
    static std::vector<std::string> ids(const std::vector<daily::PoolMonster>& monsters) {
        std::vector<std::string> out;
        for (const auto& m : monsters) out.push_back(m.id);
        return out;
    }
    /// The picks stand in the record, in their quests' objectives, and their quests are freshly accepted.
    static void expect_written(const char* id_key, const char* name_key, std::string_view quest_id) {
        SCOPED_TRACE(std::string(quest_id));
        const std::vector<daily::PoolMonster> pool = daily::monster_pool();
        // The recorded id must be in a pool built afresh, which proves that the pick is one that
        // can spawn now. The assertion below also guards the uses of the iterator; when it fails
        // it leaves this helper only, and the calling test goes on.
        auto it = std::find_if(pool.begin(), pool.end(), [&](const auto& m) { return m.id == recorded(id_key); });
        ASSERT_NE(it, pool.end()) << recorded(id_key);
        // Compared with the pool's name rather than the table's, because a nameless type such as
        // wolf goes by its id.
        EXPECT_EQ(recorded(name_key), it->name);
        EXPECT_EQ(eng::text(objective(quest_id), "target"), it->id);
        EXPECT_EQ(eng::text(objective(quest_id), "label"), it->name);
        // Active with progress 0 also proves a restart in tests that first load a finished state,
        // such as state 2 with progress 20.
        EXPECT_EQ(quests::state_of(quest_id), quests::State::ACTIVE);
        EXPECT_EQ(progress(quest_id), 0);
    }

    // Built with the fixture, before SetUp runs, so it collects messages from the whole test.
    eng::log::Capture log;
};

}  // namespace

// No entry in the table states a tier, so the pool has to derive it.
TEST_F(DailyPick, PoolHoldsTheMonstersThatSpawnSomewhereWithTheirTiers) {
    const std::vector<daily::PoolMonster> pool = daily::monster_pool();
    // Must stop the test on a mismatch, because the loop below indexes the four expected rows by
    // the pool's size.
    ASSERT_EQ(pool.size(), 4u);
    struct Want {
        const char* id;
        const char* name;
        int tier;
    } want[] = {{"slime", "史莱姆", 1}, {"slime_big", "大史莱姆", 2}, {"wolf", "wolf", 1}, {"slime_elite", "精英史莱姆", 3}};
    for (size_t i = 0; i < pool.size(); ++i) {
        EXPECT_EQ(pool[i].id, want[i].id);
        EXPECT_EQ(pool[i].name, want[i].name);
        EXPECT_EQ(pool[i].tier, want[i].tier) << pool[i].id;
    }
}

// Tiers add up: a higher level keeps the lower ones. The cases sit on both sides of each step, 5
// to 6 and 15 to 16, and levels below 1 count as tier 1. Level 6, for example, allows tier 2 and
// so yields slime, slime_big and wolf, but not slime_elite.
TEST_F(DailyPick, TheLevelDecidesTheHighestTier) {
    using V = std::vector<std::string>;
    const V tier1 = {"slime", "wolf"}, tier2 = {"slime", "slime_big", "wolf"},
            all = {"slime", "slime_big", "wolf", "slime_elite"};
    struct Case {
        int level;
        int highest;
        V candidates;
    } cases[] = {{-3, 1, tier1}, {0, 1, tier1}, {1, 1, tier1}, {5, 1, tier1}, {6, 2, tier2},
                 {15, 2, tier2}, {16, 3, all},  {26, 3, all},  {99, 3, all}};
    const auto pool = daily::monster_pool();
    for (const Case& c : cases) {
        EXPECT_EQ(daily::highest_tier_for_level(c.level), c.highest) << c.level;
        EXPECT_EQ(ids(daily::candidates_for_level(pool, c.level)), c.candidates) << c.level;
    }
}

// The draw is random, so the rules are checked over 24 seeds. Level 10 allows tier 2, which leaves
// three candidates, enough for the two quests to differ.
TEST_F(DailyPick, AFreshDayPicksBothMonstersForTheLevelAndAcceptsTheirQuests) {
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        eng::random::seed(seed);
        // Without this, every round after the first would find today's monsters on record and draw
        // nothing.
        daily::reset();
        quests::reset();
        ensure_both(10);
        expect_written("hunt_id", "hunt_name", quests::DAILY_HUNT_ID);
        expect_written("forge_id", "forge_name", quests::DAILY_FORGE_ID);
        EXPECT_NE(recorded("hunt_id"), "slime_elite") << "tier 3 is out of reach at level 10";
        EXPECT_NE(recorded("forge_id"), "slime_elite");
        EXPECT_NE(recorded("forge_id"), recorded("hunt_id"));
        EXPECT_EQ(recorded("last_date"), "2024-05-20");
        // Nothing here accepts the practice quest directly. It becomes active because the empty
        // date of a reset record differs from today, so the ensure call rolls the day.
        EXPECT_EQ(quests::state_of(daily::DAILY_QUEST_ID), quests::State::ACTIVE);
    }
}

// At level 1 the only candidates are slime and wolf. Levels 16 and 99 open the whole pool, yet the
// recorded pair has to stay.
TEST_F(DailyPick, TodaysMonstersStayWhateverTheLevelAndAreWrittenAgainAfterALoad) {
    ensure_both(1);
    const std::string hunt = recorded("hunt_id"), forge = recorded("forge_id");
    // Progress 3 and a finished forge quest are set so that an unwanted restart would show up as
    // progress 0 or an active state.
    quests::from_save(eng::Dict{{"daily_monster_hunt", eng::Dict{{"state", 1}, {"progress", 3}}},
                                {"daily_forge_hunt", eng::Dict{{"state", 2}, {"progress", 20}}}});
    for (int level : {1, 16, 99}) {
        ensure_both(level);
        EXPECT_EQ(recorded("hunt_id"), hunt) << level;
        EXPECT_EQ(recorded("forge_id"), forge) << level;
    }
    EXPECT_EQ(progress(quests::DAILY_HUNT_ID), 3);
    EXPECT_EQ(quests::state_of(quests::DAILY_FORGE_ID), quests::State::READY);

    // A continue: the definitions are read afresh, holding the placeholders again, and the
    // states come from the save; the kept monsters go back into the objectives, states untouched.
    const eng::Dict saved = daily::to_save();
    use_data(TYPES, SCENES, QUESTS);
    // Proves that the reload took effect; otherwise the target checks below could pass on
    // objectives left from before.
    ASSERT_EQ(eng::text(objective(quests::DAILY_HUNT_ID), "target"), "__DAILY_HUNT__");
    daily::from_save(saved);
    // The forge quest is left out of this save on purpose: its monster is written back, but the
    // quest must stay unaccepted, as the last check shows.
    quests::from_save(eng::Dict{{"daily_monster_hunt", eng::Dict{{"state", 1}, {"progress", 4}}}});
    ensure_both(15);
    EXPECT_EQ(eng::text(objective(quests::DAILY_HUNT_ID), "target"), hunt);
    EXPECT_EQ(eng::text(objective(quests::DAILY_HUNT_ID), "label"), eng::text(saved, "hunt_name"));
    EXPECT_EQ(eng::text(objective(quests::DAILY_FORGE_ID), "target"), forge);
    EXPECT_EQ(progress(quests::DAILY_HUNT_ID), 4);
    EXPECT_EQ(quests::state_of(quests::DAILY_FORGE_ID), quests::State::NONE);
}

TEST_F(DailyPick, ANewDayPicksAgainAndStartsBothKillQuestsOver) {
    ensure_both(10);
    quests::from_save(eng::Dict{{"daily_monster_hunt", eng::Dict{{"state", 2}, {"progress", 10}}},
                                {"daily_forge_hunt", eng::Dict{{"state", 1}, {"progress", 2}}}});
    // From noon, a full day lands around noon on the 21st, well away from midnight.
    eng::clock::advance_fake(24 * 3600);

    ensure_both(20);
    EXPECT_EQ(recorded("last_date"), "2024-05-21");
    // Does not ask for a different monster than yesterday's, since a new draw may hit the same
    // one. What must change is the date and the quest state.
    expect_written("hunt_id", "hunt_name", quests::DAILY_HUNT_ID);
    expect_written("forge_id", "forge_name", quests::DAILY_FORGE_ID);
    EXPECT_NE(recorded("forge_id"), recorded("hunt_id"));
    EXPECT_EQ(quests::state_of(daily::DAILY_QUEST_ID), quests::State::ACTIVE);
}

// The record carries today's date, so the replacement comes from the pool check and not from a new
// day. The four ids fail in different ways: not in the table, no scenes, a boss, a human.
TEST_F(DailyPick, ARecordedMonsterThatNoLongerSpawnsIsReplaced) {
    for (const char* gone : {"__REMOVED_MONSTER__", "ghost", "slime_boss", "hunter"}) {
        SCOPED_TRACE(gone);
        daily::from_save(eng::Dict{{"last_date", "2024-05-20"}, {"hunt_id", gone}, {"hunt_name", "旧"},
                                   {"forge_id", gone}, {"forge_name", "旧"}});
        quests::from_save(eng::Dict{{"daily_monster_hunt", eng::Dict{{"state", 2}, {"progress", 10}}},
                                    {"daily_forge_hunt", eng::Dict{{"state", 2}, {"progress", 20}}}});
        ensure_both(1);
        expect_written("hunt_id", "hunt_name", quests::DAILY_HUNT_ID);
        expect_written("forge_id", "forge_name", quests::DAILY_FORGE_ID);
    }
}

// The ids are compared as a set, which folds equal ones together: a single expected id means that
// both quests got the same monster, two mean that they differ. In the last case level 1 allows
// tier 1 only and the sole monster is tier 3, so no candidate is left and the whole pool is used.
TEST_F(DailyPick, TheCommissionTakesTheHuntsMonsterOnlyWhenNoOtherIsLeft) {
    struct Case {
        const char* what;
        const char* types;
        int level;
        std::set<std::string> hunt_and_forge;
    } cases[] = {
        {"one monster at the level", R"({"types": {"slime": {"race": "monster"}, "slime_big": {"race": "monster"}}})", 1,
         {"slime"}},
        {"a second one from level 6", R"({"types": {"slime": {"race": "monster"}, "slime_big": {"race": "monster"}}})", 6,
         {"slime", "slime_big"}},
        {"none at the level: the whole pool", R"({"types": {"slime_elite": {"race": "monster"}}})", 1, {"slime_elite"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use_data(c.types, SCENES, QUESTS);
        for (uint64_t seed = 1; seed <= 8; ++seed) {
            eng::random::seed(seed);
            daily::reset();
            ensure_both(c.level);
            EXPECT_EQ((std::set<std::string>{recorded("hunt_id"), recorded("forge_id")}), c.hunt_and_forge);
            EXPECT_EQ(eng::text(objective(quests::DAILY_FORGE_ID), "target"), recorded("forge_id"));
        }
    }
}

// Each case empties the pool by another route, through a missing, truncated or wrongly shaped file
// or a table without monsters. The record and the objectives must then keep their blank ids and
// placeholders.
TEST_F(DailyPick, AnEmptyPoolPicksNothingAndLeavesTheQuestsAlone) {
    struct Case {
        const char* what;
        const char* types;
        const char* scenes;
    } cases[] = {
        {"no character table", nullptr, SCENES},
        {"broken character table", "{\"types\": {", SCENES},
        {"types not an object", R"({"types": ["slime"]})", SCENES},
        {"no scene index", TYPES, nullptr},
        {"scene index not an object", TYPES, R"(["slime"])"},
        {"no monsters", R"({"types": {"hunter": {"race": "human"}}})", SCENES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use_data(c.types, c.scenes, QUESTS);
        daily::reset();
        quests::reset();
        EXPECT_TRUE(daily::monster_pool().empty());
        ensure_both(10);
        EXPECT_EQ(recorded("hunt_id"), "");
        EXPECT_EQ(recorded("forge_id"), "");
        EXPECT_EQ(recorded("last_date"), "2024-05-20") << "the day check runs before the pick";
        EXPECT_EQ(eng::text(objective(quests::DAILY_HUNT_ID), "target"), "__DAILY_HUNT__");
        EXPECT_EQ(eng::text(objective(quests::DAILY_HUNT_ID), "label"), "指定怪物");
        EXPECT_EQ(quests::state_of(quests::DAILY_HUNT_ID), quests::State::NONE);
        EXPECT_EQ(quests::state_of(quests::DAILY_FORGE_ID), quests::State::NONE);
    }
}

// The forge quest is absent in all five cases, while the hunt exists only in the last.
TEST_F(DailyPick, WithoutItsQuestAnEnsureDoesNothingNotEvenTheDayCheck) {
    struct Case {
        const char* what;
        const char* quest_file;
        bool hunt_known;
    } cases[] = {
        {"no quest file", nullptr, false},
        {"broken quest file", "{\"quests\":", false},
        {"quests not an object", R"({"quests": [1]})", false},
        {"other quests only", R"({"quests": {"hunter_naming": {"objective": {"kind": "rename"}}}})", false},
        {"the hunt only", R"({"quests": {"daily_monster_hunt": {"objective": {"kind": "kill"}}}})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use_data(TYPES, SCENES, c.quest_file);
        // An old date and one entry serve as markers: a day check would turn them into today's
        // date and 0.
        daily::from_save(eng::Dict{{"last_date", "2000-01-01"}, {"entered", 1}});
        // Runs before the hunt, which in the last case rolls the day and would wipe the markers.
        daily::ensure_daily_forge(10);
        EXPECT_EQ(recorded("last_date"), "2000-01-01");
        EXPECT_EQ(eng::whole(daily::to_save(), "entered"), 1);

        daily::ensure_daily_hunt(10);
        EXPECT_EQ(recorded("hunt_id") != "", c.hunt_known);
        EXPECT_EQ(recorded("last_date"), c.hunt_known ? "2024-05-20" : "2000-01-01");
        EXPECT_EQ(recorded("forge_id"), "");
    }
    // The capture spans all the cases, so one look after the loop is enough.
    EXPECT_TRUE(log.contains("任务配置解析失败：data/quests.json", eng::log::Level::Error));
}
