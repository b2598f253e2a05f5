#pragma once
// The skill dispatcher: a cast skill is either carried out at once on units (buffs,
// heals, shields, control effects, transfers, drains) or by an effect object the caster
// spawns. `apply` decides by the entry's `buff` kind, falls back to the heal for an entry
// that heals, and answers whether it carried the skill out.
//
// The caster has already checked and paid the cast (mana and cooldown) before it calls
// `apply`, and carries out "shield", "stealth" and "clone" itself; on false it spawns
// the entry's effect object. Every kind answers true whether or not it found anyone.
//
// Durations the kinds mark as scaled are multiplied by the caster's element duration
// factor, for a skill with elements and no damage, heal, shield or drain output; nothing
// else is (not the drains, distances, radii, shares or amounts).

#include <string_view>

#include "engine/core/var.h"

namespace eng {
class Node;
}

namespace game::skill_effects {

/// Radius of the pulse a refresh shows.
constexpr double REFRESH_PULSE_RADIUS = 3.0;

/// Carries the skill out on units; false when the caster shall spawn the entry's effect
/// object instead: an unknown id, a missing caster, a `stat_mod` entry with neither map,
/// or a kind the table does not hold (the empty text, "shield", "stealth", "clone", any
/// other) on an entry that does not heal.
bool apply(eng::Node* caster, std::string_view skill_id);
/// The element duration factor of the entry for the caster (1.0 unless the skill has an
/// element and no output).
double duration_factor(const eng::Node* caster, const eng::Dict& entry);
/// Clears every running cooldown of the caster but the skill's own (the refresh).
void _refresh_cooldowns(eng::Node* caster, std::string_view keep);

}  // namespace game::skill_effects
