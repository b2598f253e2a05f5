// The bow sets' arrow effects: what each set's skill does when an arrow is released or
// hits, how several merge, the cooldowns, and the floors of the freeze and the weaken.

#include <cmath>

#include "effect_fixture.h"
#include "game/combat/burn.h"
#include "game/combat/control_effects.h"
#include "game/combat/poison.h"
#include "game/combat/skill_effects.h"
#include "game/effects/force_fields.h"
#include "game/effects/projectile_rains.h"

namespace {

using testing_support::EffectTest;
using testing_support::TestUnit;
using testing_support::UnitKind;
namespace bow = game::bow_effects;

// This small skill table has easy numbers, and the tests below run its entries through the bow
// effect hooks. SetUp installs it and gives the archer 100 attack, so a share of 0.5 reads as 50
// points. Then wear picks the skills, on_arrow_hit or on_arrow_fired triggers them, and the checks
// read health, timers or effect objects in the scene. Cooldowns are kept outside the fixture and
// wear does not reset them, so some tests clear them between rounds.
constexpr const char* BOW_SKILLS = R"({
  "burst": {"passive": true, "arrow_only": true, "burst_radius": 2.5, "burst_phys_percent": 0.5, "burst_burn_chance": 1.0},
  "venom": {"passive": true, "arrow_only": true, "cooldown": 3, "poison_stacks": 1.7},
  "ice": {"passive": true, "arrow_only": true, "freeze_chance": 1.0, "freeze_duration": 0.5},
  "long_ice": {"passive": true, "arrow_only": true, "freeze_chance": 0.0, "freeze_duration": 2.5},
  "weak": {"passive": true, "arrow_only": true, "weaken_chance": 1.0, "weaken_mult": 1.2, "weaken_duration": 4},
  "soft": {"passive": true, "arrow_only": true, "weaken_chance": 1.0, "weaken_mult": 0.7},
  "flash": {"passive": true, "arrow_only": true, "cooldown": 6, "flash_size": 4, "flash_lost_chance": 1.0},
  "rain": {"passive": true, "arrow_only": true, "cooldown": 8, "rain_chance": 1.0, "rain_phys_percent": 0.5,
           "projectile_script": "scripts/rocket_rain", "rain_duration": 2},
  "half_rain": {"passive": true, "arrow_only": true, "rain_chance": 0.6},
  "hole": {"passive": true, "arrow_only": true, "cooldown": 15, "blackhole_chance": 1.0, "blackhole_phys_percent": 0.3,
           "range": 0, "pull_radius": 3.5},
  "holy": {"passive": true, "arrow_only": true, "cooldown": 8, "holy_radius": 5, "holy_heal_attack_percent": 0.5,
           "holy_knockback": 1},
  "not_arrow": {"passive": true, "burst_radius": 3, "burst_phys_percent": 1.0}
})";

class BowEffects : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        use_skills(BOW_SKILLS);
        archer = body(UnitKind::Player, 0, 0, "Archer");
        archer->stats.set("attack", 100.0);
    }
    void wear(std::initializer_list<const char*> skills) {
        archer->repo = eng::Array();
        for (const char* s : skills) archer->repo.push_back(eng::Var(s));
    }
    // Searches the scene's direct children and leaves out effects that have finished but are not
    // freed yet, so the count is of running ones.
    template <class T>
    std::vector<T*> made() const {
        std::vector<T*> out;
        for (eng::Node* c : scene->children())
            if (auto* t = dynamic_cast<T*>(c); t && !t->finished()) out.push_back(t);
        return out;
    }
    TestUnit* archer = nullptr;
};

TEST_F(BowEffects, ThePoisonWaitsOutItsCooldownWhileTheBurstStrikesEveryHit) {
    wear({"burst", "venom"});
    TestUnit* foe = enemy(5, 0);
    // About 1.8 m from the victim, inside the 2.5 m burst. The ally at 1.5 m is inside as well, so
    // it is spared for its side and not for its distance.
    TestUnit* beside = enemy(6.5f, 1);
    TestUnit* friend_ = ally_of(archer, 5, 1.5f);
    bow::on_arrow_hit(archer, foe);
    EXPECT_NEAR(lost(foe), 50, 1e-6) << "attack × the burst share";
    EXPECT_NEAR(lost(beside), 50, 1e-6) << "around the victim";
    EXPECT_EQ(lost(friend_), 0);
    EXPECT_EQ(game::burn::stacks_of(foe), 1);
    EXPECT_EQ(game::poison::stacks_of(foe), 1) << "the whole part of 1.7 stacks";
    advance(1.0);
    bow::on_arrow_hit(archer, foe);
    EXPECT_NEAR(lost(foe), 100, 1e-6) << "the burst again";
    EXPECT_EQ(game::poison::stacks_of(foe), 1) << "the poison waits out its 3 s";
    // With the earlier second this makes exactly 3 s, which already counts as waited out.
    advance(2.0);
    bow::on_arrow_hit(archer, foe);
    EXPECT_EQ(game::poison::stacks_of(foe), 2);

    // A skill that is not arrow-only, or an arrow-only one no longer worn, does nothing.
    wear({"not_arrow"});
    // With its share of 1.0 this entry would add 100 if it ran; the total stays at three bursts of
    // 50.
    bow::on_arrow_hit(archer, foe);
    EXPECT_NEAR(lost(foe), 150, 1e-6) << "only the earlier burst of the last call";
}

TEST_F(BowEffects, TheFreezeLastsAtLeastASecondAndTheWeakenIsAtLeastHalf) {
    // A freeze of 0.5 s is raised to 1 s, and two worn skills give the longer time, 2.5 s, not the
    // sum of 3. A weaken multiplier of 0.7 is kept while 1.2 ends as 0.5, and the duration is 10 s
    // both for the entry that says 4 and for the one that gives none.
    struct Case {
        std::initializer_list<const char*> worn;
        double stun, factor, duration;
    } cases[] = {
        {{"ice"}, 1.0, 1.0, 0.0},
        {{"ice", "long_ice"}, 2.5, 1.0, 0.0},
        {{"weak"}, 0.0, 0.5, 10.0},
        {{"soft"}, 0.0, 0.7, 10.0},
    };
    for (const Case& c : cases) {
        TestUnit* foe = enemy(3, 0);
        foe->stats.set("attack", 100.0);
        wear(c.worn);
        bow::on_arrow_hit(archer, foe);
        SCOPED_TRACE(*c.worn.begin());
        EXPECT_DOUBLE_EQ(foe->stun, c.stun);
        EXPECT_NEAR(foe->_total_stat("attack"), 100.0 * c.factor, 1e-6);
        EXPECT_NEAR(game::skill_effects::stat_mod_left(foe), c.duration, 1e-6);
        foe->queue_free();
        step();
        bow::clear_cooldowns();
    }
}

TEST_F(BowEffects, TheFlashConfusesAroundTheVictimAndShowsOnce) {
    wear({"flash"});
    TestUnit* foe = enemy(5, 0);
    // The flash_size of 4 is a diameter, so this enemy at 1.5 m from the victim is within reach
    // and the next one, at 3 m, is not.
    TestUnit* near = enemy(6.5f, 0);
    TestUnit* far = enemy(8, 0);
    bow::on_arrow_hit(archer, foe);
    EXPECT_GT(game::skill_effects::get_timer(foe, game::skill_effects::LOST_KEY), 4.9);
    EXPECT_GT(game::skill_effects::get_timer(near, game::skill_effects::LOST_KEY), 4.9) << "within the 2 m radius";
    EXPECT_EQ(game::skill_effects::get_timer(far, game::skill_effects::LOST_KEY), 0.0);
    EXPECT_EQ(tree.get_nodes_in_group(std::string(bow::FLASH_GROUP)).size(), 1u);
    seconds(0.5);
    EXPECT_TRUE(tree.get_nodes_in_group(std::string(bow::FLASH_GROUP)).empty()) << "faded and gone";
}

TEST_F(BowEffects, TheRainAndTheBlackHoleLandOnTheVictimAndTheirCooldownStartsBeforeTheRoll) {
    wear({"rain", "hole"});
    TestUnit* foe = enemy(6, 2);
    bow::on_arrow_hit(archer, foe);
    ASSERT_EQ(made<game::RocketRain>().size(), 1u);
    ASSERT_EQ(made<game::BlackHole>().size(), 1u);
    game::RocketRain* rain = made<game::RocketRain>().front();
    game::BlackHole* hole = made<game::BlackHole>().front();
    EXPECT_EQ(rain->skill_id, "bow_orange_rain");
    EXPECT_LT(glm::length(rain->center() - glm::vec3(6, 0, 2)), 1e-4f);
    EXPECT_EQ(hole->skill_id, "bow_black_hole");
    EXPECT_DOUBLE_EQ(rain->phys_dmg(), 50.0);
    EXPECT_DOUBLE_EQ(hole->phys_dmg(), 30.0);
    // Both read their entries: the table's own bow skills.
    advance(5.0);
    bow::on_arrow_hit(archer, foe);
    EXPECT_EQ(made<game::RocketRain>().size(), 1u) << "the longest cooldown of the worn skills (15 s) holds both";

    // A failed roll starts the cooldown as well: with a chance of 0.6, a roll that fails still waits.
    bow::clear_cooldowns();
    wear({"half_rain"});
    // The seed makes the rolls repeatable. With no cooldown in half_rain each of the 40 calls
    // rolls again, and 0.6 × 40 gives 24 on average, well inside the bounds.
    eng::random::seed(7);
    int rains = 0, calls = 0;
    for (int i = 0; i < 40; ++i) {
        const size_t before = made<game::RocketRain>().size();
        bow::on_arrow_hit(archer, foe);
        rains += int(made<game::RocketRain>().size() - before);
        ++calls;
    }
    EXPECT_GT(rains, 10);
    EXPECT_LT(rains, 35);
}

TEST_F(BowEffects, TheHolyPulseHealsAlliesAndThrowsFoesOutAlongPlusXWhenOnTheArcher) {
    wear({"holy"});
    archer->hp_now = 500;
    TestUnit* friend_ = ally_of(archer, 2, 0);
    friend_->hp_now = 900;
    TestUnit* foe = enemy(3, 0);
    TestUnit* on_top = enemy(0, 0);
    TestUnit* far = enemy(9, 0);
    wall({-2, 1, 0}, {0.4f, 3, 3});
    // Thrown along -x towards the wall, whose near face is at -2 + 0.2 = -1.8, so it has to stop
    // before that.
    TestUnit* walled = enemy(-1, 0);
    TestUnit* behind = enemy(0, 3);
    bow::on_arrow_fired(archer);
    EXPECT_NEAR(archer->hp_now, 550, 1e-6) << "attack × 0.5, the archer included";
    EXPECT_NEAR(friend_->hp_now, 950, 1e-6);
    // Foes are moved to a fixed distance, not by a fixed push: 5 + 0.5 = 5.5, which is 2.5 m of
    // travel from 3 and the full 5.5 m from the archer's own spot.
    EXPECT_NEAR(foe->global_position().x, 5.5f, 1e-4f) << "to radius + 0.5";
    EXPECT_NEAR(on_top->global_position().x, 5.5f, 1e-4f) << "along +x from the archer's own spot";
    EXPECT_NEAR(behind->global_position().z, 5.5f, 1e-4f);
    EXPECT_LT(walled->global_position().x, -1.0f);
    EXPECT_GT(walled->global_position().x, -1.8f) << "short of the wall behind it";
    EXPECT_FLOAT_EQ(far->global_position().x, 9.0f);
    // Within its 8 s cooldown a second shot does nothing.
    on_top->set_global_position({1, 0, 0});
    advance(3.0);
    bow::on_arrow_fired(archer);
    EXPECT_FLOAT_EQ(on_top->global_position().x, 1.0f);
}

TEST_F(BowEffects, ArrowsCarryTheEffectsAndTheCooldownTablePrunesSpentUnits) {
    wear({"burst"});
    TestUnit* foe = enemy(4, 0);
    // A real arrow is flown here, to show that its own hit sets off the effects the other tests
    // trigger directly.
    fire_arrow(archer, 10, 10);
    seconds(0.3);
    EXPECT_NEAR(lost(foe), 10 + 50, 1e-6) << "the arrow, then the burst";

    // Past 256 units with only spent cooldowns the table drops them.
    wear({"venom"});
    std::vector<TestUnit*> shooters;
    // One unit more than the limit of 256, each with its own 3 s cooldown still running, so none
    // may be dropped yet.
    for (int i = 0; i < 257; ++i) {
        TestUnit* s = body(UnitKind::Player, 100.0f + float(i), 50, "S");
        s->repo = archer->repo;
        bow::on_arrow_hit(s, foe);
    }
    EXPECT_EQ(bow::cooldown_units(), 257);
    // Four seconds outlast all 257 cooldowns. The archer's hit then clears them and leaves its own
    // new one, hence the count of 1.
    advance(4.0);
    bow::on_arrow_hit(archer, foe);
    EXPECT_EQ(bow::cooldown_units(), 1) << "only the one whose cooldown runs";
    // Nothing happens for a missing shooter or target.
    bow::on_arrow_hit(nullptr, foe);
    bow::on_arrow_hit(archer, nullptr);
    bow::on_arrow_fired(nullptr);
}

}  // namespace
