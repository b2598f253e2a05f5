/*
 * Brings the teamed companion into a scene beside the player. `spawn_if_teamed` makes a body only
 * when the stored marks allow it and no living one is present, then adds it to the scene, places
 * it and hangs a quest giver under it. Reviving only clears the stored slain mark and makes no
 * body.
 */
#include "game/citizens/apprentice_knight_spawner.h"

#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"
#include "game/base/combat_unit.h"
#include "game/base/game_state.h"
#include "game/citizens/citizen_roles.h"
#include "game/quests/quest_giver.h"

namespace game::apprentice_knight_spawner {

bool knight_teamed() { return eng::flag(game_state::get_unique_state(KNIGHT_TYPE), "teamed"); }

eng::Node* live_knight(const eng::SceneTree* tree) {
    for (CitizenBody* body : citizen_bodies::live(tree))
        if (body->self_type_id() == KNIGHT_TYPE && !body->is_dead()) return citizen_bodies::node_of(body);
    return nullptr;
}

void spawn_if_teamed(eng::Node* scene_root, eng::Node* player) {
    // 1 to 3.
    auto* p = dynamic_cast<eng::Node3D*>(player);
    if (!scene_root || !p || p->is_queued_for_deletion()) return;
    if (!knight_teamed() || game_state::is_slain(KNIGHT_TYPE)) return;
    const eng::SceneTree* tree = scene_root->tree();
    if (live_knight(tree)) return;

    // 4. Entering the scene, the body puts his stored state back on.
    std::unique_ptr<eng::Node3D> made = citizen_bodies::make(tree, KNIGHT_TYPE, 1, 1);
    if (!made) return;
    auto* body = dynamic_cast<CitizenBody*>(made.get());
    // The scene owns the body from here on; `added` and `body` are plain pointers to it.
    eng::Node3D* added = scene_root->add_child(std::move(made));

    // 5, 6.
    const auto* unit = dynamic_cast<const CombatUnit*>(player);
    const double yaw = unit ? unit->facing_yaw() : 0.0;
    // At yaw 0 this is 1.6 m along -Z, at a quarter turn (pi/2) 1.6 m along -X, at the player's
    // own height.
    const glm::vec3 at = p->global_position() + glm::vec3(-std::sin(yaw), 0.0, -std::cos(yaw)) * float(SPAWN_GAP);
    added->set_global_position(at);
    body->set_patrol_home(at);
    body->set_player(player);

    // 7, 8.
    auto giver = std::make_unique<QuestGiver>();
    giver->set_name("QuestGiver");
    // Filled in before `add_child`, so the giver already has its citizen and player when it joins
    // the body.
    giver->npc = added;
    giver->player = p;
    giver->giver_id = KNIGHT_TYPE;
    added->add_child(std::move(giver));
    if (eng::Node3D* model = body->facing_model()) {
        glm::vec3 r = model->rotation();
        r.y = 0.0f;
        model->set_rotation(r);
    }
}

bool revive_knight_anywhere() {
    if (!game_state::is_slain(KNIGHT_TYPE)) return false;
    game_state::clear_slain(KNIGHT_TYPE);
    return true;
}

}  // namespace game::apprentice_knight_spawner
