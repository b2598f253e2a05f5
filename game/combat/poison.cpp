#include "game/combat/poison.h"

namespace game::poison {

void tick(eng::Node*, double) {}
void on_physical_damage(eng::Node*, eng::Node*, double) {}
double speed_slow(const eng::Node*) { return 0.0; }
bool is_poisoned(const eng::Node*) { return false; }
void clear(eng::Node*) {}

}  // namespace game::poison
