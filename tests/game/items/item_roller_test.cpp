// New items: the level draw, stats grown to the level and varied, affixes, sockets,
// whole-number rounding, the level ladder above level 30 and the order of the draws.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/random.h"
#include "game/combat/element_system.h"
#include "game/items/item_db.h"
#include "support/game_data_fixture.h"

namespace db = game::item_db;

namespace {

// Each test starts from its own data root and one fixed seed, so the checks on random draws see
// the same sequence every run. Tests that need a catalogue or set file write it before their first
// call into item_db.
class ItemRollerTest : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        use_own_data_root();
        eng::random::seed(20240611);
    }
    void use_catalogue(std::string_view json) { write_data(db::EQUIPMENT_PATH, json); }
    void use_sets(std::string_view json) { write_data("data/equipment_sets.json", json); }
};

// Each entry takes another way through the roller: the sword has whole and fractional stats,
// zeroed a base of 0, bare no base, arrows and manor are levelled without being worn, the
// consumables keep their base values, and charm mixes text, number and true.
constexpr std::string_view CATALOGUE = R"({
    "sword":    {"slot": "main", "base": {"attack": 10, "hp": 50, "crit": 0.05, "melee_range": 0.2},
                 "growth": {"attack": 2, "hp": 5}},
    "zeroed":   {"slot": "hat", "base": {"defense": 0, "hp": 20}},
    "bare":     {"slot": "boots"},
    "arrows":   {"slot": "ammo", "stackable": true, "base": {"attack": 3}, "growth": {"attack": 0.3}},
    "manor":    {"slot": "build", "base": {"hp": 500}},
    "potion":   {"slot": "consume", "base": {"heal": 60}, "growth": {"heal": 7}},
    "backpack": {"slot": "consume", "base": {"capacity_bonus": 5}},
    "book":     {"slot": "consume", "base": {"skill_id": "fireball"}},
    "egg":      {"slot": "consume"},
    "charm":    {"slot": "accessory", "base": {"skill_id": "luck", "mana": 10, "blessed": true}}
})";

// The low end is 0.7 × the owner's level cut down to a whole number and never below 1: owner 5
// gives 3.5, so 3. For owner 90 the product lands just under 63 in doubles, hence 62. Owner levels
// below 1 count as 1.
TEST_F(ItemRollerTest, ItemLevelsComeFromSeventyPercentOfTheOwnersLevelUpToIt) {
    struct Case { int64_t owner, lo, hi; };
    for (const Case& c : {Case{-5, 1, 1}, Case{0, 1, 1}, Case{1, 1, 1}, Case{2, 1, 2}, Case{3, 2, 3}, Case{5, 3, 5},
                          Case{10, 7, 10}, Case{30, 21, 30}, Case{40, 28, 40}, Case{90, 62, 90}}) {
        std::set<int64_t> seen;
        // 4000 draws over at most 29 levels make a missed end practically impossible. The set is
        // sorted, so its first and last entries are the ends of the range.
        for (int i = 0; i < 4000; ++i) seen.insert(db::roll_equip_level(c.owner));
        EXPECT_EQ(*seen.begin(), c.lo) << "owner level " << c.owner;
        EXPECT_EQ(*seen.rbegin(), c.hi) << "owner level " << c.owner;
    }
}

// The bounds are taken from the level that was actually rolled. The extra 0.5 allows for rounding
// after the variation: at level 10 attack is nominally 28, so 19.6 to 36.4 before rounding.
TEST_F(ItemRollerTest, EquipmentStatsGrowToTheLevelAndVaryByUpToThirtyPercent) {
    use_catalogue(CATALOGUE);
    double sum1 = 0, sum10 = 0;
    for (int i = 0; i < 400; ++i) {
        const eng::Dict one = db::gen_item_stats("sword", 1);
        EXPECT_EQ(one.get("level"), eng::Var(1));
        const double attack = eng::num(one, "attack");
        EXPECT_EQ(attack, std::round(attack)) << "attack is a whole number";
        EXPECT_GE(attack, 0.7 * 10 - 0.5);
        EXPECT_LE(attack, 1.3 * 10 + 0.5);
        sum1 += attack;

        const eng::Dict ten = db::gen_item_stats("sword", 10);
        const int64_t level = eng::whole(ten, "level");
        ASSERT_GE(level, 7);
        ASSERT_LE(level, 10);
        const double nominal_attack = 10 + 2 * double(level - 1), nominal_hp = 50 + 5 * double(level - 1);
        EXPECT_GE(eng::num(ten, "attack"), 0.7 * nominal_attack - 0.5);
        EXPECT_LE(eng::num(ten, "attack"), 1.3 * nominal_attack + 0.5);
        EXPECT_GE(eng::num(ten, "hp"), 0.7 * nominal_hp - 0.5);
        EXPECT_LE(eng::num(ten, "hp"), 1.3 * nominal_hp + 0.5);
        // Fractions keep their fraction and vary too.
        EXPECT_GE(eng::num(ten, "melee_range"), 0.7 * 0.2 - 1e-12);
        // melee_range is not rounded, so only a tiny tolerance for floating point is needed.
        EXPECT_LE(eng::num(ten, "melee_range"), 1.3 * 0.2 + 1e-12);
        sum10 += eng::num(ten, "attack");
    }
    // Owner 1 averages about 10. Owner 10 rolls levels 7 to 10, on average 8.5, which gives about
    // 25; a gap above 10 shows that growth is applied.
    EXPECT_GT(sum10 / 400, sum1 / 400 + 10);
}

// Consumables skip the level, growth and variation, even with a forced level: heal stays 60
// despite its growth of 7. Equal results are the point, since two potions must compare as
// identical.
TEST_F(ItemRollerTest, ConsumablesComeOutExactlyAsTheCatalogueDescribesThem) {
    use_catalogue(CATALOGUE);
    for (int64_t owner : {1, 10, 30}) {
        for (int64_t forced : {-1, 12}) {
            const eng::Dict potion = db::gen_item_stats("potion", owner, forced);
            EXPECT_EQ(potion, (eng::Dict{{"type", "potion"}, {"heal", 60}})) << "owner " << owner << " forced " << forced;
            EXPECT_EQ(db::gen_item_stats("potion", owner, forced), potion) << "two potions are identical";
            // Stats without a level key read as level 1.
            EXPECT_EQ(db::get_stats_level(potion), 1);
            EXPECT_EQ(db::gen_item_stats("book", owner, forced), (eng::Dict{{"type", "book"}, {"skill_id", "fireball"}}));
            EXPECT_EQ(db::gen_item_stats("backpack", owner), (eng::Dict{{"type", "backpack"}, {"capacity_bonus", 5}}));
            EXPECT_EQ(db::gen_item_stats("egg", owner, forced), (eng::Dict{{"type", "egg"}}));
        }
    }
}

// Ammunition and buildings get a level but no affixes or sockets; worn items may get both.
TEST_F(ItemRollerTest, OnlyEquipmentGetsAffixesAndSockets) {
    use_catalogue(CATALOGUE);
    int with_affixes = 0, with_sockets = 0;
    std::set<int64_t> socket_counts;
    for (int i = 0; i < 300; ++i) {
        for (const char* type : {"arrows", "manor"}) {
            const eng::Dict s = db::gen_item_stats(type, 8);
            EXPECT_TRUE(s.has("level")) << type;
            EXPECT_FALSE(s.has("affixes")) << type;
            EXPECT_FALSE(s.has("sockets")) << type;
        }
        const eng::Dict hat = db::gen_item_stats("zeroed", 8);
        EXPECT_TRUE(hat.has("defense")) << "a base stat of 0 is still written";
        // No variation factor can move 0, and affixes add only to elemental stats and
        // thorns_resist, so defense stays exactly 0.
        EXPECT_EQ(eng::num(hat, "defense"), 0.0);
        with_affixes += hat.has("affixes");
        if (hat.has("sockets")) {
            ++with_sockets;
            socket_counts.insert(eng::whole(hat, "sockets"));
        }
    }
    // Both counts are drawn evenly from 0 to 3, so three in four of the 300 hats, 225, should have
    // some. The tolerance of 40 is more than five standard deviations.
    EXPECT_NEAR(with_affixes, 225, 40) << "three draws in four give at least one affix";
    EXPECT_NEAR(with_sockets, 225, 40);
    EXPECT_EQ(socket_counts, (std::set<int64_t>{1, 2, 3}));
}

// An affix is kept twice: as an entry in the affixes list and added into the stat it names. The
// two must agree, or the listed affixes would not account for the item's stats.
TEST_F(ItemRollerTest, AffixesAreAddedIntoTheirStatsAndStayInTheirRanges) {
    use_catalogue(CATALOGUE);
    std::set<std::string> keys_seen;
    for (int i = 0; i < 500; ++i) {
        const eng::Dict s = db::gen_item_stats("sword", 20);
        eng::Dict sums;
        for (const eng::Var& a : eng::array_of(s, "affixes")) {
            const eng::Dict affix = a.as_dict();
            const std::string key = eng::text(affix, "key");
            const double value = eng::num(affix, "value");
            keys_seen.insert(key);
            if (key == "thorns_resist") {
                EXPECT_GE(value, 0.05);
                EXPECT_LE(value, 0.1);
            } else {
                const bool elemental = std::find(game::element_system::ELEM_STAT_KEYS.begin(),
                                                 game::element_system::ELEM_STAT_KEYS.end(),
                                                 key) != game::element_system::ELEM_STAT_KEYS.end();
                EXPECT_TRUE(elemental) << key;
                EXPECT_GE(value, 0.0);
                EXPECT_LE(value, 0.2);
            }
            // One item can draw the same key twice, so values are summed per key before comparing.
            // The sword's base has none of these keys, so the sum is the whole stat.
            sums.set(key, eng::num(sums, key) + value);
        }
        for (const auto& [key, sum] : sums) EXPECT_DOUBLE_EQ(eng::num(s, key), sum.as_real()) << key.as_text();
    }
    // Seven elements with an amplification and a resistance key each make 14, and thorns_resist is
    // the fifteenth.
    EXPECT_EQ(keys_seen.size(), 15u) << "every element key and thorns resistance turns up";
}

// The two generators differ where there is nothing to roll: gen_item_stats still returns the type
// and level, gen_equip_stats an empty Dict.
TEST_F(ItemRollerTest, ForcedLevelsUnknownTypesAndTheOlderTwin) {
    use_catalogue(CATALOGUE);
    // A positive forced level is taken as it is, even far above the owner's. With 0 the level is
    // drawn as usual, so owner 40 gets at least 28.
    EXPECT_EQ(db::gen_item_stats("sword", 1, 12).get("level"), eng::Var(12));
    EXPECT_EQ(db::gen_item_stats("sword", 40, 0).get("level").as_int() >= 28, true) << "0 forces nothing";

    const eng::Dict bare = db::gen_item_stats("bare", 1);
    EXPECT_EQ(bare, (eng::Dict{{"type", "bare"}, {"level", 1}})) << "no base: no affixes and no sockets either";
    EXPECT_TRUE(db::gen_equip_stats("bare", 1).empty());
    EXPECT_EQ(db::gen_item_stats("no_such", 1, 4), (eng::Dict{{"type", "no_such"}, {"level", 4}}));
    EXPECT_TRUE(db::gen_equip_stats("no_such", 5).empty());

    // gen_equip_stats turns the text "fireball" into 0, where gen_item_stats copies it unchanged.
    EXPECT_EQ(db::gen_equip_stats("book"), (eng::Dict{{"type", "book"}, {"skill_id", 0}})) << "texts count as 0";
    const eng::Dict charm = db::gen_item_stats("charm", 5);
    EXPECT_EQ(charm.get("skill_id"), eng::Var("luck")) << "text base values are copied";
    EXPECT_GE(eng::num(charm, "blessed"), 0.7) << "true counts as 1 and varies";
    EXPECT_LE(eng::num(charm, "blessed"), 1.3);
}

// Repeats the roll by hand from the same seed. A draw added, dropped or moved in the roller shifts
// every later value, so this fails even when all ranges still hold.
TEST_F(ItemRollerTest, DrawsComeInTheirFixedOrder) {
    use_catalogue(CATALOGUE);
    namespace es = game::element_system;
    for (uint64_t seed : {1u, 2u, 3u, 99u, 12345u}) {
        eng::random::seed(seed);
        const eng::Dict rolled = db::gen_item_stats("sword", 10);

        // The same draws by hand: level, one factor per base stat, affixes, sockets.
        eng::random::seed(seed);
        // Owner 10 draws from 7 to 10, and this comes before any stat because the growth depends
        // on it.
        const int64_t level = eng::random::randi_range(7, 10);
        eng::Dict want{{"type", "sword"}, {"level", level}};
        // One factor is drawn for each base stat in catalogue order, also for crit and
        // melee_range, which have no growth.
        want.set("attack", (10 + 2.0 * double(level - 1)) * eng::random::randf_range(0.7, 1.3));
        want.set("hp", (50 + 5.0 * double(level - 1)) * eng::random::randf_range(0.7, 1.3));
        want.set("crit", 0.05 * eng::random::randf_range(0.7, 1.3));
        want.set("melee_range", 0.2 * eng::random::randf_range(0.7, 1.3));
        eng::Array affixes;
        // The number of affixes is drawn once, before the first of them; 0 draws nothing more
        // here.
        for (int64_t n = eng::random::randi_range(0, 3); n > 0; --n) {
            std::string key;
            double value = 0;
            // The kind decides how many draws follow: a thorns affix takes two in all, this one
            // and its value, an elemental affix four.
            if (eng::random::randf() < 0.2) {
                key = "thorns_resist";
                value = eng::random::randf_range(0.05, 0.1);
            } else {
                // The element is drawn before the choice between amplification and resistance;
                // swapping them would change the outcome for a given seed.
                const auto element = es::ELEMENTS[size_t(eng::random::randi_range(0, 6))];
                key = eng::random::randi_range(0, 1) == 1 ? es::amp_key(element) : es::res_key(element);
                value = eng::random::randf_range(0.0, 0.2);
            }
            affixes.push_back(eng::Dict{{"key", key}, {"value", value}});
        }
        // The list goes in before the affix values are added to their stats, since new stat keys
        // must follow "affixes" for the key order checked below.
        if (!affixes.empty()) want.set("affixes", affixes);
        for (const eng::Var& a : affixes)
            want.set(eng::text(a.as_dict(), "key"), eng::num(want, eng::text(a.as_dict(), "key")) + eng::num(a.as_dict(), "value"));
        // The socket draw is always made, but a result of 0 writes no key.
        if (const int64_t sockets = eng::random::randi_range(0, 3); sockets > 0) want.set("sockets", sockets);
        // Rounding comes last, after the affixes are added, and uses no random draw.
        EXPECT_EQ(rolled, db::quantize_stats(want)) << "seed " << seed;
        // The order of the keys is compared on its own, so the check does not depend on what Dict
        // equality makes of order.
        EXPECT_EQ(rolled.keys(), db::quantize_stats(want).keys()) << "keys in the roller's order";
    }
}

// Halves round away from zero: 47.5 gives 48 and -2.5 gives -3. attack, defense, hp and heal are
// made whole; mana_regen and the elemental stats keep their fractions, and text and arrays pass
// through.
TEST_F(ItemRollerTest, RoundingMakesIntegerStatsWholeOnACopy) {
    const eng::Dict stats{{"attack", 47.5},   {"defense", -2.5}, {"mana_regen", 0.537}, {"elem_res_fire", 0.1234},
                          {"hp", 30.0},       {"heal", 2.4999},  {"skill_id", "x"},    {"affixes", eng::Array{eng::Dict{{"key", "hp"}}}}};
    const eng::Dict out = db::quantize_stats(stats);
    EXPECT_EQ(out.get("attack"), eng::Var(48.0));
    EXPECT_EQ(out.get("defense"), eng::Var(-3.0));
    EXPECT_TRUE(out.get("attack").is_real()) << "whole numbers stay reals";
    EXPECT_EQ(out.get("mana_regen"), eng::Var(0.537));
    EXPECT_EQ(out.get("elem_res_fire"), eng::Var(0.1234));
    EXPECT_EQ(out.get("heal"), eng::Var(2.0));
    EXPECT_EQ(stats.get("attack"), eng::Var(47.5)) << "the given stats are untouched";
    // same() tells whether both values are one array, so the nested list must be a new one and not
    // shared with the input.
    EXPECT_FALSE(out.get("affixes").as_array().same(stats.get("affixes").as_array())) << "a deep copy";
}

// A small ladder: the warrior family's rank 0 and rank 2 (rank 1's set is missing from the file
// but still counts), a mage rank-0 piece, a colour series and pieces on no ladder.
constexpr std::string_view LADDER_ITEMS = R"({
    "w0_sword": {"slot": "main", "base": {"attack": 10}, "growth": {"attack": 1.2, "hp": 4}},
    "w2_sword": {"slot": "main", "base": {"attack": 12}, "growth": {"attack": 1.5}},
    "w2_helmet": {"slot": "hat", "base": {"defense": 12}, "growth": {"defense": 1.5}},
    "m0_cape":  {"slot": "armor", "base": {"defense": 10}, "growth": {"defense": 2}},
    "plain":    {"slot": "main", "base": {"attack": 10}, "growth": {"attack": 2}},
    "slow":     {"slot": "main", "base": {"attack": 1}, "growth": {"attack": 0.8, "hp": 0.00005}},
    "flat":     {"slot": "main", "base": {"attack": 10}},
    "tonic":    {"slot": "consume", "growth": {"attack": 0.1}},
    "helm_red": {"slot": "hat", "growth": {"defense": 1.2}},
    "helm_yellow": {"slot": "hat", "base": {"defense": 12}, "growth": {"defense": 1.5}},
    "helm_yellow_x": {"slot": "hat", "growth": {"defense": 1.5}}
})";
// A set's place in its family decides its rank, not its place in this file, so silver_set is rank
// 2 although it comes second here.
constexpr std::string_view LADDER_SETS = R"({
    "wood_set": {"pieces": ["w0_sword"]},
    "silver_set": {"pieces": ["w2_sword", "w2_helmet"]},
    "red_mage_set": {"pieces": ["m0_cape"]}
})";

// Up to level 30 a stat is base + growth × (level - 1). Above that only the rate for the further
// levels changes: ranked pieces take their slot anchor's growth × 1.03 per rank, unranked ones the
// smaller of their own and the slot's minimum.
TEST_F(ItemRollerTest, AboveLevelThirtyGrowthFollowsTheLadder) {
    use_catalogue(LADDER_ITEMS);
    use_sets(LADDER_SETS);
    // base and growth are passed in, not read from the catalogue, which supplies only the anchors
    // and slot minimums.
    struct Case { const char* type; const char* key; double base, growth; int64_t level; double value; };
    // Traced for w2_sword: 12 + 1.5 × 29 = 55.5 at level 30, then ten levels at 1.2 × 1.0609 =
    // 1.27308 make 68.2308. For plain, 68 at level 30 plus ten levels at 0.8, the rate of slow,
    // make 76; tonic's 0.1 does not count, as it belongs to another slot.
    const Case cases[] = {
        // rank 2: the anchor's 1.2 × 1.03², not its own 1.5
        {"w2_sword", "attack", 12, 1.5, 40, 55.5 + 1.2 * 1.0609 * 10},
        {"helm_yellow", "defense", 12, 1.5, 40, 68.2308},
        // on no ladder: no faster than the slowest positive growth of the slot
        {"plain", "attack", 10, 2, 40, 76},
        {"slow", "attack", 1, 0.8, 40, 1 + 0.8 * 39},
        // rank 0 stays linear
        {"m0_cape", "defense", 10, 2, 40, 88},
        {"w0_sword", "attack", 10, 1.2, 40, 10 + 1.2 * 39},
        // a ranked piece grows at its anchor's rate even without growth of its own
        {"w2_sword", "hp", 0, 0, 40, 4 * 1.0609 * 10},
        // the family's first hat is the helmet itself: it anchors its slot and grows at its own rate × 1.03²
        {"w2_helmet", "defense", 12, 1.5, 40, 55.5 + 1.5 * 1.0609 * 10},
        // an item on no ladder that does not grow stays flat; growth below the threshold is no minimum
        {"flat", "attack", 10, 0, 40, 10},
        {"plain", "hp", 0, 3, 40, 3 * 39},
        // anything after the colour name is off the ladder: the slot minimum (1.2, helm_red's) applies
        {"helm_yellow_x", "defense", 12, 1.5, 40, 55.5 + 1.2 * 10},
        // up to level 30 every rule is linear
        {"w2_sword", "attack", 12, 1.5, 30, 55.5},
        {"plain", "attack", 10, 2, 30, 68},
        {"m0_cape", "defense", 10, 2, 30, 68},
        {"plain", "attack", 10, 2, 0, 10},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(db::leveled_stat_for(c.type, c.key, c.base, c.growth, c.level), c.value, 1e-9)
            << c.type << " " << c.key << " at " << c.level;
    // leveled_stat knows no item type and so no ladder: 10 + 2 × 39 = 88, and a level below 1
    // counts as 1.
    EXPECT_DOUBLE_EQ(db::leveled_stat(10, 2, 40), 88);
    EXPECT_DOUBLE_EQ(db::leveled_stat(10, 2, -4), 10);

    // A rolled rank-2 piece at level 40: 68.2308 × [0.7, 1.3], made whole.
    for (int i = 0; i < 200; ++i) {
        // The forced 40 fixes the level, leaving only the variation: 47.76 rounds to 48 and 88.70
        // to 89.
        const double defense = eng::num(db::gen_item_stats("helm_yellow", 40, 40), "defense");
        EXPECT_GE(defense, 48);
        EXPECT_LE(defense, 89);
    }
}

// Ranks of set families need the set file, while colour ranks come from the item ids. Without it
// w2_sword is unranked and grows by the slot minimum: 55.5 + 0.8 × 10 = 63.5 at level 40.
TEST_F(ItemRollerTest, WithoutASetFileFamilyPiecesFallBackToTheSlotMinimum) {
    use_catalogue(LADDER_ITEMS);
    EXPECT_NEAR(db::leveled_stat_for("w2_sword", "attack", 12, 1.5, 40), 55.5 + 0.8 * 10, 1e-9);
    EXPECT_NEAR(db::leveled_stat_for("helm_yellow", "defense", 12, 1.5, 40), 68.2308, 1e-9) << "colours still ranked";
    // The ladder is built once per run: a set file that turns up later is not read.
    use_sets(LADDER_SETS);
    // Had the new file been read, this would be 68.2308. Set data must therefore be in place
    // before the first lookup that builds the ladder.
    EXPECT_NEAR(db::leveled_stat_for("w2_sword", "attack", 12, 1.5, 40), 55.5 + 0.8 * 10, 1e-9);
}

// The lists are complete although this test writes no set file, so they do not depend on the data.
// The index is the rank: wood_set is 0 and diamond_set 8.
TEST_F(ItemRollerTest, LadderFamiliesListTheirSetsInRankOrder) {
    const eng::Array warrior = db::family_sets("warrior");
    ASSERT_EQ(warrior.size(), 9);
    EXPECT_EQ(warrior[0], eng::Var("wood_set"));
    EXPECT_EQ(warrior[8], eng::Var("diamond_set"));
    EXPECT_EQ(db::family_sets("mage").size(), 10);
    EXPECT_EQ(db::family_sets("bow")[9], eng::Var("bow_gold_set"));
    // A colour family has ranks but no sets, so it gives the same empty list as an unnamed family.
    EXPECT_TRUE(db::family_sets("color_helm").empty());
    EXPECT_TRUE(db::family_sets("").empty());
}

}  // namespace
