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
#include "engine/core/signal.h"
#include "engine/core/var.h"
#include "engine/scene/node3d.h"
#include "engine/ui/types.h"
#include "game/quests/quest_giver.h"
#include "game/town_bodies/build_placer.h"
#include "game/world/camera_occluder.h"
#include "game/world/spawn_tables.h"
#include "game/base/unique_revival.h"

namespace eng {
class Camera3D;
class Material;
class StaticBody3D;
}

namespace game {

class ForestCamp : public eng::Node3D, public TouchHost, public UniqueReviver {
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

    // ---- camp and city residents ------------------------------------------------------------------
    static constexpr std::string_view HUNTER_TYPE = "hunter";
    static constexpr int HUNTER_LEVEL = 50;
    static constexpr glm::vec3 HUNTER_POS{0.0f, 0.0f, -5.5f};
    static constexpr std::string_view MENTOR_TYPE = "training_mentor";
    static constexpr int MENTOR_LEVEL = 50;
    static constexpr glm::vec3 MENTOR_POS{4.0f, 0.0f, -4.0f};
    static constexpr double MENTOR_PATROL_RADIUS = 2.5;
    static constexpr std::string_view APPRENTICE_KNIGHT_TYPE = "apprentice_knight";
    static constexpr int APPRENTICE_KNIGHT_LEVEL = 4;
    static constexpr glm::vec3 APPRENTICE_KNIGHT_POS{0.0f, 0.0f, 12.0f};
    static constexpr double APPRENTICE_KNIGHT_PATROL_RADIUS = 2.0;
    static constexpr std::string_view PET_KEEPER_TYPE = "pet_keeper";
    static constexpr glm::vec3 PET_KEEPER_POS{2.5f, 0.0f, 35.0f};
    static constexpr double PET_KEEPER_PATROL_RADIUS = 2.5;
    static constexpr std::string_view AUCTIONEER_TYPE = "auctioneer";
    static constexpr glm::vec3 AUCTIONEER_POS{-2.5f, 0.0f, 32.0f};
    static constexpr double AUCTIONEER_PATROL_RADIUS = 2.0;
    static constexpr std::string_view BLACKSMITH_TYPE = "blacksmith";
    static constexpr glm::vec3 BLACKSMITH_POS{-8.5f, 0.0f, -13.5f};
    static constexpr double BLACKSMITH_PATROL_RADIUS = 1.5;
    static constexpr std::string_view GREEN_CITY_LORD_TYPE = "green_city_lord";
    static constexpr glm::vec3 GREEN_CITY_LORD_POS{12.5f, 0.0f, -48.0f};
    static constexpr double GREEN_CITY_LORD_PATROL_RADIUS = 2.5;
    static constexpr std::string_view WEST_GATE_GUARD_AA = "west_gate_guard_aa";
    static constexpr std::string_view WEST_GATE_GUARD_BB = "west_gate_guard_bb";
    static constexpr int WEST_GATE_GUARD_LEVEL = 199;
    static constexpr glm::vec3 WEST_GATE_AA_POS{55.0f, 0.0f, 3.0f};
    static constexpr glm::vec3 WEST_GATE_BB_POS{55.0f, 0.0f, -3.0f};
    static constexpr double WEST_GATE_GUARD_FACING = 3.14159265358979323846 * 0.5;
    static constexpr double WEST_GATE_GUARD_PATROL_RADIUS = 2.5;
    static constexpr std::string_view MAPLE_CITY_LORD_TYPE = "maple_city_lord";
    static constexpr glm::vec3 MAPLE_CITY_LORD_POS{0.0f, 0.0f, -6.5f};
    static constexpr double MAPLE_CITY_LORD_PATROL_RADIUS = 2.0;
    static constexpr std::string_view GHOST_WIZARD_TYPE = "ghost_wizard";
    static constexpr glm::vec3 GHOST_WIZARD_POS{5.0f, 0.0f, -3.0f};
    static constexpr double GHOST_WIZARD_PATROL_RADIUS = 2.0;
    static constexpr std::string_view NORTH_WASTE_CITY_LORD_TYPE = "north_waste_city_lord";
    static constexpr glm::vec3 NORTH_WASTE_CITY_LORD_POS{40.0f, 0.0f, -30.0f};
    static constexpr double NORTH_WASTE_CITY_LORD_PATROL_RADIUS = 2.0;
    static constexpr std::string_view FROST_CITY_LORD_TYPE = "frost_city_lord";
    static constexpr glm::vec3 FROST_CITY_LORD_POS{-40.0f, 0.0f, 50.0f};
    static constexpr double FROST_CITY_LORD_PATROL_RADIUS = 2.0;
    /// The quest that opens the tutorial, and the hunter's tutorial chain in order.
    static constexpr std::string_view NAMING_QUEST_ID = "hunter_naming";
    static constexpr std::array<std::string_view, 4> TUTORIAL_CHAIN = {"hunter_naming", "hunter_talent", "hunter_quickbar",
                                                                       "hunter_settings"};
    /// Where each resident stands, by scene (the gatekeeper stands with the dungeon entrance).
    struct Resident {
        std::string_view scene;
        std::string_view type;
        glm::vec3 pos;
    };
    static constexpr std::array<Resident, 13> RESIDENTS = {{
        {"ForestCamp", HUNTER_TYPE, HUNTER_POS},
        {"ForestCamp", MENTOR_TYPE, MENTOR_POS},
        {"ForestCamp", APPRENTICE_KNIGHT_TYPE, APPRENTICE_KNIGHT_POS},
        {"GreenCity", PET_KEEPER_TYPE, PET_KEEPER_POS},
        {"GreenCity", AUCTIONEER_TYPE, AUCTIONEER_POS},
        {"GreenCity", BLACKSMITH_TYPE, BLACKSMITH_POS},
        {"GreenCity", GREEN_CITY_LORD_TYPE, GREEN_CITY_LORD_POS},
        {"GreenOutskirts", WEST_GATE_GUARD_AA, WEST_GATE_AA_POS},
        {"GreenOutskirts", WEST_GATE_GUARD_BB, WEST_GATE_BB_POS},
        {"MapleCity", MAPLE_CITY_LORD_TYPE, MAPLE_CITY_LORD_POS},
        {"MapleCity", GHOST_WIZARD_TYPE, GHOST_WIZARD_POS},
        {"NorthWasteCity", NORTH_WASTE_CITY_LORD_TYPE, NORTH_WASTE_CITY_LORD_POS},
        {"FrostCity", FROST_CITY_LORD_TYPE, FROST_CITY_LORD_POS},
    }};

    // ---- unique characters and their revival -------------------------------------------------------
    struct UniqueHome {
        std::string_view type;
        std::string_view scene;
    };
    /// Every unique character's home scene, in the order revival walks them.
    static constexpr std::array<UniqueHome, 14> UNIQUE_NPC_DEFS = {{
        {"hunter", "ForestCamp"},
        {"training_mentor", "ForestCamp"},
        {"apprentice_knight", "ForestCamp"},
        {"pet_keeper", "GreenCity"},
        {"auctioneer", "GreenCity"},
        {"blacksmith", "GreenCity"},
        {"green_city_lord", "GreenCity"},
        {"west_gate_guard_aa", "GreenOutskirts"},
        {"west_gate_guard_bb", "GreenOutskirts"},
        {"maple_city_lord", "MapleCity"},
        {"north_waste_city_lord", "NorthWasteCity"},
        {"frost_city_lord", "FrostCity"},
        {"ghost_gatekeeper", "GreenOutskirts"},
        {"ghost_wizard", "MapleCity"},
    }};
    /// A copy of the table: type id -> home scene.
    static eng::Dict unique_npc_defs();
    /// Clears slain marks (every mark with `all_scope`, else those of this scene's residents)
    /// and places the cleared ones who live here; the number of marks cleared.
    int64_t revive_unique_npcs(bool all_scope) override;
    /// A living character of the type stands in the tree.
    bool _has_live_npc_of_type(std::string_view type_id) const;
    /// Places the unique character as its scene's placement does (no slain test of its own).
    void _spawn_unique(std::string_view type_id);

    // ---- the outskirts' dungeon entrance and time capsule ----------------------------------------
    static constexpr glm::vec3 DUNGEON_STAIRS_POS{49.0f, 0.0f, -42.0f};
    static constexpr float DUNGEON_PIT_HALF = 1.7f;
    static constexpr float DUNGEON_PIT_FLOOR_Y = -1.4f;
    static constexpr float DUNGEON_STAIR_Z_OFF = -0.8f;
    static constexpr float OUTSKIRTS_GROUND_HALF = 64.0f;
    static constexpr std::string_view DUNGEON_GATEKEEPER_TYPE = "ghost_gatekeeper";
    static constexpr glm::vec3 DUNGEON_GATEKEEPER_POS{44.0f, 0.0f, -36.5f};
    static constexpr double DUNGEON_GATEKEEPER_PATROL_RADIUS = 1.0;
    static constexpr std::string_view DUNGEON_RECORD_STONE_NAME = "DungeonRecordStone";
    static constexpr std::string_view CAPSULE_PILE_PATH = "Graveyard/shovel-dirt_625";
    static constexpr glm::vec3 CAPSULE_PILE_POS{12.6f, 0.0f, -40.4f};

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
    /// Said when the deferred tutorial calls ask the player: the quest topic (quest id, key)
    /// and the operation guide.
    eng::Signal<std::string, std::string> quest_topic_asked;
    eng::Signal<> operation_guide_asked;
    /// The deep forest's cell; empty in every other outdoor scene.
    std::string cell_id;
    /// What the spawn routine says before the id of a type the character data lacks.
    std::string_view unknown_type_warning = "生成 NPC 失败：未知类型 ";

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
    /// The body scene this driver's spawn routine builds a type from (`body_scene_for` here).
    virtual std::string_view _body_scene_for(const eng::Dict& entry) const { return body_scene_for(entry); }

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
    void _spawn_city_npcs();
    void _spawn_maple_city_npcs();
    void _spawn_north_waste_city_npcs();
    void _spawn_frost_city_npcs();
    void _spawn_gate_guard(std::string_view type_id, const glm::vec3& pos);

    // ---- the outskirts' pit, its portal, gatekeeper or record stone, and the time capsule -------------
    /// Both do nothing outside `GreenOutskirts` or without a player.
    void _build_time_capsule();
    void _build_dungeon_entrance();
    /// Adds the record stone at the gatekeeper's post unless one stands.
    void _build_dungeon_record_stone();
    /// Frees the record stone, if any, at the end of the frame (the gatekeeper is back).
    void _clear_dungeon_record_stone();
    /// Moves the scene file's props over the pit onto a ring of 3 m around it.
    void _relocate_pit_strays();
    static void _collect_pit_movers(eng::Node* node, std::vector<eng::Node3D*>& out, float cx, float cz);
    /// A new `Ground` of four strips leaving the pit's square open, and the pit's floor and walls.
    void _replace_ground_with_pit();
    static void _ground_strip(eng::StaticBody3D& body, const std::shared_ptr<eng::Material>& material, glm::vec2 center,
                              float size_x, float size_z);
    static void _pit_box(eng::StaticBody3D& body, const std::shared_ptr<eng::Material>& material, const glm::vec3& size,
                         const glm::vec3& position);

    // ---- touch triggers and the tutorial -------------------------------------------------------------
    void _attach_quest_giver(eng::Node3D* npc, std::string_view giver_id);
    void _attach_keeper_interact(eng::Node3D* npc);
    void _attach_auctioneer_interact(eng::Node3D* npc);
    void _attach_blacksmith_interact(eng::Node3D* npc);
    void _attach_city_lord_interact(eng::Node3D* npc);
    void _attach_maple_city_lord_interact(eng::Node3D* npc);
    void _attach_north_waste_city_lord_interact(eng::Node3D* npc);
    void _attach_frost_city_lord_interact(eng::Node3D* npc);
    void _attach_mentor_interact(eng::Node3D* npc);
    /// Starts the naming quest and its dialog on a new game in the camp.
    void _maybe_start_naming();
    /// Asks the player, at the end of the frame, for the hunter's dialog on one quest topic.
    void _pop_tutorial(std::string_view quest_id, std::string_view key);
    /// Opens the operation guide on a new game, in any scene.
    void _maybe_show_operation_guide();

    // ---- what the touch triggers ask of the scene -----------------------------------------------------
    bool touch_panel_open(const eng::Node* player) const override;
    bool touch_fighting(const eng::Node* player) const override;
    bool touch_idle(const eng::Node* npc) const override;
    void touch_hold_patrol(eng::Node* npc, bool hold) override;
    Opened touch_open(eng::Node* player, TouchScreen screen, eng::Node* npc, const std::string& giver_id) override;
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
    /// The spawn routine's body: `unknown_warning` and the type id are logged for a type the
    /// character data lacks; `variants` lets the ghost types take their own body.
    eng::Node3D* spawn_character(std::string_view type_id, int lv_min, int lv_max, const glm::vec3& pos,
                                 std::string_view unknown_warning, bool variants);
    /// The label over the compass, with its text and colour.
    void build_scene_label(const std::string& text, const eng::ui::Color& color);
    /// The rooms built on the camp (the dungeon floor, the practice ground): the camera's
    /// offset, follow rate and pitch limits fixed at the camp's own; only the dead zones
    /// stay exported.
    void fix_room_camera();
    /// A room's start after its player is placed: the camera, the music, then the title and
    /// its label over the compass.
    void open_room(std::string title, const eng::ui::Color& label_color);
    /// The apprentice knight and the citizen, each only when it is in the player's team.
    void _bring_companions();
    /// The announcement and the welcome, at the end of the start frame.
    void _greet_player();
    /// A repeating timer under the root that runs `tick` every `period` seconds.
    void start_refill_timer(double period, std::function<void()> tick);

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
    /// The animals of the camp and of the outskirts (animals and elites), with their refill timers.
    void _spawn_camp_animals();
    void _spawn_outskirts_animals();
    /// One spawn of a bucket's population: a type, a point, the routine, the bucket.
    void spawn_into(const Bucket& bucket, std::string_view type, int lv_min, int lv_max, const glm::vec3& pos);
    /// Drops the gone members in place; one spawn when the bucket is then below its cap.
    void refill(const Bucket& bucket, int cap, const std::function<void()>& spawn_one);
    std::vector<eng::Node3D*> crowd_of(std::initializer_list<const Bucket*> buckets) const;
    int refill_timers_ = 0;
};

}  // namespace game
