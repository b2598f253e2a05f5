#pragma once
// The refugees waiting in the four main cities for someone to take them in. Each refugee
// slot of the town's refugee pool offers a three-stage chain quest under its slot key
// ("refugee_<city>#<n>"), which is also the quest's giver id. This module answers whether
// a quest is a refugee's and claims a finished chain for the player; rolling the pool,
// spawning and recruiting come with the town's people.

#include <string_view>

namespace eng {
class Node;
class SceneTree;
}  // namespace eng

namespace game::refugee_system {

/// What the claim asks of the player it claims for (the player body implements it
/// through an adapter, so this module never names the body).
class RefugeeClaimant {
public:
    virtual ~RefugeeClaimant() = default;
    /// Claims the quest and pays its reward; false when it was not ready.
    virtual bool grant_quest_reward(std::string_view quest_id) = 0;
    /// Writes the save; whether it reached the disk.
    virtual bool save_now() = 0;
};

/// In GreenCity, MapleCity, NorthWasteCity and FrostCity: the city's unrecruited refugees.
/// @note Spawns nothing yet: the refugee slots come with the town's people.
void spawn_for_scene(eng::Node* scene_root, eng::Node* player, std::string_view scene_name);

/// Whether the quest's giver id begins with "refugee_".
bool is_refugee_quest(std::string_view quest_id);
/// True for a plain quest; for a chain, whether every stage is done.
bool all_stages_done(std::string_view quest_id);
/// Claims a refugee's finished chain: only for a refugee quest whose slot is in the town's
/// pool and not recruited, with every stage done and the quest READY. The claim goes through
/// the player when one is given (else straight to the quest system); once the quest is DONE
/// the player saves and the result is true. Any failed step changes nothing and gives false.
/// @note The claim never recruits: the refugee stays in the city.
bool auto_claim(const eng::SceneTree* tree, std::string_view quest_id, RefugeeClaimant* player);

}  // namespace game::refugee_system
