#pragma once
// The refugees waiting in the four main cities for someone to take them in.

#include <string_view>

namespace eng {
class Node;
}

namespace game::refugee_system {

/// In GreenCity, MapleCity, NorthWasteCity and FrostCity: the city's unrecruited refugees.
/// @note Spawns nothing yet: the refugee slots come with the town's people.
void spawn_for_scene(eng::Node* scene_root, eng::Node* player, std::string_view scene_name);

}  // namespace game::refugee_system
