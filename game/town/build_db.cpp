/*
 * Reads the building file on first use and answers questions about building types from it. One
 * pass over the file checks each id against the item catalogue and fills three stores: the raw
 * entries, the ids in order and the converted values. Every getter triggers that load itself, so
 * callers need no set-up call, but the item catalogue must be able to answer by then. Plain values
 * come from the converted store, while model, name and icon are put together from the item
 * catalogue and the raw entry.
 */
#include "game/town/build_db.h"

#include <string>
#include <unordered_map>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "game/base/data_loader.h"
#include "game/items/item_db.h"

namespace game::build_db {

namespace {

// One accepted type's values, converted once at load: the placement controller asks
// for them on every physics step while a preview is shown.
struct Values {
    std::pair<double, double> footprint{DEFAULT_FOOTPRINT, DEFAULT_FOOTPRINT};
    double height = DEFAULT_HEIGHT;
    double hp = DEFAULT_HP;
    double defense = 0.0;
    int64_t pop_capacity = 0;
    double grid_step = DEFAULT_GRID_STEP;
    bool rotatable = true;
    std::pair<double, double> door_offset{0.0, 0.0};
    bool blocking = true;
    bool gate = false;
    double y_offset = 0.0;
    std::string category{CATEGORY_DECOR};
    bool city_hall = false;
    bool unique = false;
};

// `is_transparent`, together with `std::equal_to<>` in the map, lets `find` take a string_view
// without building a std::string for each lookup.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

// The table, the ids and the values are filled side by side and cleared together, so an id is in
// all three or in none.
eng::Dict g_table;
std::vector<std::string> g_ids;
std::unordered_map<std::string, Values, TextHash, std::equal_to<>> g_values;
// Set once a load has run, whether it failed or not: a file whose entries were all refused leaves
// the table empty and would otherwise be read again on every call.
bool g_warned = false;
const Values k_defaults;

// Two numbers, else none: the caller keeps its default.
bool read_pair(const eng::Dict& entry, const char* key, std::pair<double, double>& out) {
    const eng::Array a = eng::array_of(entry, key);
    if (a.size() != 2 || !a[0].is_num() || !a[1].is_num()) return false;
    out = {a[0].as_real(), a[1].as_real()};
    return true;
}

Values read_values(const eng::Dict& e) {
    Values v;
    std::pair<double, double> footprint;
    // Read into a local first, so a pair such as [3, 0] is dropped whole and leaves 1 by 1 instead
    // of a half-usable size.
    if (read_pair(e, "footprint", footprint) && footprint.first > 0 && footprint.second > 0) v.footprint = footprint;
    if (const double h = eng::num(e, "height", DEFAULT_HEIGHT); h > 0) v.height = h;
    v.hp = eng::num(e, "hp", DEFAULT_HP);
    v.defense = eng::num(e, "defense", 0.0);
    v.pop_capacity = eng::whole(e, "pop_capacity", 0);
    if (const double step = eng::num(e, "grid_step", DEFAULT_GRID_STEP); step > 0) v.grid_step = step;
    v.rotatable = eng::flag(e, "rotatable", true);
    // The result can be ignored: `door_offset` is written only on success, so (0, 0) stands
    // otherwise.
    read_pair(e, "door_offset", v.door_offset);
    v.blocking = eng::flag(e, "blocking", true);
    v.gate = eng::flag(e, "gate");
    v.y_offset = eng::num(e, "y_offset", 0.0);
    v.category = eng::text(e, "category", CATEGORY_DECOR);
    v.city_hall = eng::flag(e, "is_city_hall");
    v.unique = eng::flag(e, "unique");
    return v;
}

// The reference points into the map or at the defaults; one into the map ends with `reset`, so it
// should not be held across that.
const Values& values_of(std::string_view id) {
    load_build_config();
    const auto it = g_values.find(id);
    return it == g_values.end() ? k_defaults : it->second;
}

}  // namespace

eng::Dict load_build_config() {
    if (!g_table.empty() || g_warned) return g_table;

    const eng::Var parsed = DataLoader::load_json(std::string(BUILD_CONFIG_PATH));
    if (!parsed.is_dict()) {
        eng::log::error(std::string(LOAD_ERROR) + std::string(BUILD_CONFIG_PATH));
        g_warned = true;
        return g_table;
    }

    for (const auto& [key, value] : parsed.as_dict()) {
        if (!value.is_dict()) continue;
        const std::string id = key.as_text();
        // A refused entry is skipped and the rest of the file still loads.
        if (item_db::get_equip_entry(id).empty()) {
            eng::log::error(eng::format(MISSING_ITEM_ERROR, id));
            continue;
        }
        if (item_db::get_equip_slot(id) != item_db::SLOT_BUILD) {
            eng::log::error(eng::format(WRONG_SLOT_ERROR, id));
            continue;
        }
        g_table.set(id, value);
        g_ids.push_back(id);
        g_values.emplace(id, read_values(value.as_dict()));
    }
    g_warned = true;
    return g_table;
}

std::vector<std::string> valid_ids() {
    load_build_config();
    return g_ids;
}

eng::Dict get_build_entry(std::string_view id) {
    const eng::Var entry = load_build_config().get(eng::Var(id));
    return entry.is_dict() ? entry.as_dict() : eng::Dict();
}

std::string get_build_model(std::string_view id) {
    // For the model the item comes first and the building entry fills the gap; `get_build_icon`
    // asks in the opposite order.
    std::string model = item_db::get_equip_model(id);
    return model.empty() ? eng::text(get_build_entry(id), "model") : model;
}

std::string get_build_name(std::string_view id) {
    std::string name = item_db::get_equip_name(id);
    return name.empty() ? std::string(id) : name;
}

std::string get_build_icon(std::string_view id) {
    std::string icon = eng::text(get_build_entry(id), "icon");
    return icon.empty() ? item_db::get_equip_icon(id) : icon;
}

std::pair<double, double> get_footprint(std::string_view id) { return values_of(id).footprint; }
double get_height(std::string_view id) { return values_of(id).height; }
double get_build_hp(std::string_view id) { return values_of(id).hp; }
double get_build_defense(std::string_view id) { return values_of(id).defense; }
int64_t get_pop_capacity(std::string_view id) { return values_of(id).pop_capacity; }
double get_grid_step(std::string_view id) { return values_of(id).grid_step; }
bool is_rotatable(std::string_view id) { return values_of(id).rotatable; }
std::pair<double, double> get_door_offset(std::string_view id) { return values_of(id).door_offset; }
bool is_blocking(std::string_view id) { return values_of(id).blocking; }
bool is_gate(std::string_view id) { return values_of(id).gate; }
// The gate flag alone is enough: a gate whose category is "decor" still connects.
bool is_connectable_barrier(std::string_view id) {
    const Values& v = values_of(id);
    return v.category == CATEGORY_WALL || v.gate;
}
double get_y_offset(std::string_view id) { return values_of(id).y_offset; }
std::string get_category(std::string_view id) { return values_of(id).category; }
bool is_city_hall(std::string_view id) { return values_of(id).city_hall; }
bool is_unique(std::string_view id) { return values_of(id).unique; }

// Clearing `g_warned` matters as much as emptying the stores, since it alone would stop the next
// load.
void reset() {
    g_table = eng::Dict();
    g_ids.clear();
    g_values.clear();
    g_warned = false;
}

}  // namespace game::build_db
