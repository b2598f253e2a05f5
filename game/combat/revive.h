#pragma once
// The revive passive: a unit whose hit points fall to 0 comes back with a share of its
// maximum when its pause allows and it can pay the mana. The damage intake and the
// characters' poison and burn drains try it before death.

#include <optional>

namespace eng {
class Node;
}

namespace game::skill_effects {

struct ReviveConfig {
    double pct = 0.0;   ///< share of the maximum hit points restored
    double mana = 0.0;  ///< mana paid
    double cd = 0.0;    ///< seconds before the next revive
};

/// The first passive of the unit's skill repository (the learned skills, also for the
/// player) with `revive_hp_percent` above 0; none without one.
std::optional<ReviveConfig> revive_config(const eng::Node* unit);
/// Revives the unit when its pause is over, it has a revive passive and a maximum, and
/// it can pay the mana: the mana is paid, the pause starts, its hit points become the
/// larger of 1 and the maximum × pct (never above the maximum) and the revive column
/// shows. Poison, burn and other states stay. True when it revived (its death is skipped).
/// @note Too little mana: nothing is paid or started, and the unit dies.
bool try_revive(eng::Node* unit);
/// Seconds left of the unit's revive pause.
double revive_cooldown_left(const eng::Node* unit);
/// Counts the revive pause down, not below 0 (the per-unit tick runs it).
void _tick_revive_cooldown(eng::Node* unit, double delta);
/// Forgets every unit's revive pause (skill_effects::reset runs it).
void _reset_revive();

}  // namespace game::skill_effects
