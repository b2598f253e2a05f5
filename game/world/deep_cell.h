#pragma once
// The deep forest: one scene showing one cell of a 3 × 3 grid at a time, its trees,
// rocks, ground cover and the camp gate's signpost built in code at every start.
// This holds the grid (its cells, their sides and monsters), the model tables of the
// layout and the list the loading paths warm. Nothing here needs a scene, so the world
// map and the tools read the grid from this header alone.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace game::deep_cell {

constexpr std::string_view SCENE_ID = "ForestDeep";
constexpr std::string_view SCENE_PATH = "scenes/ForestDeep";

// ---- the grid ------------------------------------------------------------------------------

/// One cell: its id, row (0 the north row), column (0 the west column), layout seed and title.
struct Cell {
    std::string_view id;
    int r, c;
    uint64_t seed;
    std::string_view title;
    bool center = false;
};
constexpr std::array<Cell, 9> CELLS = {{
    {"NW", 0, 0, 101, "森林深处·西北"},
    {"N", 0, 1, 102, "森林深处·北"},
    {"NE", 0, 2, 103, "森林深处·东北"},
    {"W", 1, 0, 104, "森林深处·西"},
    {"C", 1, 1, 105, "森林深处", true},
    {"E", 1, 2, 106, "森林深处·东"},
    {"SW", 2, 0, 107, "森林深处·西南"},
    {"S", 2, 1, 108, "森林深处·南"},
    {"SE", 2, 2, 109, "森林深处·东南"},
}};
/// The entry cell, and the one opened when no known cell is asked for.
constexpr std::string_view CELL_SE = "SE";
/// Every cell is a square of this half side, centred on the scene origin.
constexpr float CELL_HALF = 48.0f;
/// Walls and portals stand this far from a cell's centre.
constexpr float EDGE = 47.5f;
/// The camp gate on the south side of `SE`: its centre's x and its width.
constexpr float CAMP_GATE_X = 34.0f;
constexpr float CAMP_GATE_W = 16.0f;
/// The grid's centre cell; the whole grid spans 3 × 2 × CELL_HALF around its centre.
constexpr int CENTER_ROW = 1, CENTER_COL = 1;
constexpr glm::vec2 GRID_CENTER{0.0f, 0.0f};
constexpr float GRID_HALF = 3.0f * CELL_HALF;

/// The cell of an id, or null for anything else (the empty text included).
const Cell* find_cell(std::string_view id);
/// The cell of row r, column c, or null off the grid.
const Cell* cell_at(int r, int c);
/// Where a cell's origin lies in the grid's frame (the centre cell's origin at GRID_CENTER).
glm::vec2 grid_offset(const Cell& cell);

/// The sides in the order a cell is built: north (−z), south (+z), west (−x), east (+x).
enum class Side { N, S, W, E };
constexpr std::array<Side, 4> SIDES = {Side::N, Side::S, Side::W, Side::E};
/// The id of the cell one step from (r, c) toward the side; empty when no cell is there.
std::string_view neighbor_id(Side side, int r, int c);
/// The one way out of the grid: the south side of the entry cell leads to the camp.
constexpr bool is_camp_gate(const Cell& cell, Side side) { return cell.id == CELL_SE && side == Side::S; }

// ---- the cells' monsters -------------------------------------------------------------------

/// One quota of a cell: a type, its level range and how many stand in the cell.
struct Quota {
    std::string_view cell;
    std::string_view type;
    int lv_min, lv_max, count;
};
/// Every cell's quotas, in refill tie-break order within a cell.
constexpr std::array<Quota, 15> CELL_MONSTERS = {{
    {"SE", "mushnub", 4, 7, 40},
    {"SW", "mushnub_big", 5, 8, 40},
    {"NW", "mushnub_elite", 5, 8, 40},
    {"NE", "mushnub_boss", 5, 8, 20},
    {"NE", "mushnub_evolved", 5, 8, 20},
    {"E", "mushnub_boss", 7, 11, 20},
    {"E", "mushnub_evolved", 7, 11, 20},
    {"W", "mushnub_big", 9, 13, 20},
    {"W", "mushnub_evolved_big", 9, 13, 20},
    {"S", "mushnub", 11, 15, 20},
    {"S", "mushnub_evolved_elite", 11, 15, 20},
    {"N", "mushnub_elite", 13, 17, 20},
    {"N", "mushnub_evolved_boss", 13, 17, 20},
    {"C", "mushroom_king", 15, 19, 20},
    {"C", "mushroom_king_elite", 15, 19, 20},
}};
/// The quotas of one cell, in table order.
std::vector<Quota> quotas_of(std::string_view cell);
/// What every cell's quotas sum to.
constexpr int CELL_MONSTER_MAX = 40;
/// The centre cell's boss, outside every quota.
constexpr std::string_view DEEP_BOSS = "mushroom_king_boss";
constexpr int DEEP_BOSS_LEVEL = 22;

/// The two model packs the layout draws from.
constexpr std::string_view SK = "kenney_survival-kit/Models/GLB format/";
constexpr std::string_view MF = "kenney_mini-forest_1.0/Models/GLB format/";

/// One model of the layout's tables: its key, its pack folder and its file there, the range
/// its uniform scale is drawn from, and per unit of scale the collision cylinder's radius
/// and height (trees and rocks) or the lift of its origin above the ground (decor).
struct DecorModel {
    std::string_view key;
    std::string_view folder;
    std::string_view file;
    float scale_min = 1.0f, scale_max = 1.0f;
    float radius = 0.0f, height = 0.0f;
    float lift = 0.0f;
};

constexpr std::array<DecorModel, 6> TREES = {{
    {"tree", SK, "tree.glb", 5.0f, 6.2f, 0.112f, 1.411f},
    {"tree_tall", SK, "tree-tall.glb", 4.6f, 5.8f, 0.112f, 1.711f},
    {"tree_autumn", SK, "tree-autumn.glb", 5.0f, 6.2f, 0.112f, 1.411f},
    {"tree_autumn_tall", SK, "tree-autumn-tall.glb", 4.6f, 5.8f, 0.113f, 1.711f},
    {"mf_tree", MF, "tree.glb", 4.2f, 5.2f, 0.193f, 1.684f},
    {"mf_tree_high", MF, "tree-high.glb", 3.4f, 4.2f, 0.199f, 2.284f},
}};
constexpr std::array<DecorModel, 6> ROCKS = {{
    {"rock_a", SK, "rock-a.glb", 2.4f, 3.4f, 0.325f, 0.393f},
    {"rock_b", SK, "rock-b.glb", 2.2f, 3.2f, 0.487f, 0.419f},
    {"rock_c", SK, "rock-c.glb", 2.2f, 3.2f, 0.408f, 0.51f},
    {"stones", MF, "stones.glb", 2.2f, 3.0f, 0.615f, 0.454f},
    {"rocks_low", MF, "rocks-low.glb", 2.4f, 3.4f, 0.636f, 0.523f},
    {"rocks_high", MF, "rocks-high.glb", 2.0f, 2.8f, 0.636f, 1.0f},
}};
constexpr std::array<DecorModel, 6> DECOR = {{
    {"grass", SK, "grass.glb", 2.0f, 3.4f, 0.0f, 0.0f, 0.0f},
    {"grass_large", SK, "grass-large.glb", 2.0f, 3.2f, 0.0f, 0.0f, 0.0f},
    {"plant", MF, "plant.glb", 2.4f, 3.4f, 0.0f, 0.0f, 0.0f},
    {"patch_grass", SK, "patch-grass.glb", 2.0f, 3.6f, 0.0f, 0.0f, 0.05f},
    {"mf_patch_grass", MF, "patch-grass.glb", 1.8f, 2.8f, 0.0f, 0.0f, 0.05f},
    {"rock_flat", SK, "rock-flat.glb", 1.8f, 2.8f, 0.0f, 0.0f, 0.03f},
}};
/// The flat rock of the decor is the one piece of ground cover that blocks: its cylinder per unit of scale.
constexpr std::string_view ROCK_FLAT = "rock_flat";
constexpr float ROCK_FLAT_BODY_R = 0.939f;
constexpr float ROCK_FLAT_H = 0.195f;
/// The signpost at the camp gate.
constexpr DecorModel SIGNPOST = {"signpost", SK, "signpost-single.glb"};

/// The model's resource path: its folder, then its file.
std::string model_path(const DecorModel& model);
/// The model files of the trees, rocks and ground decor in table order, then the signpost,
/// each only when the resource loader finds the file (19 paths when all are there).
/// @note A model without a file still shows as a stand-in, but there is nothing to load ahead.
std::vector<std::string> warm_paths();

}  // namespace game::deep_cell
