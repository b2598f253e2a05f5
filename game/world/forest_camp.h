#pragma once
// The outdoor scene driver (`scripts/forest_camp`): the script of the root of every
// outdoor scene file (the camp, the green, maple, red-maple, north-waste and frost
// scenes). The scene is known by its root's name, which equals its file's base name,
// and every per-scene choice is made on it.
//
// When the scene starts the driver builds what the file does not hold: the player
// body with its restored state, the camera, the music, the scene-name label, the
// scene's characters with the timers that top them up, and the town-building layer.
// Every physics frame it moves the camera. Other code calls `shake_camera` on the
// current scene root and spawns characters through `_spawn_npc_at`.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/var.h"
#include "engine/scene/node3d.h"
#include "game/town/build_placer.h"
#include "game/world/camera_occluder.h"
#include "game/world/spawn_tables.h"

namespace eng {
class Camera3D;
}

namespace game {

class ForestCamp : public eng::Node3D {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/forest_camp";
    static constexpr const char* PLAYER_SCENE = "scenes/Player";
    static constexpr const char* PLAYER_SPAWN = "PlayerSpawn";

    // ---- the scene-name label: a 260 px box centred over the compass's map button ----------
    static constexpr const char* SCENE_NAME_LAYER = "SceneNameLayer";
    static constexpr const char* SCENE_NAME_LABEL = "SceneName";
    static constexpr int SCENE_NAME_LAYER_ORDER = 9;
    static constexpr float SCENE_NAME_BOX_W = 260.0f;
    static constexpr float SCENE_NAME_BOX_R = 56.0f;
    static constexpr float SCENE_NAME_TOP = 10.0f;
    static constexpr float SCENE_NAME_BOTTOM = 40.0f;
    static constexpr int SCENE_NAME_FONT_SIZE = 22;

    /// The character types whose bodies take the ghost variant of the character body.
    static constexpr std::array<std::string_view, 1> GHOST_SCRIPT_TYPES = {"ghost_wizard"};

    /// The title shown by the scene-name label for each outdoor scene, by root name.
    struct SceneTitle {
        std::string_view scene;
        std::string_view title;
    };
    static const std::array<SceneTitle, 52> SCENE_TITLES;
    /// The title of a root name, or empty when the table has none.
    static std::string_view title_for_scene(std::string_view root_name);

    /// The build area of a scene by its root name: the camp's, a city-like scene's, or none.
    static BuildPlacer::Rect _build_rect_for_scene(std::string_view root_name);

    /// Exports: `camera_offset` (a point), `camera_lerp`, `camera_dead_zone`,
    /// `camera_dead_zone_y`, `camera_pitch_min`, `camera_pitch_max` (numbers).
    explicit ForestCamp(const eng::Dict& exports = eng::Dict());
    ~ForestCamp() override;

    // ---- exported camera tuning ------------------------------------------------------------
    glm::vec3 camera_offset{0.0f, 7.0f, 8.0f};
    double camera_lerp = 5.0;
    double camera_dead_zone = 1.5;
    double camera_dead_zone_y = 0.6;
    double camera_pitch_min = -0.6;
    double camera_pitch_max = 0.6;

    // ---- fields --------------------------------------------------------------------------------
    /// Set before start by a driver that names its own scene (the deep forest); else the table decides.
    std::string scene_title;
    eng::NodeRef<eng::Camera3D> _camera;
    eng::NodeRef<eng::Node3D> _player;
    eng::NodeRef<> _camp_hunter;
    double _cam_yaw = 0.0;
    glm::vec3 _cam_focus{0.0f};
    double _fixed_yaw = 0.0;
    double _fixed_pitch = 0.0;
    double _shake_left = 0.0;
    double _shake_total = 0.001;
    double _shake_strength = 0.0;
    CameraOccluder _occluder_fade;
    bool _tutorial_new_game = false;
    /// The deep forest's cell; empty in every other outdoor scene.
    std::string cell_id;

    // ---- operations for the rest of the game ---------------------------------------------------------
    /// Shakes the camera with `strength` metres for `duration` seconds (a stronger or longer
    /// shake asked for while one runs extends it).
    void shake_camera(double strength, double duration);
    /// Spawns a character of the type under the root at `pos`, its level drawn from
    /// lv_min..lv_max, linked to the player with its patrol home there. Null (and nothing
    /// added) for a type the character data lacks (with a warning), without a player, or
    /// when its body scene does not load.
    eng::Node3D* _spawn_npc_at(std::string_view type_id, int lv_min, int lv_max, const glm::vec3& pos);
    /// The body scene a character type is built from, by its `monster_class` and model.
    static std::string_view body_scene_for(const eng::Dict& entry);

    // ---- monster buckets (the lists the refill timers top up) ---------------------------------------
    /// One population's members; shared by the driver and its timer's tick.
    using Bucket = std::shared_ptr<std::vector<eng::NodeRef<eng::Node3D>>>;
    Bucket _camp_pets = make_bucket();
    Bucket _outskirts_pets = make_bucket();
    Bucket _outskirts_elites = make_bucket();
    Bucket _edge_slimes = make_bucket();
    Bucket _edge_elites = make_bucket();
    Bucket _edge_pigeons = make_bucket();
    Bucket _east_suburb_monsters = make_bucket(), _south_suburb_monsters = make_bucket(),
           _maple_west_monsters = make_bucket(), _maple_east_monsters = make_bucket(),
           _maple_north_monsters = make_bucket(), _maple_path_monsters = make_bucket(),
           _red_maple_edge_monsters = make_bucket(), _red_maple_fe_monsters = make_bucket(),
           _red_maple_fs_monsters = make_bucket(), _red_maple_fw_monsters = make_bucket(),
           _red_maple_fn_monsters = make_bucket(), _red_maple_fc_monsters = make_bucket();
    std::map<std::string, Bucket, std::less<>> _nw_buckets;
    std::map<std::string, Bucket, std::less<>> _frost_buckets;
    /// Ground points of the static bodies under `Trees`, `Graveyard` and `Homes`.
    std::vector<glm::vec2> _outskirts_obstacles;
    static Bucket make_bucket() { return std::make_shared<std::vector<eng::NodeRef<eng::Node3D>>>(); }
    /// Members that still stand (neither freed nor dead).
    static int living(const Bucket& bucket);

    // ---- the dispatch, the spawners and the placement rules ------------------------------------------
    /// The scene's own characters, chosen by root name.
    virtual void _spawn_npcs();
    void _spawn_camp_npcs();
    void _spawn_outskirts_npcs();
    void _spawn_edge_slimes();
    void _spawn_edge_chickens();
    void _spawn_edge_pigeons();
    void _spawn_scene_monsters(std::span<const std::string_view> types, const spawn_tables::SpawnRect& rect, int lv_min,
                               int lv_max, const Bucket& bucket, double period);
    void _spawn_one_scene_monster(std::span<const std::string_view> types, const spawn_tables::SpawnRect& rect,
                                  int lv_min, int lv_max, const Bucket& bucket);
    void _replenish_scene_monsters(std::span<const std::string_view> types, const spawn_tables::SpawnRect& rect,
                                   int lv_min, int lv_max, const Bucket& bucket);
    void _spawn_maple_path_monsters();
    void _spawn_red_maple_forest_cell(std::span<const std::string_view> types, std::string_view boss_id, const Bucket& bucket);
    void _spawn_nw_scene(std::string_view scene_name);
    void _spawn_frost_scene(std::string_view scene_name);
    /// A table scene's boss: not when its type is in the slain set; outside every bucket.
    void _spawn_table_boss(std::string_view boss_id, int level, const spawn_tables::SpawnRect& rect,
                           const Bucket& crowd, float fallback_x, float fallback_z);

    void _spawn_camp_pet();
    void _replenish_camp_pets();
    void _spawn_outskirts_pet();
    void _spawn_outskirts_elite();
    void _replenish_outskirts_pets();
    void _spawn_edge_slime();
    void _replenish_edge_slimes();
    void _spawn_edge_elite();
    void _replenish_edge_elites();
    void _spawn_edge_pigeon();
    void _replenish_edge_pigeons();

    /// A spawn point in the rectangle clear of the obstacle points and the crowd; the
    /// fallback, untested, after 40 refused draws.
    glm::vec3 _spawn_pos_in(const spawn_tables::SpawnRect& rect, const std::vector<eng::Node3D*>& crowd, glm::vec2 fallback);
    bool _crowded(float x, float z, const std::vector<eng::Node3D*>& crowd) const;
    bool _outskirts_blocked(float x, float z) const;
    void _collect_outskirts_obstacles();
    static void _collect_body_positions(eng::Node* node, std::vector<glm::vec2>& out);
    glm::vec3 _random_camp_pos();
    glm::vec3 _random_edge_pos();
    glm::vec3 _random_outskirts_pos();

    /// The repeating timers the spawners left behind.
    int refill_timer_count() const;

protected:
    void _ready() override;
    void _physics_process(double delta) override;

    // ---- start-up steps --------------------------------------------------------------------------------
    void _spawn_player();
    void _build_camera();
    void _build_music();
    void _build_scene_label();
    void _setup_build_system();
    void _rebuild_placed(eng::Node* placer);
    /// Camera steps 1 to 13 of every physics frame, then the shake.
    void _update_camera(double delta);
    void _apply_camera_shake(double delta);

private:
    /// A repeating timer under the root that runs `tick` every `period` seconds.
    void start_refill_timer(double period, std::function<void()> tick);
    /// One spawn of a bucket's population: a type, a point, the routine, the bucket.
    void spawn_into(const Bucket& bucket, std::string_view type, int lv_min, int lv_max, const glm::vec3& pos);
    /// Drops the gone members in place; one spawn when the bucket is then below its cap.
    void refill(const Bucket& bucket, int cap, const std::function<void()>& spawn_one);
    std::vector<eng::Node3D*> crowd_of(std::initializer_list<const Bucket*> buckets) const;
    int refill_timers_ = 0;
};

}  // namespace game
