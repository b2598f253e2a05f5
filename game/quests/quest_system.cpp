#include "game/quests/quest_system.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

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

eng::Array notify_reach_level(int64_t level) {
    eng::Array changed;
    for (const auto& [id, def] : load_defs()) {
        if (!def.is_dict() || state_of(id.as_text()) != State::ACTIVE) continue;
        const eng::Dict objective = eng::dict_of(def.as_dict(), "objective");
        if (eng::text(objective, "kind") != "reach_level") continue;
        if (level < std::max<int64_t>(1, eng::whole(objective, "level", 1))) continue;
        eng::Dict entry = g_states.get(id).as_dict();
        entry.set("progress", std::max<int64_t>(1, eng::whole(objective, "count", 1)));
        entry.set("state", int(State::READY));
        changed.push_back(id);
    }
    return changed;
}

namespace {

// Every definition, the registered ones first; a registered id hides the file's.
template <class F>
void each_def(F&& fn) {
    for (const auto& [id, def] : g_registered)
        if (def.is_dict()) fn(id.as_text(), def.as_dict());
    for (const auto& [id, def] : load_defs())
        if (def.is_dict() && !g_registered.has(id)) fn(id.as_text(), def.as_dict());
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

eng::Array notify_npc_reach_level(std::string_view npc_type, int64_t level) {
    eng::Array changed;
    each_def([&](const std::string& id, const eng::Dict& def) {
        if (state_of(id) != State::ACTIVE) return;
        const eng::Dict objective = eng::dict_of(def, "objective");
        if (eng::text(objective, "kind") != "npc_reach_level" || eng::text(objective, "npc") != npc_type) return;
        if (level < std::max<int64_t>(1, eng::whole(objective, "level", 1))) return;
        eng::Dict entry = g_states.get(id).as_dict();
        entry.set("progress", std::max<int64_t>(1, eng::whole(objective, "count", 1)));
        entry.set("state", int(State::READY));
        changed.push_back(id);
    });
    return changed;
}

namespace {

// Every active quest whose objective passes `matches` becomes ready with full progress.
eng::Array make_ready_where(const std::function<bool(const eng::Dict&)>& matches) {
    eng::Array changed;
    each_def([&](const std::string& id, const eng::Dict& def) {
        if (state_of(id) != State::ACTIVE) return;
        const eng::Dict objective = eng::dict_of(def, "objective");
        if (!matches(objective)) return;
        eng::Dict entry = g_states.get(id).as_dict();
        entry.set("progress", std::max<int64_t>(1, eng::whole(objective, "count", 1)));
        entry.set("state", int(State::READY));
        changed.push_back(id);
    });
    return changed;
}

}  // namespace

eng::Array notify_dungeon_floor(int64_t floor) {
    return make_ready_where([floor](const eng::Dict& objective) {
        return eng::text(objective, "kind") == "dungeon_floor" &&
               std::max<int64_t>(1, eng::whole(objective, "level", 1)) <= floor;
    });
}

eng::Array notify_dungeon_clear_scene(std::string_view scene_id) {
    if (scene_id.empty()) return {};
    return make_ready_where([scene_id](const eng::Dict& objective) {
        return eng::text(objective, "kind") == "dungeon_clear" && eng::text(objective, "target") == scene_id;
    });
}

eng::Dict def_of(std::string_view quest_id) { return file_def(quest_id).value_or(eng::Dict()); }

void reset_one(std::string_view quest_id) {
    if (quest_id.empty()) return;
    g_states.erase(std::string(quest_id));
    g_states.set(std::string(quest_id), fresh_entry(State::ACTIVE));
}

}  // namespace game::quest_system
