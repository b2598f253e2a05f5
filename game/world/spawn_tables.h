#pragma once
// The wild populations of the outdoor scenes: which character types live in each
// scene, at which levels, inside which rectangle, how many, and which elites and
// bosses come with them. The outdoor scene driver's spawners read these tables; the
// world-boss scheduler finds a scene's rectangle among them by the constant's name.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace game::spawn_tables {

/// A rectangle on the ground: corner (x0, z0), width along x, depth along z. A point is
/// inside when x0 <= x < x0 + w and z0 <= z < z0 + d.
struct SpawnRect {
    float x0 = 0.0f, z0 = 0.0f, w = 0.0f, d = 0.0f;

    constexpr bool has_point(float x, float z) const { return x >= x0 && x < x0 + w && z >= z0 && z < z0 + d; }
    constexpr float centre_x() const { return x0 + w / 2.0f; }
    constexpr float centre_z() const { return z0 + d / 2.0f; }
    constexpr bool operator==(const SpawnRect&) const = default;
};

/// A type with the levels it spawns at, both ends included.
struct LevelledType {
    std::string_view type;
    int lv_min, lv_max;
};

// ---- forest camp: a square and a ring, no rectangle ------------------------------------------
constexpr float CAMP_SPAWN_HALF = 40.0f;
constexpr float CAMP_CLEAR_RADIUS = 30.0f;
constexpr std::array<LevelledType, 2> CAMP_PET_TYPES = {{{"chicken", 1, 3}, {"cat", 2, 5}}};
constexpr int CAMP_PET_MAX = 40;
constexpr double CAMP_PET_PERIOD = 20.0;

// ---- green outskirts ---------------------------------------------------------------------------
constexpr SpawnRect OUTSKIRTS_SPAWN_RECT{-34, -40, 46, 70};
constexpr std::array<std::string_view, 4> OUTSKIRTS_PET_TYPES = {"chicken", "birb", "cat", "pigeon"};
constexpr int OUTSKIRTS_PET_LEVEL_MIN = 1, OUTSKIRTS_PET_LEVEL_MAX = 10;
constexpr int OUTSKIRTS_PET_MAX = CAMP_PET_MAX;
constexpr double OUTSKIRTS_PET_PERIOD = CAMP_PET_PERIOD;
/// Kept between a spawn point and every obstacle point, and between two members.
constexpr float OUTSKIRTS_OBSTACLE_CLEAR = 2.5f;
constexpr float OUTSKIRTS_PET_GAP = 2.0f;
constexpr float OUTSKIRTS_FALLBACK_X = -16.0f, OUTSKIRTS_FALLBACK_Z = -24.0f;
constexpr std::string_view OUTSKIRTS_ELITE_TYPE = "chicken_elite";
constexpr int OUTSKIRTS_ELITE_LEVEL_MIN = 6, OUTSKIRTS_ELITE_LEVEL_MAX = 12;
constexpr int OUTSKIRTS_ELITE_MAX = 4;

// ---- forest edge -------------------------------------------------------------------------------
constexpr SpawnRect EDGE_SPAWN_RECT{-40, -40, 80, 60};
/// The mountain's footprint and the passage to the return gate: no spawns there.
constexpr SpawnRect EDGE_MTN_RECT{-16, 6, 32, 18};
constexpr SpawnRect EDGE_GATE_CLEAR{-48, -41, 52, 28};
constexpr std::array<std::string_view, 2> EDGE_SLIME_TYPES = {"green_blob", "pink_blob"};
constexpr int EDGE_SLIME_LEVEL_MIN = 1, EDGE_SLIME_LEVEL_MAX = 5;
constexpr int EDGE_SLIME_MAX = 20;
constexpr double EDGE_SLIME_PERIOD = 20.0;
constexpr std::string_view EDGE_ELITE_TYPE = "chicken_elite";
constexpr int EDGE_ELITE_LEVEL_MIN = 6, EDGE_ELITE_LEVEL_MAX = 10;
constexpr int EDGE_ELITE_MAX = 4;
constexpr std::string_view EDGE_BOSS_TYPE = "chicken_boss";
constexpr int EDGE_BOSS_LEVEL = 12;
constexpr std::string_view EDGE_PIGEON_TYPE = "pigeon";
constexpr int EDGE_PIGEON_LEVEL_MIN = 1, EDGE_PIGEON_LEVEL_MAX = 10;
constexpr int EDGE_PIGEON_MAX = 8;

// ---- generic populations -------------------------------------------------------------------------
constexpr int NEW_SCENE_MONSTER_MAX = 24;
constexpr double NEW_SCENE_MONSTER_PERIOD = 20.0;
constexpr SpawnRect WIDE_RECT{-52, -52, 104, 104};
constexpr SpawnRect EAST_SUBURB_RECT = WIDE_RECT, SOUTH_SUBURB_RECT = WIDE_RECT, MAPLE_WEST_SUBURB_RECT = WIDE_RECT,
                    MAPLE_EAST_SUBURB_RECT = WIDE_RECT, MAPLE_NORTH_SUBURB_RECT = WIDE_RECT, RED_MAPLE_RECT = WIDE_RECT,
                    NORTH_WASTE_RECT = WIDE_RECT, FROST_RECT = WIDE_RECT;
constexpr SpawnRect MAPLE_PATH_RECT{-30, -70, 60, 140};

constexpr int SUBURB_MONSTER_LEVEL_MIN = 30, SUBURB_MONSTER_LEVEL_MAX = 40;
constexpr int MAPLE_PATH_LEVEL_MIN = 40, MAPLE_PATH_LEVEL_MAX = 50;
constexpr int RED_MAPLE_LEVEL_MIN = 60, RED_MAPLE_LEVEL_MAX = 80, RED_MAPLE_BOSS_LEVEL = 80;

constexpr std::array<std::string_view, 3> EAST_SUBURB_MONSTERS = {"bunny", "glub", "yeti"};
constexpr std::array<std::string_view, 3> SOUTH_SUBURB_MONSTERS = {"frog", "pigeon_big", "squidle"};
constexpr std::array<std::string_view, 2> MAPLE_WEST_MONSTERS = {"fish", "fish_big"};
constexpr std::array<std::string_view, 2> MAPLE_EAST_MONSTERS = {"chicken_big", "cat_big"};
constexpr std::array<std::string_view, 2> MAPLE_NORTH_MONSTERS = {"bunny_big", "pink_blob_big"};
constexpr std::array<std::string_view, 3> MAPLE_PATH_MONSTERS = {"birb_big", "ninja", "wizard"};
constexpr std::string_view MAPLE_PATH_BOSS_TYPE = "orc_raider_boss";
constexpr int MAPLE_PATH_BOSS_LEVEL = 50;
constexpr std::array<std::string_view, 3> RED_MAPLE_EDGE_MONSTERS = {"armabee", "glub_big", "frog_big"};
constexpr std::array<std::string_view, 2> RED_MAPLE_FOREST_EAST_MONSTERS = {"pigeon_elite", "birb_elite"};
constexpr std::array<std::string_view, 2> RED_MAPLE_FOREST_SOUTH_MONSTERS = {"hywirl", "bunny_elite"};
constexpr std::array<std::string_view, 2> RED_MAPLE_FOREST_WEST_MONSTERS = {"frog_elite", "goleling"};
constexpr std::array<std::string_view, 2> RED_MAPLE_FOREST_NORTH_MONSTERS = {"wizard_big", "hywirl_big"};
constexpr std::array<std::string_view, 2> RED_MAPLE_FOREST_CENTER_MONSTERS = {"fish_elite", "orc_raider"};
constexpr std::string_view RED_MAPLE_FOREST_EAST_BOSS = "pigeon_boss";
constexpr std::string_view RED_MAPLE_FOREST_SOUTH_BOSS = "green_blob_boss";
constexpr std::string_view RED_MAPLE_FOREST_WEST_BOSS = "birb_boss";
constexpr std::string_view RED_MAPLE_FOREST_NORTH_BOSS = "pink_blob_boss";
constexpr std::string_view RED_MAPLE_FOREST_CENTER_BOSS = "bunny_boss";

/// A scene of the north waste or the frost lands: one level for its monsters and its boss.
struct RegionScene {
    std::string_view scene;
    int lv;
    std::array<std::string_view, 2> m;
    std::string_view boss;
};

constexpr std::array<RegionScene, 14> NORTH_WASTE_SCENES = {{
    {"SandPath", 80, {"alien", "alien_big"}, "alien_boss"},
    {"GobiSW", 82, {"alien_elite", "alpaking"}, "alpaking_boss"},
    {"GobiS", 84, {"alpaking_big", "alpaking_elite"}, "alpaking_evolved_boss"},
    {"GobiSE", 86, {"alpaking_evolved", "alpaking_evolved_big"}, "armabee_boss"},
    {"GobiW", 88, {"alpaking_evolved_elite", "armabee_big"}, "armabee_evolved_boss"},
    {"GobiC", 90, {"armabee_elite", "armabee_evolved"}, "blue_demon_boss"},
    {"GobiE", 92, {"armabee_evolved_big", "armabee_evolved_elite"}, "cactoro_boss"},
    {"GobiNW", 94, {"blue_demon", "blue_demon_big"}, "cat_boss"},
    {"GobiN", 96, {"blue_demon_elite", "cactoro"}, "demon_boss"},
    {"GobiNE", 98, {"cactoro_big", "cactoro_elite"}, "dino_boss"},
    {"NorthWasteCityWestSuburb", 102, {"cat_elite", "demon_big"}, "dragon_boss"},
    {"NorthWasteCityNorthSuburb", 108, {"dino", "dino_big"}, "dragon_evolved_boss"},
    {"NorthWasteCityEastSuburb", 114, {"dino_elite", "dragon_big"}, "fish_boss"},
    {"NorthWasteCitySouthSuburb", 120, {"dragon_elite", "dragon_evolved"}, "frog_boss"},
}};

constexpr std::array<RegionScene, 14> FROST_SCENES = {{
    {"FrostPass", 120, {"yeti_big", "yeti_elite"}, "yeti_boss"},
    {"Snowfield", 122, {"ninja_big", "ninja_elite"}, "ninja_boss"},
    {"FrostGlade", 124, {"squidle_big", "squidle_elite"}, "squidle_boss"},
    {"IceCanyon", 126, {"tribal", "tribal_big"}, "tribal_boss"},
    {"GlacierRim", 128, {"monkroose", "monkroose_big"}, "monkroose_boss"},
    {"BlizzardSteppe", 130, {"glub_evolved", "glub_evolved_big"}, "glub_evolved_boss"},
    {"FrozenLake", 132, {"ghost_big", "ghost_elite"}, "ghost_boss"},
    {"FrostPeak", 134, {"goleling_evolved", "goleling_evolved_big"}, "goleling_evolved_boss"},
    {"AuroraPlain", 136, {"wizard_elite", "glub_evolved_elite"}, "wizard_boss"},
    {"RimeValley", 138, {"glub_elite", "goleling_evolved_elite"}, "glub_boss"},
    {"Permafrost", 140, {"goleling_big", "dragon_evolved_big"}, "goleling_boss"},
    {"FrostGorge", 143, {"hywirl_elite", "dragon_evolved_elite"}, "hywirl_boss"},
    {"SnowRidge", 146, {"ghost_skull_big", "green_spiky_blob_big"}, "ghost_skull_boss"},
    {"IceCave", 150, {"orc_big", "orc_raider_big"}, "orc_boss"},
}};

/// The row of a north-waste or frost scene; null when the table lacks it.
const RegionScene* north_waste_scene(std::string_view scene);
const RegionScene* frost_scene(std::string_view scene);

/// One type that a scene's spawner places (its wild population, elites and bosses).
struct ScenePlacement {
    std::string_view scene;
    std::string_view type;
};
/// Every type each outdoor scene's spawner places, scene by scene, each pair once.
std::vector<ScenePlacement> outdoor_placements();

/// A rectangle constant by its name ("EDGE_SPAWN_RECT", "FROST_RECT", …); empty for another name.
std::optional<SpawnRect> rect_named(std::string_view constant_name);
/// The name of the rectangle constant the world-boss scheduler looks up for a scene; empty
/// for a scene without one (the camp, the cities, the empty plots).
std::string_view rect_name_for_scene(std::string_view scene);

}  // namespace game::spawn_tables
