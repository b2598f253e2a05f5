/*
 * Sets units on fire and keeps one burn record per unit in a shared lasting-damage table. A hit
 * enters through on_fire_damage, which checks the skill's element and rolls the attacker's passive
 * chance before it calls apply. apply adds a stack, overwrites the record's other values and shows
 * the sphere; tick then lets the table work through the record, using the rate stored here.
 */
#include "game/combat/burn.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "game/base/combat_unit.h"
#include "game/combat/element_system.h"
#include "game/combat/lasting_damage.h"
#include "game/combat/passive_triggers.h"
#include "game/combat/skill_targeting.h"
#include "game/combat/skill_visuals.h"
#include "game/combat/status_drain.h"

namespace game::burn {

namespace {

// Adds the burn's own rate and stack cap to the stack count, time and source that the shared table
// works with.
struct BurnRecord : lasting_damage::Stacks {
    double dps = DEFAULT_DPS;
    int64_t max = DEFAULT_MAX_STACKS;
};

lasting_damage::Table<BurnRecord> g_burns(status_drain::Kind::Burn, BURN_VISUAL_NAME);

constexpr glm::vec4 SPHERE_COLOUR{1.0f, 0.45f, 0.1f, 0.26f};
constexpr glm::vec3 SPHERE_GLOW{1.0f, 0.35f, 0.05f};
constexpr float SPHERE_GLOW_ENERGY = 1.1f;

bool is_fire_skill(std::string_view skill_id) {
    const std::vector<std::string> elements = element_system::skill_elements(passive_skills::skill_entry_of(skill_id));
    return std::find(elements.begin(), elements.end(), "fire") != elements.end();
}

}  // namespace

void apply(eng::Node* target, double dps, double duration, int64_t max_stacks, eng::Node* source) {
    // As with poison: the ground a field lies on never burns.
    if (!target || !combat_unit_of(target) || skill_effects::is_dead(target)) return;
    BurnRecord& rec = g_burns.at(target);
    const int64_t cap = std::max<int64_t>(1, max_stacks);
    // With a cap of 3, repeated hits give 1, 2, 3, 3. A later hit with a lower cap also cuts the
    // count: 5 stacks under a cap of 3 become 3. A cap of 0 or less counts as 1.
    rec.stacks = std::min(rec.stacks + 1, cap);
    // Time and rate are replaced, not added, so the latest hit decides both, even when it is
    // weaker. NaN becomes the shortest duration here and a rate of 0 below, which keeps it out of
    // the record.
    rec.time = std::isnan(duration) ? MIN_DURATION : std::max(MIN_DURATION, duration);
    rec.dps = std::isnan(dps) ? 0.0 : std::max(0.0, dps);
    rec.max = cap;
    rec.source = source;
    skill_effects::_status_sphere(target, BURN_VISUAL_NAME, SPHERE_COLOUR, SPHERE_GLOW, SPHERE_GLOW_ENERGY);
}

void on_fire_damage(eng::Node* attacker, eng::Node* target, std::string_view skill_id) {
    // A unit never ignites itself, and damage without a skill id cannot burn because there is no
    // element to look up.
    if (!target || !attacker || target == attacker || skill_id.empty()) return;
    if (!is_fire_skill(skill_id)) return;
    const passive_skills::BurnConfig config = passive_skills::burn_config(attacker);
    // Tested before the roll, so attackers without the passive use up no random number. The roll
    // must be strictly below the chance: 0.25 against 0.25 does not burn.
    if (!(config.chance > 0.0)) return;
    if (!(eng::random::randf() < config.chance)) return;
    apply(target, config.dps, config.duration, config.max_stacks, attacker);
}

void keep_sphere(eng::Node* unit) {
    skill_effects::_keep_status_sphere(unit, BURN_VISUAL_NAME, SPHERE_COLOUR, SPHERE_GLOW, SPHERE_GLOW_ENERGY);
}

void make_room(size_t units) { g_burns.make_room(units); }

void tick(eng::Node* unit, double delta) {
    // The callback returns the bare rate, not multiplied by the stacks.
    g_burns.tick(unit, delta, [](const BurnRecord& rec, eng::Node*) { return rec.dps; });
}

void clear(eng::Node* unit) { g_burns.clear(unit); }

void clear_all() { g_burns.clear_all(); }

int64_t stacks_of(const eng::Node* unit) { return g_burns.stacks_of(unit); }

// Rests on the stack count, not on the rate, so a burn with a rate of 0 still counts as burning.
bool is_burning(const eng::Node* unit) { return stacks_of(unit) > 0; }

double dps_of(const eng::Node* unit) {
    // The stored rate as apply left it, without the stacks; 0 for a unit that has no record.
    const BurnRecord* rec = g_burns.find(unit);
    return rec ? rec->dps : 0.0;
}

double time_left(const eng::Node* unit) { return g_burns.time_left(unit); }

}  // namespace game::burn
