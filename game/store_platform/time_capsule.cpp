/*
 * Holds one item chest in file-scope state and mirrors it to a JSON file and, on Android, to the
 * cloud buffer's memory copy. Queries and changes load the chest on first use through ensure(). A
 * change edits g_slots and then calls save_capsule, which writes the whole record afresh, so flag,
 * cells, open transfers and key go out together. While a transfer id is set, remember() must run
 * before a cell is altered, because undo_transfer rebuilds cells from what it kept.
 */
#include "game/store_platform/time_capsule.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "game/base/cloud_buffer.h"
#include "game/base/state_file.h"
#include "game/items/item_db.h"
#include "game/store_platform/cloud_save.h"

namespace game::time_capsule {

namespace {

// A null element is an empty cell. Once loaded, the vector is at least capacity() long, and the
// loops that index it up to capacity() without a size check depend on that.
std::vector<eng::Var> g_slots;
bool g_svip = false;
bool g_loaded = false;

/// A transfer written but not settled: the former entry of each cell it changed.
struct OpenTransfer {
    std::string id;
    // Cell index and former entry, with null for a cell that was empty before the transfer.
    std::vector<std::pair<int64_t, eng::Var>> before;
};
// Oldest first; trimming to OPEN_TRANSFERS_KEPT drops from the front and relies on this order.
std::vector<OpenTransfer> g_transfers;
std::string g_current;  // the transfer that tags changes now, or ""
/// The game server's key the chest carries, and the open id it opens.
std::string g_key_open_id, g_key;

constexpr std::string_view SERVER_KEY_MEMBER = "server_key";

std::string file_path() { return eng::paths::resolve(DEFAULT_PATH); }

int64_t base_capacity() { return g_svip ? MAX_SLOTS : SLOT_COUNT; }

/// A stored count: a whole number of at least 1 (1 when missing or no number).
int64_t stored_count(const eng::Dict& entry) {
    const eng::Var& v = entry.get("count");
    if (!v.is_num()) return 1;
    const double c = v.as_real();
    // NaN and negative infinity count as 1, positive infinity as the largest count.
    if (!std::isfinite(c)) return c > 0.0 ? INT64_MAX : 1;
    // The upper cut comes before the cast because a double beyond the int64 range has no defined
    // conversion. A stored 2.7 gives 2, and 0 gives 1.
    return c >= 9.0e18 ? INT64_MAX : std::max<int64_t>(1, int64_t(c));
}

/// The entry stored in a cell, with every field normalised.
eng::Dict normalised(std::string_view type, const eng::Var& stats, int64_t count) {
    // The stats are copied deep, so a caller that later edits its own dictionary does not alter
    // the cell. Stats that are no dictionary become an empty one, and fields other than these
    // three are dropped.
    return eng::Dict{{"type", std::string(type)},
                     {"stats", stats.is_dict() ? stats.as_dict().duplicate(true) : eng::Dict()},
                     {"count", std::max<int64_t>(1, count)}};
}

// Marks the chest as loaded before any source is read, so a missing source leaves six usable empty
// cells instead of a new load at each query. g_current stays as it is: a reload in the middle of a
// transfer goes on tagging changes.
void blank() {
    g_slots.assign(size_t(SLOT_COUNT), eng::Var());
    g_svip = false;
    g_transfers.clear();
    g_key_open_id.clear();
    g_key.clear();
    g_loaded = true;
}

/// The open id and key a chest record carries, empty texts for none.
std::pair<std::string, std::string> carried_key(const eng::Dict& record) {
    const eng::Var& held = record.get(SERVER_KEY_MEMBER);
    if (!held.is_dict()) return {};
    const eng::Dict k = held.as_dict();
    const std::string open_id = eng::text(k, "open_id"), key = eng::text(k, "key");
    // Half a pair counts as no key at all.
    if (open_id.empty() || key.empty()) return {};
    return {open_id, key};
}

/// The stored form of a cell: its normalised entry, or null.
eng::Var cell_record(const eng::Var& cell) {
    if (!cell.is_dict()) return eng::Var();
    const eng::Dict e = cell.as_dict();
    const std::string type = eng::text(e, "type");
    if (type.empty() || is_banned(type)) return eng::Var();
    return normalised(type, e.get("stats"), stored_count(e));
}

// Appends to g_transfers, so blank() has to have emptied the list first.
void read_transfers(const eng::Var& source) {
    if (!source.is_array()) return;
    for (const eng::Var& t : source.as_array()) {
        const eng::Dict record = t.as_dict();
        const std::string id = eng::text(record, "id");
        if (id.empty()) continue;
        OpenTransfer open{id, {}};
        for (const eng::Var& c : eng::array_of(record, "cells")) {
            const eng::Dict cell = c.as_dict();
            const eng::Var& index = cell.get("cell");
            if (!index.is_num() || !std::isfinite(index.as_real())) continue;
            const double i = index.as_real();
            // The range is checked on the double before it is cast, and 17.9 passes as cell 17.
            // undo_transfer grows the chest to whatever index is kept here, so an index of 18 or
            // more must not get in.
            if (i < 0 || i >= double(MAX_SLOTS) || open.before.size() >= size_t(MAX_SLOTS)) continue;
            open.before.emplace_back(int64_t(i), cell_record(cell.get("entry")));
        }
        g_transfers.push_back(std::move(open));
    }
    // With 20 records read, the first 4 go and the newest 16 stay.
    if (int64_t(g_transfers.size()) > OPEN_TRANSFERS_KEPT)
        g_transfers.erase(g_transfers.begin(), g_transfers.end() - OPEN_TRANSFERS_KEPT);
}

eng::Array transfers_record() {
    eng::Array out;
    for (const OpenTransfer& t : g_transfers) {
        eng::Array cells;
        for (const auto& [i, entry] : t.before) cells.push_back(eng::Dict{{"cell", i}, {"entry", entry}});
        out.push_back(eng::Dict{{"id", t.id}, {"cells", cells}});
    }
    return out;
}

/// Before cell i changes: the open transfer keeps its first former entry.
void remember(int64_t i) {
    if (g_current.empty()) return;
    auto open = std::find_if(g_transfers.begin(), g_transfers.end(),
                             [](const OpenTransfer& t) { return t.id == g_current; });
    // The record is created at the first change, not in begin_transfer, so a transfer that changed
    // no cell does not appear in open_transfers.
    if (open == g_transfers.end()) {
        g_transfers.push_back(OpenTransfer{g_current, {}});
        if (int64_t(g_transfers.size()) > OPEN_TRANSFERS_KEPT) g_transfers.erase(g_transfers.begin());
        // Looked up anew because push_back and erase both invalidate the iterator.
        open = g_transfers.end() - 1;
    }
    // The first former entry wins: a cell that goes from A to B to C within one transfer must come
    // back as A.
    for (const auto& [cell, entry] : open->before)
        if (cell == i) return;
    // cell_record makes a deep copy, which matters because put raises the count inside the stored
    // dictionary; a shared one would take on the new count.
    open->before.emplace_back(i, i < int64_t(g_slots.size()) ? cell_record(g_slots[size_t(i)]) : eng::Var());
}

// Fills in a chest that blank() has just reset; a source that is no dictionary leaves it blank.
void read_from(const eng::Var& source) {
    if (!source.is_dict()) return;
    const eng::Dict data = source.as_dict();
    const eng::Var& svip = data.get("svip");
    // Only a real boolean true grants the flag, not a number or a text. It is read before the
    // cells because base_capacity() depends on it.
    g_svip = svip.is_bool() && svip.truthy();
    std::tie(g_key_open_id, g_key) = carried_key(data);
    read_transfers(data.get("transfers"));
    const eng::Var& slots = data.get("slots");
    if (!slots.is_array()) {
        g_slots.resize(size_t(base_capacity()));
        return;
    }
    const eng::Array list = slots.as_array();
    const int64_t n = std::min<int64_t>(MAX_SLOTS, list.size());
    // A longer list stretches the chest even without SVIP: 9 stored cells give max(6, 9) = 9,
    // while 30 are cut to 18.
    g_slots.assign(size_t(std::max(base_capacity(), n)), eng::Var());
    for (int64_t i = 0; i < n; ++i) {
        const eng::Var& element = list[i];
        if (!element.is_dict()) continue;
        const eng::Dict e = element.as_dict();
        const eng::Var& type = e.get("type");
        // A rejected element leaves its cell empty, and the others keep their indices.
        if (!type.is_text() || type.text_ref().empty() || is_banned(type.text_ref())) continue;
        // Counts are not cut to the stack limit: an old stack above it can still come out.
        g_slots[size_t(i)] = normalised(type.text_ref(), e.get("stats"), stored_count(e));
    }
}

/// The chest holds the player's goods: a file that cannot be read is kept aside (the
/// next save would otherwise write the blank chest over it), and the cells that can still
/// be read stay in the chest.
state_file::Kind file_kind() {
    return {std::string(DEFAULT_PATH), "[TimeCapsule]", state_file::Shape::Object, state_file::LARGE_BYTES, true, 2};
}

void read_file() { read_from(state_file::read(file_kind()).value); }

/// The cell's stored entry (shared), or an empty dictionary for an empty cell or a bad index.
eng::Dict cell_entry(int64_t i) {
    ensure();
    if (i < 0 || i >= capacity() || i >= int64_t(g_slots.size())) return eng::Dict();
    return g_slots[size_t(i)].as_dict();
}

}  // namespace

// ---- loading and saving -------------------------------------------------------------------------

void ensure() {
    if (!g_loaded) load_capsule();
}

// Starts from blank, so whatever was held only in g_slots is lost. On Android a non-empty memory
// copy is taken in place of the file, not merged with it.
void load_capsule() {
    blank();
    if (cloud_buffer::is_android()) {
        const eng::Dict memory = cloud_buffer::get_memory_capsule();
        if (!memory.empty()) {
            read_from(memory);
            return;
        }
        // Once the cloud has answered for the chest, the local file no longer counts.
        if (!cloud_buffer::capsule_resolved()) read_file();
        return;
    }
    read_file();
}

void reload_source() { load_capsule(); }

bool save_capsule() {
    ensure();
    eng::Array slots;
    for (int64_t i = 0; i < capacity(); ++i) {
        const eng::Var& cell = g_slots[size_t(i)];
        if (!cell.is_dict()) {
            slots.push_back(eng::Var());
            continue;
        }
        const eng::Dict e = cell.as_dict();
        // Builds fresh deep copies, so the record handed to the cloud buffer shares no stats with
        // the live cells.
        slots.push_back(normalised(eng::text(e, "type"), e.get("stats"), stored_count(e)));
    }
    eng::Dict record{{"version", VERSION}, {"svip", g_svip}, {"slots", slots}};
    // Transfers and key are written only when there are some, so a plain chest has just version,
    // svip and slots.
    if (!g_transfers.empty()) record.set("transfers", transfers_record());
    if (!g_key.empty())
        record.set(std::string(SERVER_KEY_MEMBER), eng::Dict{{"open_id", g_key_open_id}, {"key", g_key}});
    // The memory copy first: it holds the change even when the file cannot be written.
    if (cloud_buffer::is_android()) cloud_buffer::set_memory_capsule(record);
    const std::string path = file_path();
    // Owner-only: the record may carry the game server's key.
    if (!state_file::write(file_kind(), record, {.indent = "\t"}, eng::files::FileAccess::OwnerOnly)) {
        eng::log::error("时光胶囊存档失败：无法打开 " + path);
        // The change stays in g_slots, and since each save writes the full record, a later
        // successful one includes it.
        return false;
    }
    return true;
}

bool save_and_sync(const eng::SceneTree* tree) {
    const bool saved = save_capsule();
    // The upload is started whatever the file write gave; the result tells only about the local
    // save.
    cloud_save::upload_capsule_guarded(tree);
    return saved;
}

// ---- queries ------------------------------------------------------------------------------------

int64_t capacity() {
    ensure();
    int64_t last_filled = -1;
    for (int64_t i = int64_t(g_slots.size()) - 1; i >= 0; --i)
        if (g_slots[size_t(i)].is_dict()) {
            last_filled = i;
            break;
        }
    // Without SVIP and with cell 8 filled this is max(6, 9) = 9, and it falls back to 6 once that
    // cell is emptied. An empty chest has last_filled -1 and gets the base capacity.
    return std::min(MAX_SLOTS, std::max(base_capacity(), last_filled + 1));
}

eng::Dict entry_at(int64_t i) {
    // cell_entry hands out the stored dictionary itself, so callers get a copy they can edit
    // without changing the chest.
    return cell_entry(i).duplicate(true);
}

bool is_slot_empty(int64_t i) { return cell_entry(i).empty(); }

int64_t first_empty() {
    ensure();
    // A stretched cell beyond the base capacity is never offered.
    for (int64_t i = 0; i < std::min(base_capacity(), int64_t(g_slots.size())); ++i)
        if (!g_slots[size_t(i)].is_dict()) return i;
    return -1;
}

// Looks at the base cells only: with cells 0 to 5 and cell 8 filled the chest is full, although
// cells 6 and 7 are empty and capacity() is 9.
bool is_full() { return first_empty() < 0; }

int64_t used_count() {
    int64_t n = 0;
    for (int64_t i = 0; i < capacity(); ++i) n += cell_entry(i).empty() ? 0 : 1;
    return n;
}

int64_t stack_count_of(std::string_view type) {
    int64_t n = 0;
    for (int64_t i = 0; i < capacity(); ++i)
        if (const eng::Dict e = cell_entry(i); !e.empty() && eng::text(e, "type") == type) {
            const int64_t c = stored_count(e);
            // Tests the remaining distance before adding, so huge stored counts stop at INT64_MAX
            // instead of overflowing.
            n = c > INT64_MAX - n ? INT64_MAX : n + c;
        }
    return n;
}

// An old stack of 5 gives 3 - 5 = -2, hence room 0.
int64_t stack_room(std::string_view type) { return std::max<int64_t>(0, STACK_LIMIT - stack_count_of(type)); }

eng::Dict make_entry(std::string_view type, const eng::Dict& stats, int64_t count) {
    return normalised(type, stats, count);
}

bool has_svip() {
    ensure();
    return g_svip;
}

bool is_banned(std::string_view type) { return type == "backpack"; }

bool is_deposit_banned(std::string_view type) { return is_banned(type); }

// ---- changes ------------------------------------------------------------------------------------

int64_t put(std::string_view type, const eng::Dict& stats, int64_t count) {
    ensure();
    if (type.empty() || is_banned(type)) return -1;
    int64_t n = std::max<int64_t>(1, count);
    if (item_db::is_stackable(std::string(type))) {
        // May take in less than asked: with 2 in the chest and a count of 5, only 1 goes in. The
        // result names the cell, not the amount, so a caller that removes the goods elsewhere
        // needs stack_room beforehand.
        n = std::min(n, stack_room(type));
        if (n <= 0) return -1;
        for (int64_t i = 0; i < capacity(); ++i) {
            eng::Var& cell = g_slots[size_t(i)];
            if (!cell.is_dict()) continue;
            // This dictionary is shared with the cell, so the set below changes the chest
            // directly.
            eng::Dict e = cell.as_dict();
            // A locked stack is passed over as a target, though its items still count against the
            // room.
            if (eng::text(e, "type") != type || item_db::is_stats_locked(e.get("stats"))) continue;
            remember(i);
            // The joined entry keeps its own stats; those passed in are not used here.
            e.set("count", stored_count(e) + n);
            save_capsule();
            return i;
        }
    }
    // Reached by unstackable types and by stackable ones with no unlocked entry to join. For the
    // latter, n is already cut to the room.
    const int64_t slot = first_empty();
    if (slot < 0) return -1;
    remember(slot);
    g_slots[size_t(slot)] = normalised(type, stats, n);
    save_capsule();
    return slot;
}

eng::Dict take(int64_t i) {
    eng::Dict e = entry_at(i);
    if (e.empty()) return e;
    // A non-empty entry proves that the index is valid, so the cell can be accessed directly from
    // here on.
    remember(i);
    g_slots[size_t(i)] = eng::Var();
    save_capsule();
    return e;
}

void swap(int64_t a, int64_t b) {
    ensure();
    const int64_t cap = capacity();
    if (a == b || a < 0 || b < 0 || a >= cap || b >= cap) return;
    // Both former entries must be kept before the exchange, or an undo would restore the wrong
    // contents.
    remember(a);
    remember(b);
    std::swap(g_slots[size_t(a)], g_slots[size_t(b)]);
    save_capsule();
}

void set_entry(int64_t i, const eng::Var& e, bool keep_restricted) {
    ensure();
    if (i < 0 || i >= capacity()) return;
    if (e.is_null() || e.is_dict()) remember(i);
    eng::Var& cell = g_slots[size_t(i)];
    if (e.is_null()) {
        cell = eng::Var();
    } else if (e.is_dict()) {
        const eng::Dict entry = e.as_dict();
        const std::string type = eng::text(entry, "type");
        // A dictionary without a type clears the cell just as null does.
        if (type.empty()) {
            cell = eng::Var();
        } else {
            if (is_banned(type) && !keep_restricted) return;
            cell = normalised(type, entry.get("stats"), stored_count(entry));
        }
    } else {
        // Any other kind of value changes nothing and writes nothing.
        return;
    }
    save_capsule();
}

void set_svip(bool on) {
    ensure();
    if (g_svip == on) return;
    g_svip = on;
    if (on) {
        g_slots.resize(size_t(MAX_SLOTS));
    } else {
        // Only trailing empty cells go: a filled cell beyond the base keeps the chest stretched.
        while (int64_t(g_slots.size()) > SLOT_COUNT && !g_slots.back().is_dict()) g_slots.pop_back();
    }
    save_capsule();
}

// ---- transfers ----------------------------------------------------------------------------------

void begin_transfer(std::string_view id) {
    // Loads first, then only sets the tag. Using the id of a transfer still open continues its
    // record, with the former entries it already has.
    ensure();
    g_current = std::string(id);
}

// Stops the tagging only; the record stays open, and in the file, until it is settled or undone.
void end_transfer() { g_current.clear(); }

std::vector<std::string> open_transfers() {
    ensure();
    std::vector<std::string> ids;
    for (const OpenTransfer& t : g_transfers) ids.push_back(t.id);
    return ids;
}

void settle_transfer(std::string_view id) {
    ensure();
    // Removes every record with this id, and an unknown id causes no write.
    const auto gone = std::remove_if(g_transfers.begin(), g_transfers.end(), [&](const OpenTransfer& t) { return t.id == id; });
    if (gone == g_transfers.end()) return;
    g_transfers.erase(gone, g_transfers.end());
    save_capsule();
}

void undo_transfer(std::string_view id) {
    ensure();
    const auto open = std::find_if(g_transfers.begin(), g_transfers.end(), [&](const OpenTransfer& t) { return t.id == id; });
    if (open == g_transfers.end()) return;
    // Goes backwards so that, should a record read from the file name a cell twice, its earliest
    // former entry is applied last and wins.
    for (auto it = open->before.rbegin(); it != open->before.rend(); ++it) {
        // The chest may have become shorter since the transfer, for example when SVIP was switched
        // off.
        if (it->first >= int64_t(g_slots.size())) g_slots.resize(size_t(it->first) + 1);
        // Puts back the whole former entry, so later changes to the same cell are lost with the
        // move.
        g_slots[size_t(it->first)] = it->second;
    }
    // Erased before the save, so one write holds both the restored cells and the end of the
    // transfer.
    g_transfers.erase(open);
    save_capsule();
}

// ---- the game server's account key ----------------------------------------------------------------

std::string server_key(std::string_view open_id) {
    if (open_id.empty()) return {};
    // Reads the source instead of g_key, so asking neither loads nor alters the chest. The choice
    // of source has to match load_capsule, because carry_server_key decides by this answer whether
    // to write.
    eng::Var source;
    if (cloud_buffer::is_android() && !cloud_buffer::get_memory_capsule().empty()) {
        source = cloud_buffer::get_memory_capsule();
    } else if (!cloud_buffer::is_android() || !cloud_buffer::capsule_resolved()) {
        if (const std::optional<std::string> text = eng::files::read_file(file_path()))
            source = eng::json::parse_or_null(*text);
    }
    if (!source.is_dict()) return {};
    const auto [id, key] = carried_key(source.as_dict());
    return id == open_id ? key : std::string();
}

void carry_server_key(const eng::SceneTree* tree, std::string_view open_id, std::string_view key) {
    // An unchanged key ends here, which spares a write and an upload on each repeated call.
    if (open_id.empty() || key.empty() || server_key(open_id) == key) return;
    if (cloud_buffer::is_android() && !cloud_buffer::capsule_resolved()) return;
    // Must come before the key is set, since loading clears both key fields and takes over those
    // of the source.
    load_capsule();
    g_key_open_id = std::string(open_id);
    g_key = std::string(key);
    save_and_sync(tree);
}

void reset(bool delete_file) {
    g_transfers.clear();
    g_current.clear();
    g_key_open_id.clear();
    g_key.clear();
    g_slots.clear();
    g_svip = false;
    // The next ensure() loads again. The cloud buffer's memory copy is not touched here, so on
    // Android a non-empty one refills the chest even after the file is deleted.
    g_loaded = false;
    if (delete_file) eng::files::remove(file_path());
}

}  // namespace game::time_capsule
