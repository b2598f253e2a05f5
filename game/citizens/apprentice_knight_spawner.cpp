#include "game/citizens/apprentice_knight_spawner.h"

namespace game::apprentice_knight_spawner {

void spawn_if_teamed(eng::Node*, eng::Node*) {}

}  // namespace game::apprentice_knight_spawner
