#include "game/combat/poison.h"

#include <algorithm>

#include "engine/core/random.h"
#include "game/base/unit_table.h"
#include "game/combat/passive_triggers.h"
#include "game/combat/skill_targeting.h"
#include "game/combat/skill_visuals.h"
#include "game/combat/status_drain.h"

namespace game::poison {

namespace {

struct PoisonRecord {
    int64_t stacks = 0;
    double time = 0.0;
    eng::NodeRef<> source;
};

UnitTable<PoisonRecord> g_poisons;
UnitTable<status_drain::Number> g_numbers;

constexpr glm::vec4 SPHERE_COLOUR{0.3f, 0.85f, 0.2f, 0.22f};
constexpr glm::vec3 SPHERE_GLOW{0.2f, 0.7f, 0.15f};
constexpr float SPHERE_GLOW_ENERGY = 0.8f;

void forget(eng::Node* unit) {
    g_poisons.erase(unit->id());
    g_numbers.erase(unit->id());
}

}  // namespace

void on_physical_damage(eng::Node* attacker, eng::Node* target, double phys) {
    if (!target || target == attacker || !(phys > 0.0)) return;
    if (passive_skills::is_poison_immune(target)) return;
    const double chance = passive_skills::poison_chance(attacker);
    if (!(chance > 0.0)) return;
    if (eng::random::randf() < chance) apply(target, attacker);
}

void apply(eng::Node* target, eng::Node* source) {
    if (!target || passive_skills::is_poison_immune(target)) return;
    PoisonRecord& rec = g_poisons[target->id()];
    rec.stacks = std::min(rec.stacks + 1, MAX_STACKS);
    rec.time = DURATION;
    rec.source = source;
    skill_effects::_status_sphere(target, POISON_VISUAL_NAME, SPHERE_COLOUR, SPHERE_GLOW, SPHERE_GLOW_ENERGY);
}

void tick(eng::Node* unit, double delta) {
    PoisonRecord* rec = unit ? g_poisons.find(unit->id()) : nullptr;
    if (!rec) return;
    if (rec->stacks <= 0) {
        forget(unit);
        return;
    }

    // A share of the hit points of the moment: poison alone never empties them in frame steps.
    const double amount = skill_effects::_unit_hp(unit) * DRAIN_PCT_PER_STACK * double(rec->stacks) * delta;
    status_drain::drain(unit, amount, rec->source.get(), delta, status_drain::Kind::Poison, g_numbers[unit->id()]);

    rec = g_poisons.find(unit->id());
    if (!rec) return;
    rec->time -= delta;
    if (rec->time <= 0.0) clear(unit);
}

void clear(eng::Node* unit) {
    if (!unit) return;
    forget(unit);
    skill_effects::_free_mark(unit, POISON_VISUAL_NAME);
}

int64_t stacks_of(const eng::Node* unit) {
    const PoisonRecord* rec = unit ? g_poisons.find(unit->id()) : nullptr;
    return rec ? rec->stacks : 0;
}

bool is_poisoned(const eng::Node* unit) { return stacks_of(unit) > 0; }

double time_left(const eng::Node* unit) {
    const PoisonRecord* rec = unit ? g_poisons.find(unit->id()) : nullptr;
    return rec ? rec->time : 0.0;
}

double speed_slow(const eng::Node* unit) { return SPEED_PER_STACK * double(stacks_of(unit)); }

void reset() {
    g_poisons.clear();
    g_numbers.clear();
}

}  // namespace game::poison
