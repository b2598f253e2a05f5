/*
 * Keeps the single companion slot of the town record in step with the follow flags of bodies, and
 * clears it when its holder dies or leaves. Requests from the player pass through can_team, team
 * and disband, which change both the slot and the live body, while the on_... functions take in
 * changes that began elsewhere and touch the record alone. Readers go through
 * effective_teamed_uid, because the knight can be teamed by its own stored flag while the slot is
 * empty. On arrival outdoors, spawn_if_teamed turns the slot back into a body through
 * citizen_system.
 */
#include "game/citizens/citizen_team.h"

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"
#include "game/base/notice_target.h"
#include "game/citizens/apprentice_knight_spawner.h"
#include "game/citizens/citizen_roles.h"
#include "game/citizens/citizen_system.h"
#include "game/town/build_state.h"

namespace game::citizen_team {

namespace {

// A null player, or one that takes no notices, fails the cast and the text is dropped.
void tell(eng::Node* player, const std::string& text) {
    if (auto* target = dynamic_cast<NoticeTarget*>(player); target && !player->is_queued_for_deletion())
        target->show_notice(text, "info");
}

}  // namespace

eng::Dict citizen_by_uid(const eng::SceneTree* tree, std::string_view uid) {
    return build_state_ref::get_state(tree).citizen_by_uid(uid);
}

std::string effective_teamed_uid(const eng::SceneTree* tree) {
    const std::string& slot = build_state_ref::get_state(tree).team_slot;
    // A filled slot wins over the knight's stored flag, so with both set the citizen in the slot
    // is the companion.
    if (!slot.empty()) return slot;
    if (knight_teamed()) return std::string(KNIGHT_SLOT);
    return {};
}

void on_citizen_died(const eng::SceneTree* tree, std::string_view uid, std::string_view name, eng::Node* player) {
    if (uid.empty()) return;
    // The result is kept for the notice alone. The slot is released either way, so a uid whose
    // record is already gone cannot go on holding it.
    const bool removed = !build_state_ref::get_state(tree).remove_citizen(uid).empty();
    on_citizen_removed(tree, uid);
    if (removed) tell(player, eng::format(CITIZEN_DIED_NOTICE, name.empty() ? std::string(DEFAULT_CITIZEN_NAME) : std::string(name)));
}

void on_follow_changed(const eng::SceneTree* tree, std::string_view uid, bool on) {
    BuildState& town = build_state_ref::get_state(tree);
    if (!on) {
        // The record's clear empties the slot for an empty uid; a nameless body lets go of nothing.
        if (!uid.empty()) town.clear_teamed_uid(uid);
        return;
    }
    const std::string current = effective_teamed_uid(tree);
    // When someone else holds the slot the request is dropped without a word; the present
    // companion stays.
    if (current.empty() || current == uid) town.team_slot = std::string(uid);
}

void on_knight_follow_changed(const eng::SceneTree* tree, bool on) {
    BuildState& town = build_state_ref::get_state(tree);
    if (on) town.team_slot = std::string(KNIGHT_SLOT);
    else town.clear_teamed_uid(KNIGHT_SLOT);
}

bool knight_teamed() { return apprentice_knight_spawner::knight_teamed(); }

std::string teammate_label(const eng::SceneTree* tree, std::string_view uid) {
    if (uid.empty()) return {};
    // Must come before the record lookup: the knight is no citizen and would otherwise be labelled
    // as gone.
    if (uid == KNIGHT_SLOT) return KNIGHT_LABEL;
    const eng::Dict citizen = citizen_by_uid(tree, uid);
    if (citizen.empty()) return GONE_LABEL;
    const std::string name = eng::text(citizen, "name", DEFAULT_CITIZEN_NAME);
    return name;
}

eng::Dict can_team(const eng::SceneTree* tree, std::string_view uid) {
    const std::string current = effective_teamed_uid(tree);
    // The knight is exempt from the record check because it has no citizen record. A citizen
    // already in the slot passes below, so asking twice for the same companion succeeds.
    if (uid != KNIGHT_SLOT && citizen_by_uid(tree, uid).empty())
        return eng::Dict{{"ok", false}, {"reason", REASON_GONE}, {"current", current}};
    if (current.empty() || current == uid) return eng::Dict{{"ok", true}, {"reason", ""}, {"current", current}};
    return eng::Dict{{"ok", false}, {"reason", eng::format(REASON_BUSY, teammate_label(tree, current))}, {"current", current}};
}

eng::Dict team(const eng::SceneTree* tree, std::string_view uid, eng::Node* player) {
    const eng::Dict check = can_team(tree, uid);
    // The refusal from can_team is returned as it is, so it carries "current" where a success
    // carries "uid".
    if (!eng::flag(check, "ok")) return check;
    build_state_ref::get_state(tree).set_teamed_uid(uid);
    // The slot is set first and holds even without a live body; _spawn compares uids and turns
    // following on when the body is made later.
    if (auto* body = dynamic_cast<CitizenBody*>(live_node(tree, uid))) body->set_follow_enabled(true);
    tell(player, eng::format(TEAMED_NOTICE, teammate_label(tree, uid)));
    return eng::Dict{{"ok", true}, {"reason", ""}, {"uid", std::string(uid)}};
}

eng::Dict disband(const eng::SceneTree* tree, eng::Node* player) {
    // Copied before the slot is cleared, since the body, the label and the result still need it
    // afterwards.
    const std::string uid = effective_teamed_uid(tree);
    if (uid.empty()) return eng::Dict{{"ok", false}, {"reason", REASON_NO_TEAM}};
    if (auto* body = dynamic_cast<CitizenBody*>(live_node(tree, uid))) body->set_follow_enabled(false);
    build_state_ref::get_state(tree).clear_teamed_uid(uid);
    tell(player, eng::format(DISBANDED_NOTICE, teammate_label(tree, uid)));
    return eng::Dict{{"ok", true}, {"reason", ""}, {"uid", uid}};
}

void on_citizen_removed(const eng::SceneTree* tree, std::string_view uid) {
    // An empty uid would empty the slot of whoever holds it.
    if (!uid.empty()) build_state_ref::get_state(tree).clear_teamed_uid(uid);
}

eng::Node* live_citizen(const eng::SceneTree* tree, std::string_view uid) {
    // Without this, an empty uid could match a citizen body that carries none.
    if (uid.empty()) return nullptr;
    for (CitizenBody* body : citizen_bodies::live(tree))
        if (body->is_citizen() && body->body_citizen_uid() == uid) return citizen_bodies::node_of(body);
    return nullptr;
}

eng::Node* live_node(const eng::SceneTree* tree, std::string_view uid) {
    if (uid == KNIGHT_SLOT) return apprentice_knight_spawner::live_knight(tree);
    return live_citizen(tree, uid);
}

void spawn_if_teamed(eng::Node* scene_root, eng::Node* player) {
    if (!scene_root || !player) return;
    const eng::SceneTree* tree = scene_root->tree();
    // 1.
    const std::string uid = effective_teamed_uid(tree);
    // The effective uid is also the knight's when only its stored flag is set, so this covers both
    // ways it can be teamed.
    if (uid.empty() || uid == KNIGHT_SLOT) return;
    // 2.
    const eng::Dict citizen = citizen_by_uid(tree, uid);
    if (citizen.empty()) {
        build_state_ref::get_state(tree).clear_teamed_uid(uid);
        return;
    }
    // 3 to 5.
    if (!tree || live_citizen(tree, uid)) return;
    auto* body = dynamic_cast<CitizenBody*>(citizen_system::spawn_companion(scene_root, player, citizen));
    if (body) body->set_follow_enabled(true);
}

}  // namespace game::citizen_team
