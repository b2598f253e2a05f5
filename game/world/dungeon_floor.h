#pragma once
// The endless dungeon's floor driver (`scripts/dungeon_floor`), the script of the root of
// `scenes/DungeonFloor`. The one scene is loaded again for every floor: at each start the
// driver reads the floor from the game state, builds the room and its sealed well in code,
// spawns the floor's monsters (at most ten, one kind, one level) and counts them down. Once
// none is alive it raises the record, opens an exit back to the green outskirts and the well
// down to the next floor, and asks whether to go down at once.
//
// The frame (player, camera, shake, music, label, spawn routine) is the outdoor driver's,
// with the dungeon's fixed entry point, label and warning text.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/scene/node3d.h"
#include "game/base/game_state.h"
#include "game/world/forest_camp.h"

namespace eng {
class StaticBody3D;
namespace ui {
class Label;
}
}  // namespace eng

namespace game {

class DungeonFloor : public ForestCamp {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/dungeon_floor";
    static constexpr std::string_view SCENE_PATH = "scenes/DungeonFloor";
    static constexpr std::string_view EXIT_TARGET = "scenes/GreenOutskirts";

    // ---- the progression ----------------------------------------------------------------------
    static constexpr int MONSTERS_PER_FLOOR = int(game_state::DUNGEON_MONSTERS_PER_FLOOR);
    static constexpr float SPAWN_PLAYER_CLEAR = 10.0f;
    static constexpr glm::vec3 ENTRY_POS{0.0f, 0.1f, 12.0f};
    static constexpr glm::vec3 EXIT_POS{0.0f, 0.0f, -14.8f};
    static constexpr glm::vec3 RETURN_POS{44.0f, 0.1f, -31.5f};
    /// The highest floor a save may name.
    static constexpr int64_t MAX_FLOOR = game_state::DUNGEON_MAX_FLOOR;
    /// The monster kind of each floor within a lap of 156 floors.
    static const std::array<std::string_view, 156> FLOOR_ORDER;

    /// What a floor starts with, from the game state's dungeon progress.
    struct Resolved {
        int64_t floor = 1;
        std::string_view monster_type;
        int64_t monster_level = 10;
        int monsters_to_spawn = MONSTERS_PER_FLOOR;
    };
    /// Floor `floor` (0 or less: the one after `record`, bounded to 1..MAX_FLOOR), its kind
    /// and level, and its starting count: the remembered count when it belongs to this floor.
    static Resolved resolve_floor(int64_t record, int64_t floor, int64_t left, int64_t left_floor);

    // ---- the room (centred on the origin, entrance at +z) -------------------------------------
    static constexpr float TILE = 4.0f;
    static constexpr int ROOM_TX = 10;
    static constexpr int ROOM_TZ = 8;
    static constexpr float ROOM_HALF_W = ROOM_TX * TILE / 2;
    static constexpr float ROOM_HALF_D = ROOM_TZ * TILE / 2;
    static constexpr float WALL_SCALE_Y = 3.2f;
    static constexpr float WELL_X0 = 4.0f, WELL_X1 = 8.0f, WELL_CX = 6.0f;
    static constexpr float WELL_Z_S = -12.0f, WELL_Z_N = -ROOM_HALF_D, WELL_CZ = -14.0f;
    static constexpr float WELL_DEPTH = 2.6f;
    static constexpr float RAMP_RUN = 3.4f;
    static constexpr float RAMP_THICK = 0.5f;
    static constexpr glm::vec2 DROP_AVOID_EXIT_C{0.0f, -14.0f}, DROP_AVOID_EXIT_HALF{2.2f, 2.4f};
    static constexpr glm::vec2 DROP_AVOID_WELL_C{6.0f, -14.0f}, DROP_AVOID_WELL_HALF{2.4f, 2.4f};
    static constexpr std::string_view MDL = "kenney_mini-dungeon/Models/GLB format/";
    static constexpr std::array<std::string_view, 6> DECOR_MODELS = {"barrel.glb", "chest.glb", "pot.glb",
                                                                     "rocks.glb",  "table.glb", "stones.glb"};
    /// The well square used by placement: |x − 6| ≤ 2 and |z + 14| ≤ 2, edges included.
    static bool _in_well(const glm::vec3& p);

    explicit DungeonFloor(const eng::Dict& exports = eng::Dict());

    // ---- this floor ------------------------------------------------------------------------------
    int64_t floor_n = 1;
    std::string monster_type;
    int64_t monster_level = 10;
    int monsters_to_spawn = MONSTERS_PER_FLOOR;
    std::vector<eng::NodeRef<eng::Node3D>> _monsters;
    int _left_synced = 0;
    bool _victory = false;
    eng::NodeRef<eng::ui::Label> _counter;
    eng::NodeRef<> _prompt;
    eng::NodeRef<> _well_cover;
    eng::NodeRef<eng::StaticBody3D> _well_cover_box;
    /// Decoration pieces placed this start (ground points), for the placement rule's tests.
    std::vector<glm::vec3> _decor_points;

    /// Monsters of `_monsters` that still exist and are not dead.
    int _alive_count() const;
    /// Refreshes the counter; on the first check with none alive, wins the floor.
    void _check_victory();
    void _on_player_died();
    void _on_next_floor_yes();
    void _on_next_floor_no();
    /// A point for a new monster: clear of the entry, the exit, the well and the player.
    glm::vec3 _spawn_point() const;

    // ---- the room's build steps ---------------------------------------------------------------------
    void _build_environment();
    void _build_layout();
    void _build_well_shaft();
    void _build_drop_avoid_zones();
    void _build_well_cover();
    void _open_well();
    void _build_descend_stairs();
    void _build_exit_portal();

protected:
    void _ready() override;
    /// A dungeon floor brings no slain character back.
    bool offers_unique_revival() const override { return false; }
    void _physics_process(double delta) override;

private:
    void _spawn_monsters();
    void _build_counter();
    void _refresh_counter();
    void _show_next_floor_prompt();
    void _close_prompt();
    /// A kit piece (skipped when its model is present but unreadable).
    eng::Node3D* _add_piece(std::string_view file, const glm::vec3& scale, const glm::vec3& pos, float yaw = 0.0f,
                            const std::string& name = {});
    eng::StaticBody3D* _add_box_collider(const glm::vec3& size, const glm::vec3& center, const std::string& name = {});
    void _add_floor_slab(float x0, float x1, float z0, float z1);
    void _add_torch_light(const glm::vec3& pos);
    void _add_drop_avoid_zone(const std::string& name, glm::vec2 center, glm::vec2 half);
    void _scatter_decoration();
    /// The floor was to start with monsters and spawned none (its type is missing).
    bool _broken_spawn = false;
};

}  // namespace game
