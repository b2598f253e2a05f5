#include "game/citizens/citizen_team.h"

#include "engine/core/format.h"
#include "game/base/game_state.h"
#include "game/base/notice_target.h"
#include "game/town/build_state.h"

namespace game::citizen_team {

eng::Dict citizen_by_uid(const eng::SceneTree* tree, std::string_view uid) {
    return build_state_ref::get_state(tree).citizen_by_uid(uid);
}

std::string effective_teamed_uid(const eng::SceneTree* tree) {
    const std::string& slot = build_state_ref::get_state(tree).team_slot;
    if (!slot.empty()) return slot;
    if (eng::flag(game_state::get_unique_state(KNIGHT_SLOT), "teamed")) return std::string(KNIGHT_SLOT);
    return {};
}

void on_citizen_died(const eng::SceneTree* tree, std::string_view uid, std::string_view name, eng::Node* player) {
    if (uid.empty()) return;
    BuildState& town = build_state_ref::get_state(tree);

    const bool removed = !town.remove_citizen(uid).empty();
    town.clear_teamed_uid(uid);

    if (!removed) return;
    if (auto* target = dynamic_cast<NoticeTarget*>(player))
        target->show_notice(eng::format(CITIZEN_DIED_NOTICE, name.empty() ? std::string(DEFAULT_CITIZEN_NAME) : std::string(name)));
}

void on_follow_changed(const eng::SceneTree* tree, std::string_view uid, bool on) {
    BuildState& town = build_state_ref::get_state(tree);
    if (!on) {
        // The record's clear empties the slot for an empty uid; a nameless body lets go of nothing.
        if (!uid.empty()) town.clear_teamed_uid(uid);
        return;
    }
    const std::string current = effective_teamed_uid(tree);
    if (current.empty() || current == uid) town.team_slot = std::string(uid);
}

void on_knight_follow_changed(const eng::SceneTree* tree, bool on) {
    BuildState& town = build_state_ref::get_state(tree);
    if (on) town.team_slot = std::string(KNIGHT_SLOT);
    else town.clear_teamed_uid(KNIGHT_SLOT);
}

void spawn_if_teamed(eng::Node*, eng::Node*) {}

}  // namespace game::citizen_team
