#include "game/base/floating_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/node.h"
#include "game/base/combat_unit.h"

namespace game::floating_text {

namespace {

struct UnitRecord {
    std::unordered_map<std::string, double> amount;   ///< per kind, gathered and not yet shown
    std::unordered_map<std::string, int64_t> time;    ///< per kind: the last emission, or the first gathering
    std::unordered_map<std::string, int64_t> gate;    ///< per gate key: the last pass

    int64_t newest() const {
        int64_t t = 0;
        for (const auto& [k, v] : time) t = std::max(t, v);
        for (const auto& [k, v] : gate) t = std::max(t, v);
        return t;
    }
};

std::unordered_map<eng::NodeId, UnitRecord> g_records;
/// No record's newest time is older than this: until it is STALE_SEC old a sweep would remove
/// nothing, so it is skipped (with many live units every gathering would sweep them all).
int64_t g_newest_floor = INT64_MAX;

/// Every time written into a record goes through here.
void stamp(int64_t& slot, int64_t now) {
    slot = now;
    g_newest_floor = std::min(g_newest_floor, now);
}

void sweep(int64_t now) {
    const int64_t stale_ms = int64_t(STALE_SEC * 1000.0);
    if (now - g_newest_floor <= stale_ms) return;
    std::erase_if(g_records, [&](const auto& kv) { return now - kv.second.newest() > stale_ms; });
    g_newest_floor = INT64_MAX;
    for (const auto& [id, rec] : g_records) g_newest_floor = std::min(g_newest_floor, rec.newest());
}

}  // namespace

void regen(eng::Node* unit, std::string_view kind, double amount) {
    if (!unit || !(amount > 0.0)) return;
    const int64_t now = eng::clock::ticks_msec();
    UnitRecord& rec = g_records[unit->id()];
    const std::string k(kind);
    // An existing time is left alone, so gathering never delays an emission.
    if (auto [slot, fresh] = rec.time.try_emplace(k, now); fresh) stamp(slot->second, now);
    rec.amount[k] += amount;
    if (g_records.size() > size_t(MAX_TRACKED_UNITS)) sweep(now);
}

void pump(eng::Node* unit, std::string_view kind) {
    if (!unit) return;
    auto it = g_records.find(unit->id());
    if (it == g_records.end()) return;
    UnitRecord& rec = it->second;
    const std::string k(kind);
    auto amount = rec.amount.find(k);
    if (amount == rec.amount.end() || !(amount->second > 0.0)) return;
    const int64_t now = eng::clock::ticks_msec();
    auto time = rec.time.find(k);
    if (time != rec.time.end() && now - time->second < int64_t(REGEN_MERGE_SEC * 1000.0)) return;
    stamp(rec.time[k], now);
    if (amount->second < 1.0) return;
    const double whole = std::floor(amount->second);
    amount->second -= whole;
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
    UnitRecord& rec = g_records[unit->id()];
    const std::string k(key);
    auto last = rec.gate.find(k);
    if (last != rec.gate.end() && now - last->second < int64_t(interval * 1000.0)) return false;
    stamp(rec.gate[k], now);
    return true;
}

void reset() {
    g_records.clear();
    g_newest_floor = INT64_MAX;
}

}  // namespace game::floating_text
