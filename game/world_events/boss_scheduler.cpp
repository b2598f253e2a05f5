/*
 * Picks the character scene for a boss type and looks up the player's level and the scheduler
 * nodes in the tree. The functions keep no state.
 */
#include "game/world_events/boss_scheduler.h"

#include <string>

#include "engine/core/scene_tree.h"
#include "game/base/combat_unit.h"

namespace game::world_events {

std::string boss_scene_for(const eng::Dict& entry, bool chick_case) {
    const std::string cls = eng::text(entry, "monster_class");
    if (cls == "flying") return "scenes/MonsterFlying";
    if (cls == "boss") return "scenes/MonsterBoss";
    if (cls == "humanoid") return "scenes/MonsterHumanoid";
    // With `chick_case` false a "chick" is no special case and goes on to the model test: a model
    // starting with "glb/" gives scenes/Monster, anything else scenes/NPC.
    if (chick_case && cls == "chick") return "scenes/ExpChick";
    return eng::text(entry, "model").starts_with("glb/") ? "scenes/Monster" : "scenes/NPC";
}

int64_t player_level(const eng::SceneTree* tree) {
    // -1 also covers a null tree and a first group member that is no CombatUnit.
    const auto* unit = dynamic_cast<const CombatUnit*>(tree ? tree->get_first_node_in_group("player") : nullptr);
    return unit ? unit->unit_level() : -1;
}

BossScheduler* find_scheduler(const eng::SceneTree* tree, std::string_view node_name) {
    if (!tree || !tree->root()) return nullptr;
    return dynamic_cast<BossScheduler*>(tree->root()->find_child(node_name, false));
}

}  // namespace game::world_events
