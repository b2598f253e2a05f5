/*
 * Makes a character body from the scene file, configures it as a clone while it is still outside
 * the tree, then adds it beside the caster. Until then a local pointer owns the body, so the early
 * exits destroy it. The caller gets a plain pointer to a node its parent owns.
 */
#include "game/npc/clone_spawner.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_object_3d.h"
#include "game/base/combat_unit.h"

namespace game::clone_spawner {

eng::Node* spawn_clone(eng::Node* caster, const eng::Dict& entry) {
    if (!caster || !caster->is_inside_tree() || entry.empty()) return nullptr;
    const double duration = eng::num(entry, "clone_duration", 30.0);
    const double scale = eng::num(entry, "clone_scale", 0.5);

    eng::SceneTree* tree = caster->tree();
    std::unique_ptr<eng::Node> made = tree->load_scene(NPC_SCENE_PATH);
    if (!made) {
        eng::log::error("无法加载 NPC 场景，分身术失败");
        return nullptr;
    }
    CombatUnit* body = combat_unit_of(made.get());
    // Configured before it enters the scene, so its start-up runs as a clone's.
    if (!body || !body->configure_as_clone(caster, scale, duration)) {
        eng::log::error("NPC 场景缺少 configure_as_clone，分身术失败");
        return nullptr;
    }

    const double angle = eng::random::randf_range(0.0, 6.283185307179586);
    // A point on a circle of radius 1.8 at the caster's height: angle 0 gives (1.8, 0, 0), a
    // quarter turn about (0, 0, 1.8).
    const glm::vec3 offset(float(std::cos(angle) * CLONE_OFFSET), 0.0f, float(std::sin(angle) * CLONE_OFFSET));
    eng::Node* parent = caster->parent() ? caster->parent() : tree->current_scene();
    if (!parent) return nullptr;
    eng::Node* clone = parent->add_child(std::move(made));
    // Placed after joining the parent, since a global position depends on the parent's transform.
    const auto* at = dynamic_cast<const eng::Node3D*>(caster);
    if (auto* placed = dynamic_cast<eng::Node3D*>(clone); placed && at)
        placed->set_global_position(at->global_position() + offset);

    // The exception is with the player whoever the caster is, so another character's clone does
    // not block the player either.
    auto* player = dynamic_cast<eng::CollisionObject3D*>(tree->get_first_node_in_group("player"));
    if (auto* physical = dynamic_cast<eng::CollisionObject3D*>(clone); physical && player)
        physical->add_collision_exception_with(player);
    return clone;
}

}  // namespace game::clone_spawner
