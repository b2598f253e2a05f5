#pragma once
// The building catalogue (data/build_items.json): what the town needs to know of each
// building type beyond its item entry: footprint, height, hit points, defence, beds,
// snap step, door, blocking and gate flags, category and whether it is the city hall.
//
// A building is also an item (slot "build"): the item catalogue gives its name and, as
// a rule, its model. An id of the building file without such an item entry is refused
// at load with an error and then answers the defaults like an id the file never held.
// The table is read once per run, on first use; a failed load is not tried again, so
// each error is reported once. No getter fails.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/var.h"

namespace game::build_db {

constexpr std::string_view BUILD_CONFIG_PATH = "data/build_items.json";
/// Logged, followed by the path, when the file gives no object.
constexpr std::string_view LOAD_ERROR = "建造物配置文件 JSON 解析失败: ";
constexpr const char* MISSING_ITEM_ERROR = "建造物 %s 在 equipment.json 缺少同名条目，已剔除";
constexpr const char* WRONG_SLOT_ERROR = "建造物 %s 的 equipment.json 条目 slot 不是 build，已剔除";

constexpr std::string_view CATEGORY_HOUSE = "house";
constexpr std::string_view CATEGORY_WALL = "wall";
constexpr std::string_view CATEGORY_DECOR = "decor";

/// Defaults of an id the table does not hold (and of each missing or unusable value).
constexpr double DEFAULT_FOOTPRINT = 1.0;
constexpr double DEFAULT_HEIGHT = 1.0;
constexpr double DEFAULT_HP = 1000.0;
constexpr double DEFAULT_GRID_STEP = 1.0;

/// Builds the table on the first call (id -> entry, accepted ids only); later calls return it.
eng::Dict load_build_config();
/// The accepted ids in file order.
std::vector<std::string> valid_ids();
/// The stored entry itself (read it, never change it), or an empty object.
eng::Dict get_build_entry(std::string_view id);

/// The item's model, else the entry's `model`, else "".
std::string get_build_model(std::string_view id);
/// The item's display name, else the id.
std::string get_build_name(std::string_view id);
/// The entry's `icon`, else the item's icon.
std::string get_build_icon(std::string_view id);

/// (width along local x, depth along local z) in metres.
/// @note A value that is not two numbers, or a side of 0 or less, gives (1, 1).
std::pair<double, double> get_footprint(std::string_view id);
/// @note A height of 0 or less gives 1.0.
double get_height(std::string_view id);
double get_build_hp(std::string_view id);
double get_build_defense(std::string_view id);
/// Beds a placed building of the type gets.
int64_t get_pop_capacity(std::string_view id);
/// @note A step of 0 or less gives 1.0: the placement snap divides by it.
double get_grid_step(std::string_view id);
bool is_rotatable(std::string_view id);
/// The door in the building's local frame (x, z); (0, 0) unless two numbers are given.
std::pair<double, double> get_door_offset(std::string_view id);
bool is_blocking(std::string_view id);
bool is_gate(std::string_view id);
/// A wall or a gate: barriers may touch and overlap each other.
bool is_connectable_barrier(std::string_view id);
double get_y_offset(std::string_view id);
/// "house", "wall" or "decor" (any other text is kept as written).
std::string get_category(std::string_view id);
bool is_city_hall(std::string_view id);
bool is_unique(std::string_view id);

/// Forgets the table so the next call loads again (tests).
void reset();

}  // namespace game::build_db
