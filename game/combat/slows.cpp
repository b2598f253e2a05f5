#include "game/combat/slows.h"

#include <algorithm>

#include "game/base/combat_unit.h"
#include "game/combat/poison.h"

namespace game::skill_effects {

double attack_speed_mult(const eng::Node*) { return 1.0; }
double move_speed_mult(const eng::Node*) { return 1.0; }
double slow_left(const eng::Node*) { return 0.0; }

double effective_move_speed(const eng::Node* unit) {
    const CombatUnit* u = combat_unit_of(unit);
    if (!u) return 0.0;
    const double raw = (u->move_speed() + u->_total_stat("speed") - poison::speed_slow(unit)) * move_speed_mult(unit);
    return std::min(std::max(0.0, raw), MOVE_SPEED_CAP);
}

double total_attack_speed(const eng::Node* unit) {
    const CombatUnit* u = combat_unit_of(unit);
    const double stat = u ? u->_total_stat("attack_speed") : 0.0;
    return std::max(ATTACK_SPEED_FLOOR, (1.0 + stat) * attack_speed_mult(unit));
}

void _tick_slows(eng::Node*, double) {}

}  // namespace game::skill_effects
