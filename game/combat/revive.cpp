#include "game/combat/revive.h"

namespace game::skill_effects {

bool try_revive(eng::Node*) { return false; }
double revive_cooldown_left(const eng::Node*) { return 0.0; }
void _tick_revive_cooldown(eng::Node*, double) {}

}  // namespace game::skill_effects
