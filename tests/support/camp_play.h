#pragma once
// What the camp's scenario runs ask of a running game: the hero's body, and the animal it
// should walk to between fights (the nearest living one it may fight on its own level).

#include <cmath>

#include "engine/core/scene_tree.h"
#include "game/combat/skill_fx.h"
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

}  // namespace testing_support
