#include "game/citizens/refugee_system.h"

namespace game::refugee_system {

void spawn_for_scene(eng::Node*, eng::Node*, std::string_view) {}

}  // namespace game::refugee_system
