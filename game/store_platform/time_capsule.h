#pragma once
// The time capsule: a small item chest that belongs to the device and the store account,
// not to a save. Any save, a new game's too, can take out what another put in; it also
// holds the SVIP flag, the top privilege, so SVIP counts for every save. One chest for
// the running game, loaded on first use and written to its own file after every change
// (on Android also into the cloud buffer's memory copy, which then wins over the file).
//
// A cell is empty or holds an entry {type, stats, count}; a lock travels inside `stats`.
// Indices count from 0; the capacity is 6 (18 with SVIP), stretched to the last filled
// cell when a cell beyond it holds something.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/var.h"

namespace eng {
class SceneTree;
}

namespace game::time_capsule {

constexpr int64_t SLOT_COUNT = 6;
constexpr int64_t SVIP_BONUS_SLOTS = 12;
constexpr int64_t MAX_SLOTS = SLOT_COUNT + SVIP_BONUS_SLOTS;
/// The most items of one stackable type the chest takes in, over all its entries.
constexpr int64_t STACK_LIMIT = 3;
constexpr std::string_view DEFAULT_PATH = "user://time_capsule.json";
constexpr int64_t VERSION = 1;


/// Loads the chest if it is not loaded yet.
void ensure();
/// Writes the chest, then starts the guarded upload of its cloud archive (the screen's close).
bool save_and_sync(const eng::SceneTree* tree);
/// Blanks the chest and reads it from its source (the memory copy on Android, else the file).
/// @note A file that is not a JSON object reports "时光胶囊存档损坏：无法解析 " + path and leaves it blank.
void load_capsule();
/// The same as load_capsule, for callers that want a fresh read.
void reload_source();
/// Writes the chest (and on Android the memory copy first); false when the file cannot be written.
bool save_capsule();

int64_t capacity();
/// A deep copy of the cell's entry; empty for an empty cell or an index outside the capacity.
eng::Dict entry_at(int64_t i);
/// True for an empty cell and for an index outside the capacity.
bool is_slot_empty(int64_t i);
/// The lowest empty cell among the first base-capacity cells, or -1.
int64_t first_empty();
bool is_full();
int64_t used_count();
/// Items of the type over all entries, locked or not.
int64_t stack_count_of(std::string_view type);
/// STACK_LIMIT minus stack_count_of, never below 0.
int64_t stack_room(std::string_view type);
/// An entry with a deep copy of the stats and a count of at least 1; checks nothing.
eng::Dict make_entry(std::string_view type, const eng::Dict& stats, int64_t count = 1);
/// Deposits: a stackable type joins the first unlocked entry of its type up to its room,
/// anything else takes the first empty base cell. The cell used, or -1 (nothing changed).
int64_t put(std::string_view type, const eng::Dict& stats, int64_t count = 1);
/// Empties the cell and returns its entry; empty when there was none.
eng::Dict take(int64_t i);
/// Exchanges two cells (saved), even two empty ones.
/// @note Nothing when a equals b or either lies outside the capacity.
void swap(int64_t a, int64_t b);
/// Writes (a dictionary) or clears (null) one cell; a banned type only with `keep_restricted`.
void set_entry(int64_t i, const eng::Var& e, bool keep_restricted = false);
bool has_svip();
/// Switching on grows the chest to 18 cells; switching off drops only trailing empty cells.
void set_svip(bool on);
/// Only the backpack expansion may not go into the chest.
bool is_banned(std::string_view type);
bool is_deposit_banned(std::string_view type);

// ---- transfers with the backpack ----
// The backpack lives in the save, the chest in its own file, so one move writes two files.
// Changes made between begin_transfer and end_transfer are tagged with the transfer's id:
// the file keeps each changed cell's former entry beside the change, in the same write, until
// the transfer is settled. A restart whose save holds the id settles it (the move stands);
// one whose save lacks it undoes it (the cells get their former entries back).

/// The most unsettled transfers the file keeps (the oldest go first).
constexpr int64_t OPEN_TRANSFERS_KEPT = 16;
/// Tags the following changes with the id (an empty id tags nothing).
void begin_transfer(std::string_view id);
void end_transfer();
/// Ids of transfers written but not settled yet, oldest first.
std::vector<std::string> open_transfers();
/// The move stands: forgets the former entries (written).
void settle_transfer(std::string_view id);
/// The move is undone: the cells it changed get their former entries back (written).
void undo_transfer(std::string_view id);

// ---- the game server's account key ----
// The key the game server gave a store account travels with the chest: the chest is the
// store account's, and its cloud archive reaches the account's other devices, which then
// log in to the game server with it. The chest carries one key, that of the store account
// that last logged in there; the file is written for its owner only, and the key is never
// logged or shown. Versions that do not know the member read the chest as before.

/// The key the chest's source (the memory copy on Android, else the file) carries for the
/// open id; empty when it carries none, or another account's.
std::string server_key(std::string_view open_id);
/// Makes the chest carry the key for the open id, written and uploaded; nothing when its
/// source carries it already.
/// @note The chest is read afresh from its source first, so the write keeps what a download
///       put there. On Android nothing happens before the cloud has answered for the chest:
///       an earlier write would upload a chest that is not the account's.
void carry_server_key(const eng::SceneTree* tree, std::string_view open_id, std::string_view key);

/// Forgets the loaded chest so the next use loads it again; deletes the file unless told not to.
void reset(bool delete_file = true);

}  // namespace game::time_capsule
