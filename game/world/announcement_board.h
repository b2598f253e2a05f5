#pragma once
// A notice board (`scripts/announcement_board`): walking up to it opens the player's
// world-boss board screen, once per walk-in. Scene files give it `region_id`,
// `board_title` and the children `Area` (its trigger, a cylinder `Col` of radius 2.2
// and height 2.6), `Model` (the board at twice its size) and `Body` (a solid body).

#include <string>

#include "engine/core/node.h"
#include "engine/core/var.h"
#include "engine/scene/node3d.h"

namespace eng {
class CollisionObject3D;
}

namespace game {

class AnnouncementBoard : public eng::Node3D {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/announcement_board";
    static constexpr float TRIGGER_RADIUS = 2.2f;
    static constexpr float TRIGGER_HEIGHT = 2.6f;

    /// Exports: `region_id`, `board_title`.
    explicit AnnouncementBoard(const eng::Dict& exports = eng::Dict());

    /// The world-boss region whose board this is ("green", "maple", "northwaste").
    std::string region_id;
    /// The screen's title; empty lets the screen use its own.
    std::string board_title;
    /// A touch may open the screen; a touch that opened it disarms the board until the player leaves.
    bool armed = false;

protected:
    void _ready() override;

private:
    void on_body_entered(eng::CollisionObject3D* body);
    void on_body_exited(eng::CollisionObject3D* body);
};

}  // namespace game
