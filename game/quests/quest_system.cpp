#include "game/quests/quest_system.h"

#include <string>

namespace game::quest_system {

namespace {

// quest id -> { state, progress, stage, sub }, in the order the quests were first recorded.
eng::Dict g_states;

eng::Dict fresh_entry(State state) {
    return eng::Dict{{"state", int(state)}, {"progress", 0}, {"stage", 0}, {"sub", eng::Dict()}};
}

}  // namespace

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

void reset_one(std::string_view quest_id) {
    if (quest_id.empty()) return;
    g_states.erase(std::string(quest_id));
    g_states.set(std::string(quest_id), fresh_entry(State::ACTIVE));
}

}  // namespace game::quest_system
