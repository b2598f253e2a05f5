/*
 * Lets scene code act on a plain node without knowing its class. The functions cast to Player or
 * Npc, or ask combat_unit_of for what fighters share, and forward the call. When a cast fails, a
 * null node included, the call does nothing or returns a neutral answer such as false, 0 or
 * Opened::NO, so callers need no type test of their own. No state is kept here; it all lives in
 * the bodies.
 */
#include "game/world/scene_bodies.h"

#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"
#include "game/base/combat_unit.h"
#include "game/npc/ghost_npc.h"
#include "game/npc/npc.h"
#include "game/player/player.h"

namespace game::scene_bodies {

// ---- the player ----------------------------------------------------------------------------

void set_character_id(eng::Node* player, const std::string& id) {
    if (auto* p = dynamic_cast<Player*>(player)) p->set_character_id(id);
}

void apply_saved_state(eng::Node* player, const eng::Dict& record, bool restore_transform) {
    if (auto* p = dynamic_cast<Player*>(player)) p->apply_saved_state(record, restore_transform);
}

// Reading and clearing go together so that a drag turns the camera once. A second caller in the
// same frame would get (0, 0), so there is room for one reader only.
glm::vec2 take_camera_drag(eng::Node* player) {
    auto* p = dynamic_cast<Player*>(player);
    if (!p) return glm::vec2(0.0f);
    const glm::vec2 drag(float(p->camera_drag_dx), float(p->camera_drag_dy));
    p->camera_drag_dx = 0.0;
    p->camera_drag_dy = 0.0;
    return drag;
}

void set_camera_yaw(eng::Node* player, double yaw) {
    if (auto* p = dynamic_cast<Player*>(player)) p->camera_yaw = yaw;
}

std::vector<const eng::Node*> camera_ignored(const eng::Node* player) {
    std::vector<const eng::Node*> out;
    camera_ignored(player, out);
    return out;
}

// Appends without clearing, so a caller that reuses `out` must empty it first. The node itself is
// added whatever its class; only a combat unit brings pets along, and null entries among them are
// skipped.
void camera_ignored(const eng::Node* player, std::vector<const eng::Node*>& out) {
    if (!player) return;
    out.push_back(player);
    if (const CombatUnit* unit = combat_unit_of(player))
        for (eng::Node* pet : unit->active_pets())
            if (pet) out.push_back(pet);
}

void maybe_show_announcement(eng::Node* player) {
    if (auto* p = dynamic_cast<Player*>(player)) p->maybe_show_announcement();
}

void show_welcome(eng::Node* player) {
    auto* p = dynamic_cast<Player*>(player);
    if (!p) return;
    p->show_welcome();
    // A scene start is also where server calls of a run that died before their save are
    // settled (each once); without a journal this sends nothing.
    p->settle_server_outbox();
}

void show_time_capsule(eng::Node* player) {
    if (auto* p = dynamic_cast<Player*>(player)) p->show_time_capsule();
}

bool panel_open(const eng::Node* player) {
    auto* p = dynamic_cast<const Player*>(player);
    // The operation guide of a new game covers the screen like any panel: a character the
    // player stands beside under it must not open a screen beneath it.
    return p && (p->gameplay_locked() || p->_world_map_open || p->operation_guide_open());
}

void toggle_world_map(eng::Node* player) {
    if (auto* p = dynamic_cast<Player*>(player)) p->toggle_world_map();
}

bool show_world_boss_board(eng::Node* player, const std::string& region_id, const std::string& board_title) {
    auto* p = dynamic_cast<Player*>(player);
    return p && p->show_world_boss_board(region_id, board_title);
}

// The player's own flags are tested first, which spares the walk through the whole "npc" group
// when they already settle the answer.
bool fighting(const eng::Node* player) {
    auto* p = dynamic_cast<const Player*>(player);
    if (!p) return false;
    if (p->_attacking || p->_lock_target_valid()) return true;
    const eng::SceneTree* tree = p->tree();
    // Outside a scene tree there is no group to search, so only the two flags above could have
    // made the answer true.
    if (!tree) return false;
    // A dead character may still hold the player as its target, so it is passed over; otherwise a
    // corpse would keep the fight going.
    for (const eng::Node* n : tree->get_nodes_in_group("npc"))
        if (auto* npc = dynamic_cast<const Npc*>(n); npc && !npc->is_dead() && npc->_target.get() == player) return true;
    return false;
}

Opened show_screen(eng::Node* player, TouchScreen screen, eng::Node* npc, const std::string& giver_id) {
    auto* p = dynamic_cast<Player*>(player);
    if (!p) return Opened::NO;
    const auto answer = [](bool opened) { return opened ? Opened::YES : Opened::NO; };
    switch (screen) {
        case TouchScreen::QUEST_DIALOG:
            // The dialog must open before the next question is put, because
            // quest_dialog_is_done_chat describes the dialog just shown. CLOSING_CHAT is still an
            // opened screen, so a caller must not treat everything but YES as a refusal.
            if (!p->show_quest_dialog(npc, giver_id)) return Opened::NO;
            return p->quest_dialog_is_done_chat() ? Opened::CLOSING_CHAT : Opened::YES;
        case TouchScreen::SHOP: return answer(p->show_shop(npc, giver_id));
        case TouchScreen::APPRENTICE_KNIGHT: return answer(p->show_apprentice_knight(npc));
        case TouchScreen::PET_KEEPER: return answer(p->show_pet_keeper(npc));
        case TouchScreen::MARKET: return answer(p->show_market(npc));
        case TouchScreen::FORGE: return answer(p->show_forge(npc));
        case TouchScreen::CITY_LORD: return answer(p->show_city_lord(npc));
        case TouchScreen::MAPLE_CITY_LORD: return answer(p->show_maple_city_lord(npc));
        case TouchScreen::NORTH_WASTE_CITY_LORD: return answer(p->show_north_waste_city_lord(npc));
        case TouchScreen::FROST_CITY_LORD: return answer(p->show_frost_city_lord(npc));
        case TouchScreen::DAILY_DUNGEON: return answer(p->show_daily_dungeon(npc));
    }
    // Reached only by a value that no case names. A new TouchScreen needs its own case above, or
    // it will answer NO.
    return Opened::NO;
}

bool show_quest_topic(eng::Node* player, eng::Node* npc, const std::string& giver_id, const std::string& quest_id,
                      const std::string& key) {
    auto* p = dynamic_cast<Player*>(player);
    return p && p->show_quest_topic(npc, giver_id, quest_id, key);
}

bool offers_operation_guide(const eng::Node* player) {
    auto* p = dynamic_cast<const Player*>(player);
    return p && p->_guide_ui;
}

void show_operation_guide(eng::Node* player) {
    if (auto* p = dynamic_cast<Player*>(player)) p->show_operation_guide();
}

// ---- characters ------------------------------------------------------------------------------

std::unique_ptr<eng::Node3D> ghost_variant(std::unique_ptr<eng::Node3D> body) {
    // `plain` only borrows the node; `body` keeps owning it until the function ends.
    auto* plain = dynamic_cast<Npc*>(body.get());
    // A body that is no Npc, or is a ghost already, goes back unchanged, so a repeated call does
    // no harm.
    if (!plain || dynamic_cast<GhostNpc*>(plain)) return body;
    // The same body of the scene file, with the ghost's script: its layers and whatever it holds.
    auto ghost = std::make_unique<GhostNpc>();
    // Only the name, layer, mask, scene path and children move over. Values set on the old body,
    // such as level_range or patrol_radius, are not carried along, so configure the character
    // after this swap.
    ghost->set_name(plain->name());
    ghost->set_collision_layer(plain->collision_layer());
    ghost->set_collision_mask(plain->collision_mask());
    ghost->scene_file_path = plain->scene_file_path;
    while (!plain->children().empty()) ghost->add_child(plain->remove_child(plain->children().front()));
    // The old body, now without children, is destroyed on return. Pointers to it taken earlier
    // dangle, while those to its children stay good.
    return ghost;
}

void configure_character(eng::Node* body, std::string_view type_id, int lv_min, int lv_max) {
    auto* npc = dynamic_cast<Npc*>(body);
    if (!npc) return;
    // Both ends are stored before apply_type_config runs, so that the configuration finds this
    // range and not the previous one.
    npc->level_range[0] = lv_min;
    npc->level_range[1] = lv_max;
    npc->apply_type_config(type_id);
}

void set_patrol_home(eng::Node* body, const glm::vec3& home) {
    if (auto* npc = dynamic_cast<Npc*>(body)) npc->set_patrol_home(home);
}

void link_player(eng::Node* body, eng::Node* player) {
    if (auto* npc = dynamic_cast<Npc*>(body)) npc->set_player(player);
}

int64_t level_of(const eng::Node* body) {
    auto* npc = dynamic_cast<const Npc*>(body);
    return npc ? npc->level : 0;
}

void set_patrol_radius(eng::Node* body, double radius) {
    if (auto* npc = dynamic_cast<Npc*>(body)) npc->patrol_radius = radius;
}

void set_body_yaw(eng::Node* body, double yaw) {
    auto* n = dynamic_cast<eng::Node3D*>(body);
    if (!n) return;
    // The whole rotation is read and only y replaced, which keeps any tilt on the other two axes.
    glm::vec3 r = n->rotation();
    r.y = float(yaw);
    n->set_rotation(r);
}

// Writes the yaw as given, without model_y_offset. For a model with an offset of π, yaw 0 puts 0
// here, where set_facing_yaw would put π.
bool set_model_yaw(eng::Node* body, double yaw) {
    auto* npc = dynamic_cast<Npc*>(body);
    eng::Node3D* model = npc ? npc->facing_model() : nullptr;
    if (!model) return false;
    glm::vec3 r = model->rotation();
    r.y = float(yaw);
    model->set_rotation(r);
    return true;
}

double model_y_offset(const eng::Node* body) {
    const CombatUnit* unit = combat_unit_of(body);
    return unit ? unit->model_y_offset() : 0.0;
}

bool is_idle(const eng::Node* body) {
    auto* npc = dynamic_cast<const Npc*>(body);
    return npc && npc->_state == Npc::S::IDLE;
}

void hold_patrol(eng::Node* body, bool hold) {
    if (auto* npc = dynamic_cast<Npc*>(body)) npc->set_patrol_hold(hold);
}

bool answers_despawn(const eng::Node* body) { return dynamic_cast<const Npc*>(body) != nullptr; }

void despawn(eng::Node* body) {
    if (auto* npc = dynamic_cast<Npc*>(body)) npc->despawn();
}

// ---- any body -----------------------------------------------------------------------------------

double facing_yaw(const eng::Node* body) {
    const CombatUnit* unit = combat_unit_of(body);
    return unit ? unit->facing_yaw() : 0.0;
}

void set_facing_yaw(eng::Node* body, double yaw) {
    // The player turns by its own method, and the return keeps the general path below from turning
    // it again.
    if (auto* p = dynamic_cast<Player*>(body)) return p->set_facing_yaw(yaw);
    CombatUnit* unit = combat_unit_of(body);
    if (!unit) return;
    eng::Node3D* model = unit->facing_model();
    // A unit without a separate model turns its whole body instead, with the offset still added.
    if (!model) model = unit->unit_body();
    if (!model) return;
    glm::vec3 r = model->rotation();
    r.y = float(yaw + unit->model_y_offset());
    model->set_rotation(r);
}

// A null member is gone. A node that exists but is no combat unit cannot be dead, so it counts as
// present until it is removed.
bool is_gone(const eng::Node* member) {
    if (!member) return true;
    const CombatUnit* unit = combat_unit_of(member);
    return unit && unit->is_dead();
}

}  // namespace game::scene_bodies
