/*
 * Holds the quest definitions and one state entry per quest, and moves entries from NONE through
 * ACTIVE and READY to DONE. accept starts an entry, the notify and turn-in functions advance it,
 * claim finishes it, and complete jumps straight to DONE. Definitions come from the data file with
 * runtime ones laid over them, and walks follow that combined id order. A plain quest counts on
 * its top objective, a chain on the objective of its current stage. Dictionaries and lists are
 * shared handles: an entry passed by value still writes into the state table, so results meant to
 * be independent are duplicated.
 */
#include "game/quests/quest_system.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/base/data_loader.h"
#include "game/base/lord_manor_holder.h"
#include "game/items/item_db.h"
#include "game/items/set_db.h"

namespace game::quest_system {

namespace {

constexpr std::string_view MONSTER_SCENES_PATH = "data/monster_scenes.json";
constexpr std::string_view SCENE_TITLES_PATH = "data/scene_titles.json";
/// Set pieces a `turn_in_set` stage asks for when it names no count.
constexpr int64_t SET_PIECES_DEFAULT = 5;

// The `quests` table of the data file, shared with the data loader's cache.
eng::Dict g_defs;
// A flag of its own, since a file that parsed but holds no quests leaves an empty table that need
// not be read again.
bool g_defs_loaded = false;

// Definitions registered at run time, in the order of their first registration. An id the
// file also holds keeps the file's place in the id order and hides the file's definition.
eng::Dict g_runtime;

// quest id -> { state, progress, stage, sub }.
eng::Dict g_states;

/// A text the screens show from a definition: the value when it is a text, else the
/// fallback (a number or a list typed into the data would show as "7.0" or "[]").
std::string shown_text(const eng::Dict& d, std::string_view key, std::string_view fallback = {}) {
    // An empty text also counts as missing, which is how quest_name comes to show the id.
    const eng::Var v = d.get(std::string(key));
    return v.is_text() && !v.text_ref().empty() ? v.as_text() : std::string(fallback);
}

// ---- definitions --------------------------------------------------------------------------------

/// The definition of the id, when it has one that is an object with content.
std::optional<eng::Dict> def_of(std::string_view quest_id) {
    const eng::Var key(quest_id);
    // A usable runtime definition answers before the file is touched. An empty object does not
    // count as a definition, so has_quest is false for it.
    if (const eng::Var* reg = g_runtime.find(key); reg && reg->is_dict() && !reg->as_dict().empty()) return reg->as_dict();
    const eng::Dict defs = load_defs();
    const eng::Var* found = defs.find(key);
    if (!found || !found->is_dict() || found->as_dict().empty()) return std::nullopt;
    return found->as_dict();
}

/// Every definition in the id order: the file's ids (a runtime definition standing in for
/// its file twin), then the runtime ids the file lacks. `fn` returns false to stop.
template <class F>
void each_def(F&& fn) {
    const eng::Dict defs = load_defs();
    for (const auto& [id, file_def] : defs) {
        const eng::Var* reg = g_runtime.find(id);
        // The runtime definition is taken whole; its fields are not merged with the file's.
        const eng::Var& d = reg && reg->is_dict() && !reg->as_dict().empty() ? *reg : file_def;
        if (!d.is_dict() || d.as_dict().empty()) continue;
        if (!fn(id, d.as_dict())) return;
    }
    for (const auto& [id, reg] : g_runtime) {
        // Ids that the file also holds were visited in the first loop, so no id reaches fn twice.
        if (defs.has(id) || !reg.is_dict() || reg.as_dict().empty()) continue;
        if (!fn(id, reg.as_dict())) return;
    }
}

bool flag_chain(const eng::Dict& d) { return eng::flag_true_only(d, "chain"); }
eng::Dict top_objective(const eng::Dict& d) { return eng::dict_of(d, "objective"); }
eng::Array stages_in(const eng::Dict& d) { return eng::array_of(d, "stages"); }
// A missing, zero or negative count is read as 1, so a counted objective always needs at least one
// step.
int64_t need_of(const eng::Dict& objective) { return std::max<int64_t>(1, eng::whole(objective, "count", 1)); }
int64_t level_of(const eng::Dict& objective) { return std::max<int64_t>(1, eng::whole(objective, "level", 1)); }
std::string kind_of(const eng::Dict& objective) { return eng::text(objective, "kind"); }
bool is_level_kind(std::string_view kind) { return kind == "reach_level" || kind == "npc_reach_level"; }

bool blocking_def(const eng::Dict& d) {
    // A level objective blocks without any flag. The top objective alone is looked at, so a level
    // stage inside a chain does not make the chain blocking.
    return eng::flag_true_only(d, "blocking") || is_level_kind(kind_of(top_objective(d)));
}

eng::Dict item_grant_list_entry(const eng::Var& v) { return v.is_dict() ? v.as_dict() : eng::Dict(); }

// ---- states -------------------------------------------------------------------------------------

eng::Dict fresh_entry(State state) {
    // The state is kept as a plain number, the form in which to_save writes it and state_in reads
    // it back.
    return eng::Dict{{"state", int(state)}, {"progress", 0}, {"stage", 0}, {"sub", eng::Dict()}};
}

/// The live state entry of a quest (shared), or none.
std::optional<eng::Dict> entry_of(std::string_view quest_id) {
    const eng::Var* entry = g_states.find(eng::Var(quest_id));
    if (!entry || !entry->is_dict()) return std::nullopt;
    return entry->as_dict();
}

State state_in(const eng::Dict& entry) {
    const int64_t state = eng::whole(entry, "state", 0);
    // A later version's save, or a tampered one, may hold a state this one does not know.
    if (state < int64_t(State::NONE) || state > int64_t(State::DONE)) return State::NONE;
    return State(state);
}

State state_by_key(const eng::Var& id) {
    const eng::Var* entry = g_states.find(id);
    return entry && entry->is_dict() ? state_in(entry->as_dict()) : State::NONE;
}

int64_t clamped_stage(const eng::Dict& d, const eng::Dict& entry) {
    // The upper limit is the number of stages, not the last index: in a chain of three, 0 to 2
    // name the current stage and 3 means that all are done.
    return std::clamp<int64_t>(eng::whole(entry, "stage", 0), 0, stages_in(d).size());
}

/// The member of that name as a live dictionary or list, put in its place when missing or of another type.
template <class Container>
Container live_member(eng::Dict owner, std::string_view key) {
    const eng::Var k(key);
    eng::Var v = owner.get(k);
    // A new container is stored in the owner before it is returned. Otherwise the caller would
    // fill a detached one and its changes would be missing from the save.
    if (!(std::is_same_v<Container, eng::Dict> ? v.is_dict() : v.is_array())) {
        v = Container();
        owner.set(k, v);
    }
    if constexpr (std::is_same_v<Container, eng::Dict>) return v.as_dict();
    else return v.as_array();
}

/// The entry's live sub-state, made a dictionary when a save left something else there.
eng::Dict live_sub(eng::Dict entry) { return live_member<eng::Dict>(entry, "sub"); }

/// The objective of the chain's current stage; empty once every stage is done.
eng::Dict stage_objective(const eng::Dict& d, const eng::Dict& entry) {
    const eng::Array list = stages_in(d);
    const int64_t stage = clamped_stage(d, entry);
    // The empty result has an empty kind, so a finished chain or a malformed stage matches no kill
    // or turn-in feeder.
    if (stage >= list.size() || !list[stage].is_dict()) return eng::Dict();
    return eng::dict_of(list[stage].as_dict(), "objective");
}

eng::Dict current_objective_of(const eng::Dict& d, const eng::Dict& entry) {
    return flag_chain(d) ? stage_objective(d, entry) : top_objective(d);
}

/// A plain quest's progress read back within 0..need (a chain's within 0..stage count).
int64_t clamped_progress(const eng::Dict& d, const eng::Dict& entry) {
    // The two forms keep different things under the same key: a plain quest with count 10 stores 0
    // to 10, a chain of three stages stores 0 to 3 finished stages.
    const int64_t cap = flag_chain(d) ? stages_in(d).size() : need_of(top_objective(d));
    return std::clamp<int64_t>(eng::whole(entry, "progress", 0), 0, cap);
}

int64_t stage_progress(const eng::Dict& entry, int64_t need) {
    // Read without repairing the entry, so queries do not alter the state; code that writes goes
    // through live_sub instead.
    const eng::Var sub = entry.get("sub");
    if (!sub.is_dict()) return 0;
    return std::clamp<int64_t>(eng::whole(sub.as_dict(), "progress", 0), 0, need);
}

// ---- the stage engine ---------------------------------------------------------------------------

/// The set pieces a `turn_in_set` objective asks for, in the set catalogue's order.
eng::Array required_pieces(const eng::Dict& objective) {
    eng::Array pieces = set_db::get_set_pieces(eng::text(objective, "set"));
    const int64_t count = eng::whole(objective, "count", SET_PIECES_DEFAULT);
    // The list is cut only when the count is positive and smaller than the set. With eight pieces
    // and no count, the first five are asked for; with a count of 0 or 12, all eight.
    if (count > 0 && count < pieces.size()) return pieces.slice(0, count);
    return pieces;
}

bool placed_has(const eng::Array& items, std::string_view type) {
    for (const eng::Var& v : items)
        if (v.is_dict() && eng::text(v.as_dict(), "type") == type) return true;
    return false;
}

int64_t distinct_need(const eng::Dict& objective) { return std::max<int64_t>(0, eng::whole(objective, "distinct_types", 0)); }

// Decides from the stored sub-state alone and changes nothing; test_stage acts on the answer. A
// kind not handled here never completes by this test.
bool stage_complete(const eng::Dict& objective, const eng::Dict& sub) {
    const std::string kind = kind_of(objective);
    if (kind == "kill" || kind == "turn_in_item") return eng::whole(sub, "progress", 0) >= need_of(objective);
    if (kind == "kill_multi") {
        const eng::Dict kills = eng::dict_of(sub, "kills");
        for (const eng::Var& row : eng::array_of(objective, "kills")) {
            if (!row.is_dict()) continue;
            const eng::Dict r = row.as_dict();
            // One row short of its need keeps the whole stage open.
            if (eng::whole(kills, eng::text(r, "target"), 0) < need_of(r)) return false;
        }
        return true;
    }
    if (kind == "turn_in_set") {
        const eng::Array items = eng::array_of(sub, "items");
        // Compared by type and piece by piece, so what counts is that each required type is there,
        // not how many items were placed.
        for (const eng::Var& piece : required_pieces(objective))
            if (!placed_has(items, piece.as_text())) return false;
        return true;
    }
    if (kind == "turn_in_pet") {
        const int64_t need = distinct_need(objective);
        // Without a number of distinct types the stage cannot finish through this test;
        // turnin_pet_done ends it instead.
        return need > 0 && eng::array_of(sub, "pet_types").size() >= need;
    }
    return false;
}

/// A chain's stage is done: the next one starts empty; after the last the quest is READY.
void advance_stage(const eng::Dict& d, eng::Dict entry) {
    // For a chain of three at stage 2 this gives 3: stage and progress both become 3 and the state
    // READY. From stage 0 it gives 1 and the state stays ACTIVE.
    const int64_t stage = clamped_stage(d, entry) + 1;
    entry.set("stage", stage);
    entry.set("progress", stage);
    // A new dictionary replaces the old one, so a sub handle taken before this call no longer
    // belongs to the entry. Code that goes on writing must fetch it again.
    entry.set("sub", eng::Dict());
    if (stage >= stages_in(d).size()) entry.set("state", int(State::READY));
}

void test_stage(const eng::Dict& d, eng::Dict entry) {
    // A chain that is already READY has no stage left to test, and testing it must not push the
    // stage further.
    if (state_in(entry) != State::ACTIVE) return;
    const eng::Dict objective = stage_objective(d, entry);
    const eng::Var sub = entry.get("sub");
    if (stage_complete(objective, sub.is_dict() ? sub.as_dict() : eng::Dict())) advance_stage(d, entry);
}

void add_stage_progress(const eng::Dict& d, eng::Dict entry, int64_t amount) {
    if (amount <= 0) return;
    const int64_t need = need_of(stage_objective(d, entry));
    eng::Dict sub = live_sub(entry);
    const int64_t now = stage_progress(entry, need);
    // The amount is capped at the need before the addition, so a huge amount cannot overflow. Need
    // 5, now 3, amount 10: 3 + 5 is 8, stored as 5. The surplus is not carried into the next
    // stage.
    sub.set("progress", std::clamp<int64_t>(now + std::min(amount, need), 0, need));
    test_stage(d, entry);
}

/// One more for a plain quest: progress up to the need, READY at the need.
void count_plain(const eng::Dict& d, eng::Dict entry, int64_t amount) {
    const int64_t need = need_of(top_objective(d));
    // Capped first for the same overflow reason. Need 10, progress 8, amount 3 gives 11: 10 is
    // stored and the quest becomes READY.
    const int64_t progress = clamped_progress(d, entry) + std::min(amount, need);
    entry.set("progress", std::min(need, progress));
    if (progress >= need) entry.set("state", int(State::READY));
}

void make_ready(const eng::Dict& d, eng::Dict entry) {
    // Threshold quests have no steps in between, so the progress jumps to the full need and the
    // texts show it as complete, such as 1/1.
    entry.set("progress", need_of(top_objective(d)));
    entry.set("state", int(State::READY));
}

/// A kill on a chain's current stage; true when the quest counts as changed.
bool chain_kill(const eng::Dict& d, eng::Dict entry, std::string_view type_id) {
    const eng::Dict objective = stage_objective(d, entry);
    const std::string kind = kind_of(objective);
    if (kind == "kill") {
        // A monster other than the stage's target leaves the chain unchanged and its id out of the
        // reported list.
        if (eng::text(objective, "target") != type_id) return false;
        add_stage_progress(d, entry, 1);
        return true;
    }
    if (kind != "kill_multi") return false;
    for (const eng::Var& row : eng::array_of(objective, "kills")) {
        if (!row.is_dict() || eng::text(row.as_dict(), "target") != type_id) continue;
        // Kills are counted per monster type under the stage's sub-state, so they vanish together
        // when the stage advances.
        eng::Dict kills = live_member<eng::Dict>(live_sub(entry), "kills");
        const int64_t row_need = need_of(row.as_dict());
        const int64_t counted = std::clamp<int64_t>(eng::whole(kills, eng::Var(type_id), 0), 0, row_need);
        // A row stops at its own need. A further kill of that type still reports the quest as
        // changed, though the number stays.
        kills.set(eng::Var(type_id), std::min(row_need, counted + 1));
        test_stage(d, entry);
        return true;
    }
    return false;
}

// ---- feeders ------------------------------------------------------------------------------------

/// Whether any quest is active. Without one a feeder has nothing to count and leaves the
/// definitions unread.
bool any_active() {
    for (const auto& [id, entry] : g_states)
        if (entry.is_dict() && state_in(entry.as_dict()) == State::ACTIVE) return true;
    return false;
}

/// Walks the active quests in the id order; `apply` says whether it changed the quest.
/// With `only`, that quest alone is looked at (still through the id order).
eng::Array feed(const std::function<bool(const eng::Dict& d, eng::Dict entry)>& apply, std::string_view only = {}) {
    eng::Array changed;
    // This check spares the common case, in which nothing is active, a walk over all definitions.
    if (!any_active()) return changed;
    each_def([&](const eng::Var& id, const eng::Dict& d) {
        // Here true means go on with the walk, not that the quest matched.
        if (!only.empty() && id.as_text() != only) return true;
        const eng::Var* entry = g_states.find(id);
        // READY quests are passed over too, so their progress stays as it was when they became
        // ready.
        if (!entry || !entry->is_dict() || state_in(entry->as_dict()) != State::ACTIVE) return true;
        // The handle is the live entry: apply writes straight into the state table. One report may
        // change several quests, and each changed id is collected.
        if (apply(d, entry->as_dict())) changed.push_back(id);
        return true;
    });
    return changed;
}

/// The top-level feeders look at plain quests only: a chain advances through its stages.
eng::Array feed_top(const std::function<bool(const eng::Dict& d, const eng::Dict& objective, eng::Dict entry)>& apply) {
    return feed([&](const eng::Dict& d, eng::Dict entry) {
        // A chain may carry a top objective as well, and without this test it could become READY
        // with stages still open.
        if (flag_chain(d)) return false;
        return apply(d, top_objective(d), entry);
    });
}

/// A threshold: plain quests of the kind whose objective `reached` accepts become ready.
template <class Reached>
eng::Array feed_threshold(std::string_view kind, Reached&& reached) {
    return feed_top([&](const eng::Dict& d, const eng::Dict& objective, eng::Dict entry) {
        // The kind is compared first, so reached sees only objectives whose fields belong to that
        // kind.
        if (kind_of(objective) != kind || !reached(objective)) return false;
        make_ready(d, entry);
        return true;
    });
}

/// One report of the kind (and target, when given) counts one on plain quests.
eng::Array feed_count(std::string_view kind, std::optional<std::string_view> target) {
    return feed_top([&](const eng::Dict& d, const eng::Dict& objective, eng::Dict entry) {
        if (kind_of(objective) != kind) return false;
        // No target given means that any will do, as for notify_action; a given one must match
        // exactly.
        if (target && eng::text(objective, "target") != *target) return false;
        count_plain(d, entry, 1);
        return true;
    });
}

/// The quest's entry, when the quest is defined, ACTIVE, and its current objective is of `kind`.
struct ActiveStage {
    // The handles are live: writing through entry changes the saved state, and writing through def
    // would change the definition itself.
    eng::Dict def;
    eng::Dict entry;
    eng::Dict objective;
};
std::optional<ActiveStage> active_stage_of(std::string_view quest_id, std::string_view kind) {
    const std::optional<eng::Dict> d = def_of(quest_id);
    const std::optional<eng::Dict> entry = entry_of(quest_id);
    if (!d || !entry || state_in(*entry) != State::ACTIVE) return std::nullopt;
    // This is the stage's objective for a chain, so a turn-in meant for another stage finds a
    // different kind and is refused.
    eng::Dict objective = current_objective_of(*d, *entry);
    if (kind_of(objective) != kind) return std::nullopt;
    return ActiveStage{*d, *entry, objective};
}

// ---- texts --------------------------------------------------------------------------------------

std::string item_label(std::string_view type) { return item_db::get_equip_name(type); }

std::string reward_record_text(const eng::Dict& r) {
    std::string tail;
    // Gold 100 and exp 50 form the tail "金币 ×100、经验 ×50". With a typed reward, that one comes
    // first and the tail follows after " + ".
    const int64_t gold = std::max<int64_t>(0, eng::whole(r, "gold", 0));
    const int64_t exp = std::max<int64_t>(0, eng::whole(r, "exp", 0));
    if (gold > 0) tail = eng::format("金币 ×%d", gold);
    if (exp > 0) tail += (tail.empty() ? "" : "、") + eng::format("经验 ×%d", exp);
    const std::string type = eng::text(r, "type");
    // Without a type the gold and exp stand alone, and "无" is the answer when there is neither.
    // reward_text_full compares against that exact word.
    if (type.empty()) return tail.empty() ? "无" : tail;
    const int64_t n = std::max<int64_t>(1, eng::whole(r, "count", 1));
    std::string main;
    if (type == "experience") main = eng::format("经验 ×%d", n);
    else if (type == "gold") main = eng::format("金币 ×%d", n);
    else main = eng::format("%s ×%d", item_label(type), n);
    return tail.empty() ? main : main + " + " + tail;
}

std::string topic_key(State state) {
    // The result is a key into the quest's dialogue table, the same key that lines() looks up.
    switch (state) {
        case State::NONE: return "offer";
        case State::READY: return "ready";
        case State::ACTIVE: return "progress";
        default: return "done";
    }
}

eng::Array texts_of(const eng::Var& list) {
    eng::Array out;
    if (!list.is_array()) return out;
    for (const eng::Var& v : list.as_array()) out.push_back(v.as_text());
    return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(sep) : std::string()) + parts[i];
    return out;
}

}  // namespace

// ---- the definition store ---------------------------------------------------------------------

eng::Dict load_defs() {
    if (g_defs_loaded) return g_defs;
    const eng::Var parsed = DataLoader::load_json(std::string(QUEST_PATH));
    if (!parsed.is_dict()) {
        // Nothing is kept, so the next use asks the loader again.
        eng::log::error("任务配置解析失败：" + std::string(QUEST_PATH));
        return eng::Dict();
    }
    // The handle points into the parsed data, not at a copy, so set_objective_target changes what
    // later readers of this table see.
    g_defs = eng::dict_of(parsed.as_dict(), "quests");
    g_defs_loaded = true;
    return g_defs;
}

eng::Dict def(std::string_view quest_id) { return def_of(quest_id).value_or(eng::Dict()); }

bool has_quest(std::string_view quest_id) { return def_of(quest_id).has_value(); }

eng::Array all_ids() {
    eng::Array ids;
    each_def([&](const eng::Var& id, const eng::Dict&) {
        ids.push_back(id);
        return true;
    });
    return ids;
}

void register_runtime_def(std::string_view quest_id, const eng::Dict& quest_def) {
    if (quest_id.empty() || quest_def.empty()) return;
    load_defs();
    // Deep-copied, so the caller may go on changing its dictionary. Registering again replaces the
    // definition and leaves the quest's state as it is.
    g_runtime.set(eng::Var(quest_id), quest_def.duplicate(true));
}

void unregister_runtime_def(std::string_view quest_id) {
    g_runtime.erase(eng::Var(quest_id));
    // The state goes too. If the file has a definition under the same id, that one becomes visible
    // again and the quest reads as NONE.
    g_states.erase(eng::Var(quest_id));
}

namespace {

void set_objective_target(std::string_view quest_id, std::string_view target, std::string_view label) {
    // Looked up in the file's table and not through def_of, so a runtime definition of the same id
    // stays untouched.
    const eng::Var found = load_defs().get(eng::Var(quest_id));
    if (!found.is_dict() || found.as_dict().empty()) return;
    eng::Dict o = live_member<eng::Dict>(found.as_dict(), "objective");
    // Written into memory only. After the table is parsed afresh the file's own target is back,
    // and the daily pick has to be written again.
    o.set("target", target);
    o.set("label", label);
}

}  // namespace

void set_daily_hunt_target(std::string_view monster_id, std::string_view label) {
    set_objective_target(DAILY_HUNT_ID, monster_id, label);
}

void set_daily_forge_target(std::string_view monster_id, std::string_view label) {
    set_objective_target(DAILY_FORGE_ID, monster_id, label);
}

void forget_defs() {
    // Runtime definitions go with the file's table, while the states stay. Until the definitions
    // return, such states have no quest to belong to.
    g_runtime = eng::Dict();
    g_defs = eng::Dict();
    g_defs_loaded = false;
}

// ---- definition accessors ---------------------------------------------------------------------

std::string quest_name(std::string_view quest_id) { return shown_text(def(quest_id), "name", quest_id); }
std::string giver_of(std::string_view quest_id) { return shown_text(def(quest_id), "giver"); }
std::string giver_name(std::string_view quest_id) { return shown_text(def(quest_id), "giver_name", "委托人"); }
std::string summary(std::string_view quest_id) { return shown_text(def(quest_id), "summary"); }
std::string desc(std::string_view quest_id) { return shown_text(def(quest_id), "desc"); }
std::string objective_kind(std::string_view quest_id) { return kind_of(top_objective(def(quest_id))); }
std::string objective_target(std::string_view quest_id) { return eng::text(top_objective(def(quest_id)), "target"); }
int64_t objective_need(std::string_view quest_id) { return need_of(top_objective(def(quest_id))); }
bool is_level_quest(std::string_view quest_id) { return is_level_kind(objective_kind(quest_id)); }
bool is_blocking(std::string_view quest_id) {
    const std::optional<eng::Dict> d = def_of(quest_id);
    return d && blocking_def(*d);
}
std::string next_of(std::string_view quest_id) { return eng::text(def(quest_id), "next"); }

std::string prev_of(std::string_view quest_id) {
    // Links are stored forward only, so the previous quest is found by walking all definitions.
    // When two quests name the same next one, the first in the id order counts.
    std::string prev;
    each_def([&](const eng::Var& id, const eng::Dict& d) {
        const eng::Var* next = d.find("next");
        if (next && next->is_text() && next->text_ref() == quest_id) {
            prev = id.as_text();
            return false;
        }
        return true;
    });
    return prev;
}

bool is_chain(std::string_view quest_id) { return flag_chain(def(quest_id)); }
eng::Array stages(std::string_view quest_id) { return stages_in(def(quest_id)); }
int64_t stage_count(std::string_view quest_id) { return stages(quest_id).size(); }
eng::Dict stage_def(std::string_view quest_id, int64_t index) {
    const eng::Array list = stages(quest_id);
    // An index outside the list gives an empty definition. stage_hint_current relies on this when
    // it asks for -1.
    if (index < 0 || index >= list.size() || !list[index].is_dict()) return eng::Dict();
    return list[index].as_dict();
}
eng::Dict reward(std::string_view quest_id) { return eng::dict_of(def(quest_id), "reward"); }
int64_t reward_gold(std::string_view quest_id) { return std::max<int64_t>(0, eng::whole(reward(quest_id), "gold", 0)); }
int64_t reward_exp(std::string_view quest_id) { return std::max<int64_t>(0, eng::whole(reward(quest_id), "exp", 0)); }

eng::Dict final_reward(std::string_view quest_id) {
    const eng::Dict d = def(quest_id);
    const eng::Var fin = d.get("final_reward");
    // A missing or empty final_reward falls back to the plain reward.
    if (fin.is_dict() && !fin.as_dict().empty()) return fin.as_dict();
    return eng::dict_of(d, "reward");
}

eng::Array accept_items(std::string_view quest_id) { return eng::array_of(def(quest_id), "on_accept"); }
eng::Array extra_rewards(std::string_view quest_id) { return eng::array_of(def(quest_id), "extra_rewards"); }
bool is_auto_quest(std::string_view quest_id) { return eng::flag_true_only(def(quest_id), "auto"); }
bool is_daily(std::string_view quest_id) { return eng::flag_true_only(def(quest_id), "daily"); }

// ---- states -----------------------------------------------------------------------------------

State state_of(std::string_view quest_id) { return state_by_key(eng::Var(quest_id)); }

const QuestLedger& ledger() {
    struct Ledger final : QuestLedger {
        bool is_done(std::string_view quest_id) const override {
            // The definition is required as well, so a DONE state whose quest is no longer defined
            // does not count as done.
            return has_quest(quest_id) && state_of(quest_id) == State::DONE;
        }
    };
    // The object holds no data and answers from the current tables, so the reference stays usable
    // after a load or reset.
    static const Ledger quests;
    return quests;
}

int64_t progress_of(std::string_view quest_id) {
    const std::optional<eng::Dict> entry = entry_of(quest_id);
    if (!entry) return 0;
    if (const std::optional<eng::Dict> d = def_of(quest_id)) return clamped_progress(*d, *entry);
    // Without a definition there is no need to cap against, so only negative values are corrected.
    return std::max<int64_t>(0, eng::whole(*entry, "progress", 0));
}

int64_t stage_of(std::string_view quest_id) {
    const std::optional<eng::Dict> entry = entry_of(quest_id);
    return entry ? clamped_stage(def(quest_id), *entry) : 0;
}

// Stages count from 0, so the index of the current stage equals the number finished: at index 2,
// stages 0 and 1 are done.
int64_t stage_done_count(std::string_view quest_id) { return stage_of(quest_id); }

eng::Dict sub_of(std::string_view quest_id) {
    const std::optional<eng::Dict> entry = entry_of(quest_id);
    // A deep copy: changing the result does not reach the state table. Code that must write uses
    // live_sub or the entry itself.
    return entry ? eng::dict_of(*entry, "sub").duplicate(true) : eng::Dict();
}

eng::Dict current_objective(std::string_view quest_id) {
    // A chain not yet accepted is read with an empty entry, which means stage 0, so its first
    // objective can be shown beforehand.
    return current_objective_of(def(quest_id), entry_of(quest_id).value_or(eng::Dict()));
}

std::string current_objective_kind(std::string_view quest_id) { return kind_of(current_objective(quest_id)); }

int64_t current_objective_need(std::string_view quest_id) { return need_of(current_objective(quest_id)); }

int64_t current_progress_of(std::string_view quest_id) {
    // A chain's own progress counts finished stages; the count within the current stage lies in
    // its sub-state.
    if (!is_chain(quest_id)) return progress_of(quest_id);
    const std::optional<eng::Dict> entry = entry_of(quest_id);
    return entry ? stage_progress(*entry, current_objective_need(quest_id)) : 0;
}

bool is_turn_in_stage(std::string_view quest_id) {
    const std::string kind = current_objective_kind(quest_id);
    return kind == "turn_in_set" || kind == "turn_in_pet";
}

bool is_assassinate_stage(std::string_view quest_id) {
    return eng::flag_true_only(current_objective(quest_id), "assassinate");
}

namespace {

eng::Array ids_where(const std::function<bool(State)>& wanted) {
    eng::Array out;
    if (g_states.empty()) return out;
    each_def([&](const eng::Var& id, const eng::Dict&) {
        // The walk follows the definitions and not the state table, so the order is stable and
        // states without a definition are left out.
        if (wanted(state_by_key(id))) out.push_back(id);
        return true;
    });
    return out;
}

}  // namespace

eng::Array active_ids() {
    return ids_where([](State s) { return s == State::ACTIVE || s == State::READY; });
}

eng::Array tracked_ids() {
    return ids_where([](State s) { return s != State::NONE; });
}

std::string blocking_quest_of(std::string_view giver_id) {
    std::string found;
    if (g_states.empty()) return found;
    each_def([&](const eng::Var& id, const eng::Dict& d) {
        const State s = state_by_key(id);
        // A READY quest still blocks; the giver's other quests open up only after it is claimed.
        if ((s == State::ACTIVE || s == State::READY) && eng::text(d, "giver") == giver_id && blocking_def(d)) {
            found = id.as_text();
            return false;
        }
        return true;
    });
    return found;
}

namespace {

/// Whether the town of the running tree holds a lord manor; without the town's record it holds none.
bool town_has_lord_manor() {
    const eng::SceneTree* tree = eng::SceneTree::current();
    const auto* town = tree ? dynamic_cast<const LordManorHolder*>(tree->shared_node(LordManorHolder::NODE_NAME)) : nullptr;
    return town && town->has_lord_manor();
}

/// The acceptance rule with the quest's previous link and its giver's blocking quest at hand.
bool accept_allowed(std::string_view quest_id, std::string_view prev, std::string_view blocking) {
    // While the town has a lord manor this quest stays closed, whatever its state or previous
    // link.
    if (quest_id == MANOR_GRANT_ID && town_has_lord_manor()) return false;
    if (state_of(quest_id) != State::NONE) return false;
    // READY is not enough for the previous quest; it must have been claimed or completed.
    if (!prev.empty() && state_of(prev) != State::DONE) return false;
    return blocking.empty() || blocking == quest_id;
}

}  // namespace

bool can_accept(std::string_view quest_id) {
    const std::optional<eng::Dict> d = def_of(quest_id);
    // Both lookups walk all definitions, so each call costs two walks. dialogue_target gathers the
    // same facts in advance and calls accept_allowed directly.
    return d && accept_allowed(quest_id, prev_of(quest_id), blocking_quest_of(eng::text(*d, "giver")));
}

// ---- transitions ------------------------------------------------------------------------------

bool accept(std::string_view quest_id) {
    if (!can_accept(quest_id)) return false;
    // can_accept has established that the state is NONE, so no progress is lost by replacing what
    // may be stored there.
    g_states.set(eng::Var(quest_id), fresh_entry(State::ACTIVE));
    return true;
}

bool claim(std::string_view quest_id) {
    // READY is the only state that passes, so a second claim is refused. This function records the
    // claim and pays nothing itself.
    if (state_of(quest_id) != State::READY) return false;
    const eng::Dict d = def(quest_id);
    // The dereference is valid because a quest without an entry reads as NONE and was turned away
    // above.
    eng::Dict entry = *entry_of(quest_id);
    entry.set("state", int(State::DONE));
    if (flag_chain(d)) {
        const int64_t n = stages_in(d).size();
        entry.set("progress", n);
        entry.set("stage", n);
        // Items or pet types still noted in the sub-state are dropped with it.
        entry.set("sub", eng::Dict());
    } else {
        entry.set("progress", need_of(top_objective(d)));
    }
    return true;
}

bool complete(std::string_view quest_id) {
    const std::optional<eng::Dict> d = def_of(quest_id);
    // Any state but DONE will do, and neither the previous link nor a blocking quest is asked
    // about, unlike with accept.
    if (!d || state_of(quest_id) == State::DONE) return false;
    std::optional<eng::Dict> entry = entry_of(quest_id);
    if (!entry) {
        entry = fresh_entry(State::NONE);
        // Stored before the writes below; they reach the table because both handles share one
        // dictionary.
        g_states.set(eng::Var(quest_id), *entry);
    }
    entry->set("state", int(State::DONE));
    entry->set("progress", need_of(top_objective(*d)));
    return true;
}

void reset_one(std::string_view quest_id) {
    // A state other than NONE would make accept refuse, so the entry must go first. If accept
    // still refuses, for instance because the giver has a blocking quest, the quest stays at NONE.
    g_states.erase(eng::Var(quest_id));
    accept(quest_id);
}

void reset_to_none(std::string_view quest_id) { g_states.erase(eng::Var(quest_id)); }

void reset() {
    g_states.clear();
    // Runtime definitions are dropped as well, while the file's table is kept. from_save starts
    // here, so such definitions must be registered again after a load.
    g_runtime = eng::Dict();
}

// ---- progress feeders -------------------------------------------------------------------------

eng::Array notify_kill(std::string_view type_id) {
    if (type_id.empty()) return eng::Array();
    return feed([&](const eng::Dict& d, eng::Dict entry) {
        // Chains and plain quests share one walk, so the returned ids follow the id order whatever
        // their form.
        if (flag_chain(d)) return chain_kill(d, entry, type_id);
        const eng::Dict objective = top_objective(d);
        if (kind_of(objective) != "kill" || eng::text(objective, "target") != type_id) return false;
        count_plain(d, entry, 1);
        return true;
    });
}

eng::Array notify_use_item(std::string_view item_type) {
    if (item_type.empty()) return eng::Array();
    return feed_count("use_item", item_type);
}

eng::Array notify_action(std::string_view kind) {
    if (kind.empty()) return eng::Array();
    // The action's name is itself the objective kind; a target in the definition is not looked at.
    return feed_count(kind, std::nullopt);
}

eng::Array notify_reach_level(int64_t level) {
    // The report reaches only quests active at this moment. One accepted later needs its own
    // report, even when the level was reached long before.
    return feed_threshold("reach_level", [level](const eng::Dict& o) { return level >= level_of(o); });
}

eng::Array notify_pet_level(int64_t level) {
    return feed_threshold("pet_reach_level", [level](const eng::Dict& o) { return level >= level_of(o); });
}

eng::Array notify_npc_reach_level(std::string_view type_id, int64_t level) {
    if (type_id.empty()) return eng::Array();
    return feed_threshold("npc_reach_level", [&](const eng::Dict& o) {
        return eng::text(o, "npc") == type_id && level >= level_of(o);
    });
}

eng::Array notify_dungeon_clear(int64_t floor) {
    // The objective's level field holds the floor here, with the same minimum of 1.
    return feed_threshold("dungeon_floor", [floor](const eng::Dict& o) { return floor >= level_of(o); });
}

eng::Array notify_dungeon_clear_scene(std::string_view scene_id) {
    if (scene_id.empty()) return eng::Array();
    return feed_threshold("dungeon_clear", [&](const eng::Dict& o) { return eng::text(o, "target") == scene_id; });
}

eng::Array notify_capacity(int64_t warehouse_capacity, int64_t storage_capacity) {
    return feed_top([&](const eng::Dict& d, const eng::Dict& objective, eng::Dict entry) {
        const std::string kind = kind_of(objective);
        // The comparison is strict: a capacity equal to the base means that nothing has been
        // expanded yet.
        const bool reached = (kind == "expand_warehouse" && warehouse_capacity > PET_CAPACITY_BASE) ||
                             (kind == "expand_storage" && storage_capacity > PET_CAPACITY_BASE);
        if (!reached) return false;
        make_ready(d, entry);
        return true;
    });
}

eng::Array notify_submit_gold(int64_t amount) {
    if (amount <= 0) return eng::Array();
    return feed_top([&](const eng::Dict& d, const eng::Dict& objective, eng::Dict entry) {
        if (kind_of(objective) != "submit_gold") return false;
        // Only what is still missing counts. Need 1000, progress 700, amount 500: 300 is paid and
        // the quest becomes READY.
        const int64_t paid = std::min(amount, need_of(objective) - clamped_progress(d, entry));
        if (paid <= 0) return false;
        count_plain(d, entry, paid);
        return true;
    });
}

eng::Array notify_turn_in_item(std::string_view item_type, int64_t amount, std::string_view quest_id) {
    if (amount <= 0 || item_type.empty()) return eng::Array();
    return feed(
        [&](const eng::Dict& d, eng::Dict entry) {
            // For a chain this is the current stage's objective, so unlike the gold report this
            // one serves plain quests and chains alike.
            const eng::Dict objective = current_objective_of(d, entry);
            if (kind_of(objective) != "turn_in_item" || eng::text(objective, "target") != item_type) return false;
            const int64_t need = need_of(objective);
            const bool chain = flag_chain(d);
            // The missing part is measured where each form keeps its count: the sub-state for a
            // chain, the entry for a plain quest. Need 5, have 3, amount 4 counts 2.
            const int64_t paid = std::min(amount, need - (chain ? stage_progress(entry, need) : clamped_progress(d, entry)));
            if (paid <= 0) return false;
            if (chain) add_stage_progress(d, entry, paid);
            else count_plain(d, entry, paid);
            return true;
        },
        quest_id);
}

}  // namespace game::quest_system

namespace game::quest_system {

// ---- turn-in bookkeeping ----------------------------------------------------------------------

eng::Dict turnin_spec(std::string_view quest_id) {
    // Built for a turn-in screen from the current objective, with defaults filled in; for any
    // other kind the result is empty.
    const eng::Dict objective = current_objective(quest_id);
    const std::string kind = kind_of(objective);
    if (kind == "turn_in_set")
        return eng::Dict{{"kind", kind},
                         {"set", eng::text(objective, "set")},
                         {"pieces", required_pieces(objective)},
                         {"label", shown_text(objective, "label", "上交一套套装")}};
    if (kind == "turn_in_pet")
        return eng::Dict{{"kind", kind},
                         {"min_synth", std::max<int64_t>(1, eng::whole(objective, "min_synth", 1))},
                         {"distinct_types", distinct_need(objective)},
                         {"exclude", eng::array_of(objective, "exclude")},
                         {"label", shown_text(objective, "label", "上交一只宠物")}};
    return eng::Dict();
}

// Read from a copy of the sub-state, so the list may be changed freely; removing a placed item
// goes through turnin_take.
eng::Array turnin_items(std::string_view quest_id) { return eng::array_of(sub_of(quest_id), "items"); }

bool turnin_place(std::string_view quest_id, const eng::Dict& item) {
    const std::optional<ActiveStage> at = active_stage_of(quest_id, "turn_in_set");
    const std::string type = eng::text(item, "type");
    // The item must be one of the required pieces. With the count cutting the set short, a piece
    // of the same set beyond the count is refused.
    if (!at || type.empty() || !required_pieces(at->objective).has(eng::Var(type))) return false;
    eng::Array items = live_member<eng::Array>(live_sub(at->entry), "items");
    // One item per type: a duplicate could not help the stage and would only be held here.
    if (placed_has(items, type)) return false;
    // A deep copy is stored, so later changes to the caller's item do not reach the save. Taking
    // the original away is left to the caller.
    items.push_back(item.duplicate(true));
    // The last missing piece advances the chain and empties the sub-state, so from then on the
    // placed items can no longer be taken back.
    test_stage(at->def, at->entry);
    return true;
}

eng::Dict turnin_take(std::string_view quest_id, int64_t index) {
    const std::optional<eng::Dict> entry = entry_of(quest_id);
    if (!entry) return eng::Dict();
    // Taken from the live entry and not from sub_of: the removal below has to reach the state
    // table, and a copy would leave the item in place.
    const eng::Var sub = entry->get("sub");
    if (!sub.is_dict()) return eng::Dict();
    eng::Array items = eng::array_of(sub.as_dict(), "items");
    if (index < 0 || index >= items.size()) return eng::Dict();
    const eng::Var taken = items[index];
    items.remove_at(index);
    // The item leaves the list in either case; one that is not a dictionary is discarded and an
    // empty one returned.
    return taken.is_dict() ? taken.as_dict().duplicate(true) : eng::Dict();
}

eng::Array turnin_pet_types(std::string_view quest_id) { return eng::array_of(sub_of(quest_id), "pet_types"); }

int64_t turnin_pet_need(std::string_view quest_id) { return distinct_need(current_objective(quest_id)); }

bool can_turnin_pet(std::string_view quest_id, std::string_view pet_type) {
    const eng::Dict objective = current_objective(quest_id);
    if (kind_of(objective) != "turn_in_pet") return false;
    // Without a number of distinct types any pet type is accepted, and neither the exclusions nor
    // the earlier types are looked at.
    if (distinct_need(objective) == 0) return true;
    const eng::Var type(pet_type);
    return !eng::array_of(objective, "exclude").has(type) && !turnin_pet_types(quest_id).has(type);
}

bool turnin_pet_type(std::string_view quest_id, std::string_view pet_type) {
    const std::optional<ActiveStage> at = active_stage_of(quest_id, "turn_in_pet");
    // can_turnin_pet does not look at the quest's state, so the ACTIVE test has to come from
    // active_stage_of.
    if (!at || !can_turnin_pet(quest_id, pet_type)) return false;
    eng::Array types = live_member<eng::Array>(live_sub(at->entry), "pet_types");
    if (types.has(eng::Var(pet_type))) return false;
    types.push_back(pet_type);
    // With three distinct types needed, the third one makes the list size 3 and the chain moves
    // on.
    test_stage(at->def, at->entry);
    return true;
}

bool turnin_pet_done(std::string_view quest_id) {
    const std::optional<ActiveStage> at = active_stage_of(quest_id, "turn_in_pet");
    if (!at) return false;
    // Advances without asking stage_complete, which answers no for a pet stage that names no
    // number of types. The caller decides that the turn-in is finished.
    advance_stage(at->def, at->entry);
    return true;
}

// ---- the save ---------------------------------------------------------------------------------

eng::Dict to_save() { return g_states.duplicate(true); }

void from_save(const eng::Var& saved) {
    reset();
    if (!saved.is_dict()) return;
    for (const auto& [id, value] : saved.as_dict()) {
        // A malformed entry is skipped, and its quest then reads as NONE.
        if (!value.is_dict()) continue;
        const eng::Dict entry = value.as_dict();
        // Out-of-range numbers stay as they were written; every reader clamps them.
        g_states.set(id.as_text(), eng::Dict{
                                       {"state", eng::whole(entry, "state", 0)},
                                       {"progress", eng::whole(entry, "progress", 0)},
                                       {"stage", eng::whole(entry, "stage", 0)},
                                       {"sub", eng::dict_of(entry, "sub").duplicate(true)},
                                   });
    }
}

int64_t drop_unlisted() {
    // Without a table (a data file that did not load) nothing can be told apart.
    if (load_defs().empty()) return 0;
    // The survivors go into a new table, since erasing from the one being walked would disturb the
    // walk. The entries themselves are shared, not copied.
    eng::Dict kept;
    int64_t dropped = 0;
    for (const auto& [id, entry] : g_states) {
        if (def_of(id.as_text())) kept.set(id, entry);
        else ++dropped;
    }
    if (dropped == 0) return 0;
    g_states = kept;
    eng::log::warning(eng::format("[QuestSystem] 存档中有 %d 个任务不在任务表中，已丢弃", dropped));
    return dropped;
}

// ---- texts ------------------------------------------------------------------------------------

std::string objective_text(std::string_view quest_id) {
    const eng::Dict d = def(quest_id);
    // A quest not yet accepted is read with an empty entry, so its text shows the first stage or
    // zero progress.
    const eng::Dict entry = entry_of(quest_id).value_or(eng::Dict());
    if (flag_chain(d)) {
        const int64_t count = stages_in(d).size();
        if (clamped_stage(d, entry) >= count) return eng::format("全部 %d 环已完成", count);
        const eng::Dict objective = stage_objective(d, entry);
        const std::string kind = kind_of(objective);
        const std::string label = eng::text(objective, "label");
        if (kind == "kill" || kind == "turn_in_item") {
            // An assassination shows the name alone, without a count.
            if (eng::flag_true_only(objective, "assassinate")) return eng::format("刺杀 %s", label);
            const int64_t need = need_of(objective);
            return eng::format("%s %s %d/%d", kind == "kill" ? "击杀" : "上交", label, stage_progress(entry, need), need);
        }
        if (kind == "kill_multi") {
            std::vector<std::string> rows;
            for (const eng::Var& row : stage_kill_rows(quest_id)) {
                const eng::Dict r = row.as_dict();
                rows.push_back(eng::format("%s %d/%d", eng::text(r, "label"), eng::whole(r, "cur"), eng::whole(r, "need")));
            }
            return eng::format("%s：%s", label, join(rows, "、"));
        }
        if (kind == "turn_in_set") {
            // Counted from the stored list, which turnin_place keeps to one item per required
            // type, so two placed pieces of five read 2/5.
            const int64_t placed = eng::array_of(eng::dict_of(entry, "sub"), "items").size();
            return eng::format("%s %d/%d", label, placed, std::max<int64_t>(1, eng::whole(objective, "count", SET_PIECES_DEFAULT)));
        }
        return label;
    }
    const eng::Dict objective = top_objective(d);
    const std::string kind = kind_of(objective);
    const std::string label = eng::text(objective, "label", eng::text(objective, "target"));
    const int64_t need = need_of(objective);
    const int64_t cur = entry.empty() ? 0 : clamped_progress(d, entry);
    if (kind == "kill") return eng::format("击杀 %s %d/%d", label, cur, need);
    if (kind == "submit_gold") return eng::format("缴纳金币 %d / %d", cur, need);
    if (kind == "turn_in_item") return eng::format("上交 %s %d/%d", label, cur, need);
    return eng::format("%s %d/%d", label, cur, need);
}

std::string chain_text(std::string_view quest_id) {
    if (!is_chain(quest_id)) return "";
    const int64_t count = stage_count(quest_id);
    // Shown from 1 and capped at the count: stage 0 of three reads 1/3, and a finished chain at
    // stage 3 reads 3/3, not 4/3.
    return eng::format("任务环 %d/%d", std::min(stage_of(quest_id) + 1, count), count);
}

std::string stage_label(std::string_view quest_id, int64_t index) {
    // The index counts from 0 and the fallback label from 1, so index 0 becomes "第 1 环".
    return eng::text(stage_def(quest_id, index), "label", eng::format("第 %d 环", index + 1));
}

std::string stage_hint(std::string_view quest_id, int64_t index) { return eng::text(stage_def(quest_id, index), "hint"); }

std::string stage_hint_current(std::string_view quest_id) {
    const int64_t count = stage_count(quest_id);
    // A finished chain keeps the hint of its last stage. Without stages the index is -1, for which
    // stage_def gives nothing and the hint is empty.
    return stage_hint(quest_id, std::min(stage_of(quest_id), count - 1));
}

eng::Array stage_lines(std::string_view quest_id, int64_t index) {
    eng::Array out = texts_of(stage_def(quest_id, index).get("lines"));
    // Falls back from the stage's own lines to the quest's progress lines, then to its offer
    // lines.
    if (out.empty()) out = lines(quest_id, "progress");
    if (out.empty()) out = lines(quest_id, "offer");
    return out;
}

eng::Array stage_kill_rows(std::string_view quest_id) {
    eng::Array rows;
    const eng::Dict objective = current_objective(quest_id);
    if (kind_of(objective) != "kill_multi") return rows;
    // Fetched once for all rows. A target that has no kills yet reads as 0, so untouched rows
    // appear as well.
    const eng::Dict kills = eng::dict_of(sub_of(quest_id), "kills");
    for (const eng::Var& row : eng::array_of(objective, "kills")) {
        if (!row.is_dict()) continue;
        const eng::Dict r = row.as_dict();
        const std::string target = eng::text(r, "target");
        const int64_t need = need_of(r);
        rows.push_back(eng::Dict{{"label", eng::text(r, "label", target)},
                                 {"cur", std::clamp<int64_t>(eng::whole(kills, target, 0), 0, need)},
                                 {"need", need}});
    }
    return rows;
}

eng::Array lines(std::string_view quest_id, std::string_view key) {
    return texts_of(eng::dict_of(def(quest_id), "dialogue").get(eng::Var(key)));
}

std::string reward_text(std::string_view quest_id) { return reward_record_text(reward(quest_id)); }

std::string final_reward_text(std::string_view quest_id) { return reward_record_text(final_reward(quest_id)); }

std::string extra_rewards_text(std::string_view quest_id) {
    std::vector<std::string> parts;
    for (const eng::Var& v : extra_rewards(quest_id)) {
        const eng::Dict grant = item_grant_list_entry(v);
        const std::string type = eng::text(grant, "type");
        // Grants without an item type are left out of the text.
        if (type.empty()) continue;
        parts.push_back(eng::format("%s ×%d", item_label(type), std::max<int64_t>(1, eng::whole(grant, "count", 1))));
    }
    return join(parts, "、");
}

std::string reward_text_full(std::string_view quest_id, std::string_view base) {
    const std::string extra = extra_rewards_text(quest_id);
    if (extra.empty()) return std::string(base);
    // "无" is the no-reward word of reward_record_text; the two must stay the same, or the text
    // would promise an extra on top of nothing.
    if (base.empty() || base == "无") return "另有：" + extra;
    return eng::format("%s，另赠 %s", base, extra);
}

std::string state_text(int64_t state) {
    switch (state) {
        case int64_t(State::ACTIVE): return "进行中";
        case int64_t(State::READY): return "可交付";
        case int64_t(State::DONE): return "已完成";
        default: return "未接取";
    }
}

std::string assassinate_warning(std::string_view quest_id) {
    return is_assassinate_stage(quest_id) ? std::string(ASSASSINATE_WARN) : std::string();
}

eng::Dict dialogue_target(std::string_view giver_id) {
    // The giver's quests in the id order, with their states, gathered once.
    struct Topic {
        // Copied out of the walk, so the searches below can go over the giver's quests several
        // times without walking the definitions again.
        std::string id;
        State state;
        bool automatic;
    };
    std::vector<Topic> own;
    // Each quest's previous link, the first in the id order that names it, from the same walk.
    std::unordered_map<std::string, std::string> prev;
    each_def([&](const eng::Var& id, const eng::Dict& d) {
        if (eng::text(d, "giver") == giver_id)
            own.push_back({id.as_text(), state_by_key(id), eng::flag_true_only(d, "auto")});
        // try_emplace keeps the first quest that names a given next one, the same choice as
        // prev_of makes.
        if (const eng::Var* next = d.find("next"); next && next->is_text()) prev.try_emplace(next->text_ref(), id.as_text());
        return true;
    });
    const auto answer = [](const std::string& id, State s) { return eng::Dict{{"quest_id", id}, {"key", topic_key(s)}}; };
    // Automatic quests come before everything else until they are DONE; afterwards they are not
    // offered as a topic at all.
    for (const Topic& t : own)
        if (t.automatic && t.state != State::DONE) return answer(t.id, t.state);
    // Past this point the giver has no blocking quest, which the acceptance test below relies on.
    if (const std::string blocking = blocking_quest_of(giver_id); !blocking.empty())
        return answer(blocking, state_of(blocking));
    // The order is the priority: a quest ready to hand in beats a new offer, which beats one under
    // way, and a finished one comes last. A NONE quest counts only when it could be accepted now.
    // Looking up a quest with no previous link yields an empty text, which accept_allowed reads as
    // no condition.
    for (const State wanted : {State::READY, State::NONE, State::ACTIVE, State::DONE})
        for (const Topic& t : own)
            if (!t.automatic && t.state == wanted && (wanted != State::NONE || accept_allowed(t.id, prev[t.id], "")))
                return answer(t.id, t.state);
    return eng::Dict();
}

eng::Array objective_scene_names(std::string_view quest_id) {
    eng::Array names;
    const std::string target = eng::text(current_objective(quest_id), "target");
    // Objectives without a single target, such as a stage with several kill rows, give no scenes.
    if (target.empty()) return names;
    const eng::Var scenes = DataLoader::load_json(std::string(MONSTER_SCENES_PATH));
    const eng::Var titles = DataLoader::load_json(std::string(SCENE_TITLES_PATH));
    if (!scenes.is_dict() || !titles.is_dict()) return names;
    // A scene without a title is listed by its own id, and a target missing from the scene table
    // gives an empty list.
    for (const eng::Var& scene : eng::array_of(scenes.as_dict(), target))
        names.push_back(eng::text(titles.as_dict(), scene, scene.as_text()));
    return names;
}

eng::Array daily_hunt_scene_names() { return objective_scene_names(DAILY_HUNT_ID); }

}  // namespace game::quest_system
