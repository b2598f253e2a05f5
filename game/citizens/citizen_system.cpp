#include "game/citizens/citizen_system.h"

namespace game::citizen_system {

std::vector<eng::Node*> rebuild_for_scene(eng::Node*, eng::Node*, std::string_view) { return {}; }

}  // namespace game::citizen_system
