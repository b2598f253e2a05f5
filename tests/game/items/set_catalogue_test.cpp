// The equipment sets: tiers reached by a piece count, the stats a wearer adds up from
// tier 2 to the tier reached, set skills, and what a broken set file leaves.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/items/set_db.h"
#include "support/game_data_fixture.h"

namespace sets = game::set_db;
using eng::log::Capture;
using eng::log::Level;
using Types = std::vector<std::string>;

namespace {

/// What a wearer of these types gains from one set: its piece count, tier, stats and skills.
struct Worn {
    // count is the number of different pieces worn; tier is the highest one that count reaches, or
    // 0 for none.
    int64_t count, tier;
    eng::Dict stats;
    eng::Array skills;
};
// Follows the path a wearer's gear takes: types to piece count, count to tier, tier to summed
// stats and skills. Both sums get the tier and not the count, so a failure in an early lookup
// shows in all later fields.
Worn wear(std::string_view set_id, const Types& types) {
    const int64_t count = sets::count_worn_pieces(set_id, types);
    const int64_t tier = sets::get_set_active_bonus(set_id, count);
    return {count, tier, sets::get_set_bonus_stats_upto(set_id, tier), sets::get_set_bonus_skills_upto(set_id, tier)};
}

class ShippedSets : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        // Reads the game's own data, so the figures below change along with the set file.
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
    }
};

TEST_F(ShippedSets, TheWoodSetAddsTierUponTier) {
    Worn w = wear("wood_set", {"wood_sword", "shield_wood"});
    EXPECT_EQ(w.count, 2);
    EXPECT_EQ(w.tier, 2);
    // The totals for tier 2 alone, the base for the sums that follow.
    EXPECT_DOUBLE_EQ(eng::num(w.stats, "hp_regen"), 5.5);
    EXPECT_DOUBLE_EQ(eng::num(w.stats, "mana_regen"), 4.0);
    EXPECT_FALSE(w.stats.has("thorns_resist"));

    w = wear("wood_set", {"wood_sword", "shield_wood", "armor_wood"});
    EXPECT_EQ(w.tier, 3);
    // Tiers add up: tier 3 brings 2.0 more hp_regen on top of 5.5, and 1.6 more mana_regen on top
    // of 4.0.
    EXPECT_DOUBLE_EQ(eng::num(w.stats, "hp_regen"), 7.5);
    EXPECT_DOUBLE_EQ(eng::num(w.stats, "mana_regen"), 5.6);
    EXPECT_DOUBLE_EQ(eng::num(w.stats, "thorns_resist"), 0.2);
    EXPECT_GT(eng::num(w.stats, "speed"), 0.0);
    EXPECT_GT(eng::num(w.stats, "attack_speed"), 0.0);

    w = wear("wood_set", {"wood_sword", "shield_wood", "armor_wood", "helmet_wood"});
    EXPECT_EQ(w.tier, 4);
    EXPECT_DOUBLE_EQ(eng::num(w.stats, "elem_res_wind"), 0.12);
    // Tier 4 contributes wind resistance and leaves these three totals as they were, which also
    // shows that lower tiers aren't lost on reaching a higher one.
    EXPECT_DOUBLE_EQ(eng::num(w.stats, "hp_regen"), 7.5);
    EXPECT_DOUBLE_EQ(eng::num(w.stats, "mana_regen"), 5.6);
    EXPECT_DOUBLE_EQ(eng::num(w.stats, "thorns_resist"), 0.2);
    EXPECT_TRUE(w.skills.empty());

    // The same sword in both hands is one piece; pieces of no set count for none.
    EXPECT_EQ(sets::count_worn_pieces("wood_set", {"wood_sword", "wood_sword", "sword", ""}), 1);
    EXPECT_EQ(sets::count_worn_pieces("", {"wood_sword"}), 0);
}

TEST_F(ShippedSets, TheGoldenAndDiamondSetsTeachTheirSkillsAtTheirTiers) {
    EXPECT_EQ(sets::get_set_name("golden_set"), "【黄金套装】");
    // A count below 2 reaches no tier and gives 0, while 7 pieces stop at the highest tier, 5.
    for (auto [count, tier] : {std::pair{0, 0}, {1, 0}, {2, 2}, {3, 3}, {7, 5}})
        EXPECT_EQ(sets::get_set_active_bonus("golden_set", count), tier) << count << " pieces";

    Worn w = wear("golden_set", {"gold_sword"});
    EXPECT_EQ(w.tier, 0);
    EXPECT_TRUE(w.stats.empty());
    w = wear("golden_set", {"gold_sword", "shield_golden", "armor_golden"});
    EXPECT_EQ(w.tier, 3);
    EXPECT_EQ(w.skills, eng::Array{"full_armament"});
    // The value is the one summed from tier 2, carried along unchanged.
    EXPECT_DOUBLE_EQ(eng::num(w.stats, "hp_regen"), 4.0) << "tier 3 adds no regeneration of its own";
    EXPECT_DOUBLE_EQ(eng::num(w.stats, "speed"), 0.7);
    // get_set_bonus_stats gives a single tier, unlike the upto form behind w.stats, so a larger
    // total proves that tier 3 added some of its own.
    EXPECT_GT(eng::num(w.stats, "mana_regen"), eng::num(sets::get_set_bonus_stats("golden_set", 2), "mana_regen"));
    EXPECT_EQ(sets::get_set_bonus_skills_upto("golden_set", 5), (eng::Array{"full_armament", "triple_slash"}));

    const Types diamond = {"diamond_sword", "shield_diamond", "armor_diamond", "helmet_diamond", "boots_diamond"};
    // Pairs a piece count with the skills known by then. Tier 4 teaches nothing new but keeps the
    // skill of tier 3.
    const std::pair<int, eng::Array> steps[] = {
        {2, eng::Array{}}, {3, eng::Array{"invincible"}}, {4, eng::Array{"invincible"}},
        {5, eng::Array{"invincible", "execute"}}};
    for (const auto& [n, skills] : steps) {
        // Takes the first n pieces, so the count and the tier are both n.
        w = wear("diamond_set", Types(diamond.begin(), diamond.begin() + n));
        EXPECT_EQ(w.tier, n);
        EXPECT_EQ(w.skills, skills) << n << " pieces";
    }
    w = wear("diamond_set", Types(diamond.begin(), diamond.begin() + 4));
    // Only the sign is checked, so rebalancing the amounts doesn't break this, but dropping a
    // bonus does.
    for (const char* key : {"defense_pct", "hp_pct", "attack_pct", "hp_regen", "attack_speed"})
        EXPECT_GT(eng::num(w.stats, key), 0.0) << key;
    EXPECT_TRUE(wear("silver_set", {"silver_sword", "shield_silver", "armor_silver"}).skills.empty());
}

TEST_F(ShippedSets, MageAndBowSetsAndTheTierLists) {
    const Worn mage = wear("red_mage_set", {"cape_red", "mage_hat_red", "mage_glove_red", "mage_boots_red", "mage_necklace_red"});
    EXPECT_EQ(mage.count, 5);
    EXPECT_EQ(mage.tier, 5);
    for (const char* key : {"hp_regen", "mana_regen", "speed", "attack_speed"}) EXPECT_GT(eng::num(mage.stats, key), 0.0) << key;
    // A lower limit, so the set may teach further skills without breaking the test.
    EXPECT_GE(mage.skills.size(), 2);

    // One piece is below the set's single tier of 2, so the skill depends on wearing bow and arrow
    // together.
    EXPECT_TRUE(wear("bow_red_set", {"wood_bow_red"}).skills.empty());
    EXPECT_EQ(wear("bow_red_set", {"wood_bow_red", "wood_arrow_red"}).skills, eng::Array{"bow_red_burst"});

    // Goes through the family lists from the data, so a set added to a family is checked too.
    for (const eng::Var& id : game::item_db::family_sets("warrior"))
        EXPECT_EQ(sets::get_set_tiers(id.as_text()), (std::vector<int64_t>{2, 3, 4, 5})) << id;
    for (const eng::Var& id : game::item_db::family_sets("bow")) EXPECT_EQ(sets::get_set_tiers(id.as_text()), std::vector<int64_t>{2});
    // Covers each configured set: nothing may be taught below tier 2, or one stray piece would
    // grant a skill.
    for (const auto& [id, entry] : sets::load_set_config()) {
        EXPECT_TRUE(sets::get_set_bonus_skills_upto(id.as_text(), 1).empty()) << id;
        EXPECT_TRUE(sets::get_set_bonus_skills_upto(id.as_text(), 0).empty()) << id;
    }
}

class SetFileTest : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        // A root of its own lets these tests write broken set files without touching the game's
        // data.
        use_own_data_root();
    }
};

TEST_F(SetFileTest, OddTierKeysAndValuesReadAsNoTier) {
    // A tier key needs a positive whole number without a leading zero that fits the integer type.
    // That rules out 0, 02, x, -1 and the twenty-digit one, leaving 2, 3 and 4.
    write_data(sets::SET_CONFIG_PATH, R"({
        "odd_set": {"pieces": "a, b", "bonus_0": {"base": {"hp": 9}}, "bonus_3": "strong", "bonus_02": {},
                    "bonus_x": {}, "bonus_-1": {}, "bonus_99999999999999999999": {},
                    "bonus_2": {"base": {"hp": 5, "name": "big"}, "skills": ["", "aura", 7, "aura"], "desc": "回血"},
                    "bonus_4": {"base": {"hp": 1}, "skills": ["focus", "aura"]}},
        "not_a_set": [1]
    })");
    EXPECT_EQ(sets::get_set_tiers("odd_set"), (std::vector<int64_t>{2, 3, 4}));
    EXPECT_TRUE(sets::get_set_pieces("odd_set").empty()) << "pieces that are no list";
    // The key alone makes the tier, so three pieces reach 3 although its value is a text. The
    // bonus then reads as empty instead of falling back to tier 2.
    EXPECT_EQ(sets::get_set_active_bonus("odd_set", 3), 3) << "a tier that is no object still counts";
    EXPECT_TRUE(sets::get_set_bonus("odd_set", 3).empty());
    EXPECT_EQ(sets::get_set_bonus_desc("odd_set", 3), "");
    EXPECT_EQ(sets::get_set_bonus_desc("odd_set", 2), "回血");
    // The empty text and the number 7 are skipped and the repeated aura is kept once. Tier 2 comes
    // before tier 4, so aura stays ahead of focus although tier 4 lists them the other way round.
    // Asking for tier 9 simply takes all there are.
    EXPECT_EQ(sets::get_set_bonus_skills_upto("odd_set", 9), (eng::Array{"aura", "focus"}));
    // 5 from tier 2 plus 1 from tier 4 make 6. The 9 under bonus_0 is left out, as 0 is no tier.
    EXPECT_EQ(sets::get_set_bonus_stats_upto("odd_set", 4), (eng::Dict{{"hp", 6.0}})) << "texts add nothing";
    // An entry that is no object is treated like an unknown set: its name is the id and it has no
    // tiers.
    EXPECT_EQ(sets::get_set_name("not_a_set"), "not_a_set");
    EXPECT_TRUE(sets::get_set_tiers("not_a_set").empty());
    EXPECT_EQ(sets::get_set_name(""), "");
}

TEST_F(SetFileTest, AnUnreadableSetFileGivesNoSetsAndSaysSoEveryTime) {
    // Three ways to have no usable file: missing (the empty view), cut off in the middle, and
    // valid JSON whose top level is a text and not an object.
    for (std::string_view bytes : {std::string_view(), std::string_view("{\"wood_set\": "), std::string_view("\"sets\"")}) {
        // Both the loaded file and the sets built from it are cached, so each round has to clear
        // the two before it can see the new bytes.
        game::DataLoader::clear_cache_for_tests();
        sets::reset();
        if (bytes.empty()) remove_data(sets::SET_CONFIG_PATH);
        else write_data(sets::SET_CONFIG_PATH, bytes);
        // Created anew in each round, after the file is in place, so the error count below covers
        // this round's lookups alone.
        Capture log;
        EXPECT_EQ(sets::get_set_name("wood_set"), "wood_set");
        EXPECT_TRUE(sets::get_set_pieces("wood_set").empty());
        EXPECT_EQ(sets::get_set_active_bonus("wood_set", 7), 0);
        EXPECT_TRUE(sets::get_set_bonus_skills_upto("wood_set", 7).empty());
        EXPECT_TRUE(log.contains("套装配置文件 JSON 解析失败: data/equipment_sets.json", Level::Error)) << bytes;
        // Four lookups were made, and at least four errors are expected: a failed load is reported
        // again on later lookups and not just on the first.
        EXPECT_GE(log.count(Level::Error), 4);
    }
}

}  // namespace
