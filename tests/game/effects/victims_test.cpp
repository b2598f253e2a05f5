// Who each effect object strikes: the shooter's enemies and the practice target, never
// the shooter itself or its friends, pets, citizens, the stealthed or the dead (the two falling strikes hit
// every fighting body in reach), and when a flying object ends.

#include <functional>

#include "effect_fixture.h"

namespace {

using testing_support::EffectTest;
using testing_support::TestUnit;
using testing_support::UnitKind;

enum Who { Enemy, Ally, OwnPet, Citizen, Stealthed, Dead, Dummy, WallBlock, WHO_COUNT };
constexpr const char* WHO_NAMES[] = {"enemy", "ally", "own pet", "citizen", "stealthed enemy", "dead enemy", "dummy", "wall"};

struct Row {
    const char* script;
    const char* skill_id;
    double dist;
    float at;         ///< where the body stands on the cast line
    double wait;      ///< seconds for the object to reach it
    double lifetime;  ///< seconds after which the object must be gone
    bool flies;       ///< a projectile that is used up by its victim and flies through the rest
    bool hits_all;    ///< strikes every fighting body in reach, friends included
};

constexpr Row ROWS[] = {
    {"scripts/arrow", "", 10, 3.0f, 0.3, 0.6, true, false},
    {"scripts/fireball", "fireball", 6, 3.0f, 0.3, 0.6, true, false},
    {"scripts/ice_cone", "ice_cone", 6, 3.0f, 0.3, 0.6, true, false},
    {"scripts/lightning", "lightning_chain", 6, 3.0f, 0.05, 0.5, false, false},
    {"scripts/laser", "laser", 6, 3.0f, 0.05, 0.5, false, false},
    {"scripts/backstab", "backstab", 3, 0.8f, 0.05, 0.4, false, false},
    {"scripts/sap", "mugging", 3, 1.5f, 0.05, 0.4, false, false},
    {"scripts/sneak_attack", "sneak_attack", 5, 2.0f, 0.05, 0.4, false, false},
    {"scripts/arc_slash", "arc_slash", 3, 2.0f, 0.1, 0.6, false, false},
    {"scripts/arc_wave", "triple_slash", 3, 2.0f, 0.3, 2.0, false, false},
    {"scripts/meteor", "meteor", 5, 5.0f, 1.0, 1.2, false, true},
    {"scripts/greatsword_drop", "greatsword_art", 4, 4.0f, 0.6, 1.2, false, true},
    {"scripts/earthquake", "earthquake", 0, 2.0f, 0.05, 1.5, false, false},
    {"scripts/rift", "rift", 6, 3.0f, 0.05, 8.6, false, false},
    {"scripts/spike_field", "spike_field", 5, 5.0f, 0.05, 1.3, false, false},
    {"scripts/thunder_field", "thunder_strike", 6, 6.0f, 0.05, 1.0, false, false},
};

class Victims : public EffectTest {
protected:
    TestUnit* shooter = nullptr;

    /// What the object did to one body of the kind: hit points it lost, and whether the
    /// object was still there right after reaching it.
    struct Outcome {
        bool struck = false;
        bool still_flying = false;
        bool gone_at_end = false;
    };

    Outcome run(const Row& row, Who who) {
        shooter->set_global_position({0, 0, 0});
        shooter->face(1, 0);
        const float x = row.at;
        TestUnit* unit = nullptr;
        game::TrainingTarget* target = nullptr;
        eng::StaticBody3D* block = nullptr;
        switch (who) {
            case Enemy: unit = enemy(x); break;
            case Ally: unit = ally_of(shooter, x); break;
            case OwnPet: unit = pet_of(shooter, x); break;
            case Citizen:
                unit = body(UnitKind::Character, x, 0, "Citizen");
                unit->citizen = true;
                break;
            case Stealthed:
                unit = enemy(x);
                unit->stealthed = true;
                break;
            case Dead:
                unit = enemy(x);
                unit->dead = true;
                break;
            case Dummy: target = dummy(x); break;
            case WallBlock: block = wall({x, 1.0f, 0}, {0.4f, 2.0f, 3.0f}); break;
            case WHO_COUNT: break;
        }
        // A wall only matters to a character's objects, whose mask holds the obstacle layer.
        const uint32_t mask = who == WallBlock ? 7 : 6;
        eng::NodeRef<> object;
        if (std::string_view(row.script) == "scripts/arrow") {
            object = eng::NodeRef<>(fire_arrow(shooter, 40, row.dist));
        } else if (game::SkillEffectObject* made = cast(shooter, row.script, row.skill_id, 40, 40, row.dist, mask)) {
            object = eng::NodeRef<>(made->effect_node());
        }
        EXPECT_TRUE(alive(object)) << row.script;
        seconds(row.wait);
        Outcome out;
        if (unit) out.struck = unit->hp_now < unit->max_hp;
        if (target) out.struck = target->hp() < target->max_hp;
        out.still_flying = alive(object);
        seconds(row.lifetime);
        out.gone_at_end = !alive(object);

        if (unit) unit->queue_free();
        if (target && target->is_inside_tree()) target->queue_free();
        if (block) block->queue_free();
        shooter->pets[0] = eng::NodeRef<>();
        step();
        return out;
    }
};

TEST_F(Victims, EveryObjectStrikesItsShootersFoesAndPassesOverEveryoneElse) {
    shooter = body(UnitKind::Player, 0, 0, "Player");
    for (const Row& row : ROWS) {
        for (int w = 0; w < WHO_COUNT; ++w) {
            const Who who = Who(w);
            SCOPED_TRACE(std::string(row.script) + " / " + WHO_NAMES[w]);
            const Outcome out = run(row, who);
            bool expect_struck = who == Enemy || who == Dummy;
            // The falling strikes ask only whether a body takes damage; the dead lose nothing.
            if (row.hits_all) expect_struck = who != Dead && who != WallBlock;
            EXPECT_EQ(out.struck, expect_struck);
            if (row.flies) {
                // The arrow asks only whether a body is a foe: a corpse in its way takes it, for nothing.
                const bool used_up = expect_struck || (who == Dead && std::string_view(row.script) == "scripts/arrow");
                EXPECT_EQ(out.still_flying, !used_up) << "a projectile is used up by its victim alone";
            }
            EXPECT_TRUE(out.gone_at_end) << "every object ends";
            EXPECT_EQ(shooter->hp_now, shooter->max_hp) << "the shooter is never struck";
        }
    }
}

TEST_F(Victims, AnObjectWhoseShooterIsGoneIsHostileToEveryFightingBody) {
    TestUnit* caster = body(UnitKind::Player, 0, 0, "Player");
    TestUnit* pet = pet_of(caster, 3.0f);
    game::SkillEffectObject* fireball = cast(caster, "scripts/fireball", "fireball", 0, 50, 6);
    ASSERT_NE(fireball, nullptr);
    caster->queue_free();
    step();
    seconds(0.3);
    EXPECT_LT(pet->hp_now, pet->max_hp) << "with no shooter, the pet is no friend of anyone";
}

}  // namespace
