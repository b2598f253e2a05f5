#include "game/town/build_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "game/quests/quest_system.h"

namespace game {

namespace {

// The record used while no tree holds a registered one (tools, tests, early start-up).
std::unique_ptr<BuildState> g_detached;

// Stack counts come from the save as any number; a sum must stop at the ends of the range.
int64_t add_saturating(int64_t a, int64_t b) {
    int64_t sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? INT64_MAX : INT64_MIN;
}

bool is_city_hall(std::string_view type) {
    // Only the lord manor founds a city; the building catalogue will carry the flag.
    return type == BuildState::CITY_HALL_TYPE;
}

}  // namespace

void BuildState::reset() {
    placed = eng::Array();
    bag = eng::Array();
    bag_capacity = BUILD_CAPACITY_BASE;
    refugee_pool = eng::Dict();
    citizens = eng::Array();
    team_slot.clear();
    town_store = eng::Array();
    town_store_ad_extra = 0;
    continuous_place = true;
    city_scene.clear();
}

eng::Dict BuildState::collect_save_state() const {
    return eng::Dict{
        {"placed", placed.duplicate(true)},
        {"bag", bag.duplicate(true)},
        {"bag_capacity", bag_capacity},
        {"refugee_pool", refugee_pool.duplicate(true)},
        {"citizens", citizens.duplicate(true)},
        {"team_slot", team_slot},
        {"town_store", town_store.duplicate(true)},
        {"town_store_ad_extra", town_store_ad_extra},
        {"city_scene", city_scene},
        {"continuous_place", continuous_place},
    };
}

void BuildState::apply_saved_state(const eng::Dict& saved) {
    if (saved.empty()) {
        reset();
        return;
    }

    // Deep copies: the record restored from may live on (on Android the cloud buffer's
    // record is the continue itself), and play that was never saved must not reach it.
    const auto list_or_empty = [&](const char* key) {
        const eng::Var v = saved.get(key);
        return v.is_array() ? v.as_array().duplicate(true) : eng::Array();
    };
    placed = list_or_empty("placed");
    bag = list_or_empty("bag");
    citizens = list_or_empty("citizens");
    town_store = list_or_empty("town_store");
    refugee_pool = eng::dict_of(saved, "refugee_pool").duplicate(true);

    bag_capacity = std::max(BUILD_CAPACITY_BASE, eng::whole(saved, "bag_capacity", BUILD_CAPACITY_BASE));
    team_slot = eng::text(saved, "team_slot");
    city_scene = eng::text(saved, "city_scene");
    town_store_ad_extra = std::clamp(eng::whole(saved, "town_store_ad_extra", 0), int64_t(0), TOWN_STORE_AD_SLOTS);
    continuous_place = !saved.has("continuous_place") || eng::flag_true_only(saved, "continuous_place");

    // Citizens from older saves lack their gear pool and production clock; a clock at
    // zero would pay out production for the whole time since 1970.
    const int64_t now = int64_t(std::floor(eng::clock::unix_time()));
    for (eng::Var& citizen : citizens) {
        if (!citizen.is_dict()) continue;
        eng::Dict c = citizen.as_dict();
        if (!c.get("gear_pool").is_array()) c.set("gear_pool", eng::Array());
        if (eng::whole(c, "last_produce", 0) <= 0) c.set("last_produce", now);
    }
}

void BuildState::reoffer_lost_lord_manor() const {
    if (quest_system::state_of(LORD_MANOR_QUEST) == quest_system::State::DONE && !has_lord_manor())
        quest_system::reset_to_none(LORD_MANOR_QUEST);
}

bool BuildState::has_lord_manor() const {
    return bag_count(CITY_HALL_TYPE) > 0 || lord_manor_placed_count() > 0;
}

int64_t BuildState::lord_manor_placed_count() const {
    int64_t n = 0;
    for (const eng::Var& entry : placed)
        if (entry.is_dict() && is_city_hall(eng::text(entry.as_dict(), "type"))) ++n;
    return n;
}

int64_t BuildState::bag_count(std::string_view type) const {
    int64_t n = 0;
    for (const eng::Var& stack : bag)
        if (stack.is_dict() && eng::text(stack.as_dict(), "type") == type) n = add_saturating(n, eng::whole(stack.as_dict(), "count", 0));
    return n;
}

bool BuildState::bag_is_full() const {
    const int64_t stacks = std::count_if(bag.begin(), bag.end(), [](const eng::Var& v) { return !v.is_null(); });
    return stacks >= bag_capacity;
}

bool BuildState::add_to_bag(std::string_view type, int64_t count) {
    if (count <= 0) return true;
    for (eng::Var& stack : bag) {
        if (!stack.is_dict()) continue;
        eng::Dict s = stack.as_dict();
        if (eng::text(s, "type") != type) continue;
        s.set("count", add_saturating(eng::whole(s, "count", 0), count));
        return true;
    }
    if (bag_is_full()) return false;
    bag.push_back(eng::Dict{{"type", std::string(type)}, {"count", count}});
    return true;
}

namespace build_state_ref {

BuildState* find(const eng::SceneTree* tree) {
    if (!tree || !tree->root()) return nullptr;
    return dynamic_cast<BuildState*>(tree->root()->find_child(BuildState::NODE_NAME, false));
}

BuildState& get_state(const eng::SceneTree* tree) {
    if (BuildState* registered = find(tree)) return *registered;
    if (!g_detached) g_detached = std::make_unique<BuildState>();
    return *g_detached;
}

}  // namespace build_state_ref

}  // namespace game

namespace game {

eng::Array BuildState::placed_in_scene(std::string_view scene_path) const {
    eng::Array out;
    for (const eng::Var& v : placed)
        if (v.is_dict() && eng::text(v.as_dict(), "scene") == scene_path) out.push_back(v);
    return out;
}

}  // namespace game
