#pragma once
// Burn: a stacking damage-over-time status kept per unit, ticked by every living body
// once per physics frame right after poison. Until the burn rules land these answer as
// for a unit that never burns.

#include <string_view>

namespace eng {
class Node;
}

namespace game::burn {

/// Advances the unit's burn by a physics frame.
void tick(eng::Node* unit, double delta);
/// After a skill hit that cost the target hit points: the attacker's fire passives may
/// set the target burning when the skill is a fire skill.
void on_fire_damage(eng::Node* attacker, eng::Node* target, std::string_view skill_id);
/// Whether the unit burns.
bool is_burning(const eng::Node* unit);
/// Ends the unit's burn.
void clear(eng::Node* unit);

}  // namespace game::burn
