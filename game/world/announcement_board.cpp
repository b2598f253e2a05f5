/*
 * Opens the world-boss board screen for a player body that enters the Area child, and uses the
 * armed flag to do so once until a player body leaves again.
 */
#include "game/world/announcement_board.h"

#include "engine/physics/area_3d.h"
#include "game/world/scene_bodies.h"

namespace game {

AnnouncementBoard::AnnouncementBoard(const eng::Dict& exports) : eng::Node3D("AnnouncementBoard") {
    region_id = eng::text(exports, "region_id");
    board_title = eng::text(exports, "board_title");
}

void AnnouncementBoard::_ready() {
    armed = true;
    // Without an Area child nothing is connected and the board never reacts.
    if (auto* area = dynamic_cast<eng::Area3D*>(find_child("Area", false))) {
        area->body_entered.connect([this](eng::CollisionObject3D* body) { on_body_entered(body); }, this);
        area->body_exited.connect([this](eng::CollisionObject3D* body) { on_body_exited(body); }, this);
    }
}

void AnnouncementBoard::on_body_entered(eng::CollisionObject3D* body) {
    if (!armed || !body || !body->is_in_group("player")) return;
    // With another screen open the walk-in does nothing; the player walks out and in again.
    if (scene_bodies::panel_open(body)) return;
    // Cleared after the open-panel check, so a refused walk-in leaves the board armed.
    armed = false;
    scene_bodies::show_world_boss_board(body, region_id, board_title);
}

void AnnouncementBoard::on_body_exited(eng::CollisionObject3D* body) {
    if (body && body->is_in_group("player")) armed = true;
}

}  // namespace game
