/*
 * Keeps the run's state in file-level variables, reached from outside only through the functions
 * below. A waiting save record is set once and taken once, and an empty record counts as none. The
 * slain marks and the remembered states are two tables keyed by type id, and both draw new keys
 * from one stock made ahead of a fight. The dungeon numbers go in unchecked through their setters;
 * only restoring from a save bounds them, and the reward count copes with whatever they hold.
 */
#include "game/base/game_state.h"

#include <algorithm>
#include <vector>

#include "engine/core/scene_tree.h"
#include "game/base/unique_unit.h"

namespace game::game_state {

namespace {

std::string g_character_id;
eng::Dict g_pending_save_data;
eng::Dict g_transition_save_data;
// Presence of the key is the mark; the value is never read.
eng::Dict g_slain_unique;   // type id -> true, in marking order
eng::Dict g_unique_states;  // type id -> unit state
/// Keys made ahead for the marks above, each taken by the first mark of its id.
std::vector<eng::Var> g_made_keys;

int64_t g_dungeon_record = 0;
int64_t g_dungeon_floor = 0;
// Starts at -1 because 0 would be a real count: a floor with no monsters left.
int64_t g_dungeon_left = -1;
int64_t g_dungeon_left_floor = 0;
int64_t g_dungeon_claimed = 0;

// Floor division: the setters store the dungeon values as given, negative ones too.
int64_t floor_div(int64_t a, int64_t b) {
    const int64_t q = a / b;
    // C++ division truncates toward zero, so an inexact quotient of mixed signs is one too high.
    // For -1 and 5, q is 0 with remainder -1, giving -1; for -10 and 5 the remainder is 0 and -2
    // stands.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

/// A key for a new mark of `type_id`: one made ahead when there is one.
eng::Var take_key(std::string_view type_id) {
    for (eng::Var& key : g_made_keys) {
        if (key.text_ref() != type_id) continue;
        eng::Var taken = std::move(key);
        // The last key fills the gap, so the stock keeps no order. The loop must end here, since
        // the pop invalidates its iterators.
        key = std::move(g_made_keys.back());
        g_made_keys.pop_back();
        return taken;
    }
    return eng::Var(std::string(type_id));
}

}  // namespace

// ---- the played hero ----

void set_character(std::string_view id) { g_character_id = std::string(id); }

// The reference is to the live variable: a later set or reset changes what the holder sees, so
// copy it to keep the old id.
const std::string& get_character_id() { return g_character_id; }

bool has_character() { return !g_character_id.empty() && character_catalog::has_character(g_character_id); }

CharacterEntry get_character() {
    if (g_character_id.empty()) return CharacterEntry();
    return character_catalog::get_character(g_character_id);
}

// ---- pending and transition saves ----

void set_pending_save(const eng::Dict& record) { g_pending_save_data = record; }
bool has_pending_save() { return !g_pending_save_data.empty(); }

eng::Dict take_pending_save() {
    eng::Dict taken = g_pending_save_data;
    // A fresh dictionary is put in place instead of emptying the old one, because the record is
    // shared and emptying it would also empty the one being returned.
    g_pending_save_data = eng::Dict();
    return taken;
}

void clear_pending_save() { g_pending_save_data = eng::Dict(); }

void set_transition_save(const eng::Dict& record) { g_transition_save_data = record; }
bool has_transition_save() { return !g_transition_save_data.empty(); }

eng::Dict take_transition_save() {
    eng::Dict taken = g_transition_save_data;
    g_transition_save_data = eng::Dict();
    return taken;
}

// ---- slain unique characters ----

void register_slain(std::string_view type_id) {
    // The lookup comes before a key is taken, so a repeated mark uses up no ready key and keeps
    // its first place in the order.
    if (type_id.empty() || g_slain_unique.find_text(type_id)) return;
    g_slain_unique.set(take_key(type_id), true);
}

bool is_slain(std::string_view type_id) { return g_slain_unique.find_text(type_id) != nullptr; }

void clear_slain(std::string_view type_id) {
    if (!type_id.empty()) g_slain_unique.erase(std::string(type_id));
}

eng::Array slain_list() { return g_slain_unique.keys(); }

// Going through `register_slain` drops empty texts and repeats: a list of "a", "", "b", "a"
// restores as "a", "b".
void restore_slain(const eng::Array& list) {
    g_slain_unique = eng::Dict();
    for (const eng::Var& v : list)
        if (!v.is_null()) register_slain(v.as_text());
}

// ---- unique character states ----

void set_unique_state(std::string_view type_id, const eng::Dict& state) {
    if (type_id.empty() || state.empty()) return;
    // A character's later states take its entry's place, found without making a key.
    if (eng::Var* kept = g_unique_states.find_text(type_id)) *kept = state;
    else g_unique_states.set(take_key(type_id), state);
}

eng::Dict get_unique_state(std::string_view type_id) {
    if (type_id.empty()) return eng::Dict();
    const eng::Var* kept = g_unique_states.find_text(type_id);
    return kept ? kept->as_dict() : eng::Dict();
}

void clear_unique_state(std::string_view type_id) { g_unique_states.erase(std::string(type_id)); }

eng::Dict unique_states_snapshot() { return g_unique_states.duplicate(true); }

void restore_unique_states(const eng::Dict& states) {
    // Built aside and swapped in at the end, so the old table stays whole while `states` is being
    // read.
    eng::Dict kept;
    for (const auto& [key, value] : states)
        if (value.is_dict()) kept.set(key.as_text(), value);
    g_unique_states = kept;
}

void make_room_for_unique_marks(std::string_view type_id) {
    constexpr size_t ROOM = 8;
    for (eng::Dict* table : {&g_slain_unique, &g_unique_states}) {
        // Only an empty table is replaced; one with entries would lose them.
        if (!table->empty()) continue;
        std::vector<eng::Dict::Entry> room;
        room.reserve(ROOM);
        *table = eng::Dict::from_entries(std::move(room));
    }
    // Checked after the tables, so an empty id still gives them room.
    if (type_id.empty()) return;
    // A key for each table that has no entry of this id yet, less the ones made before.
    int64_t wanted = int64_t(!g_slain_unique.find_text(type_id)) + int64_t(!g_unique_states.find_text(type_id));
    // An id in neither table wants 2 keys; with one already in stock, 1 more is made, so repeated
    // calls do not pile up keys. The result can drop below zero, hence a signed count and a loop
    // that then does nothing.
    for (const eng::Var& key : g_made_keys) wanted -= key.text_ref() == type_id;
    if (g_made_keys.capacity() < ROOM) g_made_keys.reserve(ROOM);
    for (; wanted > 0; --wanted) g_made_keys.emplace_back(std::string(type_id));
}

eng::Dict merge_unique_states(eng::Node* scene) {
    // Starts from the remembered states so characters absent from this scene stay in the save;
    // bodies found below overwrite their own entries.
    eng::Dict merged = unique_states_snapshot();
    if (!scene || !scene->is_inside_tree()) return merged;

    for (eng::Node* node : scene->tree()->get_nodes_in_group("npc")) {
        auto* unit = dynamic_cast<UniqueUnit*>(node);
        if (!unit || !unit->is_unique()) continue;
        const std::string type_id = unit->self_type_id();
        if (type_id.empty() || type_id.starts_with("citizen_") || is_slain(type_id)) continue;
        merged.set(type_id, unit->save_unit_state());
    }

    // Written back so that the run state and the returned map agree. The early return above skips
    // this and leaves the kept states as they are.
    restore_unique_states(merged);
    return merged;
}

// ---- endless dungeon ----

int64_t dungeon_record() { return g_dungeon_record; }
void set_dungeon_record(int64_t floor) { g_dungeon_record = floor; }
int64_t dungeon_floor() { return g_dungeon_floor; }
void set_dungeon_floor(int64_t floor) { g_dungeon_floor = floor; }
int64_t dungeon_left() { return g_dungeon_left; }
void set_dungeon_left(int64_t count) { g_dungeon_left = count; }
int64_t dungeon_left_floor() { return g_dungeon_left_floor; }
void set_dungeon_left_floor(int64_t floor) { g_dungeon_left_floor = floor; }
int64_t dungeon_claimed() { return g_dungeon_claimed; }
void set_dungeon_claimed(int64_t floor) { g_dungeon_claimed = floor; }

eng::Dict dungeon_claimable() {
    const auto due = [](int64_t step) {
        // With record 70 and claimed 10, eggs are 14 - 2 = 12 and backpacks 1 - 0 = 1. The floor
        // at 0 covers a claim set above the record.
        return std::max<int64_t>(0, floor_div(g_dungeon_record, step) - floor_div(g_dungeon_claimed, step));
    };
    return eng::Dict{{"pet_egg", due(DUNGEON_EGG_STEP)}, {"backpack", due(DUNGEON_BACKPACK_STEP)}};
}

eng::Dict dungeon_to_save() {
    return eng::Dict{
        {"record", g_dungeon_record},
        {"floor", g_dungeon_floor},
        {"claimed", g_dungeon_claimed},
        {"left", g_dungeon_left},
        {"left_floor", g_dungeon_left_floor},
    };
}

void dungeon_restore(const eng::Dict& progress) {
    // The record rises one cleared floor at a time; the floor built next is the one after
    // the record (entering) or after a cleared floor (descending), so never beyond it.
    g_dungeon_record = std::clamp<int64_t>(eng::whole(progress, "record", 0), 0, DUNGEON_MAX_FLOOR);
    // Needs the record already bounded, as does the claim below. A saved record of 12 with floor
    // 40 and claim 20 gives floor 13 and claim 12.
    const int64_t reachable = std::min(g_dungeon_record + 1, DUNGEON_MAX_FLOOR);
    g_dungeon_floor = std::clamp<int64_t>(eng::whole(progress, "floor", 0), 0, reachable);
    g_dungeon_claimed = std::clamp<int64_t>(eng::whole(progress, "claimed", 0), 0, g_dungeon_record);
    g_dungeon_left = eng::whole(progress, "left", -1);
    // Every negative count becomes the single "none" value, while 0 stays a real count; a saved -7
    // ends as -1 and a saved 15 as 10.
    if (g_dungeon_left < 0) g_dungeon_left = -1;
    g_dungeon_left = std::min(g_dungeon_left, DUNGEON_MONSTERS_PER_FLOOR);
    g_dungeon_left_floor = std::clamp<int64_t>(eng::whole(progress, "left_floor", 0), 0, reachable);
    // Without a count its floor means nothing, so it returns to the start value.
    if (g_dungeon_left < 0) g_dungeon_left_floor = 0;
}

// ---- whole run ----

void reset_hero_and_waiting_saves() {
    g_character_id.clear();
    g_pending_save_data = eng::Dict();
    g_transition_save_data = eng::Dict();
}

void reset() {
    reset_hero_and_waiting_saves();
    g_slain_unique = eng::Dict();
    g_unique_states = eng::Dict();
    // Unused ready keys belong to the ended run's characters and go with it.
    g_made_keys.clear();

    g_dungeon_record = 0;
    g_dungeon_floor = 0;
    g_dungeon_left = -1;
    g_dungeon_left_floor = 0;
    g_dungeon_claimed = 0;
}

}  // namespace game::game_state
