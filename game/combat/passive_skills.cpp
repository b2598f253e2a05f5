#include "game/combat/passive_skills.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"
#include "game/base/combat_unit.h"
#include "game/base/unit_grid.h"
#include "game/base/unit_table.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_fx.h"
#include "game/combat/skill_targeting.h"

namespace game::passive_skills {

namespace {

/// An aura a unit gives: its radius and what it adds.
struct Aura {
    double radius = 0.0;
    eng::Dict stats;
};

struct SelfRecord {
    bool made = false;
    std::vector<eng::Var> repo;  ///< the passive list the record was made from
    eng::Dict stats;
    eng::Dict mult;
    std::vector<Aura> auras;  ///< kept with the rest, so gathering auras reads no table
};

/// Stats the auras reaching one unit add up to, at most, for the room of its table.
constexpr size_t AURA_STATS_ROOM = 8;

struct AuraRecord {
    eng::Dict stats;
    double at = 0.0;
};

UnitTable<SelfRecord> g_self_cache;
std::unordered_map<eng::NodeId, AuraRecord> g_aura_cache;
/// When the aura records were last swept; none sooner than AURA_PRUNE_AGE after it, since
/// a sweep can only drop what has aged that long.
double g_aura_swept_at = -AURA_PRUNE_AGE;
std::vector<eng::Node*> g_gather_pool;
eng::Dict g_gathered;

double now_seconds() { return double(eng::clock::ticks_msec()) * 0.001; }

/// Calls `fn` with every passive entry of the list, in list order.
template <class Fn>
void for_each_passive(const eng::Array& skills, Fn&& fn) {
    for (const eng::Var& id : skills) {
        if (!id.is_text() || id.text_ref().empty()) continue;
        const eng::Dict entry = skill_db::get_skill_entry(id.text_ref());
        if (!entry.empty() && is_passive(entry)) fn(entry);
    }
}

bool same_list(const std::vector<eng::Var>& kept, const eng::Array& live) {
    if (int64_t(kept.size()) != live.size()) return false;
    for (size_t i = 0; i < kept.size(); ++i)
        if (kept[i] != live[int64_t(i)]) return false;
    return true;
}

/// The unit's self record, brought up to date with its passive list; null for a missing unit.
const SelfRecord* self_record(const eng::Node* unit) {
    if (!unit) return nullptr;
    const eng::Array list = active_skills(unit);
    SelfRecord& rec = g_self_cache[unit->id()];
    if (rec.made && same_list(rec.repo, list)) return &rec;
    rec.made = true;
    rec.repo.assign(list.begin(), list.end());
    rec.stats = self_stats(list);
    rec.mult = self_mult(list);
    rec.auras.clear();
    for_each_passive(list, [&](const eng::Dict& entry) {
        const double r = eng::num(entry, "aura_radius", 0.0);
        if (r > 0.0) rec.auras.push_back({r, eng::dict_of(entry, "aura")});
    });
    return &rec;
}

/// Adds into `out` what every aura reaching the receiver gives.
void gather_auras(const eng::Node* receiver, eng::Dict& out) {
    const auto* at = dynamic_cast<const eng::Node3D*>(receiver);
    if (!at || !receiver->is_inside_tree()) return;
    const glm::vec3 here = at->global_position();

    // The receiver, then the heroes' side, then the monsters, each unit once. The list's
    // storage is kept between calls (a call made while one runs simply gets a new one).
    std::vector<eng::Node*> pool = std::move(g_gather_pool);
    pool.clear();
    pool.push_back(const_cast<eng::Node*>(receiver));
    UnitGrid::of(*receiver->tree()).gather(here, AURA_GATHER_RANGE, pool);
    pool.erase(std::remove(pool.begin() + 1, pool.end(), receiver), pool.end());
    for (const eng::Node* unit : pool) {
        // The grid holds placed units only, and the receiver is one.
        const auto* source = static_cast<const eng::Node3D*>(unit);
        const CombatUnit* role = combat_unit_of(source);
        if (!role || role->is_dead()) continue;
        const glm::vec3 d = source->global_position() - here;
        const double dist = std::sqrt(double(d.x) * d.x + double(d.z) * d.z);
        if (dist > AURA_GATHER_RANGE) continue;
        const SelfRecord* rec = self_record(source);
        // Most units give no aura: they need no friend-or-foe test.
        bool any = false;
        for (const Aura& aura : rec->auras) any = any || dist <= aura.radius;
        if (!any || !_aura_reaches(source, receiver)) continue;
        for (const Aura& aura : rec->auras) {
            if (dist > aura.radius) continue;
            for (const auto& [key, value] : aura.stats) out.set(key, eng::num(out, key, 0.0) + value.as_real());
        }
    }
    g_gather_pool = std::move(pool);
}

/// The same entries in the same order.
bool same_entries(const eng::Dict& a, const eng::Dict& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.entries().size(); ++i)
        if (a.entries()[i].first != b.entries()[i].first || a.entries()[i].second != b.entries()[i].second) return false;
    return true;
}

}  // namespace

bool is_passive(const eng::Dict& entry) { return eng::flag(entry, "passive"); }

eng::Array active_skills(const eng::Node* unit) {
    const CombatUnit* u = combat_unit_of(unit);
    if (!u) return eng::Array();
    const eng::Var loadout = u->passive_equipped();
    if (loadout.is_array()) return loadout.as_array();
    return u->skill_repo();
}

std::vector<eng::Dict> passive_entries(const eng::Node* unit) {
    std::vector<eng::Dict> out;
    passive_entries(unit, out);
    return out;
}

void passive_entries(const eng::Node* unit, std::vector<eng::Dict>& out) {
    out.clear();
    for_each_passive(active_skills(unit), [&](const eng::Dict& entry) { out.push_back(entry); });
}

eng::Dict self_stats(const eng::Array& skills) {
    eng::Dict out;
    for_each_passive(skills, [&](const eng::Dict& entry) {
        for (const auto& [key, value] : eng::dict_of(entry, "passive_stats"))
            out.set(key, eng::num(out, key, 0.0) + value.as_real());
    });
    return out;
}

eng::Dict self_mult(const eng::Array& skills) {
    eng::Dict out;
    for_each_passive(skills, [&](const eng::Dict& entry) {
        for (const auto& [key, value] : eng::dict_of(entry, "passive_mult"))
            out.set(key, eng::num(out, key, 1.0) * value.as_real());
    });
    return out;
}

eng::Dict self_stats_cached(const eng::Node* unit) {
    const SelfRecord* rec = self_record(unit);
    return rec ? rec->stats : eng::Dict();
}

eng::Dict self_mult_cached(const eng::Node* unit) {
    const SelfRecord* rec = self_record(unit);
    return rec ? rec->mult : eng::Dict();
}

double self_mult_of(const eng::Node* unit, std::string_view key) {
    const SelfRecord* rec = self_record(unit);
    if (!rec || rec->mult.empty()) return 1.0;
    return eng::num(rec->mult, key, 1.0);
}

namespace {

/// The unit's aura record, gathered again when older than AURA_REFRESH. Its table is the
/// record's own (never handed out), so a change of what the auras give takes the gathered
/// table in exchange for the old one and nothing is made once every record has a table.
const AuraRecord& aura_record(const eng::Node* unit) {
    const double now = now_seconds();
    auto it = g_aura_cache.find(unit->id());
    if (it != g_aura_cache.end() && now - it->second.at < AURA_REFRESH) return it->second;

    // Gathered into a table kept for it (a gathering inside another gets a new one).
    eng::Dict gathered = std::move(g_gathered);
    gathered.clear();
    gather_auras(unit, gathered);
    auto [made, fresh] = g_aura_cache.try_emplace(unit->id());
    AuraRecord& rec = made->second;
    // A new record's table takes room for what auras give at once: tables change hands
    // with the gathering below, so every one of them then has its room.
    if (fresh) rec.stats.reserve(AURA_STATS_ROOM);
    rec.at = now;
    if (gathered.empty()) rec.stats.clear();
    else if (!same_entries(rec.stats, gathered)) std::swap(rec.stats, gathered);
    g_gathered = std::move(gathered);
    // A crowd larger than the bound would otherwise sweep the whole table on every miss.
    if (g_aura_cache.size() > size_t(AURA_PRUNE_COUNT) && now - g_aura_swept_at >= AURA_PRUNE_AGE) {
        g_aura_swept_at = now;
        std::erase_if(g_aura_cache, [now](const auto& kv) { return now - kv.second.at > AURA_PRUNE_AGE; });
    }
    return rec;
}

}  // namespace

eng::Dict aura_stats(const eng::Node* unit) {
    if (!unit) return eng::Dict();
    const AuraRecord& rec = aura_record(unit);
    return rec.stats.empty() ? eng::Dict() : rec.stats.duplicate();
}

double aura_stat(const eng::Node* unit, const eng::Var& key, double fallback) {
    if (!unit) return fallback;
    return eng::num(aura_record(unit).stats, key, fallback);
}

bool _aura_reaches(const eng::Node* source, const eng::Node* receiver) {
    if (source == receiver) return true;
    if (skill_fx::is_party_member(source, receiver)) return true;
    return !skill_fx::is_enemy_of(receiver, source);
}

void clear_caches() {
    g_self_cache.clear();
    g_aura_cache.clear();
    g_aura_swept_at = -AURA_PRUNE_AGE;
}

int64_t equip_level_reduce(const eng::Node* unit) {
    if (!unit) return 0;
    int64_t sum = 0;
    for_each_passive(active_skills(unit), [&](const eng::Dict& entry) { sum += eng::whole(entry, "equip_level_reduce", 0); });
    return sum;
}

}  // namespace game::passive_skills
