// A character configured from its type entry: what it copies, its defaults and floors,
// the birth factors, the level, and what bad entries and files do.

#include <cmath>
#include <limits>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/render/label3d.h"
#include "game/combat/level_system.h"
#include "game/npc/monster.h"
#include "npc_fixture.h"

namespace {

using game::Npc;
using testing_support::NpcTest;

// The type table for these tests. Each entry serves a rule of its own: "plain" leaves all keys
// out, "orcling" sets most of them to values other than the defaults, "odd" gives values of the
// wrong type, and "not_an_entry" is no object at all.
constexpr const char* TYPES = R"({
    "plain": {},
    "orcling": {"name": "小兽人", "level": 3, "race": "orc", "aggressive": false, "detection_radius": 9,
                "reaction_time": 0.4, "attack_range": 2.0, "attack_cooldown": 1.5, "kill_exp": 12,
                "patrol_radius": 6, "random_items": [],
                "base_stats": {"hp": 100, "mana": 10, "attack": 20, "defense": 10, "speed": 2, "crit": 0.2,
                               "thorns": 0.1, "mana_regen": 1, "hp_regen": 0.5},
                "growth": {"hp": 20, "mana": 2, "attack": 3, "defense": 1, "magic_attack": 1,
                           "magic_resist": 1, "hp_regen": 0.1},
                "bubble_hit": [], "bubble_idle": ["咕"]},
    "frail": {"base_stats": {"hp": 0.5, "speed": 0.05, "defense": -5, "mana": 3}},
    "only_attack_growth": {"growth": {"attack": 4}},
    "apprentice_knight": {"equip_slot_count": 4},
    "levelled": {"level": 0},
    "odd": {"name": 5, "aggressive": "no", "detection_radius": "far", "race": 3, "level": "7",
            "bubble_idle": "hi", "random_items": "bow", "growth": [1, 2], "unique": 1, "kill_exp": "lots"},
    "goods": {"birth_items": ["bow", {"type": "staff", "count": 3}, {"count": 0}, 5], "random_items": ["hat"]},
    "not_an_entry": "oops",
    "slime": {"model": "glb/green_blob.glb", "model_scale": 0.7, "model_y": 0.3, "label_base": 2.5,
              "equip_scale": 1.5}
})";

class NpcTypeConfig : public NpcTest {
protected:
    // The base fixture comes first; the table must then be in place before a test configures a
    // body.
    void SetUp() override {
        NpcTest::SetUp();
        use_types(TYPES);
    }
    /// A fresh configured body that has not entered the scene.
    std::unique_ptr<Npc> configured(std::string_view type, int64_t low = 0, int64_t high = 0) {
        auto npc = std::make_unique<Npc>();
        // The range has to be set before apply_type_config, which settles the level. Two zeros
        // mean that no range is given.
        npc->level_range[0] = low;
        npc->level_range[1] = high;
        npc->apply_type_config(type);
        return npc;
    }
    // Collects the log messages of the test, so that reports can be counted and silence can be
    // checked.
    eng::log::Capture log;
};

TEST_F(NpcTypeConfig, AnEmptyEntryGivesTheBodyItsDefaultsAndTheTypeId) {
    std::unique_ptr<Npc> npc = configured("plain");
    EXPECT_EQ(npc->self_type_id(), "plain");
    EXPECT_EQ(npc->npc_name, "plain") << "a type without a name shows its id";
    EXPECT_EQ(npc->level, 1);
    EXPECT_EQ(npc->race(), "orc");
    EXPECT_TRUE(npc->is_aggressive);
    EXPECT_DOUBLE_EQ(npc->detection_radius, 8.0);
    EXPECT_DOUBLE_EQ(npc->reaction_time, 0.6);
    EXPECT_DOUBLE_EQ(npc->attack_range(), 1.5);
    EXPECT_DOUBLE_EQ(npc->patrol_radius, 12.0);
    EXPECT_EQ(npc->model_path, Npc::DEFAULT_MODEL_PATH);
    EXPECT_DOUBLE_EQ(npc->model_scale, 2.0);
    EXPECT_EQ(npc->random_items, (eng::Array{eng::Dict{{"type", "staff"}, {"count", 1}}}))
        << "an entry without random items draws from a staff";
    EXPECT_EQ(npc->bubble_hit, (eng::Array{"啊！", "疼！", "你敢打我？", "可恶！"}));
    // Birth stats from the older flat keys' defaults, each times its factor.
    const double hp_factor = eng::num(npc->_birth_variance, "hp");
    EXPECT_NEAR(npc->max_hp, 80.0 * hp_factor, 1e-9);
    EXPECT_NEAR(npc->attack_damage, 10.0 * eng::num(npc->_birth_variance, "attack"), 1e-9);
    EXPECT_NEAR(npc->mana_regen, 0.25 * eng::num(npc->_birth_variance, "mana_regen"), 1e-9);
    // Zero times any factor is still zero, so this one needs none.
    EXPECT_DOUBLE_EQ(npc->attack_speed, 0.0);
}

TEST_F(NpcTypeConfig, TheEntryIsCopiedOntoTheBody) {
    std::unique_ptr<Npc> npc = configured("orcling");
    EXPECT_EQ(npc->npc_name, "小兽人");
    EXPECT_EQ(npc->level, 3);
    EXPECT_FALSE(npc->is_aggressive);
    // These settings are compared exactly because no birth factor touches them. Each differs from
    // its default, 9 against 8 here, so a key that was not read would show.
    EXPECT_DOUBLE_EQ(npc->detection_radius, 9.0);
    EXPECT_DOUBLE_EQ(npc->reaction_time, 0.4);
    EXPECT_DOUBLE_EQ(npc->attack_range(), 2.0);
    EXPECT_DOUBLE_EQ(npc->attack_cooldown, 1.5);
    EXPECT_DOUBLE_EQ(npc->kill_exp_value, 12.0);
    EXPECT_DOUBLE_EQ(npc->patrol_radius, 6.0);
    EXPECT_TRUE(npc->random_items.empty()) << "an empty pool stays empty";
    EXPECT_EQ(npc->bubble_idle, (eng::Array{"咕"}));
    EXPECT_EQ(npc->bubble_hit, (eng::Array{"啊！", "疼！", "你敢打我？", "可恶！"}))
        << "an empty list cannot silence a kind of bubble";
}

TEST_F(NpcTypeConfig, BirthFactorsLieInTheirRangeAreDrawnPerKeyAndLandOnTheFields) {
    // Two bodies of one type share the raw values and differ by their rolls, which is what the
    // ratios below rely on.
    std::unique_ptr<Npc> a = configured("orcling");
    std::unique_ptr<Npc> b = configured("orcling");
    for (std::string_view key : game::level_system::BIRTH_STAT_KEYS) {
        // A key missing from the roll reads as -1 and cannot pass for a factor.
        const double fa = eng::num(a->_birth_variance, eng::Var(key), -1.0);
        EXPECT_GE(fa, game::level_system::BIRTH_VARIANCE_MIN) << key;
        EXPECT_LE(fa, game::level_system::BIRTH_VARIANCE_MAX) << key;
        EXPECT_NE(fa, eng::num(b->_birth_variance, eng::Var(key))) << key << ": every individual draws its own";
    }
    // The raw value cancels out: with factors of 1.1 and 0.9 on 100 hit points, 110 / 90 equals
    // 1.1 / 0.9. The test can thus check where a factor lands without repeating the table's
    // numbers.
    auto ratio = [&](const char* key) {
        return eng::num(a->_birth_variance, key) / eng::num(b->_birth_variance, key);
    };
    EXPECT_NEAR(a->max_hp / b->max_hp, ratio("hp"), 1e-9);
    EXPECT_NEAR(a->attack_damage / b->attack_damage, ratio("attack"), 1e-9);
    // Through the stat sum (a body that has not started has no growth yet).
    for (const char* key : {"defense", "thorns", "crit"})
        EXPECT_NEAR(a->_total_stat(key) / b->_total_stat(key), ratio(key), 1e-9) << key;
    // Growth has a roll of its own, kept apart from the one for birth stats.
    for (std::string_view key : game::level_system::BIRTH_GROWTH_KEYS) {
        const eng::Var k(key);
        EXPECT_NEAR(eng::num(a->growth_override, k) / eng::num(b->growth_override, k),
                    eng::num(a->_birth_growth_variance, k) / eng::num(b->_birth_growth_variance, k), 1e-9)
            << key;
    }
}

TEST_F(NpcTypeConfig, ASavedVarianceBringsBackTheSameIndividualWithoutCompounding) {
    std::unique_ptr<Npc> first = configured("orcling");
    std::unique_ptr<Npc> again = configured("orcling");
    // The second body has already been rolled, so the saved factors must replace its own and not
    // multiply onto them. With 100 raw hit points and a factor of 1.1, two calls give 110;
    // compounding would give 121.
    again->apply_birth_variance(first->_birth_variance);
    again->apply_birth_growth_variance(first->_birth_growth_variance);
    again->apply_birth_variance(first->_birth_variance);  // twice: still from the raw values
    EXPECT_DOUBLE_EQ(again->max_hp, first->max_hp);
    EXPECT_DOUBLE_EQ(again->_total_stat("crit"), first->_total_stat("crit"));
    for (std::string_view key : game::level_system::BIRTH_GROWTH_KEYS)
        EXPECT_DOUBLE_EQ(eng::num(again->growth_override, eng::Var(key)), eng::num(first->growth_override, eng::Var(key)))
            << key;
}

TEST_F(NpcTypeConfig, BirthStatsKeepTheirFloors) {
    std::unique_ptr<Npc> npc = configured("frail");
    EXPECT_DOUBLE_EQ(npc->max_hp, 1.0) << "hit points never below 1";
    EXPECT_DOUBLE_EQ(npc->move_speed(), 0.1) << "speed never below 0.1";
    // The fallback of -1 tells a missing key apart from a real 0.
    EXPECT_DOUBLE_EQ(eng::num(npc->_base_stats, "defense", -1.0), 0.0);
    // Once an entry has base_stats, a missing stat is 0. "plain" has no base_stats at all and gets
    // 10 attack from the older defaults instead.
    EXPECT_DOUBLE_EQ(npc->attack_damage, 0.0) << "a stat the entry leaves out is 0";
    EXPECT_GT(npc->max_mana, 0.0);
}

TEST_F(NpcTypeConfig, TheLevelComesFromTheEntryOrTheSpawnersRangeAndIsAtLeastOne) {
    struct Case {
        const char* type;
        int64_t low, high, min_level, max_level;
    } cases[] = {
        {"orcling", 0, 0, 3, 3},    // no range: the entry's level
        {"orcling", 5, 5, 5, 5},    // a range replaces it
        {"orcling", 9, 4, 4, 9},    // a reversed range reads low to high
        {"plain", -6, -2, 1, 1},    // a range below 1 still makes a level-1 body
        {"levelled", 0, 0, 1, 1},   // an entry level of 0 too
        {"odd", 0, 0, 1, 1},        // a level written as text is no level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.low) + ".." + std::to_string(c.high));
        // The level is drawn at random from a range, so each case makes twenty bodies. Where both
        // bounds are equal, the check is exact.
        for (int i = 0; i < 20; ++i) {
            const int64_t level = configured(c.type, c.low, c.high)->level;
            EXPECT_GE(level, c.min_level);
            EXPECT_LE(level, c.max_level);
        }
    }
}

TEST_F(NpcTypeConfig, ALevelThreeBodyCarriesTwoStepsOfGrowthAndShowsItsLevel) {
    Npc* npc = spawn_npc("orcling");
    ASSERT_TRUE(npc);
    // growth_override already includes the birth factor, so the check needs no factor of its own.
    // Level 3 has gained 3 - 1 = 2 steps; with 20 per step that is 40 on top of the birth value.
    const double hp_step = eng::num(npc->growth_override, "hp");
    EXPECT_NEAR(npc->_total_max_hp(), npc->max_hp + 2.0 * hp_step, 1e-9);
    EXPECT_NEAR(npc->hp(), npc->_total_max_hp(), 1e-9) << "born at full health";
    ASSERT_TRUE(npc->_name_label.get());
    EXPECT_EQ(npc->_name_label->text, "Lv.3 小兽人");

    // Its growth names attack alone, so the other keys fall back to the global growth. The range 3
    // to 3 fixes the level, and two steps of 0.02 give 0.04.
    Npc* attack_only = spawn_npc("only_attack_growth", {5, 0, 0}, nullptr, 3, 3);
    ASSERT_TRUE(attack_only);
    EXPECT_NEAR(eng::num(attack_only->_growth_stats, "speed"), 2 * 0.02, 1e-9) << "the global speed growth stays";
    EXPECT_NEAR(eng::num(attack_only->_growth_stats, "range"), 2 * 0.02, 1e-9);
}

TEST_F(NpcTypeConfig, TheApprenticeKnightAlwaysHasSixSlots) {
    // The entry asks for 4, so the type id overrules the number written in the table.
    EXPECT_EQ(configured("apprentice_knight")->equip_slot_count, 6);
    EXPECT_EQ(configured("plain")->equip_slot_count, 4);
}

TEST_F(NpcTypeConfig, ItemEntriesBecomeTypeAndCount) {
    std::unique_ptr<Npc> npc = configured("goods");
    // A bare text counts as one item. An object without a type and the number 5 both become an
    // empty type with count 1 and keep their places in the list, and the count of 0 is raised to
    // 1.
    const eng::Array expected{eng::Dict{{"type", "bow"}, {"count", 1}}, eng::Dict{{"type", "staff"}, {"count", 3}},
                              eng::Dict{{"type", ""}, {"count", 1}}, eng::Dict{{"type", ""}, {"count", 1}}};
    EXPECT_EQ(npc->birth_items, expected);
    EXPECT_EQ(npc->random_items, (eng::Array{eng::Dict{{"type", "hat"}, {"count", 1}}}));
}

TEST_F(NpcTypeConfig, KeysOfTheWrongTypeKeepTheirDefaults) {
    std::unique_ptr<Npc> npc = configured("odd");
    // One bad value does not spoil the entry: the type id is taken, and each unusable key falls
    // back by itself.
    EXPECT_EQ(npc->self_type_id(), "odd");
    EXPECT_EQ(npc->npc_name, "odd");
    EXPECT_TRUE(npc->is_aggressive);
    EXPECT_DOUBLE_EQ(npc->detection_radius, 8.0);
    EXPECT_EQ(npc->race(), "orc");
    // The number 1 is not accepted as true.
    EXPECT_FALSE(npc->is_unique());
    EXPECT_DOUBLE_EQ(npc->kill_exp_value, -1.0);
    EXPECT_EQ(npc->bubble_idle, (eng::Array{"……", "巡逻中~", "今天天气不错", "再溜达溜达"}));
    EXPECT_EQ(npc->random_items, (eng::Array{eng::Dict{{"type", "staff"}, {"count", 1}}}));
    // Wrong types inside a valid entry are passed over without an error, unlike an unknown type.
    EXPECT_EQ(log.count(eng::log::Level::Error), 0);
}

// A size factor of no size, a negative one or one that would fill the map reads as 1 from
// the type table, as it does from a scene file.
TEST_F(NpcTypeConfig, AScaleMultiplierOutsideItsRangeReadsAsOne) {
    // The value is JSON text pasted into the table, so text and numbers can share one list. The
    // upper limit itself counts as inside: 100 is kept and 150 is not.
    struct Case {
        const char* value;
        double shown;
    } cases[] = {{"0", 1.0}, {"-2", 1.0}, {"150", 1.0}, {"1e300", 1.0}, {"100", 100.0}, {"0.5", 0.5}, {"\"big\"", 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        use_types(std::string(R"({"sized": {"scale_multiplier": )") + c.value + "}}");
        EXPECT_DOUBLE_EQ(configured("sized")->scale_multiplier, c.shown);
        const eng::Var parsed = eng::json::parse_or_null(c.value);
        // The case with text is left out here, since the scene reader is tried with numbers alone.
        if (parsed.is_num())
            EXPECT_DOUBLE_EQ(Npc(eng::Dict{{"scale_multiplier", parsed}}).scale_multiplier, c.shown) << "the scene reader";
    }
    // JSON has no way to write NaN or infinity, so the helper is called directly. NaN compares
    // false with every bound, which makes it easy for a range check to miss.
    EXPECT_DOUBLE_EQ(Npc::readable_scale(std::numeric_limits<double>::quiet_NaN(), 1.0), 1.0);
    EXPECT_DOUBLE_EQ(Npc::readable_scale(std::numeric_limits<double>::infinity(), 1.0), 1.0);
}

TEST_F(NpcTypeConfig, AnUnknownTypeOrOneThatIsNoObjectIsReportedAndChangesNothing) {
    for (const char* id : {"nobody", "not_an_entry"}) {
        SCOPED_TRACE(id);
        // Messages of the previous id must go, or the count of one below would include them.
        log.clear();
        std::unique_ptr<Npc> npc = configured(id);
        EXPECT_TRUE(npc->self_type_id().empty());
        EXPECT_EQ(npc->npc_name, Npc::DEFAULT_NAME);
        // Exactly 80, without a factor, since the body was not rolled.
        EXPECT_DOUBLE_EQ(npc->max_hp, 80.0);
        EXPECT_TRUE(npc->_birth_variance.empty()) << "no birth roll";
        EXPECT_TRUE(log.contains(std::string("未知 NPC 类型: ") + id, eng::log::Level::Error));
        EXPECT_EQ(log.count(eng::log::Level::Error), 1) << "once per call";
    }
}

TEST_F(NpcTypeConfig, AMissingOrBrokenTableLeavesBodiesAtTheirDefaultsWithTheLoadersMessage) {
    struct Case {
        const char* what;
        const char* text;  // null: no file
    } cases[] = {{"missing", nullptr}, {"broken", "{\"types\": {"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.text) write_data("data/npc_types.json", c.text);
        else remove_data("data/npc_types.json");
        // The table from SetUp may still be held in memory. Both resets are needed for the next
        // spawn to read the changed or removed file.
        game::DataLoader::clear_cache_for_tests();
        game::npc::reset();
        log.clear();
        // The position grows with the number of children, so the second body does not stand inside
        // the first.
        Npc* npc = spawn_npc("orcling", {0, 0, float(scene->child_count())});
        ASSERT_TRUE(npc) << "the body still stands, with its defaults";
        EXPECT_TRUE(npc->self_type_id().empty());
        EXPECT_TRUE(log.contains("DataLoader: ", eng::log::Level::Error));
        EXPECT_TRUE(log.contains("未知 NPC 类型: orcling", eng::log::Level::Error));
        // Running some frames shows that a body without a type entry also lives on, and not merely
        // that it can be created.
        step(5);
        EXPECT_FALSE(npc->is_dead());
    }
}

TEST_F(NpcTypeConfig, AMonsterReadsItsModelKeysAfterTheCommonOnes) {
    // A monster can be configured outside the scene as well, so it lives on the stack here.
    game::Monster monster;
    monster.apply_type_config("slime");
    EXPECT_DOUBLE_EQ(monster.model_scale, 0.7);
    EXPECT_FLOAT_EQ(monster.model_y, 0.3f);
    EXPECT_DOUBLE_EQ(monster.label_base, 2.5);
    EXPECT_DOUBLE_EQ(monster.equip_scale, 1.5);
    EXPECT_EQ(monster.npc_name, "slime");
    game::Monster plain;
    plain.apply_type_config("plain");
    EXPECT_DOUBLE_EQ(plain.model_scale, 2.0) << "without the key the body keeps its own scale";
    // -1 is what label_base holds when the entry does not set it.
    EXPECT_DOUBLE_EQ(plain.label_base, -1.0);
}

}  // namespace
