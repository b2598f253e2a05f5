#include "game/citizens/apprentice_knight_spawner.h"

#include "game/base/game_state.h"

namespace game::apprentice_knight_spawner {

void spawn_if_teamed(eng::Node*, eng::Node*) {}

bool revive_knight_anywhere() {
    if (!game_state::is_slain(KNIGHT_TYPE)) return false;
    game_state::clear_slain(KNIGHT_TYPE);
    return true;
}

}  // namespace game::apprentice_knight_spawner
