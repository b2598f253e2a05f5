#pragma once
// The revive passive: a unit whose hit points fall to 0 may come back once its pause
// allows. Until the transfer skills land no unit revives.

namespace eng {
class Node;
}

namespace game::skill_effects {

/// Tries the unit's revive passive; true when the unit was revived (its death is skipped).
bool try_revive(eng::Node* unit);
/// Seconds left of the unit's revive pause.
double revive_cooldown_left(const eng::Node* unit);
/// Counts the revive pause down (the per-unit tick runs it).
void _tick_revive_cooldown(eng::Node* unit, double delta);

}  // namespace game::skill_effects
