#pragma once
// What a dying boss tells the timed world events: the world-boss scheduler (the shared
// node `WorldBoss`) and the demon-lord scheduler (`DemonLord`) both take a defeat. The
// scheduler nodes implement the role; a body finds them under the tree's root by name
// and tells nobody when they are absent.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace eng {
class SceneTree;
}

namespace game {

class BossScheduler {
public:
    virtual ~BossScheduler() = default;

    /// The region's boss (empty: the only active one) was defeated; the demon lord's
    /// scheduler has one boss and ignores the region.
    virtual void mark_defeated(std::string_view region) = 0;
};

namespace world_events {

constexpr std::string_view WORLD_BOSS_NODE = "WorldBoss";
constexpr std::string_view DEMON_LORD_NODE = "DemonLord";
/// The tag a spawned world boss carries with its region id.
constexpr std::string_view REGION_META = "world_boss_region";

/// The character scene a boss type spawns from, by its `monster_class` and model folder;
/// the demon lord's choice also knows the chick.
std::string boss_scene_for(const eng::Dict& entry, bool chick_case);
/// The level of the tree's player (the first of the group "player"), -1 without one.
int64_t player_level(const eng::SceneTree* tree);

/// The scheduler registered under the root by that name, or null.
BossScheduler* find_scheduler(const eng::SceneTree* tree, std::string_view node_name);

}  // namespace world_events

}  // namespace game
