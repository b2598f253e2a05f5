#include "game/world/spawn_tables.h"

#include <algorithm>
#include <utility>

namespace game::spawn_tables {

namespace {

constexpr std::array<std::pair<std::string_view, SpawnRect>, 13> RECT_CONSTANTS = {{
    {"EDGE_SPAWN_RECT", EDGE_SPAWN_RECT},
    {"EDGE_MTN_RECT", EDGE_MTN_RECT},
    {"EDGE_GATE_CLEAR", EDGE_GATE_CLEAR},
    {"OUTSKIRTS_SPAWN_RECT", OUTSKIRTS_SPAWN_RECT},
    {"EAST_SUBURB_RECT", EAST_SUBURB_RECT},
    {"SOUTH_SUBURB_RECT", SOUTH_SUBURB_RECT},
    {"MAPLE_WEST_SUBURB_RECT", MAPLE_WEST_SUBURB_RECT},
    {"MAPLE_EAST_SUBURB_RECT", MAPLE_EAST_SUBURB_RECT},
    {"MAPLE_NORTH_SUBURB_RECT", MAPLE_NORTH_SUBURB_RECT},
    {"RED_MAPLE_RECT", RED_MAPLE_RECT},
    {"NORTH_WASTE_RECT", NORTH_WASTE_RECT},
    {"FROST_RECT", FROST_RECT},
    {"MAPLE_PATH_RECT", MAPLE_PATH_RECT},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 14> RECT_OF_SCENE = {{
    {"ForestEdge", "EDGE_SPAWN_RECT"},
    {"GreenOutskirts", "OUTSKIRTS_SPAWN_RECT"},
    {"GreenEastSuburb", "EAST_SUBURB_RECT"},
    {"MaplePath", "MAPLE_PATH_RECT"},
    {"MapleSouthSuburb", "SOUTH_SUBURB_RECT"},
    {"MapleWestSuburb", "MAPLE_WEST_SUBURB_RECT"},
    {"MapleEastSuburb", "MAPLE_EAST_SUBURB_RECT"},
    {"MapleNorthSuburb", "MAPLE_NORTH_SUBURB_RECT"},
    {"RedMapleEdge", "RED_MAPLE_RECT"},
    {"RedMapleForestEast", "RED_MAPLE_RECT"},
    {"RedMapleForestSouth", "RED_MAPLE_RECT"},
    {"RedMapleForestWest", "RED_MAPLE_RECT"},
    {"RedMapleForestNorth", "RED_MAPLE_RECT"},
    {"RedMapleForestCenter", "RED_MAPLE_RECT"},
}};

template <size_t N>
const RegionScene* find_row(const std::array<RegionScene, N>& table, std::string_view scene) {
    auto it = std::find_if(table.begin(), table.end(), [&](const RegionScene& r) { return r.scene == scene; });
    return it == table.end() ? nullptr : &*it;
}

}  // namespace

const RegionScene* north_waste_scene(std::string_view scene) { return find_row(NORTH_WASTE_SCENES, scene); }
const RegionScene* frost_scene(std::string_view scene) { return find_row(FROST_SCENES, scene); }

std::optional<SpawnRect> rect_named(std::string_view constant_name) {
    for (const auto& [name, rect] : RECT_CONSTANTS)
        if (name == constant_name) return rect;
    return std::nullopt;
}

std::string_view rect_name_for_scene(std::string_view scene) {
    for (const auto& [s, name] : RECT_OF_SCENE)
        if (s == scene) return name;
    if (north_waste_scene(scene)) return "NORTH_WASTE_RECT";
    if (frost_scene(scene)) return "FROST_RECT";
    return {};
}

}  // namespace game::spawn_tables
