#include "game/world/scene_bodies.h"

#include "engine/scene/node3d.h"
#include "game/base/combat_unit.h"

namespace game::scene_bodies {

// ---- the player ----------------------------------------------------------------------------

void set_character_id(eng::Node*, const std::string&) {}

void apply_saved_state(eng::Node*, const eng::Dict&, bool) {}

glm::vec2 take_camera_drag(eng::Node*) { return glm::vec2(0.0f); }

void set_camera_yaw(eng::Node*, double) {}

std::vector<const eng::Node*> camera_ignored(const eng::Node* player) {
    std::vector<const eng::Node*> out;
    if (!player) return out;
    out.push_back(player);
    if (const CombatUnit* unit = combat_unit_of(player))
        for (eng::Node* pet : unit->active_pets())
            if (pet) out.push_back(pet);
    return out;
}

void maybe_show_announcement(eng::Node*) {}

void show_welcome(eng::Node*) {}

bool panel_open(const eng::Node*) { return false; }

void toggle_world_map(eng::Node*) {}

bool show_world_boss_board(eng::Node*, const std::string&, const std::string&) { return false; }

// ---- characters ------------------------------------------------------------------------------

std::unique_ptr<eng::Node3D> ghost_variant(std::unique_ptr<eng::Node3D> body) { return body; }

void configure_character(eng::Node*, std::string_view, int, int) {}

void set_patrol_home(eng::Node*, const glm::vec3&) {}

void link_player(eng::Node*, eng::Node*) {}

bool answers_despawn(const eng::Node*) { return false; }

void despawn(eng::Node*) {}

// ---- any body -----------------------------------------------------------------------------------

double facing_yaw(const eng::Node* body) {
    const CombatUnit* unit = combat_unit_of(body);
    return unit ? unit->facing_yaw() : 0.0;
}

void set_facing_yaw(eng::Node* body, double yaw) {
    CombatUnit* unit = combat_unit_of(body);
    if (!unit) return;
    eng::Node3D* model = unit->facing_model();
    if (!model) model = unit->unit_body();
    if (!model) return;
    glm::vec3 r = model->rotation();
    r.y = float(yaw + unit->model_y_offset());
    model->set_rotation(r);
}

bool is_gone(const eng::Node* member) {
    if (!member) return true;
    const CombatUnit* unit = combat_unit_of(member);
    return unit && unit->is_dead();
}

}  // namespace game::scene_bodies
