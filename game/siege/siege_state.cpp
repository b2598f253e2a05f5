#include "game/siege/siege_state.h"

namespace game::siege_state {

bool is_siege_active_here(const eng::SceneTree*) { return false; }

}  // namespace game::siege_state
