#pragma once
// Poison: stacks kept per unit that drain hit points and slow movement, ticked by every
// living body once per physics frame before burn. Until the poison rules land these
// answer as for a unit that is never poisoned.

namespace eng {
class Node;
}

namespace game::poison {

/// Advances the unit's poison by a physics frame.
void tick(eng::Node* unit, double delta);
/// After physical damage that cost the target hit points: the attacker's poison passives
/// may poison it.
void on_physical_damage(eng::Node* attacker, eng::Node* target, double phys);
/// Movement taken off the unit's speed by its poison stacks.
double speed_slow(const eng::Node* unit);
/// Whether the unit is poisoned.
bool is_poisoned(const eng::Node* unit);
/// Ends the unit's poison.
void clear(eng::Node* unit);

}  // namespace game::poison
