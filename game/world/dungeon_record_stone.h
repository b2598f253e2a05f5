#pragma once
// The record stone (`scripts/dungeon_record_stone`): stands at the slain gatekeeper's post
// beside the outskirts pit and opens the dungeon quest's topic when the player walks within
// 2.2 m of it, so the record and its rewards stay reachable. No front cone, no combat test.

#include <string_view>

#include "engine/core/node.h"
#include "engine/scene/node3d.h"

namespace game {

class DungeonRecordStone : public eng::Node3D {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/dungeon_record_stone";
    static constexpr std::string_view QUEST_ID = "dungeon_first_floor";
    static constexpr std::string_view GIVER_ID = "ghost_gatekeeper";
    static constexpr double TOUCH_RADIUS = 2.2;
    static constexpr double LEAVE_RADIUS = 2.2;
    static constexpr std::string_view STONE_MODEL = "kenney_graveyard-kit_5.0/Models/GLB format/gravestone-bevel.glb";
    static constexpr float LABEL_LIFT = 1.5f;

    DungeonRecordStone();

    eng::NodeRef<eng::Node3D> player;
    bool _armed = true;

    /// The dungeon quest's topic: "offer", "progress", "ready" or "done".
    static std::string_view topic_key();
    /// The player's distance on the ground; infinity without a player.
    double flat_distance() const;

protected:
    void _ready() override;
    void _physics_process(double delta) override;
};

}  // namespace game
