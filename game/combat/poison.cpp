#include "game/combat/poison.h"

#include <algorithm>

#include "engine/core/random.h"
#include "game/base/combat_unit.h"
#include "game/combat/lasting_damage.h"
#include "game/combat/passive_triggers.h"
#include "game/combat/skill_targeting.h"
#include "game/combat/skill_visuals.h"
#include "game/combat/status_drain.h"

namespace game::poison {

namespace {

lasting_damage::Table<lasting_damage::Stacks> g_poisons(status_drain::Kind::Poison, POISON_VISUAL_NAME);

constexpr glm::vec4 SPHERE_COLOUR{0.3f, 0.85f, 0.2f, 0.22f};
constexpr glm::vec3 SPHERE_GLOW{0.2f, 0.7f, 0.15f};
constexpr float SPHERE_GLOW_ENERGY = 0.8f;

}  // namespace

void on_physical_damage(eng::Node* attacker, eng::Node* target, double phys) {
    if (!target || target == attacker || !(phys > 0.0)) return;
    if (passive_skills::is_poison_immune(target)) return;
    const double chance = passive_skills::poison_chance(attacker);
    if (!(chance > 0.0)) return;
    if (eng::random::randf() < chance) apply(target, attacker);
}

void apply(eng::Node* target, eng::Node* source) {
    // A field also finds the ground it lies on: only a fighting unit is poisoned (its
    // record ticks with the unit; on anything else it, and its sphere, would never end).
    if (!target || !combat_unit_of(target) || passive_skills::is_poison_immune(target)) return;
    lasting_damage::Stacks& rec = g_poisons.at(target);
    rec.stacks = std::min(rec.stacks + 1, MAX_STACKS);
    rec.time = DURATION;
    rec.source = source;
    skill_effects::_status_sphere(target, POISON_VISUAL_NAME, SPHERE_COLOUR, SPHERE_GLOW, SPHERE_GLOW_ENERGY);
}

void keep_sphere(eng::Node* unit) {
    skill_effects::_keep_status_sphere(unit, POISON_VISUAL_NAME, SPHERE_COLOUR, SPHERE_GLOW, SPHERE_GLOW_ENERGY);
}

void make_room(size_t units) { g_poisons.make_room(units); }

void tick(eng::Node* unit, double delta) {
    // A share of the hit points of the moment: poison alone never empties them in frame steps.
    g_poisons.tick(unit, delta, [](const lasting_damage::Stacks&, eng::Node* u) {
        return skill_effects::_unit_hp(u) * DRAIN_PCT_PER_STACK;
    });
}

void clear(eng::Node* unit) { g_poisons.clear(unit); }

int64_t stacks_of(const eng::Node* unit) { return g_poisons.stacks_of(unit); }

bool is_poisoned(const eng::Node* unit) { return stacks_of(unit) > 0; }

double time_left(const eng::Node* unit) { return g_poisons.time_left(unit); }

double speed_slow(const eng::Node* unit) { return SPEED_PER_STACK * double(stacks_of(unit)); }

void reset() { g_poisons.clear_all(); }

}  // namespace game::poison
