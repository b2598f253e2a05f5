#pragma once
// The deep forest's driver (`scripts/deep_cell`): the root of `scenes/ForestDeep`. At every
// start it picks the cell asked for (the entry cell `SE` when none or an unknown one is),
// builds that cell's ground, walls, portals, trees and signs in code from the cell's own
// seed, then runs the outdoor driver's start with the cell's monsters in place of the
// scene dispatch. Crossing an open side reloads the scene showing the neighbour; the
// south side of `SE` leads back to the camp. Monsters are topped up one per tick, the type
// furthest below its quota first, and whatever leaves the cell is removed.
//
// The layout draws from a generator of its own, so a cell looks the same on every visit
// while the game-wide generator (spawn points, loot, critical hits) runs on undisturbed.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/random.h"
#include "game/base/scene_cell_source.h"
#include "game/world/deep_cell.h"
#include "game/world/forest_camp.h"

namespace eng {
class CollisionObject3D;
class Mesh;
}  // namespace eng

namespace game {

class ScenePortal;

class DeepCell : public ForestCamp, public SceneCellSource {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/deep_cell";

    // ---- the grid's sides and gates ------------------------------------------------------------
    static constexpr float GROUND_HALF = deep_cell::CELL_HALF;
    static constexpr float WALL = deep_cell::EDGE;
    static constexpr float ARRIVE_IN = 36.0f;
    static constexpr float ALONG_CLAMP = 34.0f;
    static constexpr float CAMP_GATE_X = deep_cell::CAMP_GATE_X;
    static constexpr float CAMP_GATE_W = deep_cell::CAMP_GATE_W;
    static constexpr float CAMP_ARRIVE_Z = -62.5f;
    static constexpr float CAMP_CLAMP_X = 2.0f;
    static constexpr uint32_t PORTAL_MASK = 5;
    static constexpr std::string_view CAMP_SCENE = "scenes/ForestCamp";
    /// Where the camp's north gate sets the player down in `SE`: inside the camp gate, clear of its box.
    static constexpr glm::vec3 CAMP_ARRIVAL_IN_SE{34.0f, 0.2f, 42.0f};

    // ---- monsters ---------------------------------------------------------------------------------
    static constexpr double DEEP_MONSTER_PERIOD = 20.0;
    static constexpr int DEEP_MONSTER_REFILL = 1;
    static constexpr float DEEP_SPAWN_PLAYER_CLEAR = 10.0f;
    static constexpr int DEEP_SPAWN_TRIES = 24;
    static constexpr spawn_tables::SpawnRect SPAWN_RECT{-40.0f, -40.0f, 80.0f, 80.0f};
    static constexpr float LOST_RADIUS = 52.0f;
    static constexpr double LOST_SWEEP_PERIOD = 0.5;

    // ---- the layout -------------------------------------------------------------------------------
    static constexpr float BAND = 43.0f;
    static constexpr float WALL_THICK = 1.2f;
    static constexpr float WALL_HEIGHT = 5.0f;
    static constexpr int INNER_TREES = 48, INNER_TREES_CENTER = 16;
    static constexpr int INNER_TREE_TRIES_EACH = 60;
    static constexpr float INNER_HALF = 30.0f, INNER_CLEAR = 12.0f;
    static constexpr int DECOR_PIECES = 96, DECOR_PIECES_CENTER = 40;
    static constexpr float DECOR_HALF = 40.0f;
    static constexpr float SIGN_IN = 63.0f;
    static constexpr float SIGN_TILT = 3.14159265358979323846f / 12.0f;
    static constexpr float SIGN_BASE_Y = 0.08f;
    static constexpr int SIGN_TEXT_SIZE = 200;
    static constexpr float SIGN_TEXT_PIXEL = 0.025f;
    static constexpr float SIGN_TEXT_HALF = 2.5f;
    static constexpr float ARROW_TEXT_GAP = 0.4f;
    static constexpr float ARROW_LEN = 2.3f;
    static constexpr float ARROW_HALF = 1.36f;
    static constexpr float ARROW_THICK = 0.66f;
    static constexpr float ARROW_TIP = 1.36f;
    static constexpr float ARROW_GAP = 0.75f;
    static constexpr float CAMP_GATE_CLEAR = 1.5f;
    /// The lane from the camp gate inward that no flat rock of the decor may block.
    static constexpr float CAMP_CORRIDOR_X0 = CAMP_GATE_X - CAMP_GATE_W / 2.0f;
    static constexpr float CAMP_CORRIDOR_X1 = CAMP_GATE_X + CAMP_GATE_W / 2.0f;
    static constexpr float CAMP_CORRIDOR_Z0 = 36.0f;
    static constexpr glm::vec3 CAMP_SIGN_POS{34.0f, 0.0f, 36.0f};
    static constexpr std::string_view CAMP_SIGN_HINT = "前方是森林营地";

    explicit DeepCell(const eng::Dict& exports = eng::Dict());

    /// The cell shown (`cell_id`, inherited) as a row of the grid; set at the start.
    const deep_cell::Cell* _cell = nullptr;
    /// The layout's own generator, seeded with the cell's seed at every start.
    eng::Rng _layout_rng{0};
    /// Each quota's type to the characters of it spawned here and not yet removed.
    std::map<std::string, Bucket, std::less<>> _deep_monsters;
    eng::NodeRef<eng::Node3D> _deep_boss;

    /// Where a save made here without a cell of its own puts the player: the cell shown.
    std::string save_cell() const override { return cell_id; }

    // ---- monsters ---------------------------------------------------------------------------------
    void _spawn_npcs() override;
    /// One refill tick: buckets pruned to their living members, then one spawn of the type
    /// furthest below its quota (the first such type on a tie); none when every quota is met.
    void _replenish_deep_monsters();
    /// Members of the type's bucket that exist and are not dead.
    std::vector<eng::Node3D*> _alive_of(std::string_view type) const;
    /// Removes every character under the root beyond LOST_RADIUS on either axis.
    void _sweep_lost_monsters();
    /// A body touched one of the cell's portals: a character leaves the buckets and the scene.
    void _on_portal_body_entered(eng::CollisionObject3D* body);
    void _remove_deep_npc(eng::Node3D* npc);
    /// A spawn point in SPAWN_RECT at least DEEP_SPAWN_PLAYER_CLEAR from the player (the 25th draw untested).
    glm::vec3 _random_deep_pos();
    glm::vec3 _rect_point();

    // ---- the layout (built before the player is placed) ------------------------------------------------
    void _build_world(const deep_cell::Cell& cell);
    void _build_environment();
    void _add_wall(eng::Node* parent, float cx, float cz, float size_x, float size_z);
    void _band_side(eng::Node* forest, deep_cell::Side side);
    void _add_edge_signs(eng::Node* signs, deep_cell::Side side, std::string_view title);
    static glm::vec3 _dir_outward(deep_cell::Side side);
    static glm::vec3 _edge_pos(deep_cell::Side side, float along, float distance);
    eng::Node3D* _make_ground_sign(eng::Node* parent, std::string_view title);
    /// The flat chevron every sign points with: 6 corners, 4 triangles.
    static const std::shared_ptr<eng::Mesh>& _chevron_mesh();
    /// A tree or rock of the key with its collision cylinder; null when its model file is unreadable.
    eng::Node3D* _obstacle(eng::Node* parent, const deep_cell::DecorModel& row, const glm::vec3& pos, float yaw);
    /// The row's model at a scale drawn in its range; null when the file is there but unreadable.
    std::unique_ptr<eng::Node3D> _instance(const deep_cell::DecorModel& row, float* scale_out = nullptr);
    void _build_camp_gate(eng::Node* forest, eng::Node* walls, eng::Node* portals);
    void _tree_wall_span(eng::Node* forest, eng::Node* walls, float wall_from, float wall_to, float trees_from, float trees_to);
    void _add_signpost(eng::Node* parent, const glm::vec3& pos, float yaw, std::string_view hint);
    ScenePortal* _make_portal(eng::Node* parent, const glm::vec3& centre, const glm::vec3& box, std::string_view target_scene,
                              std::string_view target_cell, std::string_view mirror_axis, float arrive_in, float along_clamp);
    /// Whether a ground point lies in the camp gate's corridor of `SE` (always false in other cells).
    bool in_camp_corridor(float x, float z) const;

protected:
    void _ready() override;

private:
    float draw(float a, float b) { return float(_layout_rng.randf_range(a, b)); }
    const deep_cell::DecorModel& pick_tree() { return deep_cell::TREES[size_t(_layout_rng.pick_index(6))]; }
    const deep_cell::DecorModel& pick_rock() { return deep_cell::ROCKS[size_t(_layout_rng.pick_index(6))]; }
};

}  // namespace game
