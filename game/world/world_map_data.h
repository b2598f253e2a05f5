#pragma once
// The world map's data file, data/world_map.json, as the scenes and the game's tables make
// it: the four regions, one card per titled outdoor scene (its ground rectangle, its gates
// labelled with the title of the scene they lead to, its residents and the names of its
// monsters), the deep forest's grid of cells, where every resident stands, and the cave
// network. The card layout of each region is a small hand-kept grid below; everything
// else is read from the scene files under the data root and from the code's tables, so
// rerunning the writer after a scene or a table changes brings the map up to date.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/var.h"
#include "game/world/deep_cell.h"

namespace game::world_map_data {

constexpr std::string_view PATH = "data/world_map.json";

/// One region of the map: its id, its title and where its grid starts (map units).
struct Region {
    std::string_view id;
    std::string_view title;
    float origin_x, origin_y;
};
constexpr std::array<Region, 4> REGIONS = {{
    {"green", "绿缘地区", 0.0f, 0.0f},
    {"maple", "枫叶地区", 1800.0f, 0.0f},
    {"northwaste", "北荒地区", 3600.0f, 0.0f},
    {"frost", "极寒地区", 5400.0f, 0.0f},
}};

/// A card's place: its region and its column and row in the region's grid (north up).
/// The deep forest spans two columns and two rows and takes fractional places.
struct CardPlace {
    std::string_view scene;
    std::string_view region;
    float col, row;
};
extern const std::array<CardPlace, 52> CARD_PLACES;
/// One grid step in map units; a card is its scene's ground, one map unit per metre, centred in its step.
constexpr float GRID_PITCH = 180.0f;

/// The deep forest's grid, as its driver lays it out (nine cells of 96 m around the scene origin).
constexpr std::string_view DEEP_SCENE = deep_cell::SCENE_ID;
constexpr float DEEP_CELL_HALF = deep_cell::CELL_HALF;
/// The gate back to the camp: the south side of the south-east cell.
constexpr float DEEP_CAMP_GATE_X = deep_cell::CAMP_GATE_X;
constexpr float DEEP_CAMP_GATE_Z = deep_cell::EDGE;

/// The cave network's diagram: one column per step from the way out, one row per cave of a step.
constexpr float MINE_PITCH_X = 200.0f;
constexpr float MINE_PITCH_Y = 92.0f;
constexpr float MINE_NODE_W = 150.0f;
constexpr float MINE_NODE_H = 64.0f;

/// The map as the scene files under `data_root` and the tables make it; null, with the
/// reason, when a scene of the table is missing or unreadable or the character data is.
std::optional<eng::Dict> build(const std::string& data_root, std::string* why = nullptr);
/// The file's text: one scene card, region or cave per line, so a change shows as what it touches.
std::string file_text(const eng::Dict& map);

}  // namespace game::world_map_data
