#pragma once
// The cave driver (`scripts/cave_scene`): the root of the twenty caves `Cave01` to
// `Cave20`. Each scene file says which cave it is, what its label reads, how large its
// floor is and whether it has an upper platform. The driver places the player, camera,
// music and label as the outdoor driver does, fills the room with the cave's fixed
// monster quotas, tops the quotas up one monster at a time (the row that falls shortest
// first) and removes whatever has left the room.

#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "game/world/forest_camp.h"

namespace game {

class CaveScene : public ForestCamp {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/cave_scene";

    static constexpr double CAVE_MONSTER_PERIOD = 20.0;
    static constexpr int CAVE_MONSTER_REFILL = 1;
    static constexpr int CAVE_MONSTER_MAX = 16;
    static constexpr float CAVE_SPAWN_PLAYER_CLEAR = 10.0f;
    static constexpr float CAVE_LOST_RADIUS = 38.0f;
    static constexpr double CAVE_LOST_SWEEP_PERIOD = 0.5;

    // Where no monster is placed: in from the walls, around the middle, the stairs' box in
    // every cave, the platform's zone in the two-level caves.
    static constexpr float WALL_INSET = 4.0f;
    static constexpr float CENTRE_CLEAR = 4.0f;
    static constexpr float STAIR_X0 = -7.0f, STAIR_X1 = 2.5f, STAIR_Z0 = -4.0f, STAIR_Z1 = 4.0f;
    static constexpr float PLATFORM_X0 = 2.0f;
    /// The platform zone reaches this far in from the walls.
    static constexpr float PLATFORM_WALL_GAP = 6.0f;
    static constexpr int SPAWN_TRIES = 40;

    /// One quota: a type, its level range and how many of it the cave holds.
    struct Row {
        std::string_view type;
        int lv_min, lv_max, count;
    };
    struct Monsters {
        std::array<Row, 3> rows;
        int row_count;
        Row boss;
        bool has_boss;
        std::span<const Row> m() const { return {rows.data(), size_t(row_count)}; }
    };
    /// Cave index 1..20 to its rows (in refill tie-break order) and its boss.
    static const std::map<int, Monsters> CAVE_MONSTERS;
    /// The entry of an index, or null.
    static const Monsters* monsters_of(int cave_index);

    /// Exports: `title`, `room_half`, `cave_index`, `mezzanine`, `camera_dead_zone`, `camera_dead_zone_y`.
    explicit CaveScene(const eng::Dict& exports = eng::Dict());

    std::string title;
    double room_half = 16.0;
    int cave_index = 1;
    bool mezzanine = false;

    /// Each row's bucket by type id; the boss is in none.
    std::map<std::string, Bucket, std::less<>> _cave_monsters;
    eng::NodeRef<eng::Node3D> _cave_boss;

    void _spawn_npcs() override;
    /// A cave brings no slain character back.
    bool offers_unique_revival() const override { return false; }
    /// As the outdoor routine, with the cave's warning and no body swapped for a variant.
    eng::Node3D* _spawn_npc_at(std::string_view type_id, int lv_min, int lv_max, const glm::vec3& pos);
    /// A point on the floor clear of the kept-clear zones and of the player; after
    /// SPAWN_TRIES the last point that passed the zones (or the first draw).
    glm::vec3 _random_cave_pos();
    /// Whether the point lies in one of the zones no monster is placed in.
    bool in_kept_clear_zone(float x, float z) const;
    void _replenish_cave_monsters();
    void _sweep_lost_cave_monsters();
    /// Members of the type's bucket that still exist and are not dead.
    std::vector<eng::Node3D*> _alive_cave_of(std::string_view type_id) const;
    void _remove_cave_npc(eng::Node3D* npc);

protected:
    void _ready() override;
};

}  // namespace game
