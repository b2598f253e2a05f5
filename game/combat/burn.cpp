#include "game/combat/burn.h"

namespace game::burn {

void tick(eng::Node*, double) {}
void on_fire_damage(eng::Node*, eng::Node*, std::string_view) {}
bool is_burning(const eng::Node*) { return false; }
void clear(eng::Node*) {}

}  // namespace game::burn
