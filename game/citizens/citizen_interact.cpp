/*
 * Compares the ground distance between body and player, and turns the first step within reach into
 * a single card request through CitizenPlayer.
 */
#include "game/citizens/citizen_interact.h"

#include <cmath>
#include <limits>

#include "game/citizens/citizen_roles.h"

namespace game {

void CitizenInteract::check() {
    eng::Node3D* body = npc.get();
    eng::Node3D* p = player.get();
    if (!body || !p || body->is_queued_for_deletion() || p->is_queued_for_deletion()) return;
    const glm::vec3 a = body->global_position(), b = p->global_position();
    const double distance = std::hypot(double(a.x - b.x), double(a.z - b.z));

    auto* role = dynamic_cast<CitizenPlayer*>(p);
    if (role && role->panel_open()) {
        armed = false;
        return;
    }
    if (!armed) {
        if (distance > TOUCH_RADIUS) armed = true;
        return;
    }
    if (distance > TOUCH_RADIUS) return;
    // Disarmed before the call, so a refused card is not asked for again until the player has
    // walked out of reach.
    armed = false;
    if (role) role->show_citizen_panel(body, citizen_uid);
}

}  // namespace game
