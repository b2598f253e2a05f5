#pragma once
// The time capsule's trigger: an area laid over a prop that opens the capsule screen when
// the player walks into it with no other screen open, and re-arms when the player leaves.
// What "a screen is open" means and what opening does are the player's: the scene that
// places the trigger answers them through `panel_open` and `open_requested`.

#include <functional>

#include <glm/vec3.hpp>

#include "engine/core/signal.h"
#include "engine/physics/area_3d.h"
#include "engine/render/aabb.h"

namespace game {

class TimeCapsuleInteract : public eng::Area3D {
public:
    static constexpr glm::vec3 DEFAULT_TOUCH_SIZE{2.02f, 1.4f, 1.81f};
    /// The collision bit of characters, which the trigger also detects.
    static constexpr uint32_t NPC_LAYER = 4;
    static constexpr float MIN_FIT_WIDTH = 0.001f;

    TimeCapsuleInteract();

    glm::vec3 touch_size = DEFAULT_TOUCH_SIZE;
    bool _armed = true;
    /// Whether one of the player's screens is open (none set: never).
    std::function<bool(const eng::Node*)> panel_open;
    /// The player walked in, armed and with no screen open.
    eng::Signal<eng::Node*> open_requested;

    /// Fits the touch box over the node's visible bounds, taking its rotation: a box
    /// (width + 0.7, max(height, 1.2), depth + 0.7) centred over the bounds, its bottom at theirs.
    /// Nothing changes when the bounds are 0.001 or less wide in x or z (a node without
    /// visuals keeps the old box).
    void fit_to(const eng::Node* node);
    /// The merged box of every visual below `root`, in root's own frame; empty without visuals.
    static eng::Aabb local_visual_aabb(const eng::Node* root);

protected:
    void _ready() override;

private:
    void on_entered(eng::CollisionObject3D* body);
    void on_exited(eng::CollisionObject3D* body);
};

}  // namespace game
