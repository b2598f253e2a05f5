/*
 * Answers lookups over the constant spawn tables and flattens them into one list of scene and type
 * pairs. A rectangle is reached in two steps: rect_name_for_scene turns a scene into a constant's
 * name, and rect_named turns that name into the rectangle, so the strings in the two arrays here
 * must agree. outdoor_placements walks the same region tables that the row lookups search. No
 * mutable state is kept, so the calls need no order.
 */
#include "game/world/spawn_tables.h"

#include <algorithm>
#include <span>
#include <utility>

namespace game::spawn_tables {

namespace {

// The size is written out by hand: a row too many does not compile, while a row too few leaves an
// entry with an empty name and a zero rectangle, which rect_named would then return for an empty
// name.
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

// Holding names keeps apart constants with equal values: EAST_SUBURB_RECT and RED_MAPLE_RECT are
// both WIDE_RECT, and only the name tells them apart.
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

// The header's constexpr tables have internal linkage, so the pointer leads into this source
// file's own copy. It stays valid for the whole run, but rows should be compared by content, not
// by address.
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
    // Scenes of the region tables need no row in RECT_OF_SCENE: "GobiC" misses the loop above, is
    // found here and gets "NORTH_WASTE_RECT".
    if (north_waste_scene(scene)) return "NORTH_WASTE_RECT";
    if (frost_scene(scene)) return "FROST_RECT";
    return {};
}

std::vector<ScenePlacement> outdoor_placements() {
    std::vector<ScenePlacement> out;
    // The first occurrence keeps its place. Both parts must match to count as a repeat, so
    // "chicken_elite" is listed for ForestEdge and again for GreenOutskirts.
    auto add = [&](std::string_view scene, std::string_view type) {
        for (const ScenePlacement& p : out)
            if (p.scene == scene && p.type == type) return;
        out.push_back({scene, type});
    };
    auto add_all = [&](std::string_view scene, std::span<const std::string_view> types) {
        for (std::string_view t : types) add(scene, t);
    };
    for (const LevelledType& t : CAMP_PET_TYPES) add("ForestCamp", t.type);
    add_all("ForestEdge", EDGE_SLIME_TYPES);
    add("ForestEdge", EDGE_ELITE_TYPE);
    add("ForestEdge", EDGE_BOSS_TYPE);
    add("ForestEdge", EDGE_PIGEON_TYPE);
    add_all("GreenOutskirts", OUTSKIRTS_PET_TYPES);
    add("GreenOutskirts", OUTSKIRTS_ELITE_TYPE);
    add_all("GreenEastSuburb", EAST_SUBURB_MONSTERS);
    add_all("MapleSouthSuburb", SOUTH_SUBURB_MONSTERS);
    add_all("MapleWestSuburb", MAPLE_WEST_MONSTERS);
    add_all("MapleEastSuburb", MAPLE_EAST_MONSTERS);
    add_all("MapleNorthSuburb", MAPLE_NORTH_MONSTERS);
    add_all("MaplePath", MAPLE_PATH_MONSTERS);
    add("MaplePath", MAPLE_PATH_BOSS_TYPE);
    add_all("RedMapleEdge", RED_MAPLE_EDGE_MONSTERS);
    struct Cell {
        std::string_view scene;
        std::span<const std::string_view> types;
        std::string_view boss;
    };
    const Cell cells[] = {
        {"RedMapleForestEast", RED_MAPLE_FOREST_EAST_MONSTERS, RED_MAPLE_FOREST_EAST_BOSS},
        {"RedMapleForestSouth", RED_MAPLE_FOREST_SOUTH_MONSTERS, RED_MAPLE_FOREST_SOUTH_BOSS},
        {"RedMapleForestWest", RED_MAPLE_FOREST_WEST_MONSTERS, RED_MAPLE_FOREST_WEST_BOSS},
        {"RedMapleForestNorth", RED_MAPLE_FOREST_NORTH_MONSTERS, RED_MAPLE_FOREST_NORTH_BOSS},
        {"RedMapleForestCenter", RED_MAPLE_FOREST_CENTER_MONSTERS, RED_MAPLE_FOREST_CENTER_BOSS},
    };
    for (const Cell& c : cells) {
        add_all(c.scene, c.types);
        add(c.scene, c.boss);
    }
    // Both tables must have the same length, since the list deduces a single pointer type from
    // them: arrays of 14 and 15 rows would not compile here.
    for (const auto* table : {&NORTH_WASTE_SCENES, &FROST_SCENES})
        for (const RegionScene& row : *table) {
            add_all(row.scene, row.m);
            add(row.scene, row.boss);
        }
    return out;
}

}  // namespace game::spawn_tables
