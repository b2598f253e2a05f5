#pragma once
// What the camp's scenario runs ask of a running game: the hero's body, and the animal it
// should walk to between fights (the nearest living one it may fight on its own level), and the
// stick that walks it there.

#include <cmath>

#include "engine/core/scene_tree.h"
#include "game/combat/skill_fx.h"
#include "game/hud/auto_combat.h"
#include "game/npc/npc.h"
#include "game/player/player.h"

namespace testing_support {

inline game::Player* player_of(eng::SceneTree& tree) {
    return dynamic_cast<game::Player*>(tree.get_first_node_in_group("player"));
}

/// The nearest living unit of the `npc` group that the hero may fight, or none.
inline game::Npc* nearest_foe(eng::SceneTree& tree, game::Player& p) {
    game::Npc* best = nullptr;
    float best_d = 1e30f;
    for (eng::Node* node : tree.get_nodes_in_group("npc")) {
        auto* npc = dynamic_cast<game::Npc*>(node);
        if (!npc || npc->is_dead() || !p.is_auto_target_allowed(npc) || !game::skill_fx::is_enemy_of(&p, npc)) continue;
        const glm::vec3 d = npc->global_position() - p.global_position();
        if (std::abs(d.y) > 2.0f) continue;
        const float flat = std::hypot(d.x, d.z);
        if (flat < best_d) best_d = flat, best = npc;
    }
    return best;
}

/// The stick that walks the hero toward the nearest animal, in the camera's frame, or none once it
/// is near enough for automatic combat to find (a held stick overrides the controller, which
/// then searches for nothing). None while the hero has a target.
inline glm::vec2 stick_toward_next_foe(eng::SceneTree& tree, game::Player& p, bool has_target) {
    if (has_target) return glm::vec2(0.0f);
    game::Npc* foe = nearest_foe(tree, p);
    if (!foe) return glm::vec2(0.0f);
    const glm::vec3 d = foe->global_position() - p.global_position();
    const float len = std::hypot(d.x, d.z);
    if (len <= float(game::AutoCombat::DETECTION_RADIUS) - 1.0f) return glm::vec2(0.0f);
    const double c = std::cos(p.camera_yaw), s = std::sin(p.camera_yaw);
    const double wx = d.x / len, wz = d.z / len;
    return {float(wx * c - wz * s), float(wx * s + wz * c)};
}

}  // namespace testing_support
