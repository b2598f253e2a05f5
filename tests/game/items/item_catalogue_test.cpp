// The item catalogue's lookups, levels, locks, prices and scores, on small catalogues
// written for each test.

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/log.h"
#include "game/codex/codex_state.h"
#include "game/items/equipment_mounts.h"
#include "game/items/item_db.h"
#include "support/game_data_fixture.h"

namespace db = game::item_db;
using eng::log::Capture;
using eng::log::Level;

namespace {

// Prices and levels too large for an integer are expected to stop at this value.
constexpr int64_t INT64_TOP = std::numeric_limits<int64_t>::max();

// Runs each test on its own data root, so a catalogue written here replaces the one the lookups
// read and no shipped data is involved.
class ItemCatalogueTest : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        use_own_data_root();
    }
    void use_catalogue(std::string_view json) { write_data(db::EQUIPMENT_PATH, json); }
};

// Holds ordinary items beside awkward ones: blade repeats the base stats of sword but adds a
// skill, cursed has only negative stats, two cooldowns are unusable, and not_an_entry is a number
// where an object belongs.
constexpr std::string_view CATALOGUE = R"({
    "sword":   {"name": "铁剑", "desc": "一把剑", "slot": "main", "drop_chance": 0.25, "model": "m/sword.glb",
                "icon": "i/sword.png", "set": "wood_set", "material": {"albedo": [1, 0, 0]},
                "base": {"attack": 5, "hp": 10}, "growth": {"attack": 2}},
    "blade":   {"slot": "main", "base": {"attack": 5, "hp": 10}, "skills": ["cleave"]},
    "bow":     {"slot": "main", "anim": "shoot", "pickup_scale": 2.5},
    "arrows":  {"slot": "ammo", "stackable": true, "base": {"attack": 2}},
    "bare_ammo": {"slot": "ammo"},
    "cursed":  {"slot": "hat", "base": {"defense": -40, "hp": -100}},
    "potion":  {"slot": "consume", "stackable": true, "base": {"heal": 60}},
    "scroll":  {"slot": "consume", "cooldown": 10},
    "bad_cd":  {"slot": "consume", "cooldown": -2},
    "text_cd": {"slot": "consume", "cooldown": "soon"},
    "book":    {"slot": "consume", "base": {"skill_id": "fireball", "weight": "heavy"}},
    "manor":   {"slot": "build", "base": {"hp": 1000}},
    "nameless": {},
    "not_an_entry": 7
})";

TEST_F(ItemCatalogueTest, LookupsAnswerTheEntryOrTheirDefaults) {
    use_catalogue(CATALOGUE);
    EXPECT_EQ(db::get_equip_name("sword"), "铁剑");
    EXPECT_EQ(db::get_equip_name("nameless"), "nameless") << "an entry without a name shows its id";
    EXPECT_EQ(db::get_equip_name("no_such"), "no_such");
    // An id whose value is not an object is treated like an unknown id: it shows its own id and
    // has an empty entry.
    EXPECT_EQ(db::get_equip_name("not_an_entry"), "not_an_entry");
    EXPECT_EQ(db::get_equip_desc("sword"), "一把剑");
    EXPECT_EQ(db::get_equip_slot("sword"), "main");
    EXPECT_EQ(db::get_equip_slot("nameless"), "");
    EXPECT_EQ(db::get_equip_anim("bow"), "shoot");
    EXPECT_TRUE(db::is_stackable("arrows"));
    EXPECT_FALSE(db::is_stackable("sword"));
    EXPECT_DOUBLE_EQ(db::get_equip_pickup_scale("bow"), 2.5);
    // Sword sets no pickup scale, so this is the default.
    EXPECT_DOUBLE_EQ(db::get_equip_pickup_scale("sword"), 1.5);
    EXPECT_EQ(db::get_equip_skills("blade"), eng::Array{"cleave"});
    EXPECT_TRUE(db::get_equip_skills("sword").empty());
    EXPECT_DOUBLE_EQ(db::get_drop_chance("sword"), 0.25);
    // An unknown item has a drop chance of 1.0, not 0, so a caller cannot use the chance to tell
    // whether an item exists.
    EXPECT_DOUBLE_EQ(db::get_drop_chance("no_such"), 1.0);
    EXPECT_EQ(db::get_equip_model("sword"), "m/sword.glb");
    EXPECT_EQ(db::get_equip_icon("sword"), "i/sword.png");
    EXPECT_EQ(db::get_equip_set_id("sword"), "wood_set");
    EXPECT_EQ(db::get_material("sword"), (eng::Dict{{"albedo", eng::Array{1, 0, 0}}}));
    EXPECT_EQ(db::get_equip_growth("sword"), (eng::Dict{{"attack", 2}}));
    EXPECT_TRUE(db::get_equip_entry("not_an_entry").empty());
    // Since callers get the shared entry itself, changing it would change the catalogue for
    // everyone.
    EXPECT_TRUE(db::get_equip_entry("sword").same(db::get_equip_entry("sword"))) << "entries are shared, never copied";

    EXPECT_TRUE(db::is_consume("potion"));
    EXPECT_TRUE(db::is_ammo("arrows"));
    EXPECT_TRUE(db::is_build("manor"));
    EXPECT_FALSE(db::is_consume("no_such"));
    EXPECT_TRUE(db::is_main_weapon(eng::Dict{{"type", "bow"}}));
    EXPECT_FALSE(db::is_main_weapon(eng::Dict{{"type", "arrows"}}));
    EXPECT_FALSE(db::is_main_weapon(eng::Dict{{"level", 3}}));
}

TEST_F(ItemCatalogueTest, OnlyConsumablesWaitBetweenUses) {
    use_catalogue(CATALOGUE);
    struct Case { const char* type; double seconds; };
    // A consumable without a usable number waits the default 3 seconds, which covers both a
    // missing cooldown and a text. A negative number is a number and is raised to 0. Everything
    // else, unknown ids included, does not wait.
    for (const Case& c : {Case{"sword", 0.0}, Case{"no_such", 0.0}, Case{"potion", 3.0}, Case{"scroll", 10.0},
                          Case{"bad_cd", 0.0}, Case{"text_cd", 3.0}})
        EXPECT_DOUBLE_EQ(db::get_use_cooldown(c.type), c.seconds) << c.type;
}

TEST_F(ItemCatalogueTest, AnUnreadableCatalogueAnswersEveryLookupWithItsDefaultAndSaysWhy) {
    // The three rounds are a missing file, broken JSON, and valid JSON whose root is a list
    // instead of an object. All must end in the same defaults and the same message.
    for (std::string_view bytes : {std::string_view(), std::string_view("{ not json"), std::string_view("[1, 2]")}) {
        // Both the loader's cache and the item database are cleared, or a later round could answer
        // from what an earlier one left.
        game::DataLoader::clear_cache_for_tests();
        db::reset();
        if (bytes.empty()) remove_data(db::EQUIPMENT_PATH);
        else use_catalogue(bytes);
        // The capture starts after the file is in place, so it counts the lookups' messages and
        // not those of the setup.
        Capture log;
        EXPECT_EQ(db::get_equip_name("sword"), "sword") << bytes;
        EXPECT_EQ(db::get_equip_slot("sword"), "");
        // The potion's 3 seconds depend on its slot, which is unknown without a catalogue, so the
        // answer is 0.
        EXPECT_DOUBLE_EQ(db::get_use_cooldown("potion"), 0.0);
        EXPECT_DOUBLE_EQ(db::get_drop_chance("sword"), 1.0);
        EXPECT_EQ(db::base_price("sword"), 0);
        EXPECT_EQ(db::equip_price(eng::Dict{{"type", "sword"}, {"level", 5}}), 0);
        EXPECT_TRUE(log.contains("装备配置文件 JSON 解析失败: data/equipment.json", Level::Error)) << bytes;
        EXPECT_GE(log.count(Level::Error), 6) << "every lookup that finds no catalogue says so again";
    }
    // Once the file is there the next lookup reads it.
    use_catalogue(CATALOGUE);
    // Only the loader's cache is cleared this time, not the database. The database must therefore
    // try again after a failed load instead of remembering the failure.
    game::DataLoader::clear_cache_for_tests();
    EXPECT_EQ(db::get_equip_name("sword"), "铁剑");
}

TEST_F(ItemCatalogueTest, ItemLevelsAndLocksReadWhateverTheStatsHold) {
    struct Case { eng::Dict stats; int64_t level; };
    // A missing, zero or negative level counts as 1 and a fraction is cut off. The huge values
    // need a range check before the conversion, because casting a double that does not fit an
    // int64_t is undefined in C++.
    const Case cases[] = {
        {eng::Dict{{"type", "sword"}}, 1},       {eng::Dict{{"level", 0}}, 1},
        {eng::Dict{{"level", -3}}, 1},           {eng::Dict{{"level", 12.0}}, 12},
        {eng::Dict{{"level", 12.9}}, 12},        {eng::Dict{{"level", 1e300}}, INT64_TOP},
        {eng::Dict{{"level", -1e300}}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(db::get_stats_level(c.stats), c.level) << c.stats;

    // The limit is inclusive, and stats without a level pass at level 1.
    EXPECT_TRUE(db::can_equip_at_level(eng::Dict{{"level", 5}}, 5));
    EXPECT_FALSE(db::can_equip_at_level(eng::Dict{{"level", 6}}, 5));
    EXPECT_TRUE(db::can_equip_at_level(eng::Dict(), 1));

    // Values that are not a dictionary are never locked, not even a text that reads like the key.
    for (const eng::Var& not_stats : {eng::Var(), eng::Var(3), eng::Var(eng::Array{true}), eng::Var("locked")})
        EXPECT_FALSE(db::is_stats_locked(not_stats)) << not_stats;
    eng::Dict stats{{"type", "sword"}};
    db::set_stats_locked(stats, false);
    EXPECT_FALSE(stats.has("locked")) << "unlocking never writes locked = false";
    db::set_stats_locked(stats, true);
    EXPECT_EQ(stats.get("locked"), eng::Var(true));
    EXPECT_TRUE(db::is_stats_locked(stats));
    db::set_stats_locked(stats, false);
    EXPECT_FALSE(stats.has("locked"));
}

TEST_F(ItemCatalogueTest, PricesFollowTheStatsSkillsSlotAndLevel) {
    use_catalogue(CATALOGUE);
    struct Case { const char* type; int64_t price; };
    // Blade costs 120 more than sword on the same base stats. Negative stats cannot push cursed
    // below 1, whereas buildings and unknown ids cost 0. The texts in the base of book are passed
    // over, leaving 20.
    for (const Case& c : {Case{"sword", 75}, Case{"blade", 195}, Case{"arrows", 2}, Case{"bare_ammo", 1},
                          Case{"cursed", 1}, Case{"manor", 0}, Case{"no_such", 0}, Case{"book", 20},
                          Case{"potion", 140}})
        EXPECT_EQ(db::base_price(c.type), c.price) << c.type;

    struct Item { eng::Dict stats; int64_t price; };
    // Gear multiplies its base price by the level, 75 * 7 = 525, while ammo and consumables ignore
    // it. The level 9.2e18 still fits an int64_t, but times 75 it does not, so the product has to
    // saturate too.
    const Item items[] = {
        {eng::Dict{{"type", "sword"}, {"level", 7}}, 525},
        {eng::Dict{{"type", "sword"}}, 75},
        {eng::Dict{{"type", "arrows"}, {"level", 10}}, 2},
        {eng::Dict{{"type", "potion"}, {"level", 9}}, 140},
        {eng::Dict{{"type", "manor"}, {"level", 9}}, 0},
        {eng::Dict{{"level", 9}}, 0},
        {eng::Dict{{"type", "sword"}, {"level", 1e300}}, INT64_TOP},
        {eng::Dict{{"type", "sword"}, {"level", 9.2e18}}, INT64_TOP},
    };
    for (const Item& i : items) EXPECT_EQ(db::equip_price(i.stats), i.price) << i.stats;
    for (int64_t level : {1, 4, 8}) EXPECT_EQ(db::price_level(eng::Dict{{"type", "sword"}, {"level", level}}), level);
    // Ammo is priced as level 1 whatever its stats say.
    EXPECT_EQ(db::price_level(eng::Dict{{"type", "arrows"}, {"level", 8}}), 1);
}

TEST_F(ItemCatalogueTest, HugeOrOpposedStatsPriceAtTheLimitsNeverBelowOne) {
    use_catalogue(R"({
        "giant": {"slot": "main", "base": {"attack": 1e300}},
        "opposed": {"slot": "main", "base": {"attack": 1e308, "defense": -1e308, "hp": 1e308}},
        "sunk": {"slot": "main", "base": {"attack": -1e300}}
    })");
    EXPECT_EQ(db::base_price("giant"), INT64_TOP);
    EXPECT_EQ(db::equip_price(eng::Dict{{"type", "giant"}, {"level", 3}}), INT64_TOP) << "saturates, never wraps";
    // Weighted sums of this size can reach infinities of opposite sign, whose sum is NaN, and NaN
    // fails every ordinary comparison. The lower limit has to hold even then, so only the bound is
    // checked.
    EXPECT_GE(db::base_price("opposed"), 1);
    EXPECT_EQ(db::base_price("sunk"), 1);
}

TEST_F(ItemCatalogueTest, TheScoreWeighsCurrentStatValues) {
    // No catalogue is written in this test: the score comes from the stats alone, here 10 * 2.2.
    EXPECT_DOUBLE_EQ(db::equip_score(eng::Dict{{"type", "x"}, {"attack", 10.0}}), 22.0);
    // The added keys are bookkeeping or stats without a weight, so the score must stay at 22.
    const eng::Dict padded{{"type", "x"}, {"attack", 10.0}, {"level", 30}, {"sockets", 3}, {"locked", true},
                           {"thorns_resist", 0.1}, {"enh", 5}, {"capacity_bonus", 5}, {"affixes", eng::Array{}}};
    EXPECT_DOUBLE_EQ(db::equip_score(padded), 22.0);
    EXPECT_DOUBLE_EQ(db::equip_score(eng::Dict{{"elem_res_fire", 0.1}}), 15.0);
    // Weights of 0.25, 400 and 1.4 give 25, 20 and -7, so a negative stat lowers the score.
    EXPECT_DOUBLE_EQ(db::equip_score(eng::Dict{{"hp", 100}, {"crit", 0.05}, {"defense", -5}}), 25.0 + 20.0 - 7.0);
    // The sum overflows a double, and the score stops at the largest finite value instead of
    // infinity.
    EXPECT_DOUBLE_EQ(db::equip_score(eng::Dict{{"attack", 1e308}, {"magic_attack", 1e308}}),
                     std::numeric_limits<double>::max());

    struct Case { const char* key; double weight; };
    // A percentage key weighs 50 times its flat stat: 2.2 * 50 = 110 for attack and 0.25 * 50 =
    // 12.5 for hp. If the flat stat has no weight, the percentage has none either.
    for (const Case& c : {Case{"attack_pct", 110.0}, Case{"hp_pct", 12.5}, Case{"defense", 1.4},
                          Case{"elem_amp_fire", 0.0}, Case{"capacity_bonus", 0.0}, Case{"nothing_pct", 0.0}})
        EXPECT_DOUBLE_EQ(db::_key_weight(c.key), c.weight) << c.key;
}

TEST_F(ItemCatalogueTest, ModelMountsAndTheCodexReadTheCatalogue) {
    use_catalogue(CATALOGUE);
    EXPECT_EQ(game::kenney_characters_mount::get_weapon_mount("sword", "right").path, "m/sword.glb");
    // A hat without a model yields an empty path.
    EXPECT_EQ(game::kenney_characters_mount::get_hat_mount("cursed").path, "");
    EXPECT_TRUE(game::codex_state::is_equipment("potion"));
    // The codex goes by the key alone, so it accepts this id although the item lookups treat its
    // value as no entry.
    EXPECT_TRUE(game::codex_state::is_equipment("not_an_entry"));
    EXPECT_FALSE(game::codex_state::is_equipment("no_such"));
}

}  // namespace
