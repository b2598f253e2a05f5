/*
 * Checks every physics step whether the player stands close in front of the character, and if so
 * asks the scene's TouchHost to open a screen. The armed flag makes this happen once per approach:
 * firing or an open screen clears it, and it returns only when the player is out of range with no
 * screen open. Alongside, the character's patrol is held while a screen is open and the player is
 * near, and released otherwise.
 */
#include "game/quests/quest_giver.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "game/base/combat_unit.h"

namespace game {

QuestGiver::QuestGiver() : QuestGiver(TouchScreen::QUEST_DIALOG) {}

QuestGiver::QuestGiver(TouchScreen screen) : eng::Node3D("QuestGiver"), screen_(screen) {}

// The nearest ancestor that plays the role wins. The search runs anew at each call, so moving the
// trigger to another scene needs no update.
TouchHost* QuestGiver::host() const {
    for (eng::Node* n = parent(); n; n = n->parent())
        if (auto* h = dynamic_cast<TouchHost*>(n)) return h;
    return nullptr;
}

void QuestGiver::_hold_patrol(TouchHost& h, eng::Node3D& body, bool hold) {
    if (hold == holding_) return;
    holding_ = hold;
    h.touch_hold_patrol(&body, hold);
}

void QuestGiver::_physics_process(double) {
    eng::Node3D* who = player.get();
    eng::Node3D* body = npc.get();
    TouchHost* h = host();
    if (!body || !h) return;
    // A player gone while a screen held the character (a scene leaving, a body swapped)
    // lets the character walk on.
    if (!who || !who->is_inside_tree()) {
        _hold_patrol(*h, *body, false);
        return;
    }
    const glm::vec3 gap = who->global_position() - body->global_position();
    // Height is left out, so a player on a step or slope is measured by ground distance alone.
    const glm::vec2 flat(gap.x, gap.z);
    const double distance = glm::length(flat);
    const bool near = distance <= TOUCH_RANGE;

    // A screen open: the character waits beside the player, and nothing fires.
    if (h->touch_panel_open(who)) {
        // Disarmed so that closing the screen beside the character does not reopen it in the next
        // step.
        armed = false;
        _hold_patrol(*h, *body, near);
        return;
    }
    _hold_patrol(*h, *body, false);
    if (!armed) {
        armed = distance > TOUCH_RANGE;
        return;
    }
    if (!near || !h->touch_idle(body) || h->touch_fighting(who)) return;
    // Only from in front: yaw 0 faces north (−z).
    const CombatUnit* unit = combat_unit_of(body);
    const double yaw = unit ? unit->facing_yaw() : double(body->rotation().y);
    // Yaw 0 gives (0, -1), north; a quarter turn of yaw gives (-1, 0), west.
    const glm::vec2 facing(float(-std::sin(yaw)), float(-std::cos(yaw)));
    // The distance test avoids dividing by zero; a player on the very spot counts as in front.
    if (distance > 1e-4 && double(glm::dot(facing, flat / float(distance))) <= FRONT_COS) return;
    // Disarmed before the call and whatever it answers, so a refused opening is not retried every
    // step.
    armed = false;
    _fire();
}

Opened QuestGiver::_fire() {
    TouchHost* h = host();
    eng::Node3D* who = player.get();
    if (!h || !who) return Opened::NO;
    eng::Node* body = npc.get();
    if (screen_ != TouchScreen::QUEST_DIALOG) return h->touch_open(who, screen_, body, giver_id);
    if (giver_id == "apprentice_knight" && h->touch_open(who, TouchScreen::APPRENTICE_KNIGHT, body, giver_id) == Opened::YES)
        return Opened::YES;
    const Opened dialog = h->touch_open(who, TouchScreen::QUEST_DIALOG, body, giver_id);
    // The shop also opens after a closing chat, yet the caller still gets the dialog's answer.
    if (dialog != Opened::YES) h->touch_open(who, TouchScreen::SHOP, body, giver_id);
    return dialog;
}

}  // namespace game
