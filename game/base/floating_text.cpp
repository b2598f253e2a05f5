#include "game/base/floating_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/node.h"
#include "game/base/combat_unit.h"

namespace game::floating_text {

namespace {

/// One kind's gathering ("hp", "mp") or one gate key's last pass ("block") on a unit.
struct KindRecord {
    std::string kind;
    double amount = 0.0;  ///< gathered and not yet shown
    int64_t time = 0;     ///< the last emission, or the first gathering (when `timed`)
    int64_t gate = 0;     ///< the gate's last pass (when `gated`)
    bool timed = false, gated = false;
};

struct UnitRecord {
    eng::NodeId id = 0;
    bool used = false;  ///< false: a free record, its list kept for the next unit
    std::vector<KindRecord> kinds;

    KindRecord* find(std::string_view kind) {
        for (KindRecord& k : kinds)
            if (k.kind == kind) return &k;
        return nullptr;
    }
    KindRecord& of(std::string_view kind) {
        if (KindRecord* k = find(kind)) return *k;
        KindRecord& made = kinds.emplace_back();
        made.kind.assign(kind);
        return made;
    }
    int64_t newest() const {
        int64_t t = 0;
        for (const KindRecord& k : kinds) {
            if (k.timed) t = std::max(t, k.time);
            if (k.gated) t = std::max(t, k.gate);
        }
        return t;
    }
};

/// The units' records; a dropped unit's record is freed in place and serves the next unit
/// with its storage, so texts over new units in a long fight make nothing.
std::vector<UnitRecord> g_records;
size_t g_tracked = 0;
/// No record's newest time is older than this: until it is STALE_SEC old a sweep would remove
/// nothing, so it is skipped (with many live units every gathering would sweep them all).
int64_t g_newest_floor = INT64_MAX;

UnitRecord* find_record(eng::NodeId id) {
    for (UnitRecord& r : g_records)
        if (r.used && r.id == id) return &r;
    return nullptr;
}

constexpr size_t RECORD_ROOM = size_t(MAX_TRACKED_UNITS) + 16;
constexpr size_t KINDS_ROOM = 3;

UnitRecord& record_of(eng::NodeId id) {
    if (UnitRecord* r = find_record(id)) return *r;
    UnitRecord* free = nullptr;
    for (UnitRecord& r : g_records)
        if (!r.used) {
            free = &r;
            break;
        }
    if (!free) {
        // A record is made once and serves unit after unit; the list has room for a crowd.
        g_records.reserve(std::max(g_records.size() * 2, RECORD_ROOM));
        free = &g_records.emplace_back();
        free->kinds.reserve(KINDS_ROOM);
    }
    free->id = id;
    free->used = true;
    ++g_tracked;
    return *free;
}

/// Every time written into a record goes through here.
void stamp(int64_t& slot, int64_t now) {
    slot = now;
    g_newest_floor = std::min(g_newest_floor, now);
}

void sweep(int64_t now) {
    const int64_t stale_ms = int64_t(STALE_SEC * 1000.0);
    if (now - g_newest_floor <= stale_ms) return;
    g_newest_floor = INT64_MAX;
    for (UnitRecord& r : g_records) {
        if (!r.used) continue;
        if (now - r.newest() > stale_ms) {
            r.used = false;
            r.kinds.clear();
            --g_tracked;
        } else {
            g_newest_floor = std::min(g_newest_floor, r.newest());
        }
    }
}

}  // namespace

void regen(eng::Node* unit, std::string_view kind, double amount) {
    if (!unit || !(amount > 0.0)) return;
    const int64_t now = eng::clock::ticks_msec();
    KindRecord& rec = record_of(unit->id()).of(kind);
    // An existing time is left alone, so gathering never delays an emission.
    if (!rec.timed) {
        rec.timed = true;
        stamp(rec.time, now);
    }
    rec.amount += amount;
    if (g_tracked > size_t(MAX_TRACKED_UNITS)) sweep(now);
}

void pump(eng::Node* unit, std::string_view kind) {
    if (!unit) return;
    UnitRecord* found = find_record(unit->id());
    if (!found) return;
    KindRecord* rec = found->find(kind);
    if (!rec || !(rec->amount > 0.0)) return;
    const int64_t now = eng::clock::ticks_msec();
    if (rec->timed && now - rec->time < int64_t(REGEN_MERGE_SEC * 1000.0)) return;
    rec->timed = true;
    stamp(rec->time, now);
    if (rec->amount < 1.0) return;
    const double whole = std::floor(rec->amount);
    rec->amount -= whole;
    CombatUnit* u = combat_unit_of(unit);
    if (!u) return;
    if (kind == "mp")
        u->_spawn_mana_text(whole);
    else
        u->_spawn_heal_text(whole);
}

bool allow(eng::Node* unit, std::string_view key, double interval) {
    if (!unit) return false;
    const int64_t now = eng::clock::ticks_msec();
    KindRecord& rec = record_of(unit->id()).of(key);
    if (rec.gated && now - rec.gate < int64_t(interval * 1000.0)) return false;
    rec.gated = true;
    stamp(rec.gate, now);
    return true;
}

void make_room(size_t units) {
    const size_t want = std::min(units, RECORD_ROOM);
    if (g_records.size() >= want) return;
    g_records.reserve(std::max(g_records.capacity(), RECORD_ROOM));
    while (g_records.size() < want) g_records.emplace_back().kinds.reserve(KINDS_ROOM);
}

void reset() {
    g_records.clear();
    g_tracked = 0;
    g_newest_floor = INT64_MAX;
}

}  // namespace game::floating_text
