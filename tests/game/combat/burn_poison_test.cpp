// Burn and poison: stacks, caps and restarts, what a tick takes and shows, who is
// credited, what stops them, and the spheres they keep on a unit.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/mesh_instance.h"
#include "game/combat/burn.h"
#include "game/combat/control_effects.h"
#include "game/combat/poison.h"
#include "game/combat/skill_visuals.h"
#include "game/combat/slows.h"
#include "support/unit_fixture.h"

namespace {

using testing_support::CombatTest;
using testing_support::TestUnit;
using testing_support::UnitKind;

// Burn and poison are driven by calling their ticks directly, so each test decides exactly how
// much time passes for which status.
class BurnPoisonTest : public CombatTest {
protected:
    // The high defense and the shield are there to be bypassed: if either status went through
    // normal damage intake, the expected health would be wrong. Victims share one spot, as
    // position plays no part.
    TestUnit* victim(double hp = 1000, UnitKind kind = UnitKind::Character) {
        TestUnit* u = spawn(kind, 0, 0, "Victim");
        u->max_hp = hp;
        u->hp_now = hp;
        u->stats.set("defense", 400);
        u->shield = 1000;
        return u;
    }
    TestUnit* player(float x = 3) { return spawn(UnitKind::Player, x, 0, "Player"); }
    // Advances one status and leaves the other's clock alone, so a unit can carry both while a
    // single one runs out. The unit may be null, which is passed straight on to the tick.
    static void ticks(TestUnit* u, int n, double delta, bool burn) {
        for (int i = 0; i < n; ++i) burn ? game::burn::tick(u, delta) : game::poison::tick(u, delta);
    }
};

TEST_F(BurnPoisonTest, ABurnTakesItsDpsPerStackPastDefenceAndShields) {
    TestUnit* u = victim();
    // An invincible unit with 400 defense and a shield of 1000 still loses the full default of 30
    // a second: 1000 - 30 = 970, with the shield untouched.
    game::skill_effects::apply_timer(u, game::skill_effects::INVINCIBLE_KEY, 60);
    game::burn::apply(u);
    game::burn::tick(u, 1.0);
    EXPECT_DOUBLE_EQ(u->hp(), 970.0);
    EXPECT_DOUBLE_EQ(u->shield, 1000.0);
    // Three more on top of the first would be 4, but the default cap holds at 3. The next tick
    // then takes 3 stacks x 30 x 0.1 s = 9, from 970 to 961.
    for (int i = 0; i < 3; ++i) game::burn::apply(u);
    EXPECT_EQ(game::burn::stacks_of(u), 3);
    game::burn::tick(u, 0.1);
    EXPECT_NEAR(u->hp(), 961.0, 1e-9);

    // The latest application sets damage, time and cap for the whole burn. 3 stacks plus 1 are cut
    // to the new cap of 2.
    game::burn::apply(u, 20, 5, 2);
    EXPECT_EQ(game::burn::stacks_of(u), 2) << "a lower cap lowers the stacks";
    EXPECT_DOUBLE_EQ(game::burn::dps_of(u), 20.0);
    EXPECT_DOUBLE_EQ(game::burn::time_left(u), 5.0);

    struct Row {
        double dps, duration;
        int64_t cap;
        double dps_after, time_after;
        int64_t stacks_after;
    };
    // Out-of-range arguments are clamped and not refused: a negative dps becomes 0, a negative or
    // too short duration becomes MIN_DURATION, and a cap of 0 or less still leaves 1 stack.
    const Row odd[] = {{-5, -1, 0, 0, game::burn::MIN_DURATION, 1}, {30, 0.05, -3, 30, game::burn::MIN_DURATION, 1}};
    for (const Row& r : odd) {
        TestUnit* w = victim();
        game::burn::apply(w, r.dps, r.duration, r.cap);
        EXPECT_DOUBLE_EQ(game::burn::dps_of(w), r.dps_after);
        EXPECT_DOUBLE_EQ(game::burn::time_left(w), r.time_after);
        EXPECT_EQ(game::burn::stacks_of(w), r.stacks_after);
    }
}

TEST_F(BurnPoisonTest, PoisonEatsAShareOfWhatIsLeftAndSlowsPerStack) {
    TestUnit* u = victim();
    // One stack slows by 0.3 and takes 1% of current health a second: 1000 x 0.01 = 10, which is
    // also the number shown once that second is full.
    game::poison::apply(u);
    EXPECT_DOUBLE_EQ(game::poison::speed_slow(u), 0.3);
    game::poison::tick(u, 1.0);
    EXPECT_DOUBLE_EQ(u->hp(), 990.0);
    ASSERT_EQ(u->poison_numbers.size(), 1u);
    EXPECT_DOUBLE_EQ(u->poison_numbers[0], 10.0);
    // With six applications in all, the stacks stop at 3 and the slow at 3 x 0.3 = 0.9.
    for (int i = 0; i < 5; ++i) game::poison::apply(u);
    EXPECT_EQ(game::poison::stacks_of(u), 3);
    EXPECT_NEAR(game::poison::speed_slow(u), 0.9, 1e-12);

    struct Row {
        int stacks;
        double lost;
    };
    // Each tick takes its share of what is left, so small ticks add up to slightly less than one
    // big one. At 3 stacks a tick takes 0.03 / 60 = 0.0005, and 1000 x (1 - 0.9995^60) is 29.56,
    // not 30. One stack gives 9.95, not 10.
    for (const Row& r : {Row{3, 29.56}, Row{1, 9.95}}) {
        TestUnit* w = victim();
        for (int i = 0; i < r.stacks; ++i) game::poison::apply(w);
        ticks(w, 60, 1.0 / 60.0, false);
        EXPECT_NEAR(1000.0 - w->hp(), r.lost, 0.01) << r.stacks;
    }
}

TEST_F(BurnPoisonTest, EveryApplicationRestartsTheTimeAndTheEndIsOnTime) {
    TestUnit* u = victim();
    game::poison::apply(u);
    // 14 ticks of 0.5 s use up 7 of the 10 seconds, which leaves 3. Adding times together would
    // give 13 after the next application.
    ticks(u, 14, 0.5, false);
    EXPECT_DOUBLE_EQ(game::poison::time_left(u), 3.0);
    game::poison::apply(u);
    EXPECT_DOUBLE_EQ(game::poison::time_left(u), 10.0) << "times do not add up";
    // 19 half seconds come to 9.5 s, so poison still runs, and the twentieth reaches 10 and ends
    // it. Halves are exact in binary, so no rounding blurs that edge.
    ticks(u, 19, 0.5, false);
    EXPECT_TRUE(game::poison::is_poisoned(u));
    ticks(u, 1, 0.5, false);
    EXPECT_FALSE(game::poison::is_poisoned(u));
    EXPECT_EQ(game::poison::speed_slow(u), 0.0);

    TestUnit* b = victim();
    game::burn::apply(b, 30, 1.0);
    // Sixty steps of 1/60 need not sum to exactly 1, yet the burn must be over after them and have
    // drained its full 30.
    ticks(b, 60, 1.0 / 60.0, true);
    EXPECT_NEAR(b->hp(), 970.0, 1e-6) << "the tick that runs out still drains";
    EXPECT_FALSE(game::burn::is_burning(b));
}

TEST_F(BurnPoisonTest, TheNumberShowsOnceASecondWithThatSecondsSum) {
    // The burn lasts 2.5 s, which is 150 ticks. A number of 30 appears after the first and second
    // full seconds. The remaining 15 are drained without one, for 75 in total.
    TestUnit* u = victim(100000);
    game::burn::apply(u, 30, 2.5);
    ticks(u, 150, 1.0 / 60.0, true);
    ASSERT_EQ(u->burn_numbers.size(), 2u) << "the last half second shows none";
    for (double n : u->burn_numbers) EXPECT_NEAR(n, 30.0, 1e-9);
    EXPECT_NEAR(u->hp(), 100000.0 - 75.0, 1e-6);
}

TEST_F(BurnPoisonTest, TheSourceGetsTheThreatAndASourcelessStatusCreditsNobody) {
    TestUnit* source = player();
    // Both statuses go through the same steps, each with fresh victims: one unit carries a source,
    // the other has none.
    for (bool burn : {true, false}) {
        SCOPED_TRACE(burn ? "burn" : "poison");
        TestUnit* u = victim();
        TestUnit* plain = victim();
        if (burn) {
            game::burn::apply(u, 30, 5, 3, source);
            game::burn::apply(plain);
        } else {
            game::poison::apply(u, source);
            game::poison::apply(plain);
        }
        ticks(u, 60, 1.0 / 60.0, burn);
        ticks(plain, 60, 1.0 / 60.0, burn);
        EXPECT_GT(u->get_threat_score(source), 0.0);
        EXPECT_TRUE(plain->threat.empty());

        // The source goes away while its status is still running, and the end of the frame
        // completes the removal. Later ticks must cope with a source that no longer exists.
        source->queue_free();
        end_frame();
        const double hp = u->hp();
        ticks(u, 10, 1.0 / 60.0, burn);
        EXPECT_LT(u->hp(), hp) << "a freed source credits nothing, the drain goes on";
        // The old source is gone, so the poison round needs a new one.
        source = player();
    }
}

TEST_F(BurnPoisonTest, APassiveRollsForFireSkillsAndPhysicalHitsOnly) {
    TestUnit* attacker = player();
    // The attacker owns both passives for the whole test, so any case that yields nothing does so
    // because of the hit or the victim and not for want of the skill.
    attacker->repo = eng::Array{"samadhi_fire", "coat_poison"};
    TestUnit* u = victim();
    // Both statuses are cleared before each try, so a status left by an earlier hit is not counted
    // again. 200 tries give a random roll room to land at least once, while the cases that expect
    // 0 must hold on every one.
    auto rolls = [&](auto&& hit, auto&& check) {
        int hits = 0;
        for (int i = 0; i < 200; ++i) {
            game::burn::clear(u);
            game::poison::clear(u);
            hit();
            hits += check();
        }
        return hits;
    };
    const auto burning = [&] { return game::burn::is_burning(u); };
    const auto poisoned = [&] { return game::poison::is_poisoned(u); };
    EXPECT_GT(rolls([&] { game::burn::on_fire_damage(attacker, u, "fireball"); }, burning), 0);
    EXPECT_EQ(rolls([&] { game::burn::on_fire_damage(attacker, u, "lightning_chain"); }, burning), 0);
    EXPECT_EQ(rolls([&] { game::burn::on_fire_damage(attacker, u, ""); }, burning), 0);
    // Here attacker and victim are the same unit, so the check looks at the attacker instead of
    // using burning, which watches the other unit.
    EXPECT_EQ(rolls([&] { game::burn::on_fire_damage(attacker, attacker, "fireball"); }, [&] {
                  return game::burn::is_burning(attacker);
              }),
              0);
    EXPECT_GT(rolls([&] { game::poison::on_physical_damage(attacker, u, 10); }, poisoned), 0);
    // A physical hit that did no damage does not roll at all.
    EXPECT_EQ(rolls([&] { game::poison::on_physical_damage(attacker, u, 0); }, poisoned), 0);

    // Immunity sits on the victim and stops the passive's roll as well as a direct application.
    // The last try left no poison behind, so the direct one starts from an unpoisoned unit.
    u->repo = eng::Array{"poison_immunity"};
    EXPECT_EQ(rolls([&] { game::poison::on_physical_damage(attacker, u, 10); }, poisoned), 0);
    game::poison::apply(u, attacker);
    EXPECT_FALSE(game::poison::is_poisoned(u));
}

TEST_F(BurnPoisonTest, DeathAndCleansingEndBoth) {
    TestUnit* u = victim(1);
    // One tick takes 9999 / 60, about 167, far more than the single point of health, so the burn
    // dies with its victim while still having time left.
    game::burn::apply(u, 9999);
    game::poison::apply(u);
    EXPECT_TRUE(game::skill_effects::has_debuff(u));
    game::burn::tick(u, 1.0 / 60.0);
    EXPECT_TRUE(u->is_dead());
    EXPECT_FALSE(game::burn::is_burning(u)) << "a burn that kills clears itself first";
    end_frame();
    EXPECT_EQ(game::skill_effects::shown_status_sphere(u, game::burn::BURN_VISUAL_NAME), nullptr);

    TestUnit* dead_player = spawn(UnitKind::Player, 5, 0, "Fallen");
    // The flag is set directly, without a killing blow, to show that a burn does not take hold on
    // a unit that is already dead.
    dead_player->dead = true;
    game::burn::apply(dead_player);
    EXPECT_FALSE(game::burn::is_burning(dead_player));

    TestUnit* ally = victim();
    game::burn::apply(ally);
    game::burn::apply(ally);
    game::poison::apply(ally);
    game::skill_effects::clear_debuffs(ally);
    EXPECT_EQ(game::burn::stacks_of(ally), 0);
    EXPECT_EQ(game::poison::stacks_of(ally), 0);
    EXPECT_EQ(game::poison::speed_slow(ally), 0.0);
    EXPECT_FALSE(game::skill_effects::has_debuff(ally));
    // Clearing a unit that no longer burns, or no unit at all, must do nothing.
    game::burn::clear(ally);
    game::burn::clear(nullptr);
    EXPECT_EQ(game::burn::stacks_of(ally), 0);
}

TEST_F(BurnPoisonTest, EachStatusKeepsOneSphereThatFadesInAndGoesWithIt) {
    TestUnit* u = victim();
    for (int i = 0; i < 3; ++i) {
        game::burn::apply(u);
        game::poison::apply(u);
    }
    int burn_spheres = 0, poison_spheres = 0;
    for (eng::Node* c : u->children()) {
        // A comparison adds 1 when true, so this counts children with exactly that name.
        burn_spheres += c->name() == game::burn::BURN_VISUAL_NAME;
        poison_spheres += c->name() == game::poison::POISON_VISUAL_NAME;
    }
    EXPECT_EQ(burn_spheres, 1);
    EXPECT_EQ(poison_spheres, 1);
    auto* fire = dynamic_cast<eng::MeshInstance3D*>(u->find_child(game::burn::BURN_VISUAL_NAME));
    auto* venom = dynamic_cast<eng::MeshInstance3D*>(u->find_child(game::poison::POISON_VISUAL_NAME));
    ASSERT_TRUE(fire && venom);
    EXPECT_EQ(fire->mesh, venom->mesh) << "one shared sphere";
    EXPECT_NEAR(fire->position().y, 0.9f, 1e-6f);
    // 20 frames are a third of a second, enough for both fades to reach their full alpha.
    for (int i = 0; i < 20; ++i) tree.step(1.0 / 60.0);
    // Alpha is read from the override material because the mesh is shared: colour and fade have to
    // be kept per sphere. The cast relies on that override being a StandardMaterial.
    auto alpha = [](eng::MeshInstance3D* m) {
        return static_cast<eng::StandardMaterial*>(m->material_override.get())->albedo_color.a;
    };
    EXPECT_NEAR(alpha(fire), 0.26f, 1e-4f);
    EXPECT_NEAR(alpha(venom), 0.22f, 1e-4f);

    // Six seconds outlast the default burn. Poison is not ticked here, so its sphere must remain
    // while the burn's disappears.
    ticks(u, 6, 1.0, true);
    end_frame();
    EXPECT_EQ(game::skill_effects::shown_status_sphere(u, game::burn::BURN_VISUAL_NAME), nullptr);
    EXPECT_FALSE(fire->is_visible_in_tree()) << "the ended burn's sphere is no longer seen";
    EXPECT_EQ(game::skill_effects::shown_status_sphere(u, game::poison::POISON_VISUAL_NAME), venom);

    // The next burn shows the same sphere again, fresh: clear at first, fading in to its
    // own alpha, while the poison's stays as it was.
    game::burn::apply(u);
    // The pointer from before is still the sphere in use: an ended burn hides its sphere and keeps
    // it for the next one, so fire stays valid across the end of the frame.
    EXPECT_EQ(game::skill_effects::shown_status_sphere(u, game::burn::BURN_VISUAL_NAME), fire);
    EXPECT_TRUE(fire->is_visible_in_tree());
    EXPECT_EQ(alpha(fire), 0.0f);
    // After one frame the fade has to be under way but not finished, which rules out both a sphere
    // stuck at 0 and one that jumps to 0.26.
    tree.step(1.0 / 60.0);
    EXPECT_GT(alpha(fire), 0.0f);
    EXPECT_LT(alpha(fire), 0.26f);
    for (int i = 0; i < 20; ++i) tree.step(1.0 / 60.0);
    EXPECT_NEAR(alpha(fire), 0.26f, 1e-4f);
    EXPECT_NEAR(alpha(venom), 0.22f, 1e-4f);
    burn_spheres = 0;
    // The match by prefix also finds a second sphere whose name was given a suffix beside the
    // first.
    for (eng::Node* c : u->children()) burn_spheres += c->name().starts_with(game::burn::BURN_VISUAL_NAME);
    EXPECT_EQ(burn_spheres, 1) << "no second sphere was made";

    // A body that takes no drains still sees its status run out.
    auto* post = scene->make_child<eng::Node3D>("Post");
    // A plain node has no health to drain. Its burn still has to count down, or it would never
    // end.
    game::burn::apply(post);
    ticks(nullptr, 1, 1.0, true);
    for (int i = 0; i < 6; ++i) game::burn::tick(post, 1.0);
    EXPECT_FALSE(game::burn::is_burning(post));
}

}  // namespace
