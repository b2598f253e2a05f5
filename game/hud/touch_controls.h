#pragma once
// The touch controls' camera drag: a touch or a left-button press that begins in the
// upper-right quarter of the screen, on nothing that took it, while no other camera drag
// runs, turns the camera: every movement of it adds its pixels to the player's camera
// drag. It ends on release, and whenever the backpack, skill or settings screen is open.

#include <optional>

#include "engine/core/node.h"

namespace eng {
struct InputEvent;
}

namespace game {

class Player;

class TouchControls : public eng::Node {
public:
    static constexpr const char* NODE_NAME = "TouchControls";

    TouchControls() : eng::Node(NODE_NAME) {}

    /// The body whose camera drag it fills.
    eng::NodeRef<Player> player;
    /// The pointer of the running camera drag: a finger's index, −1 for the mouse; none when idle.
    std::optional<int> _cam_drag_idx;

    void _handle(eng::InputEvent& event);

protected:
    void _unhandled_input(eng::InputEvent& event) override { _handle(event); }
    void _process(double delta) override;

private:
    bool drag_blocked() const;
};

}  // namespace game
