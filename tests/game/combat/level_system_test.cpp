/*
 * Checks the levelling rules: the cost of each level, experience for kills and how it is split,
 * growth per level, birth stats and the level label. Most tests write their own level table into a
 * private data root and then call the rules, which load the table on first use and keep it. A test
 * that changes to a second table must therefore reset the rules and clear the loader's cache
 * before it writes the new one. The last test reads the shipped table instead and pins the numbers
 * the game relies on.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "support/game_data_fixture.h"

namespace ls = game::level_system;
using eng::log::Capture;
using eng::log::Level;

namespace {

// Gives each test a data root of its own, which holds no level table until the test writes one.
class LevelSystemTest : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        use_own_data_root();
    }

    // Only writes the file. A table that was already loaded stays in force until ls::reset() and
    // the loader's cache clear.
    void use_levels(std::string_view json) { write_data(ls::LEVELS_PATH, json); }
};

/// The levelling loop every unit runs with these rules.
struct Unit {
    int level = 1;
    // Experience gathered since the current level was reached, not the total since level 1.
    int64_t exp = 0;

    // At the cap experience is neither gathered nor kept, so exp is 0 there.
    void gain(int64_t amount) {
        if (level >= ls::max_level()) return;
        exp += amount;
        // One gain may pay for several levels, so the cost is asked again after each step. The
        // test for a cost above 0 matters because 0 means that there is no next level; without it
        // the comparison would hold for any exp.
        while (level < ls::max_level() && ls::exp_to_next(level) > 0 && exp >= ls::exp_to_next(level)) {
            exp -= ls::exp_to_next(level);
            ++level;
        }
        if (level >= ls::max_level()) exp = 0;
    }
};

TEST_F(LevelSystemTest, CurveRisesByItsGrowthAndStopsAtTheCap) {
    use_levels("{}");  // every key at its default
    // Each cost is 50 * 1.2^(level - 1), rounded only at the end. Level 5 shows it: 50 * 1.2^4 =
    // 103.68 gives 104, while going on from the rounded 86 would give 103.
    const int64_t steps[] = {50, 60, 72, 86, 104, 124, 149, 179, 215, 258};
    for (int level = 1; level <= 10; ++level) EXPECT_EQ(ls::exp_to_next(level), steps[level - 1]) << level;
    // Levels below 1 cost the same as level 1.
    EXPECT_EQ(ls::exp_to_next(0), 50);
    EXPECT_EQ(ls::exp_to_next(-4), 50);
    EXPECT_EQ(ls::max_level(), 35);
    EXPECT_GT(ls::exp_to_next(34), 0);
    // 0 is the sign for "no next level", at the cap and anywhere beyond it.
    EXPECT_EQ(ls::exp_to_next(35), 0);
    EXPECT_EQ(ls::exp_to_next(99), 0);

    EXPECT_EQ(ls::total_exp_to_level(1), 0);
    EXPECT_EQ(ls::total_exp_to_level(-2), 0);
    EXPECT_EQ(ls::total_exp_to_level(std::numeric_limits<int>::min()), 0);  // a broken record's level
    // The costs of levels 1 and 2: 50 + 60.
    EXPECT_EQ(ls::total_exp_to_level(3), 110);
    int64_t to_cap = 0;
    for (int level = 1; level < 35; ++level) to_cap += ls::exp_to_next(level);
    EXPECT_EQ(ls::total_exp_to_level(35), to_cap);
    // A level above the cap needs no more than the cap itself, because the levels in between cost
    // 0.
    EXPECT_EQ(ls::total_exp_to_level(1000), to_cap);
}

TEST_F(LevelSystemTest, LevellingLoopClimbsSeveralLevelsAndStopsAtTheCap) {
    use_levels("{}");
    Unit a;
    a.gain(50);
    EXPECT_EQ(a.level, 2);
    EXPECT_EQ(a.exp, 0);

    Unit b{2, 0};
    // The total for level 5 is 50 + 60 + 72 + 86 = 268. From level 2 only 218 of it is needed, so
    // 50 is left over, exactly the cost of the first level.
    b.gain(ls::total_exp_to_level(5));  // more than 2 -> 5 needs: one call climbs to 5
    EXPECT_EQ(b.level, 5);
    EXPECT_EQ(b.exp, ls::total_exp_to_level(2));

    Unit c;
    // The extra 12345 is lost when the cap is reached, not carried along.
    c.gain(ls::total_exp_to_level(35) + 12345);
    EXPECT_EQ(c.level, 35);
    EXPECT_EQ(c.exp, 0);
    EXPECT_EQ(ls::exp_to_next(c.level), 0);
}

// Fractions are cut off and not rounded, values below 1 become 1, and a string is no number at
// all, so the default of 35 applies.
TEST_F(LevelSystemTest, CapIsAWholeNumberOfAtLeastOne) {
    const std::pair<const char*, int> cases[] = {
        {R"({"max_level": 7.9})", 7}, {R"({"max_level": 0})", 1}, {R"({"max_level": -5})", 1},
        {R"({"max_level": "50"})", 35}, {R"({"max_level": 999.5})", 999},
        // Far above any level: a broken table, the default cap.
        {R"({"max_level": 1e9})", 35}, {R"({"max_level": 1e300})", 35},
    };
    for (const auto& [json, cap] : cases) {
        SCOPED_TRACE(json);
        // Both copies have to go, the one the rules keep and the one in the loader's cache;
        // otherwise this round would still see the table of the round before.
        ls::reset();
        game::DataLoader::clear_cache_for_tests();
        use_levels(json);
        EXPECT_EQ(ls::max_level(), cap);
    }
    // A cap of 1: nobody gains a level.
    ls::reset();
    game::DataLoader::clear_cache_for_tests();
    use_levels(R"({"max_level": 1})");
    EXPECT_EQ(ls::exp_to_next(1), 0);
    EXPECT_EQ(ls::total_exp_to_level(10), 0);
}

// The power runs far past what a double can hold, and turning such a value into an integer is
// undefined in C++. The result has to be capped first, and the sum over the levels must stop at
// the same limit instead of wrapping round.
TEST_F(LevelSystemTest, ExtremeCurveNumbersSaturateInsteadOfOverflowing) {
    use_levels(R"({"max_level": 100000, "exp_base": 1e300, "exp_growth": 1e300})");
    EXPECT_EQ(ls::exp_to_next(5), INT64_MAX);
    EXPECT_EQ(ls::total_exp_to_level(100000), INT64_MAX);
}

// The value is base * (1 + growth * (level - 1)), rounded, and at least 1. A "kill_exp" in the
// type entry takes the place of the base.
TEST_F(LevelSystemTest, KillExperienceGrowsLinearlyFromItsBase) {
    use_levels(R"({"kill_exp_base": 25, "kill_exp_growth": 0.2})");
    struct Case {
        int level;
        eng::Dict type_cfg;
        int64_t expected;
    };
    // For example, level 3 gives 25 * 1.4 = 35 and level 9 with a base of 400 gives 400 * 2.6 =
    // 1040. The smallest int is in the list because taking 1 from it would overflow, so the level
    // must be raised to 1 before the subtraction.
    const Case cases[] = {
        {1, {}, 25},
        {3, {}, 35},
        {0, {}, 25},  // below 1 counts as 1
        {std::numeric_limits<int>::min(), {}, 25},
        {1, {{"kill_exp", 400}}, 400},
        {9, {{"kill_exp", 400}}, 1040},
        {2, {{"kill_exp", 60}}, 72},
        {8, {{"kill_exp", 60}}, 144},
        {1, {{"kill_exp", 8}}, 8},
        {5, {{"kill_exp", 0}}, 1},  // never below 1
        {5, {{"kill_exp", -30}}, 1},
        {2, {{"kill_exp", 2.5}}, 3},  // 3.0 exactly
        {1, {{"kill_exp", 2.5}}, 3},  // 2.5 rounds away from zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        SCOPED_TRACE(eng::Var(c.type_cfg).to_string());
        EXPECT_EQ(ls::kill_exp(c.level, c.type_cfg), c.expected);
    }

    ls::reset();
    game::DataLoader::clear_cache_for_tests();
    use_levels("{}");
    // 25 * (1 + 0.1 * 2) = 30, with base and growth both taken from the defaults.
    EXPECT_EQ(ls::kill_exp(3), 30);  // the default growth is 0.1
}

TEST_F(LevelSystemTest, GrowthStepsAndOverrides) {
    use_levels(R"({
        "player_growth": {"hp": 12, "attack": 2, "hp_regen": 0.1},
        "npc_growth": {"hp": 10, "attack": 1.5, "hp_regen": 0.08, "speed": 0.02, "range": 0.03}
    })");
    // No steps between the levels, or a target level below the start, gives an empty dictionary
    // rather than zeros or negative growth.
    EXPECT_TRUE(ls::growth_for_levels("player", 1, 1).empty());
    EXPECT_TRUE(ls::growth_for_levels("player", 5, 2).empty());
    EXPECT_EQ(ls::growth_for_levels("player", 1, 2), eng::Var(ls::growth_for("player")));
    // Four steps from level 1 to level 5: 12 * 4 = 48, 2 * 4 = 8 and 0.1 * 4 = 0.4.
    EXPECT_EQ(ls::growth_for_levels("player", 1, 5),
              eng::Var(eng::Dict{{"hp", 48.0}, {"attack", 8.0}, {"hp_regen", 0.4}}));
    // Pets count from level 0: L steps at level L.
    EXPECT_DOUBLE_EQ(eng::num(ls::growth_for_levels("npc", 0, 3), "hp"), 30.0);
    EXPECT_DOUBLE_EQ(eng::num(ls::growth_for_levels("npc", 1, 3), "hp"), 20.0);

    const eng::Dict over = ls::growth_for("npc", eng::Dict{{"attack", 2.4}, {"hp", nullptr}, {"crit", 0.01}});
    EXPECT_DOUBLE_EQ(eng::num(over, "attack"), 2.4);
    EXPECT_DOUBLE_EQ(eng::num(over, "hp"), 10.0);  // a null override is skipped
    EXPECT_DOUBLE_EQ(eng::num(over, "speed"), 0.02);
    EXPECT_DOUBLE_EQ(eng::num(over, "range"), 0.03);
    EXPECT_DOUBLE_EQ(eng::num(over, "crit"), 0.01);  // keys the kind lacks are added
    // Overrides are applied before the steps are counted: 24 * 7 = 168 instead of 10 * 7 = 70.
    EXPECT_DOUBLE_EQ(eng::num(ls::growth_for_levels("npc", 1, 8, eng::Dict{{"hp", 24}}), "hp"), 168.0);

    // A new dictionary every call: changing one leaves the table alone.
    eng::Dict mine = ls::growth_for("player");
    mine.set("hp", 999);
    EXPECT_DOUBLE_EQ(eng::num(ls::growth_for("player"), "hp"), 12.0);
    // A kind without a table gives an empty dictionary, not an error.
    EXPECT_TRUE(ls::growth_for("pet").empty());
}

TEST_F(LevelSystemTest, GrowthTableThatIsNotAnObjectCountsAsEmpty) {
    use_levels(R"({"player_growth": [1, 2]})");
    EXPECT_TRUE(ls::growth_for("player").empty());
    // With the broken table read as empty, the override is all that remains.
    EXPECT_EQ(ls::growth_for("player", eng::Dict{{"hp", 5}}), eng::Var(eng::Dict{{"hp", 5.0}}));
}

// Builds the entries split_exp takes. The nodes are plain numbers counted from 1, enough to check
// which entry a share belongs to. Scores are Var so that a test can pass whole or fractional
// numbers.
eng::Array entries_of(std::initializer_list<eng::Var> scores) {
    eng::Array out;
    int id = 0;
    for (const eng::Var& s : scores) out.push_back(eng::Dict{{"node", ++id}, {"score", s}});
    return out;
}

// Keeps only the shares, in their order, so that they can be compared with a plain list.
std::vector<int64_t> exp_of(const eng::Array& shares) {
    std::vector<int64_t> out;
    for (const eng::Var& s : shares) out.push_back(eng::whole(s.as_dict(), "exp"));
    return out;
}

// Every entry first gets its share rounded down, and the points left over go one by one to the
// largest fractions, with earlier entries first among equals.
TEST_F(LevelSystemTest, SplitHandsTheRemainderToTheLargestFractions) {
    struct Case {
        const char* what;
        eng::Array entries;
        int64_t total;
        std::vector<int64_t> expected;
    };
    // For 25 split by 30 and 10, the shares 18.75 and 6.25 round down to 18 and 6, and the missing
    // point goes to the .75. If no score is above 0 the result is empty, as there is nothing to
    // divide by. The largest totals are odd or beyond the exact range of a double, so they show
    // whether a point gets lost on the way.
    const Case cases[] = {
        {"18.75 and 6.25", entries_of({30, 10}), 25, {19, 6}},
        {"equal fractions: the first wins", entries_of({1, 1, 1}), 10, {4, 3, 3}},
        {"one entry takes all", entries_of({0.001}), 77, {77}},
        {"negative and zero scores count 0", entries_of({-50, 0, 5}), 9, {0, 0, 9}},
        {"missing score counts 0", eng::Array{eng::Dict{{"node", 1}}, eng::Dict{{"node", 2}, {"score", 1}}}, 4, {0, 4}},
        {"no entries", eng::Array(), 10, {}},
        {"nothing to split", entries_of({1, 2}), 0, {}},
        {"negative total", entries_of({1, 2}), -5, {}},
        {"all scores zero", entries_of({0, 0}), 10, {}},
        // A kill worth the most experience a number holds (a broken type entry).
        {"the largest total to one", entries_of({1}), INT64_MAX, {INT64_MAX}},
        {"the largest total to two", entries_of({1, 1}), INT64_MAX, {INT64_MAX / 2 + 1, INT64_MAX / 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(exp_of(ls::split_exp(c.entries, c.total)), c.expected);
    }
}

TEST_F(LevelSystemTest, SplitKeepsEveryEntryInOrderAndAlwaysAddsUp) {
    // Very uneven scores, among them one close to 0 and one of exactly 0. Both must stay in the
    // result even when their share is 0.
    const eng::Array entries = entries_of({0.1, 0.2, 0.3, 7.7, 1e-9, 3.3333, 0});
    for (int64_t total = 1; total <= 500; ++total) {
        const eng::Array shares = ls::split_exp(entries, total);
        ASSERT_EQ(shares.size(), entries.size());
        int64_t sum = 0;
        for (int64_t i = 0; i < shares.size(); ++i) {
            EXPECT_EQ(shares[i].as_dict().get("node"), entries[i].as_dict().get("node"));
            sum += eng::whole(shares[i].as_dict(), "exp");
        }
        // An ASSERT, so that a broken split stops at the first bad total instead of reporting up
        // to 500.
        ASSERT_EQ(sum, total) << total;
    }
}

TEST_F(LevelSystemTest, BirthVarianceDrawsOneFactorPerKeyInRange) {
    // A fixed seed makes the draw, and with it the count of distinct values below, the same on
    // every run.
    eng::random::seed(7);
    const eng::Dict v = ls::roll_birth_variance(ls::BIRTH_STAT_KEYS);
    ASSERT_EQ(v.size(), 30);
    std::set<double> distinct;
    for (std::string_view key : ls::BIRTH_STAT_KEYS) {
        const double f = eng::num(v, key, -1);
        EXPECT_GE(f, ls::BIRTH_VARIANCE_MIN) << key;
        EXPECT_LE(f, ls::BIRTH_VARIANCE_MAX) << key;
        distinct.insert(f);
    }
    // One factor shared by all keys would leave a single value here; more than 20 among 30 shows
    // separate draws.
    EXPECT_GT(distinct.size(), 20u);
    EXPECT_EQ(eng::Var(ls::roll_birth_variance(eng::Array{"hp", "mana"}).keys()), eng::Var(eng::Array({"hp", "mana"})));
}

TEST_F(LevelSystemTest, BirthStatsComeFromBaseStatsOrTheOlderFlatKeys) {
    // A filled "base_stats" is the only source, so the flat "max_hp" of 9999 is ignored. Unknown
    // keys are dropped, and the result holds all 30 known keys, with 0 for the absent ones.
    const eng::Dict modern = ls::birth_stats_of(eng::Dict{
        {"base_stats", eng::Dict{{"hp", 300}, {"crit", -0.2}, {"elem_res_fire", 0.1}, {"junk", 5}}},
        {"max_hp", 9999}});
    ASSERT_EQ(modern.size(), 30);
    EXPECT_EQ(modern.keys().front(), eng::Var("hp"));
    EXPECT_DOUBLE_EQ(eng::num(modern, "hp"), 300.0);
    // The fallback of -1 tells a stored 0 apart from a missing key, which a fallback of 0 would
    // hide.
    EXPECT_DOUBLE_EQ(eng::num(modern, "crit", -1), 0.0);  // negatives become 0
    EXPECT_DOUBLE_EQ(eng::num(modern, "elem_res_fire"), 0.1);
    EXPECT_DOUBLE_EQ(eng::num(modern, "mana", -1), 0.0);
    EXPECT_FALSE(modern.has("junk"));

    // An empty "base_stats" counts like a missing one: both fall back to the flat keys and their
    // defaults, such as 80 hit points.
    for (const eng::Dict& bare : {eng::Dict(), eng::Dict{{"base_stats", eng::Dict()}}}) {
        const eng::Dict flat = ls::birth_stats_of(bare);
        ASSERT_EQ(flat.size(), 30);
        EXPECT_DOUBLE_EQ(eng::num(flat, "hp"), 80.0);
        EXPECT_DOUBLE_EQ(eng::num(flat, "mana"), 2.0);
        EXPECT_DOUBLE_EQ(eng::num(flat, "attack"), 10.0);
        EXPECT_DOUBLE_EQ(eng::num(flat, "speed"), 2.0);
        EXPECT_DOUBLE_EQ(eng::num(flat, "mana_regen"), 0.25);
        EXPECT_DOUBLE_EQ(eng::num(flat, "hp_regen", -1), 0.0);
        EXPECT_DOUBLE_EQ(eng::num(flat, "attack_speed", -1), 0.0);
        EXPECT_DOUBLE_EQ(eng::num(flat, "elem_amp_dark", -1), 0.0);
    }
    // The flat names are mapped to the new ones, "max_hp" to "hp" and "move_speed" to "speed". The
    // negative value survives here, unlike one in "base_stats".
    const eng::Dict old = ls::birth_stats_of(eng::Dict{{"max_hp", -40}, {"move_speed", 3.5}});
    EXPECT_DOUBLE_EQ(eng::num(old, "hp"), -40.0);  // flat keys are taken as they are
    EXPECT_DOUBLE_EQ(eng::num(old, "speed"), 3.5);
}

TEST_F(LevelSystemTest, LevelLabelPutsTheLevelBeforeTheName) {
    EXPECT_EQ(ls::format_level_name(5, "史莱姆王"), "Lv.5 史莱姆王");
    // A percent sign in a name must come through as text and not be read as part of a format.
    EXPECT_EQ(ls::format_level_name(12, "100%勇者"), "Lv.12 100%勇者");
}

TEST_F(LevelSystemTest, UnusableFileIsReportedOnceAndDefaultsStillWork) {
    // No table has been written at this point, so every call below meets a missing file and has to
    // answer from the defaults.
    Capture log;
    // Every levelled body asks each frame: 600 frames of it.
    for (int frame = 0; frame < 600; ++frame) {
        EXPECT_EQ(ls::exp_to_next(1), 50);
        EXPECT_EQ(ls::max_level(), 35);
        EXPECT_EQ(ls::kill_exp(1), 25);
        EXPECT_TRUE(ls::growth_for("player").empty());
    }
    // The count covers 2400 calls, so a failed load may be tried again but must not be reported
    // again.
    EXPECT_EQ(log.count(Level::Error), 2);  // ours once, the loader's missing file once
    EXPECT_TRUE(log.contains("等级配置文件 JSON 解析失败: data/levels.json", Level::Error));

    // Once the file is there and usable, it is kept.
    use_levels(R"({"exp_base": 10})");
    // Neither a reset nor a cache clear was needed: a failed load is not kept, so the file is
    // found once it exists.
    EXPECT_EQ(ls::exp_to_next(1), 10);
    remove_data(ls::LEVELS_PATH);
    game::DataLoader::clear_cache_for_tests();
    log.clear();
    // The file and the loader's cache are both gone, so the 10 can only come from the table the
    // rules keep, and the empty log shows that no new load was tried.
    EXPECT_EQ(ls::exp_to_next(1), 10);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(LevelSystemTest, ArrayFileIsUnusable) {
    use_levels("[1, 2, 3]");
    Capture log;
    // The text is valid JSON, but the top level has to be an object, so it is reported like a file
    // that cannot be parsed.
    EXPECT_EQ(ls::load_config().size(), 0);
    EXPECT_TRUE(log.contains("等级配置文件 JSON 解析失败: data/levels.json", Level::Error));
}

// Skips the private data root of the fixture above, so the rules read the table that belongs to
// the game.
class ShippedLevelsTest : public GameDataTest {};

TEST_F(ShippedLevelsTest, ShippedTableKeepsTheGamesRules) {
    const eng::Dict cfg = ls::load_config();
    ASSERT_FALSE(cfg.empty());
    EXPECT_EQ(ls::max_level(), 35);
    EXPECT_DOUBLE_EQ(eng::num(cfg, "kill_exp_growth"), 0.2);
    // 25 * (1 + 0.2 * 2) = 35, which also holds the shipped base at 25.
    EXPECT_EQ(ls::kill_exp(3), 35);
    for (const char* kind : {"player", "npc"}) {
        SCOPED_TRACE(kind);
        const eng::Dict g = ls::growth_for(kind);
        EXPECT_TRUE(g.has("hp"));
        EXPECT_TRUE(g.has("attack"));
        EXPECT_GT(eng::num(g, "hp_regen"), 0.0);
    }
    EXPECT_GT(eng::num(ls::growth_for("player"), "hp"), 0.0);
    EXPECT_TRUE(ls::growth_for("npc").has("speed"));
    EXPECT_TRUE(ls::growth_for("npc").has("range"));
    // Stops at the step from 33 to 34, the last level that has a cost. Level 35 costs 0 and would
    // break the rise.
    for (int level = 1; level + 1 < 35; ++level) EXPECT_GT(ls::exp_to_next(level + 1), ls::exp_to_next(level));
}

}  // namespace
