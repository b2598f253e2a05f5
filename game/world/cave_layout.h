#pragma once
// The twenty caves as places: their names and titles, the network of their doors, what a
// cave's scene file must hold (written as rules of the scene checker), and the plans the
// scene generator builds the cave files from.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/var.h"

namespace game::cave_layout {

constexpr int CAVE_COUNT = 20;
/// Half the side of every cave's square floor; the doors stand on the walls there.
constexpr float ROOM_HALF = 32.0f;
/// The game's own word for the caves, which every title is built on.
constexpr std::string_view CAVE_WORD = "废弃矿洞";
constexpr std::array<int, 5> TWO_LEVEL_CAVES = {3, 7, 11, 15, 19};
/// The way out: the first cave's north door and the forest edge's cave mouth.
constexpr std::string_view EXIT_SCENE = "scenes/ForestEdge";
constexpr std::string_view EXIT_PORTAL = "PortalCave";
/// Where the way out sets the player down: in the mouth's lane, north of the mouth.
constexpr glm::vec3 EXIT_ARRIVAL{-1.938f, 0.2f, 11.744f};
/// A cave arrival lies this far in from the door that leads back.
constexpr float ARRIVAL_INWARD = 4.0f;
constexpr float ARRIVAL_HEIGHT = 0.2f;
/// The upper platform of the two-level caves.
constexpr float PLATFORM_TOP = 3.0f;
constexpr float PLATE_SIDE = 4.0f;
constexpr float PLATE_THICK_MAX = 0.5f;
constexpr std::string_view SIGN_HINT_START = "前方是";

/// One door of a cave: the cave, the wall it stands on (N, E, S, W) and the cave it leads
/// to (0: out to the forest edge).
struct Door {
    int cave;
    char side;
    int to;
};
/// The 47 doors, by cave, each cave's in the order north, east, south, west: the way out,
/// then 23 passages both ways.
extern const std::array<Door, 47> DOORS;

/// "Cave07", "scenes/Cave07", "废弃矿洞 7".
std::string cave_id(int index);
std::string cave_path(int index);
std::string cave_title(int index);
/// The index in a cave's name ("Cave07" → 7); 0 for anything else.
int cave_index_of(std::string_view name);
bool is_two_level(int index);
/// "Portal_N" and "Sign_N" for the door on the north wall.
std::string portal_name(char side);
std::string sign_name(char side);
/// Where a door stands (at the portal height), from the portal registry's row of its cave.
glm::vec3 door_point(int cave, char side);
/// The scene a door leads to, and where it sets the player down there.
std::string door_target(const Door& door);
glm::vec3 door_arrival(const Door& door);
/// In from a door on its wall by ARRIVAL_INWARD, at ARRIVAL_HEIGHT.
glm::vec3 inward_of(const glm::vec3& door);

/// A scene driven by the cave driver.
bool is_cave_scene(const eng::Node& root);

/// The cave rules: the root named as its file, `room_half` 32, `cave_index` from the name,
/// `mezzanine` and the upper platform exactly in the two-level caves, the spawn marker
/// outside the kept-clear zones, doors on the walls at the portal height with a signpost
/// each.
void check_cave(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems);

/// The generator's plans of the twenty caves from one cave plan: the plan gives the look
/// (`seed`, `decor`, `lights`, `portal_box`, `spawn`); the doors, titles and platforms
/// come from the tables here.
std::vector<eng::Dict> expand_plan(const eng::Dict& cave_plan);

void register_rules();

}  // namespace game::cave_layout
