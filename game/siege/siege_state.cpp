/*
 * Thin entry points through which other modules reach the siege node and the schedule; only
 * get_system may add a node, the others just ask.
 */
#include "game/siege/siege_state.h"

#include "engine/core/scene_tree.h"

namespace game::siege_state {

SiegeSystem* find(const eng::SceneTree* tree) { return siege_system_ref::get_system(tree); }

SiegeSystem* get_system(eng::SceneTree* tree) {
    if (!tree || !tree->root()) return nullptr;
    if (SiegeSystem* found = find(tree)) return found;
    return tree->add_shared_node(std::make_unique<SiegeSystem>());
}

bool is_siege_active_here(const eng::SceneTree* tree) { return SiegeSystem::is_siege_active_here(tree); }

bool is_siege_active_for_scene(const eng::SceneTree* tree, std::string_view scene_path) {
    // The schedule is process-wide, so the tree is not needed.
    return SiegeSystem::is_siege_active_for_scene(scene_path);
}

}  // namespace game::siege_state
