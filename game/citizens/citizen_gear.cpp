/*
 * Chooses what a citizen wears from the pieces in its record (`birth_set` and `gear_pool`), scores
 * that choice and drops the rest. No worn list is stored: scoring, pruning, dressing a body and
 * the summary each run `select` again, so they agree as long as the record is the same. A gift
 * changes the record first, is then pruned to the worn pieces, and last reaches the living body
 * through `apply_to_live`.
 */
#include "game/citizens/citizen_gear.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"
#include "game/citizens/citizen_roles.h"
#include "game/combat/level_system.h"
#include "game/items/item_db.h"
#include "game/items/set_db.h"
#include "game/town/build_state.h"

namespace game::citizen_gear {

namespace {

constexpr int64_t INT_MAX_64 = std::numeric_limits<int64_t>::max();

// `b` must not be negative: the test is turned round so that it cannot overflow itself, which
// holds only while `INT_MAX_64 - b` stays in range.
int64_t saturating_add(int64_t a, int64_t b) { return a > INT_MAX_64 - b ? INT_MAX_64 : a + b; }
// Meant for amounts that are not negative; only the upper end is clamped.
int64_t saturating_mul(int64_t a, int64_t b) { return b != 0 && a > INT_MAX_64 / b ? INT_MAX_64 : a * b; }

bool wear_slot(std::string_view slot) { return std::find(WEAR_SLOTS.begin(), WEAR_SLOTS.end(), slot) != WEAR_SLOTS.end(); }

/// Worn by a citizen at all: a wear slot of the catalogue, and no building.
bool wearable_type(std::string_view type) { return wear_slot(item_db::get_equip_slot(type)) && !item_db::is_build(type); }

// A missing level, or one below 1, counts as level 1.
int64_t level_of(const eng::Dict& c) { return std::max<int64_t>(1, eng::whole(c, "level", 1)); }

/// The weighted stats of one set tier.
double tier_weight(std::string_view set_id, int64_t tier) {
    double sum = 0.0;
    for (const auto& [key, value] : set_db::get_set_bonus_stats(set_id, tier).entries())
        if (value.is_num()) sum += value.as_real() * key_weight(key.as_text());
    return sum;
}

// Holds every key from the start, so a caller can read all the counts even when the citizen was
// not found.
eng::Dict zero_result() {
    return eng::Dict{{"equipped", 0}, {"replaced", 0}, {"discarded", 0}, {"pruned", 0},
                     {"exp", 0},      {"score_before", 0.0}, {"score_after", 0.0}};
}

void add_count(eng::Dict& result, const char* key, int64_t amount) {
    result.set(key, saturating_add(eng::whole(result, key), amount));
}

}  // namespace

// A lock can sit in the item's stats or on the record around them; either one is enough.
bool item_locked(const eng::Dict& record) {
    return item_db::is_stats_locked(record.get("stats")) || eng::flag_true_only(record, "locked");
}

// ---- normalising and choosing -------------------------------------------------------------------

void _push_all(eng::Array& out, const eng::Var& raw) {
    if (!raw.is_array()) return;
    for (const eng::Var& element : raw.as_array()) {
        if (!element.is_dict()) continue;
        const eng::Dict e = element.as_dict();
        // Two shapes are accepted: a wrapper with the piece under "stats", and a bare stats
        // dictionary. `prune_to_worn` writes birth pieces in the first shape and pool pieces in
        // the second, so both come back through here.
        const eng::Var stats = e.has("stats") ? e.get("stats") : element;
        if (!stats.is_dict()) continue;
        eng::Dict copy = stats.as_dict().duplicate(true);
        // A type inside the stats wins; the wrapper's type only fills a gap. It is written to the
        // deep copy, so reading the gear does not alter the citizen's record.
        if (!copy.has("type")) copy.set("type", eng::text(e, "type"));
        if (!copy.get("type").is_text() || copy.get("type").as_text().empty()) continue;
        out.push_back(copy);
    }
}

eng::Array all_gear(const eng::Dict& citizen) {
    // Birth pieces come before the pool, and this order settles ties in `select`, where a later
    // piece must be strictly better to win.
    eng::Array out;
    const eng::Var birth = citizen.get("birth_set");
    if (birth.is_dict()) _push_all(out, birth.as_dict().get("pieces"));
    _push_all(out, citizen.get("gear_pool"));
    return out;
}

double key_weight(std::string_view key) { return item_db::_key_weight(key); }

// What the candidate would add through its set alone, given the pieces already picked. If one
// picked piece activates nothing and a second activates tier 2, `t1` is 0 and `t2` is 2, so the
// bonuses stored for 1 and 2 are summed. `total_score` adds up tiers the same way, which keeps the
// two in step.
double set_gain(const eng::Array& picked, const eng::Dict& candidate) {
    const std::string set_id = item_db::get_equip_set_id(eng::text(candidate, "type"));
    if (set_id.empty()) return 0.0;
    int64_t n = 0;
    for (const eng::Var& p : picked)
        if (item_db::get_equip_set_id(eng::text(p.as_dict(), "type")) == set_id) ++n;
    const int64_t t1 = set_db::get_set_active_bonus(set_id, n);
    const int64_t t2 = set_db::get_set_active_bonus(set_id, n + 1);
    if (t2 <= t1) return 0.0;
    double gain = 0.0;
    for (int64_t count = t1 + 1; count <= t2; ++count) gain += tier_weight(set_id, count);
    return gain;
}

// Picks greedily: each step takes the free-slot piece with the highest own score plus set gain,
// and no pick is taken back. Say a piece of set S is already worn and the next slot offers one
// worth 7 without a set and one worth 5 from S. If the second S piece unlocks a bonus worth 4, it
// wins with 9 against 7.
eng::Array select(const eng::Dict& citizen) {
    const int64_t level = level_of(citizen);
    struct Candidate {
        eng::Dict entry;
        std::string slot;
        double score;
        bool taken = false;
    };
    std::vector<Candidate> candidates;
    for (const eng::Var& v : all_gear(citizen)) {
        const eng::Dict e = v.as_dict();
        const std::string type = eng::text(e, "type");
        const std::string slot = item_db::get_equip_slot(type);
        // Gear above the citizen's level is not a candidate, so a later prune drops it as well.
        if (!wear_slot(slot) || item_db::is_build(type) || !item_db::can_equip_at_level(e, level)) continue;
        candidates.push_back({e, slot, item_db::equip_score(e)});
    }

    eng::Array picked;
    std::vector<std::string> used;
    const size_t steps = std::min<size_t>(SLOT_CAP, candidates.size());
    for (size_t step = 0; step < steps; ++step) {
        Candidate* best = nullptr;
        double best_value = 0.0;
        for (Candidate& c : candidates) {
            if (c.taken || std::find(used.begin(), used.end(), c.slot) != used.end()) continue;
            // Worked out again at each step, because the set gain depends on what has been picked
            // so far.
            const double value = c.score + set_gain(picked, c.entry);
            // Strictly greater, so the earlier piece keeps a tie. The first free candidate is
            // taken whatever its value, so a piece scoring zero or less still fills an empty slot.
            if (!best || value > best_value) {
                best = &c;
                best_value = value;
            }
        }
        // Reached when the pieces left over all belong to slots already filled.
        if (!best) break;
        best->taken = true;
        used.push_back(best->slot);
        picked.push_back(best->entry);
    }
    return picked;
}

double total_score(const eng::Dict& citizen) {
    const eng::Array worn = select(citizen);
    double score = 0.0;
    std::vector<std::pair<std::string, int64_t>> sets;
    for (const eng::Var& v : worn) {
        score += item_db::equip_score(v.as_dict());
        const std::string set_id = item_db::get_equip_set_id(eng::text(v.as_dict(), "type"));
        if (set_id.empty()) continue;
        auto it = std::find_if(sets.begin(), sets.end(), [&](const auto& s) { return s.first == set_id; });
        if (it == sets.end()) sets.emplace_back(set_id, 1);
        else ++it->second;
    }
    for (const auto& [set_id, count] : sets) {
        const int64_t active = set_db::get_set_active_bonus(set_id, count);
        // Tiers add up: the bonuses of lower tiers count along with the highest active one.
        for (int64_t tier = 1; tier <= active; ++tier) score += tier_weight(set_id, tier);
    }
    return score;
}

// ---- pruning and experience ---------------------------------------------------------------------

int64_t prune_to_worn(eng::Dict& citizen) {
    // Keeps exactly what `select` picks at the present level. Dropped pieces are gone from the
    // record, so gaining a level afterwards does not bring back gear that was too high before.
    const eng::Array worn = select(citizen);
    const eng::Var birth = citizen.get("birth_set");
    const std::string birth_set_id = birth.is_dict() ? eng::text(birth.as_dict(), "set_id") : std::string();

    // Counts raw entries, including malformed ones that `all_gear` skips, so those are reported as
    // pruned too.
    int64_t before = 0;
    if (birth.is_dict() && birth.as_dict().get("pieces").is_array()) before += birth.as_dict().get("pieces").as_array().size();
    if (citizen.get("gear_pool").is_array()) before += citizen.get("gear_pool").as_array().size();

    eng::Array birth_pieces, pool;
    for (const eng::Var& v : worn) {
        eng::Dict copy = v.as_dict().duplicate(true);
        const std::string type = eng::text(copy, "type");
        copy.set("type", type);
        // Sorted by set, not by where the piece came from: a pool piece of the birth set moves in
        // with the birth pieces.
        if (!birth_set_id.empty() && item_db::get_equip_set_id(type) == birth_set_id)
            birth_pieces.push_back(eng::Dict{{"type", type}, {"stats", copy}});
        else pool.push_back(copy);
    }
    if (birth.is_dict() && !birth.as_dict().empty()) {
        // With no birth piece left the whole entry is emptied, its `set_id` included, so later
        // pieces of that set stay in the pool.
        if (birth_pieces.empty()) citizen.set("birth_set", eng::Dict());
        else birth.as_dict().set("pieces", birth_pieces);
    }
    citizen.set("gear_pool", pool);
    // With 3 birth pieces and 4 pool entries before and 5 pieces worn, the answer is 2.
    return std::max<int64_t>(0, before - birth_pieces.size() - pool.size());
}

int64_t prune_all(BuildState* town) {
    if (!town) return 0;
    int64_t sum = 0;
    for (eng::Var& v : town->citizens) {
        if (!v.is_dict()) continue;
        eng::Dict c = v.as_dict();
        sum += prune_to_worn(c);
    }
    return sum;
}

void grant_exp(eng::Dict& citizen, int64_t amount) {
    if (amount <= 0) return;
    int64_t level = level_of(citizen);
    int64_t exp = saturating_add(std::max<int64_t>(0, eng::whole(citizen, "exp", 0)), amount);
    const int64_t cap = level_system::max_level();
    // Pays for one level at a time and carries the rest over. If the next two levels cost 100 and
    // 120, a citizen with 250 points gains both and keeps 30, provided the level after them costs
    // more than that.
    while (level < cap) {
        const int64_t need = level_system::exp_to_next(int(level));
        // A cost of zero or less ends the climb; otherwise levels would be handed out for nothing
        // up to the cap.
        if (need <= 0 || exp < need) break;
        exp -= need;
        ++level;
    }
    // Points left over at the cap are dropped rather than stored.
    if (level >= cap) exp = 0;
    citizen.set("level", level);
    citizen.set("exp", exp);
}

bool _in_worn(const eng::Array& worn, const eng::Dict& stats) {
    // `select` returns copies, so the piece is looked for by its contents; an identical twin that
    // is worn counts as a match.
    const eng::Var wanted(stats);
    return std::any_of(worn.begin(), worn.end(), [&](const eng::Var& w) { return w == wanted; });
}

// ---- gifts --------------------------------------------------------------------------------------

void _gift_try_equip(eng::Dict& citizen, const eng::Dict& stats, eng::Dict& result) {
    if (!item_db::can_equip_at_level(stats, level_of(citizen))) {
        add_count(result, "discarded", 1);
        return;
    }
    // The piece is tried out on a deep copy of the citizen, and the real record changes only once
    // the trial has succeeded.
    const double before = total_score(citizen);
    eng::Array trial_pool = citizen.get("gear_pool").is_array() ? citizen.get("gear_pool").as_array().duplicate(true) : eng::Array();
    trial_pool.push_back(stats.duplicate(true));
    eng::Dict trial = citizen.duplicate(true);
    trial.set("gear_pool", trial_pool);
    // The total must rise by more than the epsilon and the new piece must itself be among the worn
    // ones. A twin of a worn piece adds nothing and is discarded here.
    if (total_score(trial) <= before + SCORE_EPSILON || !_in_worn(select(trial), stats)) {
        add_count(result, "discarded", 1);
        return;
    }
    const std::string slot = item_db::get_equip_slot(eng::text(stats, "type"));
    // Has to be read before the new pool is stored, as it tells whether the slot was filled until
    // now. The piece that lost its place stays in the pool until the caller prunes.
    const eng::Array worn = select(citizen);
    const bool had = std::any_of(worn.begin(), worn.end(), [&](const eng::Var& w) {
        return item_db::get_equip_slot(eng::text(w.as_dict(), "type")) == slot;
    });
    citizen.set("gear_pool", trial_pool);
    add_count(result, "equipped", 1);
    if (had) add_count(result, "replaced", 1);
}

eng::Dict accept_gift_items(const eng::SceneTree* tree, std::string_view uid, const eng::Array& items) {
    eng::Dict result = zero_result();
    eng::Dict citizen = build_state_ref::get_state(tree).citizen_by_uid(uid);
    if (citizen.empty()) return result;

    // 2.
    int64_t pruned = prune_to_worn(citizen);
    // Measured after the first prune and before any item is used, so the score pair shows what the
    // gifts alone did, levels from potions included.
    result.set("score_before", total_score(citizen));

    // 3.
    for (const eng::Var& v : items) {
        if (!v.is_dict()) continue;
        const eng::Dict item = v.as_dict();
        const std::string type = eng::text(item, "type");
        if (type.empty()) continue;
        const eng::Var raw_stats = item.get("stats");
        eng::Dict stats = raw_stats.is_dict() ? raw_stats.as_dict().duplicate(true) : eng::Dict();
        const int64_t units = std::max<int64_t>(1, eng::whole(item, "count", 1));

        if (type == "potion_exp") {
            const eng::Var own = stats.get("exp");
            // An amount in the potion's own stats goes before the catalogue's base value.
            const double raw = own.is_num() ? own.as_real() : eng::num(eng::dict_of(item_db::get_equip_entry(type), "base"), "exp");
            // Clamped before the cast, because converting a double beyond the int64 range is
            // undefined. As a double the limit rounds up to 2^63, the first value that no longer
            // fits, hence `>=`.
            const int64_t amount = raw >= double(INT_MAX_64) ? INT_MAX_64 : int64_t(std::trunc(raw));
            if (amount <= 0) {
                add_count(result, "discarded", units);
                continue;
            }
            // One grant of the whole entry levels exactly as unit after unit, in bounded time.
            const int64_t total = saturating_mul(amount, units);
            // Levels gained here count for gear further down the list, since `_gift_try_equip`
            // reads the level afresh.
            grant_exp(citizen, total);
            add_count(result, "exp", total);
            continue;
        }
        if (!wearable_type(type)) {
            add_count(result, "discarded", units);
            continue;
        }
        // The type has to be present before the trial: `all_gear` adds it to its copies, and
        // without it `_in_worn` would find no equal piece.
        if (!stats.has("type")) stats.set("type", type);
        for (int64_t unit = 0; unit < units; ++unit) {
            const int64_t discarded_before = eng::whole(result, "discarded");
            _gift_try_equip(citizen, stats, result);
            // A discarded unit changed nothing, so its identical twins would fare the same.
            if (eng::whole(result, "discarded") > discarded_before) {
                // The failed unit has already been counted once. Of 5 units, if the first is worn
                // and the second discarded, 5 - 1 - 1 = 3 more are added, making 4.
                add_count(result, "discarded", units - unit - 1);
                break;
            }
        }
    }

    // 4, 5.
    pruned += prune_to_worn(citizen);
    result.set("pruned", pruned);
    result.set("score_after", total_score(citizen));
    apply_to_live(tree, uid, citizen);
    return result;
}

// Hands over one unit of a backpack item. Each refusal comes before the first change, so a refused
// gift leaves both sides as they were. Unlike `accept_gift_items`, the piece need not be an
// improvement: the unit leaves the backpack either way, and if `select` passes it over, the
// closing prune drops it. The "worn" entry tells the caller which happened.
eng::Dict give(eng::Node* player, std::string_view uid, int64_t inv_index) {
    const auto refused = [](const char* reason) { return eng::Dict{{"ok", false}, {"reason", reason}}; };
    const eng::SceneTree* tree = player && player->is_inside_tree() ? player->tree() : nullptr;
    eng::Dict citizen = build_state_ref::get_state(tree).citizen_by_uid(uid);
    if (citizen.empty()) return refused(GIVE_GONE);
    auto* role = dynamic_cast<CitizenPlayer*>(player);
    if (!role || player->is_queued_for_deletion()) return refused(GIVE_NO_BACKPACK);
    eng::Array backpack = role->backpack_items();
    if (inv_index < 0 || inv_index >= role->backpack_capacity()) return refused(GIVE_BAD_SLOT);
    // The backpack list may be shorter than its capacity; an index in between is an empty slot,
    // not a bad one.
    const eng::Var cell = inv_index < backpack.size() ? backpack[inv_index] : eng::Var();
    if (!cell.is_dict()) return refused(GIVE_EMPTY_SLOT);
    eng::Dict item = cell.as_dict();
    const std::string type = eng::text(item, "type");
    if (!wearable_type(type)) return refused(GIVE_NOT_WEARABLE);
    if (!item.get("stats").is_dict()) return refused(GIVE_BAD_STATS);
    if (item_locked(item)) return refused(GIVE_LOCKED);

    // 2.
    eng::Dict stats = item.get("stats").as_dict().duplicate(true);
    // The record's type replaces whatever the stats carried, so the slot check above and `select`
    // judge the same type.
    stats.set("type", type);
    const double before = total_score(citizen);
    prune_to_worn(citizen);
    // The prune just before has stored an array under this key, even for a citizen that had no
    // pool.
    eng::Array pool = citizen.get("gear_pool").as_array();
    pool.push_back(stats);

    // 3.
    const int64_t units = std::max<int64_t>(1, eng::whole(item, "count", 1));
    // A stack of 3 goes down to 2; a single item clears its slot.
    if (units > 1) item.set("count", units - 1);
    else backpack[inv_index] = eng::Var();
    role->_on_inventory_changed();

    // 4, 5.
    const double after = total_score(citizen);
    const bool worn = _in_worn(select(citizen), stats);
    prune_to_worn(citizen);
    apply_to_live(tree, uid, citizen);
    return eng::Dict{{"ok", true}, {"reason", ""}, {"score_before", before}, {"score_after", after}, {"worn", worn}};
}

// ---- dressing a body ----------------------------------------------------------------------------

void apply_to_node(eng::Node* node, const eng::Dict& citizen, bool keep_current_hp) {
    auto* body = dynamic_cast<CitizenBody*>(node);
    if (!body || node->is_queued_for_deletion()) return;
    // Read before the level and gear change, as both steps below may alter the body's health.
    const double hp_before = body->hp();
    body->set_level_and_exp(level_of(citizen), std::max<int64_t>(0, eng::whole(citizen, "exp", 0)));
    // Stripped first, so pieces that are no longer selected do not stay on the body.
    body->clear_all_equipment();
    for (const eng::Var& v : select(citizen)) body->_try_equip_type(eng::text(v.as_dict(), "type"), v.as_dict());
    body->_refresh_set_bonus();
    body->_refresh_skill_repo();
    // Asked only after level, gear, set bonus and skills are in place, so the limit reflects the
    // new outfit.
    const double max_hp = body->_total_max_hp();
    // With 80 health kept, a new maximum of 60 gives 60 and one of 120 leaves 80. Without keeping,
    // the body is filled up.
    body->set_hp(keep_current_hp ? std::clamp(hp_before, 0.0, max_hp) : max_hp);
    body->_update_hp_label();
    body->_rebuild_equip_visual();
}

// Dresses the first living body with this uid and keeps its health. When none is in the scene
// nothing happens here, and the record alone carries the change.
void apply_to_live(const eng::SceneTree* tree, std::string_view uid, const eng::Dict& citizen) {
    for (CitizenBody* body : citizen_bodies::live(tree)) {
        if (!body->is_citizen() || body->body_citizen_uid() != uid) continue;
        apply_to_node(citizen_bodies::node_of(body), citizen, true);
        return;
    }
}

// ---- the summary --------------------------------------------------------------------------------

int64_t _next_tier(const std::vector<int64_t>& tiers, int64_t active) {
    // Takes the first tier above the active one, so the list must be in ascending order to give
    // the nearest. 0 means there is no higher tier.
    for (int64_t t : tiers)
        if (t > active) return t;
    return 0;
}

eng::Dict summary(const eng::Dict& citizen) {
    const eng::Array worn = select(citizen);
    // A list rather than a map, so the set lines come out in the order the sets first appear among
    // the worn pieces.
    std::vector<std::pair<std::string, int64_t>> sets;
    for (const eng::Var& v : worn) {
        const std::string set_id = item_db::get_equip_set_id(eng::text(v.as_dict(), "type"));
        if (set_id.empty()) continue;
        auto it = std::find_if(sets.begin(), sets.end(), [&](const auto& s) { return s.first == set_id; });
        if (it == sets.end()) sets.emplace_back(set_id, 1);
        else ++it->second;
    }
    eng::Array lines;
    for (const auto& [set_id, n] : sets) {
        const int64_t active = set_db::get_set_active_bonus(set_id, n);
        // With tiers at 2 and 4 pieces and 3 worn, the active tier is 2 and the line names 4 as
        // the next; at the top tier the suffix is left out.
        const int64_t next = _next_tier(set_db::get_set_tiers(set_id), active);
        const std::string suffix = next > 0 ? eng::format("（下一档 %d 件）", next) : std::string();
        lines.push_back(eng::format("%s %d 件 → 已激活 %d 件档%s", set_db::get_set_name(set_id), n, active, suffix));
    }
    // "pool_count" is the number of worn pieces, birth pieces included, not the length of
    // `gear_pool`.
    return eng::Dict{{"worn", worn},
                     {"score", total_score(citizen)},
                     {"pool_count", worn.size()},
                     {"unworn_count", 0},
                     {"set_lines", lines}};
}

}  // namespace game::citizen_gear
