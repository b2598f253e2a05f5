#include "game/quests/quest_system.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "game/base/data_loader.h"

namespace game::quest_system {

namespace {

// The `quests` table of the data file, shared with the data loader's cache.
eng::Dict g_defs;
bool g_defs_loaded = false;

// Definitions registered at run time, looked at before the file.
eng::Dict g_registered;

// quest id -> { state, progress, stage, sub }, in the order the quests were first recorded.
eng::Dict g_states;

eng::Dict fresh_entry(State state) {
    return eng::Dict{{"state", int(state)}, {"progress", 0}, {"stage", 0}, {"sub", eng::Dict()}};
}

// The file's definition of the quest, when it has one that is an object with content.
std::optional<eng::Dict> file_def(std::string_view quest_id) {
    if (const eng::Var* reg = g_registered.find(quest_id); reg && reg->is_dict() && !reg->as_dict().empty())
        return reg->as_dict();
    const eng::Var def = load_defs().get(eng::Var(quest_id));
    if (!def.is_dict() || def.as_dict().empty()) return std::nullopt;
    return def.as_dict();
}

void set_objective_target(std::string_view quest_id, std::string_view target, std::string_view label) {
    std::optional<eng::Dict> def = file_def(quest_id);
    if (!def) return;
    eng::Var objective = def->get("objective");
    if (!objective.is_dict()) {
        objective = eng::Dict();
        def->set("objective", objective);
    }
    eng::Dict o = objective.as_dict();
    o.set("target", target);
    o.set("label", label);
}

bool flag_chain(const eng::Dict& def) { return eng::flag_true_only(def, "chain"); }

/// The live state entry of a quest (shared), or none.
std::optional<eng::Dict> entry_of(std::string_view quest_id) {
    const eng::Var* entry = g_states.find(std::string(quest_id));
    if (!entry || !entry->is_dict()) return std::nullopt;
    return entry->as_dict();
}

int64_t need_of(const eng::Dict& objective) { return std::max<int64_t>(1, eng::whole(objective, "count", 1)); }

eng::Dict top_objective(const eng::Dict& def) { return eng::dict_of(def, "objective"); }

eng::Array stages_of(const eng::Dict& def) { return eng::array_of(def, "stages"); }

int64_t clamped_stage(const eng::Dict& def, const eng::Dict& entry) {
    return std::clamp<int64_t>(eng::whole(entry, "stage", 0), 0, stages_of(def).size());
}

/// The objective of the chain's current stage; empty once every stage is done.
eng::Dict stage_objective(const eng::Dict& def, const eng::Dict& entry) {
    const eng::Array stages = stages_of(def);
    const int64_t stage = clamped_stage(def, entry);
    if (stage >= stages.size() || !stages[stage].is_dict()) return eng::Dict();
    return eng::dict_of(stages[stage].as_dict(), "objective");
}

/// One more for a plain quest: progress up to the need, READY at the need.
void count_one(eng::Dict entry, int64_t need) {
    const int64_t progress = std::min(need, std::max<int64_t>(0, eng::whole(entry, "progress", 0)) + 1);
    entry.set("progress", progress);
    if (progress >= need) entry.set("state", int(State::READY));
}

/// A chain's stage is done: the next one starts empty; after the last the quest is READY.
void advance_stage(const eng::Dict& def, eng::Dict entry) {
    const int64_t stage = clamped_stage(def, entry) + 1;
    entry.set("stage", stage);
    entry.set("progress", stage);
    entry.set("sub", eng::Dict());
    if (stage >= stages_of(def).size()) entry.set("state", int(State::READY));
}

/// Whether the current `kill_multi` stage has every row at its count.
bool kill_rows_done(const eng::Dict& objective, const eng::Dict& kills) {
    for (const eng::Var& row : eng::array_of(objective, "kills")) {
        if (!row.is_dict()) continue;
        const eng::Dict r = row.as_dict();
        if (eng::whole(kills, eng::text(r, "target"), 0) < need_of(r)) return false;
    }
    return true;
}

/// A kill on a chain's current stage; true when the quest counts as changed.
bool chain_kill(const eng::Dict& def, eng::Dict entry, std::string_view type_id) {
    const eng::Dict objective = stage_objective(def, entry);
    const std::string kind = eng::text(objective, "kind");
    eng::Var sub_var = entry.get("sub");
    if (!sub_var.is_dict()) {
        sub_var = eng::Dict();
        entry.set("sub", sub_var);
    }
    eng::Dict sub = sub_var.as_dict();
    if (kind == "kill" && eng::text(objective, "target") == type_id) {
        const int64_t need = need_of(objective);
        const int64_t progress = std::min(need, std::max<int64_t>(0, eng::whole(sub, "progress", 0)) + 1);
        sub.set("progress", progress);
        if (progress >= need) advance_stage(def, entry);
        return true;
    }
    if (kind == "kill_multi") {
        for (const eng::Var& row : eng::array_of(objective, "kills")) {
            if (!row.is_dict() || eng::text(row.as_dict(), "target") != type_id) continue;
            eng::Var kills_var = sub.get("kills");
            if (!kills_var.is_dict()) {
                kills_var = eng::Dict();
                sub.set("kills", kills_var);
            }
            eng::Dict kills = kills_var.as_dict();
            kills.set(std::string(type_id), std::min(need_of(row.as_dict()), eng::whole(kills, std::string(type_id), 0) + 1));
            if (kill_rows_done(objective, kills)) advance_stage(def, entry);
            return true;
        }
    }
    return false;
}

/// Whether any quest is active. Without one a feeder has nothing to count and leaves the
/// definitions unread, so a game still without its quest file stays quiet.
bool any_active() {
    for (const auto& [id, entry] : g_states)
        if (state_of(id.as_text()) == State::ACTIVE) return true;
    return false;
}

/// Walks the active quests in file order; `apply` says whether it changed the quest.
eng::Array feed(const std::function<bool(const eng::Dict& def, eng::Dict entry)>& apply) {
    eng::Array changed;
    if (!any_active()) return changed;
    for (const auto& [id, def] : load_defs()) {
        if (!def.is_dict() || state_of(id.as_text()) != State::ACTIVE) continue;
        if (apply(def.as_dict(), g_states.get(id).as_dict())) changed.push_back(id);
    }
    return changed;
}

/// The plain feeders: a top-level objective of `kind` (and `target`, when given) counts one.
eng::Array feed_plain(std::string_view kind, std::optional<std::string_view> target) {
    return feed([&](const eng::Dict& def, eng::Dict entry) {
        if (flag_chain(def)) return false;
        const eng::Dict objective = top_objective(def);
        if (eng::text(objective, "kind") != kind) return false;
        if (target && eng::text(objective, "target") != *target) return false;
        count_one(entry, need_of(objective));
        return true;
    });
}

}  // namespace

eng::Dict load_defs() {
    if (g_defs_loaded) return g_defs;
    const eng::Var parsed = DataLoader::load_json(std::string(QUEST_PATH));
    if (!parsed.is_dict()) {
        // Nothing is kept, so the next use asks the loader again.
        eng::log::error("任务配置解析失败：" + std::string(QUEST_PATH));
        return eng::Dict();
    }
    g_defs = eng::dict_of(parsed.as_dict(), "quests");
    g_defs_loaded = true;
    return g_defs;
}

bool has_quest(std::string_view quest_id) { return file_def(quest_id).has_value(); }

void register_quest(std::string_view quest_id, const eng::Dict& def) {
    if (!quest_id.empty()) g_registered.set(std::string(quest_id), def);
}

void set_daily_hunt_target(std::string_view monster_id, std::string_view label) {
    set_objective_target(DAILY_HUNT_ID, monster_id, label);
}

void set_daily_forge_target(std::string_view monster_id, std::string_view label) {
    set_objective_target(DAILY_FORGE_ID, monster_id, label);
}

void forget_defs() {
    g_registered = eng::Dict();
    g_defs = eng::Dict();
    g_defs_loaded = false;
}

void from_save(const eng::Var& saved) {
    reset();
    if (!saved.is_dict()) return;
    for (const auto& [id, value] : saved.as_dict()) {
        if (!value.is_dict()) continue;
        const eng::Dict entry = value.as_dict();
        g_states.set(id.as_text(), eng::Dict{
                                       {"state", eng::whole(entry, "state", 0)},
                                       {"progress", eng::whole(entry, "progress", 0)},
                                       {"stage", eng::whole(entry, "stage", 0)},
                                       {"sub", eng::dict_of(entry, "sub").duplicate(true)},
                                   });
    }
}

eng::Dict to_save() { return g_states.duplicate(true); }

void reset() { g_states.clear(); }

State state_of(std::string_view quest_id) {
    const eng::Var* entry = g_states.find(std::string(quest_id));
    if (!entry || !entry->is_dict()) return State::NONE;
    const int64_t state = eng::whole(entry->as_dict(), "state", 0);
    // A save from a later version may hold a state this one does not know.
    if (state < int64_t(State::NONE) || state > int64_t(State::DONE)) return State::NONE;
    return State(state);
}

void reset_to_none(std::string_view quest_id) { g_states.erase(std::string(quest_id)); }

namespace {

// Every definition, the registered ones first; a registered id hides the file's.
template <class F>
void each_def(F&& fn) {
    for (const auto& [id, def] : g_registered)
        if (def.is_dict()) fn(id.as_text(), def.as_dict());
    for (const auto& [id, def] : load_defs())
        if (def.is_dict() && !g_registered.has(id)) fn(id.as_text(), def.as_dict());
}

// Every active quest of the objective kind that `reached` accepts becomes ready.
template <class Reached>
eng::Array make_ready(std::string_view kind, Reached&& reached) {
    eng::Array changed;
    if (!any_active()) return changed;
    each_def([&](const std::string& id, const eng::Dict& def) {
        if (state_of(id) != State::ACTIVE) return;
        const eng::Dict objective = eng::dict_of(def, "objective");
        if (eng::text(objective, "kind") != kind || !reached(objective)) return;
        eng::Dict entry = g_states.get(id).as_dict();
        entry.set("progress", std::max<int64_t>(1, eng::whole(objective, "count", 1)));
        entry.set("state", int(State::READY));
        changed.push_back(id);
    });
    return changed;
}

}  // namespace

bool accept(std::string_view quest_id) {
    if (!has_quest(quest_id) || state_of(quest_id) != State::NONE) return false;
    bool blocked = false;
    each_def([&](const std::string& id, const eng::Dict& def) {
        if (eng::text(def, "next") == quest_id && state_of(id) != State::DONE) blocked = true;
    });
    if (blocked) return false;
    g_states.set(std::string(quest_id), fresh_entry(State::ACTIVE));
    return true;
}

eng::Array notify_reach_level(int64_t level) {
    return make_ready("reach_level", [level](const eng::Dict& objective) {
        return level >= std::max<int64_t>(1, eng::whole(objective, "level", 1));
    });
}

eng::Array notify_npc_reach_level(std::string_view type_id, int64_t level) {
    if (type_id.empty()) return eng::Array();
    return make_ready("npc_reach_level", [type_id, level](const eng::Dict& objective) {
        return eng::text(objective, "npc") == type_id && level >= std::max<int64_t>(1, eng::whole(objective, "level", 1));
    });
}

eng::Array notify_dungeon_floor(int64_t floor) {
    return make_ready("dungeon_floor", [floor](const eng::Dict& objective) {
        return std::max<int64_t>(1, eng::whole(objective, "level", 1)) <= floor;
    });
}

eng::Array notify_dungeon_clear_scene(std::string_view scene_id) {
    if (scene_id.empty()) return eng::Array();
    return make_ready("dungeon_clear",
                      [scene_id](const eng::Dict& objective) { return eng::text(objective, "target") == scene_id; });
}

void reset_one(std::string_view quest_id) {
    if (quest_id.empty()) return;
    g_states.erase(std::string(quest_id));
    g_states.set(std::string(quest_id), fresh_entry(State::ACTIVE));
}

}  // namespace game::quest_system

namespace game::quest_system {

eng::Dict quest_def(std::string_view quest_id) {
    std::optional<eng::Dict> def = file_def(quest_id);
    return def ? *def : eng::Dict();
}

std::string quest_name(std::string_view quest_id) { return eng::text(quest_def(quest_id), "name", quest_id); }

std::string giver_of(std::string_view quest_id) { return eng::text(quest_def(quest_id), "giver"); }

std::string giver_name(std::string_view quest_id) { return eng::text(quest_def(quest_id), "giver_name", "委托人"); }

int64_t objective_need(std::string_view quest_id) { return need_of(top_objective(quest_def(quest_id))); }

bool is_chain(std::string_view quest_id) { return flag_chain(quest_def(quest_id)); }

int64_t stage_count(std::string_view quest_id) { return stages_of(quest_def(quest_id)).size(); }

int64_t stage_done_count(std::string_view quest_id) {
    const std::optional<eng::Dict> entry = entry_of(quest_id);
    return entry ? clamped_stage(quest_def(quest_id), *entry) : 0;
}

int64_t progress_of(std::string_view quest_id) {
    const std::optional<eng::Dict> entry = entry_of(quest_id);
    return entry ? eng::whole(*entry, "progress", 0) : 0;
}

eng::Dict final_reward(std::string_view quest_id) {
    const eng::Dict def = quest_def(quest_id);
    const eng::Var final_reward = def.get("final_reward");
    if (final_reward.is_dict() && !final_reward.as_dict().empty()) return final_reward.as_dict();
    return eng::dict_of(def, "reward");
}

eng::Array accept_items(std::string_view quest_id) { return eng::array_of(quest_def(quest_id), "on_accept"); }

std::string objective_text(std::string_view quest_id) {
    const eng::Dict def = quest_def(quest_id);
    const eng::Dict entry = entry_of(quest_id).value_or(eng::Dict());
    if (flag_chain(def)) {
        const int64_t stages = stages_of(def).size();
        if (clamped_stage(def, entry) >= stages) return eng::format("全部 %d 环已完成", stages);
        const eng::Dict objective = stage_objective(def, entry);
        const std::string kind = eng::text(objective, "kind");
        const std::string label = eng::text(objective, "label");
        const int64_t need = need_of(objective);
        const int64_t cur = std::min(need, eng::whole(eng::dict_of(entry, "sub"), "progress", 0));
        if (kind == "kill" && eng::flag_true_only(objective, "assassinate")) return eng::format("刺杀 %s", label);
        if (kind == "kill" || kind == "turn_in_item")
            return eng::format("%s %s %d/%d", kind == "kill" ? "击杀" : "上交", label, cur, need);
        return eng::format("%s %d/%d", label, cur, need);
    }
    const eng::Dict objective = top_objective(def);
    const std::string kind = eng::text(objective, "kind");
    const std::string label = eng::text(objective, "label", eng::text(objective, "target"));
    const int64_t need = need_of(objective);
    const int64_t cur = std::min(need, eng::whole(entry, "progress", 0));
    if (kind == "kill") return eng::format("击杀 %s %d/%d", label, cur, need);
    if (kind == "submit_gold") return eng::format("缴纳金币 %d / %d", cur, need);
    if (kind == "turn_in_item") return eng::format("上交 %s %d/%d", label, cur, need);
    return eng::format("%s %d/%d", label, cur, need);
}

bool claim(std::string_view quest_id) {
    if (state_of(quest_id) != State::READY) return false;
    const eng::Dict def = quest_def(quest_id);
    eng::Dict entry = *entry_of(quest_id);
    entry.set("state", int(State::DONE));
    if (flag_chain(def)) {
        entry.set("progress", stages_of(def).size());
        entry.set("stage", stages_of(def).size());
        entry.set("sub", eng::Dict());
    } else {
        entry.set("progress", need_of(top_objective(def)));
    }
    return true;
}

eng::Array notify_kill(std::string_view type_id) {
    if (type_id.empty()) return eng::Array();
    return feed([&](const eng::Dict& def, eng::Dict entry) {
        if (flag_chain(def)) return chain_kill(def, entry, type_id);
        const eng::Dict objective = top_objective(def);
        if (eng::text(objective, "kind") != "kill" || eng::text(objective, "target") != type_id) return false;
        count_one(entry, need_of(objective));
        return true;
    });
}

eng::Array notify_use_item(std::string_view item_type) {
    if (item_type.empty()) return eng::Array();
    return feed_plain("use_item", item_type);
}

eng::Array notify_action(std::string_view kind) {
    if (kind.empty()) return eng::Array();
    return feed_plain(kind, std::nullopt);
}

eng::Array notify_pet_level(int64_t level) {
    return feed([&](const eng::Dict& def, eng::Dict entry) {
        const eng::Dict objective = top_objective(def);
        if (eng::text(objective, "kind") != "pet_reach_level") return false;
        if (level < std::max<int64_t>(1, eng::whole(objective, "level", 1))) return false;
        entry.set("progress", need_of(objective));
        entry.set("state", int(State::READY));
        return true;
    });
}

eng::Array notify_capacity(int64_t warehouse_capacity, int64_t storage_capacity) {
    return feed([&](const eng::Dict& def, eng::Dict entry) {
        const eng::Dict objective = top_objective(def);
        const std::string kind = eng::text(objective, "kind");
        const bool reached = (kind == "expand_warehouse" && warehouse_capacity > PET_CAPACITY_BASE) ||
                             (kind == "expand_storage" && storage_capacity > PET_CAPACITY_BASE);
        if (!reached) return false;
        entry.set("progress", need_of(objective));
        entry.set("state", int(State::READY));
        return true;
    });
}

}  // namespace game::quest_system
