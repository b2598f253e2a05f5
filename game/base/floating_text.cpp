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

void sweep(int64_t now) {
    const int64_t stale_ms = int64_t(STALE_SEC * 1000.0);
    std::erase_if(g_records, [&](const auto& kv) { return now - kv.second.newest() > stale_ms; });
}

}  // namespace

void regen(eng::Node* unit, std::string_view kind, double amount) {
    if (!unit || !(amount > 0.0)) return;
    const int64_t now = eng::clock::ticks_msec();
    UnitRecord& rec = g_records[unit->id()];
    const std::string k(kind);
    // An existing time is left alone, so gathering never delays an emission.
    rec.time.try_emplace(k, now);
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
    rec.time[k] = now;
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
    rec.gate[k] = now;
    return true;
}

void reset() { g_records.clear(); }

}  // namespace game::floating_text
