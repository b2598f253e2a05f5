/*
 * Keeps the journal as one list on disk and holds no copy in memory: each change reads the file,
 * rebuilds the list and writes it whole. The keys under way live apart, in a set that a restart
 * empties, so an entry left on disk by an earlier run is not busy.
 */
#include "game/netcode/server_outbox.h"

#include <set>
#include <string>

#include "engine/core/log.h"
#include "game/base/state_file.h"

namespace game::server_outbox {

namespace {

std::set<std::string, std::less<>> g_busy;

bool valid(const eng::Var& v) {
    if (!v.is_dict()) return false;
    const eng::Dict d = v.as_dict();
    return !eng::text(d, "key").empty() && !eng::text(d, "op").empty();
}

/// The journal holds calls that move goods: one that cannot be read keeps its readable
/// entries, and one set aside is never read again, so nothing owed is dropped unseen.
game::state_file::Kind kind() {
    return {std::string(PATH), "[ServerAPI]", game::state_file::Shape::List, game::state_file::LARGE_BYTES, true};
}

// An empty list removes the file instead of writing an empty one, and counts as written.
bool write(const eng::Array& list) {
    if (list.empty()) {
        game::state_file::remove(kind());
        return true;
    }
    std::string error;
    if (game::state_file::write(kind(), list, {}, eng::files::FileAccess::Keep, &error)) return true;
    eng::log::warning("[ServerAPI] 无法写入服务端操作记录: " + error);
    return false;
}

}  // namespace

eng::Array entries() {
    eng::Array out;
    const eng::Var read = game::state_file::read(kind()).value;
    for (const eng::Var& v : read.as_array())
        if (valid(v)) out.push_back(v);
    return out;
}

// A repeated key moves to the end: recording A over [A, B] leaves [B, A]. An entry without a key
// or an op is refused before the file is touched.
bool record(const eng::Dict& entry) {
    if (!valid(entry)) return false;
    const std::string key = eng::text(entry, "key");
    eng::Array list;
    for (const eng::Var& v : entries())
        if (eng::text(v.as_dict(), "key") != key) list.push_back(v);
    list.push_back(entry.duplicate(true));
    return write(list);
}

void remove(std::string_view key) {
    eng::Array list;
    bool found = false;
    for (const eng::Var& v : entries()) {
        if (eng::text(v.as_dict(), "key") == key) found = true;
        else list.push_back(v);
    }
    // An unknown key costs a read but no write.
    if (found) write(list);
}

void begin(std::string_view key) { g_busy.emplace(key); }
void end(std::string_view key) {
    if (auto it = g_busy.find(key); it != g_busy.end()) g_busy.erase(it);
}
bool busy(std::string_view key) { return g_busy.count(key) > 0; }
void reset() { g_busy.clear(); }

}  // namespace game::server_outbox
