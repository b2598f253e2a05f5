#pragma once
// The city sieges as the rest of the game sees them before the siege schedule exists:
// one node "SiegeSystem" under the tree's root keeps the phase ("idle", "warn" or
// "battle") and the target scene. A siege in its warning or battle phase holds its
// target scene: the lords' and the town's doors close there, and so do its gates.

#include <string>
#include <string_view>

#include "engine/core/node.h"

namespace eng {
class SceneTree;
}

namespace game {

class SiegeSystem : public eng::Node {
public:
    static constexpr std::string_view NODE_NAME = "SiegeSystem";
    static constexpr const char* IDLE = "idle";
    static constexpr const char* WARN = "warn";
    static constexpr const char* BATTLE = "battle";
    /// Seconds from the warning to the battle.
    static constexpr double WARN_COUNTDOWN = 300.0;

    SiegeSystem() : eng::Node(std::string(NODE_NAME)) {}

    std::string phase = IDLE;
    /// The besieged scene, by its resource path.
    std::string target;
    /// Seconds left of the warning; kept in memory only.
    double countdown = 0.0;

    /// Moves the siege to a phase and target and refreshes the gates of the running scene.
    void set_phase(std::string_view new_phase, std::string_view new_target = {});
    /// True in the warning or battle phase when the target is that scene (compared by file name).
    bool is_siege_active_for_scene(std::string_view scene_path) const;
    /// The warning starts its count afresh; the gates follow.
    void reset_countdown();
    /// Every gate of the running scene follows the siege.
    void _refresh_gates();
};

namespace siege_state {

/// The tree's siege node, or null.
SiegeSystem* find(const eng::SceneTree* tree);
/// The tree's siege node, added under the root when missing; null without a tree.
SiegeSystem* get_system(eng::SceneTree* tree);
/// True while a siege of the running scene is announced or fought.
bool is_siege_active_here(const eng::SceneTree* tree);
/// True while a siege of the scene is announced or fought.
bool is_siege_active_for_scene(const eng::SceneTree* tree, std::string_view scene_path);

}  // namespace siege_state

}  // namespace game
