#pragma once
// The run state that outlives scene changes: the hero being played, the save record
// waiting for the first scene of a continued game (pending) and the one waiting for
// the next scene after a save (transition; it wins over the pending one), the unique
// characters that died for good or are remembered between scenes, and the progress
// of the endless dungeon.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/var.h"
#include "game/base/character_catalog.h"

namespace eng {
class Node;
}

namespace game::game_state {

/// One pet egg per this many record floors of the endless dungeon.
constexpr int64_t DUNGEON_EGG_STEP = 5;
/// One backpack per this many record floors (66, not 60 or 64).
constexpr int64_t DUNGEON_BACKPACK_STEP = 66;
/// The highest floor of the endless dungeon: the level, the label and the floor after it
/// stay far from overflowing, and no player climbs this far.
constexpr int64_t DUNGEON_MAX_FLOOR = 1'000'000'000;
/// Monsters on a fresh floor, and the most a floor's remembered count holds.
constexpr int64_t DUNGEON_MONSTERS_PER_FLOOR = 10;

// ---- the played hero ----
/// Sets the hero id, unchecked: `has_character` is the check.
void set_character(std::string_view id);
const std::string& get_character_id();
/// Whether an id is set and the character catalogue knows it.
bool has_character();
/// The catalogue's entry for the id; empty when none is set or the id is unknown.
CharacterEntry get_character();

// ---- pending save: main menu's continue -> first scene ----
/// Keeps the record itself, not a copy.
void set_pending_save(const eng::Dict& record);
bool has_pending_save();
/// The kept record; an empty one is left in its place.
eng::Dict take_pending_save();
void clear_pending_save();

// ---- transition save: last save written -> next scene ----
/// Only the save file's write sets it.
void set_transition_save(const eng::Dict& record);
bool has_transition_save();
eng::Dict take_transition_save();

// ---- unique characters slain for good ----
/// An empty id is ignored; marking a marked id again changes nothing.
void register_slain(std::string_view type_id);
bool is_slain(std::string_view type_id);
/// An empty id is ignored.
void clear_slain(std::string_view type_id);
/// The marked ids in the order they were marked (the save's `slain`).
eng::Array slain_list();
/// Replaces the whole set with the list's elements as texts (empty and null ones dropped).
void restore_slain(const eng::Array& list);

// ---- remembered states of unique characters ----
/// Ignored for an empty id or an empty state: an empty state never erases.
void set_unique_state(std::string_view type_id, const eng::Dict& state);
/// The stored state itself (not a copy); empty for an empty or unknown id.
eng::Dict get_unique_state(std::string_view type_id);
void clear_unique_state(std::string_view type_id);
/// A deep copy of every state.
eng::Dict unique_states_snapshot();
/// Replaces every state: each member whose value is a dictionary is kept under its
/// key as text, the rest dropped.
void restore_unique_states(const eng::Dict& states);
/// Gives the slain set and the states' table room for a few entries while they are empty,
/// and makes the keys the death of this unique character may add to them, so its fall in a
/// fight neither grows the tables nor makes its id's text. Called as a unique body is made
/// ready; changes nothing that is read.
void make_room_for_unique_marks(std::string_view type_id);
/// The save's `unique_npc`: the remembered states, with every living unique character of
/// the scene's tree (the `npc` group) in its current state; the run state keeps the merged map.
/// @note Citizens (type ids beginning with "citizen_") and the slain are left out; a scene
///       outside its tree gives the remembered states alone.
eng::Dict merge_unique_states(eng::Node* scene);

// ---- endless dungeon ----
// Read and written by the dungeon scenes, the portals, the record-reward grant, the
// quest dialog and the leaderboard; the setters store the value as given.
/// The deepest floor ever cleared.
int64_t dungeon_record();
void set_dungeon_record(int64_t floor);
/// The floor the dungeon scene builds next; 0 or less: the floor after the record.
int64_t dungeon_floor();
void set_dungeon_floor(int64_t floor);
/// Monsters still alive on `dungeon_left_floor`; negative: no count kept.
int64_t dungeon_left();
void set_dungeon_left(int64_t count);
int64_t dungeon_left_floor();
void set_dungeon_left_floor(int64_t floor);
/// The record up to which record rewards have been handed out.
int64_t dungeon_claimed();
void set_dungeon_claimed(int64_t floor);

/// { pet_egg, backpack }: the record rewards not yet handed out, never negative.
/// @note Counts the multiples of DUNGEON_EGG_STEP (and DUNGEON_BACKPACK_STEP) above
///       `dungeon_claimed` and at or below `dungeon_record`.
eng::Dict dungeon_claimable();
/// The save's `dungeon`: { record, floor, claimed, left, left_floor }.
eng::Dict dungeon_to_save();
/// Sets the five dungeon values from a saved object; absent members take their
/// reset values, reals lose their fraction, and each value is one play could reach:
/// the record at most DUNGEON_MAX_FLOOR, the floor and the remembered count's floor at
/// most the one after the record, the claim at most the record, the count -1 (none)
/// or 0..DUNGEON_MONSTERS_PER_FLOOR.
void dungeon_restore(const eng::Dict& progress);

// ---- whole run ----
/// The hero id and both waiting save records back to none.
void reset_hero_and_waiting_saves();
/// Everything above back to its start value.
/// @note Only this module: the new game resets every module with run state through the
///       save sections (save_sections::reset_all).
void reset();

}  // namespace game::game_state
