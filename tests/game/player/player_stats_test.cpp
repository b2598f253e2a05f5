// Every number that makes the hero strong or weak: the sources the stat total adds, the
// timed and passive factors, the derived totals with the set-percentage rule, set tiers,
// and the player's side of critical hits.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "game/combat/passive_skills.h"
#include "game/combat/skill_effects.h"
#include "game/items/set_db.h"
#include "support/player_fixture.h"
#include "support/test_unit.h"

namespace {

using game::Player;
using W = Player::W;

// Passives of the test's own skill table.
constexpr const char* SKILLS = R"({
  "keen_eye":   {"name": "锐眼", "passive": true, "passive_stats": {"crit": 0.1, "crit_damage": 0.5}},
  "iron_skin":  {"name": "铁皮", "passive": true, "passive_mult": {"defense": 2.0, "max_hp": 1.2}},
  "ward_aura":  {"name": "守护光环", "passive": true, "aura_radius": 10, "aura": {"defense": 5}},
  "quick_step": {"name": "疾步", "passive": true, "passive_stats": {"speed": 0.4}},
  "slash":      {"name": "斩击", "cooldown": 3}
})";

// One set whose tiers show how lower tiers stack with higher ones.
constexpr const char* SETS = R"({
  "trial_set": {"name": "试炼套装", "pieces": ["sword", "hat", "armor_golden", "necklace", "boots_golden"],
    "bonus_2": {"base": {"hp_regen": 5.5, "elem_amp_fire": 0.06, "defense_pct": 0.5, "hp_pct": 0.1}},
    "bonus_3": {"base": {"hp_regen": 2.0, "speed": 0.5}},
    "bonus_4": {"base": {"elem_amp_fire": 0.06}}}
})";

// Fixture for stat sums. Tests that call use_test_tables() get numbers fixed by the tables above;
// the others, such as the golden set's, run on the data the base fixture provides.
class PlayerStats : public testing_support::PlayerTest {
protected:
    /// The shipped data with the test's own skill and set tables in place of the real ones.
    void use_test_tables() {
        // The root is switched before a path is resolved, so the copies and the two tables land in
        // the test's own directory.
        use_own_data_root();
        const std::filesystem::path from = std::filesystem::path(GAME_SOURCE_ROOT) / "data";
        std::filesystem::create_directories(eng::paths::resolve("data"));
        // Expects a flat data directory: the iterator does not descend, and copy_file throws on a
        // subdirectory.
        for (const auto& file : std::filesystem::directory_iterator(from))
            std::filesystem::copy_file(file.path(), eng::paths::resolve("data/" + file.path().filename().string()),
                                       std::filesystem::copy_options::overwrite_existing);
        // Written after the copying, which would otherwise put the shipped skills and sets back
        // over these.
        write_data("data/skills.json", SKILLS);
        write_data("data/equipment_sets.json", SETS);
        // The loader, the skill and set databases and the passives each keep state of their own,
        // so each is cleared; a table read earlier in the process could otherwise stay in use.
        game::DataLoader::clear_cache_for_tests();
        game::skill_db::reset();
        game::set_db::reset();
        game::passive_skills::clear_caches();
    }

    // Sets are counted by this type entry, so an item without a single stat still counts as a
    // piece.
    static eng::Dict item(const char* type, eng::Dict stats = eng::Dict()) {
        stats.set("type", type);
        return stats;
    }

    // Writes to the learned list directly, so the steps that follow from learning are done by
    // hand: the skill repository is rebuilt from the list, then the passives' caches are dropped.
    // Without them the totals could still reflect the old list.
    void learn(Player* p, std::initializer_list<const char*> skills) {
        for (const char* id : skills) p->_learned_skills.push_back(id);
        p->_refresh_skill_repo();
        game::passive_skills::clear_caches();
    }
};

// One source of one stat: setup changes a fresh body, and the total for key must then equal
// expected.
struct SourceCase {
    const char* what;
    const char* key;
    // Runs before the set recount. Rows that teach a skill capture the fixture, because learn() is
    // a member of it.
    std::function<void(Player&)> setup;
    double expected;
};

TEST_F(PlayerStats, TheTotalAddsEverySourceOnceAndOnlyWornHands) {
    use_test_tables();
    // Attack rows build on the default base of 15. Ten attack in an armed right hand gives 25,
    // while the same stats beside an unset left hand leave 15.
    const std::vector<SourceCase> cases = {
        {"base attack", "attack", [](Player&) {}, 15.0},
        {"base reach", "melee_range", [](Player&) {}, 1.6},
        {"an unknown key", "elem_res_dark", [](Player&) {}, 0.0},
        {"character base stats", "defense", [](Player& p) { p._base_stats.set("defense", 4.0); }, 4.0},
        {"growth of level 3", "attack",
         [](Player& p) {
             // The level is a plain field; _refresh_growth() turns it into stats. Level 3 adds 4
             // attack to the base of 15.
             p.level = 3;
             p._refresh_growth();
         },
         19.0},
        {"right hand", "attack",
         [](Player& p) {
             // A hand needs its weapon set along with its stats, or the stats are not counted.
             p.equip_right = W::SWORD;
             p.equip_right_stats = item("sword", {{"attack", 10.0}});
         },
         25.0},
        {"stats in a hand that holds nothing", "attack",
         [](Player& p) { p.equip_left_stats = item("sword", {{"attack", 10.0}}); }, 15.0},
        {"both hands", "defense",
         [](Player& p) {
             // Both hands are armed, so both add: 1 + 6 = 7.
             p.equip_right = W::SWORD;
             p.equip_right_stats = item("sword", {{"defense", 1.0}});
             p.equip_left = W::SHIELD;
             p.equip_left_stats = item("shield_round", {{"defense", 6.0}});
         },
         7.0},
        {"boots, hat, armour and accessory", "elem_amp_fire",
         [](Player& p) {
             // These four slots have no weapon field to set: their stats count by themselves, 0.12
             // + 0.03 + 0 + 0.05 = 0.20. None of the four types belongs to trial_set, so no set
             // bonus mixes in.
             p.equip_boots_stats = item("boots", {{"elem_amp_fire", 0.12}});
             p.equip_hat_stats = item("helmet_wood", {{"elem_amp_fire", 0.03}});
             p.equip_armor_stats = item("armor_wood");
             p.equip_accessory_stats = item("necklace_wisdom", {{"elem_amp_fire", 0.05}});
         },
         0.20},
        {"the saved attack speed", "attack_speed", [](Player& p) { p.attack_speed = 0.25; }, 0.25},
        {"a passive's stats", "crit", [this](Player& p) { learn(&p, {"keen_eye"}); }, 0.1},
        {"an aura of its own", "defense", [this](Player& p) { learn(&p, {"ward_aura"}); }, 5.0},
        {"a passive factor", "defense",
         [this](Player& p) {
             // The factor needs something to multiply: 10 × 2.0 = 20, whereas the default defense
             // of 0 would stay 0.
             p._base_stats.set("defense", 10.0);
             learn(&p, {"iron_skin"});
         },
         20.0},
        {"a loadout without the passive", "crit",
         [this](Player& p) {
             // The skill stays learned but is missing from the chosen loadout, so its 0.1 crit is
             // not added.
             learn(&p, {"keen_eye"});
             p.set_passive_equipped(eng::Array{""});
         },
         0.0},
        {"a timed modifier", "attack",
         [](Player& p) { game::skill_effects::apply_stat_mod(&p, {{"attack", 2.0}}, {{"attack", 3.0}}, 5.0); }, 33.0},
    };
    // The timed modifier's row fixes the order of the sum: 15 × 2 + 3 = 33, where adding before
    // multiplying would give 36.
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.what);
        Player* p = spawn();
        c.setup(*p);
        // Gear written straight into the fields does not recount the sets, so this is called
        // before totals are read.
        p->_refresh_set_bonus();
        EXPECT_NEAR(p->_total_stat(c.key), c.expected, 1e-9);
        p->queue_free();
        step();
        // Timed modifiers and the passives' caches live outside the body, so freeing it does not
        // keep them out of the next row.
        game::skill_effects::reset();
        game::passive_skills::clear_caches();
    }
}

TEST_F(PlayerStats, ASetPercentageAddsToThePassiveFactorInsteadOfCompounding) {
    use_test_tables();
    Player* p = spawn();
    p->_base_stats.set("defense", 10.0);
    // hat and armor_golden are both pieces of trial_set, which reaches bonus_2 with its
    // defense_pct 0.5 and hp_pct 0.1.
    p->equip_hat_stats = item("hat", {{"hp", 20.0}});
    p->equip_armor_stats = item("armor_golden");
    p->_refresh_set_bonus();
    // Two pieces: defense 10 × (1 + 0.5); hit points (100 + 20) × (1 + 0.1).
    EXPECT_NEAR(p->_total_defense(), 15.0, 1e-9);
    EXPECT_NEAR(p->_total_max_hp(), 132.0, 1e-9);

    learn(p, {"iron_skin"});
    // With the passive factor 2: defense 10 × (2 + 0.5), not 10 × 2 × 1.5; hit points 120 × (1.2 + 0.1).
    EXPECT_NEAR(p->_total_stat("defense"), 20.0, 1e-9);
    // _total_stat() stops at the passive factor; the set percentage enters in the derived total,
    // which is why this is 5 higher than the line above.
    EXPECT_NEAR(p->_total_defense(), 25.0, 1e-9);
    EXPECT_NEAR(p->_total_max_hp(), 156.0, 1e-9);
}

TEST_F(PlayerStats, WithoutPassivesOrSetsTheDerivedTotalsAreTheSums) {
    Player* p = spawn();
    p->equip_hat_stats = item("hat", {{"hp", 20.0}, {"defense", 3.0}, {"magic_resist", 2.0}, {"mana", 10.0}});
    p->equip_right = W::SWORD;
    p->equip_right_stats = item("sword", {{"attack", 5.0}, {"mana_regen", -2.0}, {"hp_regen", 1.5}});
    p->_refresh_set_bonus();
    // Base plus gear with no factor: 100 + 20 here, 50 + 10 for mana and 15 + 5 for attack.
    EXPECT_NEAR(p->_total_max_hp(), 120.0, 1e-9);
    EXPECT_NEAR(p->_total_max_mana(), 60.0, 1e-9);
    EXPECT_NEAR(p->_total_defense(), 3.0, 1e-9);
    EXPECT_NEAR(p->_total_magic_resist(), 2.0, 1e-9);
    EXPECT_NEAR(p->_total_attack(), 20.0, 1e-9);
    EXPECT_NEAR(p->_total_hp_regen(), 1.5, 1e-9);
    EXPECT_EQ(p->_total_mana_regen(), 0.0);  // never below 0
}

struct TierCase {
    std::vector<const char*> worn;  ///< right hand, left hand, boots, hat, armour, accessory; "" for empty
    // pieces counts different types, and tier is the highest one reached: five pieces stay at tier
    // 4 because the set defines none above it.
    int64_t pieces, tier;
    // Sums over every tier reached, not the values of the highest one.
    double hp_regen, speed, fire;
};

TEST_F(PlayerStats, SetTiersStackFromTwoUpAndATypeWornTwiceCountsOnce) {
    use_test_tables();
    // hp_regen is 5.5 at two pieces and 5.5 + 2.0 = 7.5 from three on. Fire stays 0.06 at three,
    // since that tier has none, and becomes 0.06 + 0.06 = 0.12 at four.
    const std::vector<TierCase> cases = {
        {{"sword", "", "", "", "", ""}, 1, 0, 0.0, 0.0, 0.0},
        {{"sword", "", "", "hat", "", ""}, 2, 2, 5.5, 0.0, 0.06},
        {{"sword", "sword", "", "hat", "", ""}, 2, 2, 5.5, 0.0, 0.06},
        {{"sword", "", "", "hat", "armor_golden", ""}, 3, 3, 7.5, 0.5, 0.06},
        {{"sword", "", "boots_golden", "hat", "armor_golden", ""}, 4, 4, 7.5, 0.5, 0.12},
        {{"sword", "", "boots_golden", "hat", "armor_golden", "necklace"}, 5, 4, 7.5, 0.5, 0.12},
    };
    for (const TierCase& c : cases) {
        Player* p = spawn();
        // The order must match TierCase::worn, because one index serves both.
        const std::array<eng::Dict*, 6> slots = {&p->equip_right_stats, &p->equip_left_stats, &p->equip_boots_stats,
                                                 &p->equip_hat_stats,   &p->equip_armor_stats, &p->equip_accessory_stats};
        for (size_t i = 0; i < slots.size(); ++i)
            if (*c.worn[i]) *slots[i] = item(c.worn[i]);
        // Hands count with a weapon set; the other four slots count by their stats alone.
        if (*c.worn[0]) p->equip_right = W::SWORD;
        if (*c.worn[1]) p->equip_left = W::SWORD;
        SCOPED_TRACE(c.pieces);
        // Counts from the gear as worn, so it is right even before the recount; the active tier
        // and the stored piece count are read after it.
        EXPECT_EQ(p->get_set_count("trial_set"), c.pieces);
        EXPECT_EQ(p->_refresh_set_bonus(), c.tier != 0);  // the body started without gear, at tier 0
        // Nothing has changed since the call above, so a second recount must report no change.
        EXPECT_FALSE(p->_refresh_set_bonus());
        EXPECT_EQ(p->get_set_active("trial_set"), c.tier);
        EXPECT_EQ(p->get_set_piece_count("trial_set"), c.pieces);
        const eng::Dict bonus = p->_set_bonus_stats();
        EXPECT_NEAR(eng::num(bonus, "hp_regen"), c.hp_regen, 1e-9);
        EXPECT_EQ(bonus.has("speed"), c.speed > 0.0);  // a key only the third tier has is absent below it
        EXPECT_NEAR(p->_total_stat("elem_amp_fire"), c.fire, 1e-9);
        EXPECT_NEAR(p->_total_stat("speed"), c.speed, 1e-9);
        p->queue_free();
        step();
    }
}

TEST_F(PlayerStats, TheFirstRecountOfANewBodyReportsAChangeAndTheGoldenSetGivesItsTiers) {
    // A body outside a scene has had no recount yet, so its first one reports a change even
    // without gear. A spawned body is past that point, which is why the tier test expects false
    // for a single piece.
    Player fresh;
    EXPECT_TRUE(fresh._refresh_set_bonus());
    EXPECT_FALSE(fresh._refresh_set_bonus());

    Player* p = spawn();
    p->equip_right = W::GOLD_SWORD;
    p->equip_right_stats = item("gold_sword");
    p->equip_hat_stats = item("helmet_golden");
    p->_refresh_set_bonus();
    EXPECT_EQ(p->get_set_active("golden_set"), 2);
    EXPECT_NEAR(eng::num(p->_set_bonus_stats(), "hp_regen"), 4.0, 1e-9);
    EXPECT_NEAR(eng::num(p->_set_bonus_stats(), "speed"), 0.35, 1e-9);
    p->equip_armor_stats = item("armor_golden");
    p->_refresh_set_bonus();
    EXPECT_EQ(p->get_set_active("golden_set"), 3);
    // The tiers add up here too: 0.35 from two pieces and another 0.35 from the third.
    EXPECT_NEAR(eng::num(p->_set_bonus_stats(), "speed"), 0.7, 1e-9);
    EXPECT_TRUE(p->skill_repo().empty());  // set skills come with the repository's rebuild
    // A change of gear thus takes two calls: the recount for tier and stats, then this one for the
    // skills.
    p->_refresh_skill_repo();
    EXPECT_TRUE(p->skill_repo().has("full_armament"));
}

TEST_F(PlayerStats, TargetSideValuesAreClampedAndCritsFollowPassivesAndBerserk) {
    use_test_tables();
    Player* p = spawn();
    // Thorns resist is held between 0 and 0.95, so 1.3 becomes 0.95. The two crit values are tried
    // at their lower end, where negative input becomes 0.
    p->_base_stats = eng::Dict{{"thorns_resist", 1.3}, {"crit_resist", -0.2}, {"crit_reduce", -0.1}};
    EXPECT_NEAR(p->get_thorns_resist(), 0.95, 1e-12);
    EXPECT_EQ(p->get_crit_resist(), 0.0);
    EXPECT_EQ(p->get_crit_reduce(), 0.0);
    // Assigning replaces the whole dictionary, so the crit entries set above are gone too.
    p->_base_stats = eng::Dict{{"thorns_resist", -0.5}};
    EXPECT_EQ(p->get_thorns_resist(), 0.0);

    EXPECT_EQ(p->_total_crit_chance(), 0.0);
    // A critical hit has a bonus of 0.5 without gear or passives, and the multiplier is 1 plus
    // that bonus. keen_eye then raises the bonus to 0.5 + 0.5 = 1.0.
    EXPECT_NEAR(p->_total_crit_bonus(), 0.5, 1e-12);
    EXPECT_NEAR(p->_total_crit_multiplier(), 1.5, 1e-12);
    learn(p, {"keen_eye"});
    EXPECT_NEAR(p->_total_crit_chance(), 0.1, 1e-12);
    EXPECT_NEAR(p->_total_crit_bonus(), 1.0, 1e-12);
    // Unlearning by hand takes the same three steps as learn(): the list, the repository, the
    // caches.
    p->_learned_skills.clear();
    p->_refresh_skill_repo();
    game::passive_skills::clear_caches();
    EXPECT_EQ(p->_total_crit_chance(), 0.0);

    // Berserk is a timer and two value slots. While the timer runs the slots add to the totals: 0
    // + 0.3 chance and 0.5 + 0.4 = 0.9 bonus.
    game::skill_effects::apply_timer(p, game::skill_effects::BERSERK_KEY, 2.0);
    game::skill_effects::set_value_slot(p, game::skill_effects::BERSERK_CRIT_KEY, 0.3);
    game::skill_effects::set_value_slot(p, game::skill_effects::BERSERK_CRIT_DMG_KEY, 0.4);
    EXPECT_NEAR(p->_total_crit_chance(), 0.3, 1e-12);
    EXPECT_NEAR(p->_total_crit_bonus(), 0.9, 1e-12);
    // 2.5 s outlasts the 2 s timer, and both totals must fall back although the test does not
    // touch the value slots.
    game::skill_effects::tick(p, 2.5);
    EXPECT_EQ(p->_total_crit_chance(), 0.0);
    EXPECT_NEAR(p->_total_crit_bonus(), 0.5, 1e-12);
}

TEST_F(PlayerStats, ACritRollIsCutByTheTargetsResistAndReduce) {
    Player* p = spawn();
    auto* target = world->make_child<testing_support::TestUnit>(testing_support::UnitKind::Character);
    p->_base_stats = eng::Dict{{"crit", 0.4}, {"crit_damage", 1.0}};

    // Resist is subtracted from the chance: 0.4 − 0.4 = 0, so none of the rolls may be critical.
    // Scaling the chance by 1 − 0.4 would leave 0.24 and show up within 200 rolls.
    target->stats = eng::Dict{{"crit_resist", 0.4}};
    for (int i = 0; i < 200; ++i) {
        const game::CritRoll roll = p->roll_crit_damage(100.0, target);
        ASSERT_FALSE(roll.crit);
        ASSERT_EQ(roll.dmg, 100.0);
    }

    // The chance is 1.0 − 0.5 = 0.5, and a critical hit deals 100 × (1 + 1.5 − 0.6) = 190.
    p->_base_stats = eng::Dict{{"crit", 1.0}, {"crit_damage", 1.0}};
    target->stats = eng::Dict{{"crit_resist", 0.5}, {"crit_reduce", 0.6}};
    int crits = 0;
    for (int i = 0; i < 400; ++i) {
        const game::CritRoll roll = p->roll_crit_damage(100.0, target);
        if (roll.crit) {
            ++crits;
            EXPECT_NEAR(roll.dmg, 100.0 * (1.0 + (1.5 - 0.6)), 1e-9);  // base bonus 0.5 + 1.0, less the reduce
        }
    }
    // 200 of 400 are expected with a standard deviation of 10, so both limits lie five deviations
    // away and chance alone hardly ever fails the test.
    EXPECT_GT(crits, 150);  // half the chance is left
    EXPECT_LT(crits, 250);
}

}  // namespace
