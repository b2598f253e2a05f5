#include "game/world_events/boss_scheduler.h"

#include <string>

#include "engine/core/scene_tree.h"

namespace game::world_events {

BossScheduler* find_scheduler(const eng::SceneTree* tree, std::string_view node_name) {
    if (!tree || !tree->root()) return nullptr;
    return dynamic_cast<BossScheduler*>(tree->root()->find_child(node_name, false));
}

}  // namespace game::world_events
