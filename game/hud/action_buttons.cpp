#include "game/hud/action_buttons.h"

#include <SDL_keycode.h>

#include <string>

#include "engine/input/input_map.h"

namespace game::action_buttons {

void register_quick_actions() {
    eng::InputMap& map = eng::InputMap::instance();
    for (int i = 1; i <= 9; ++i) {
        const std::string action = "quick_slot_" + std::to_string(i);
        if (map.has_action(action)) continue;
        map.add_action(action);
        map.action_add_key(action, SDLK_0 + i);
    }
}

}  // namespace game::action_buttons
