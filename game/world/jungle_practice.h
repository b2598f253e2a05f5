#pragma once
// The practice ground (`scripts/jungle_practice`), the daily instance: a round forest
// clearing built in code at every start, holding ten experience chicks. When the last one
// is dead the ground is cleared: the daily quest is reported, the day's instance marked and
// a golden exit rises back to the forest camp. Player and chicks stay inside the clearing.
//
// The frame (player, camera, music, label, spawn routine) is the outdoor driver's, with a
// fixed entry point, no turning on arrival, no camera shake and its own label and warning.

#include <array>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "game/world/forest_camp.h"

namespace eng::ui {
class Label;
}

namespace game {

class JunglePractice : public ForestCamp {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/jungle_practice";
    static constexpr std::string_view SCENE_ID = "JunglePractice";
    static constexpr std::string_view MDL = "kenney_mini-forest_1.0/Models/GLB format/";
    static constexpr float ROOM_RADIUS = 18.0f;
    static constexpr float BOUNDARY_RADIUS = 16.5f;
    static constexpr float PLAYER_BOUND = ROOM_RADIUS - 1.5f;
    static constexpr float TREE_GAP = 3.0f;
    static constexpr int CHICK_COUNT = 10;
    static constexpr std::string_view CHICK_TYPE = "exp_chick";
    static constexpr glm::vec3 ENTRY_POS{0.0f, 0.1f, ROOM_RADIUS - 3.0f};
    static constexpr glm::vec3 EXIT_POS{0.0f, 0.0f, -(ROOM_RADIUS - 4.0f)};
    static constexpr std::string_view RETURN_SCENE = "scenes/ForestCamp";
    static constexpr glm::vec3 RETURN_POS{0.0f, 0.1f, 8.0f};
    static constexpr std::array<std::string_view, 4> SOLID_DECO = {"rocks-high.glb", "rocks-low.glb", "stones.glb",
                                                                   "tent.glb"};
    static constexpr std::array<std::string_view, 4> DECO_FILES = {"plant.glb", "rocks-high.glb", "stones.glb", "tent.glb"};
    static constexpr int DECO_COUNT = 14;
    static constexpr int RING_BOXES = 28;

    explicit JunglePractice(const eng::Dict& exports = eng::Dict());

    std::vector<eng::NodeRef<eng::Node3D>> _monsters;
    bool _victory = false;
    eng::NodeRef<eng::ui::Label> _monster_hud;
    /// Where decoration pieces stand (ground points), for the placement rule's tests.
    std::vector<glm::vec3> _decor_points;

    int _alive_count() const;
    void _check_victory();
    glm::vec3 _random_interior_pos() const;
    glm::vec3 _random_chick_pos() const;
    /// Moves the node back onto the circle of `radius` about the origin when it is beyond it.
    static void _clamp_to_circle(eng::Node3D& node, float radius);
    /// A chick takes the chick body; every other type the outdoor driver's.
    std::string_view _body_scene_for(const eng::Dict& entry) const override;
    /// The practice ground brings no slain character back.
    bool offers_unique_revival() const override { return false; }

protected:
    void _ready() override;
    void _physics_process(double delta) override;

private:
    void _build_clearing();
    void _add_deco_collision(eng::Node3D& piece, float s);
    void _spawn_chicks();
    void _refresh_counter();
    void _build_exit();
    /// The chicks were to come and none did: the ground is not cleared.
    bool _broken_spawn = false;
};

}  // namespace game
