#pragma once
// The character body (`scripts/npc`, scene `scenes/NPC`): every non-player character,
// from a chicken to a world boss, a lord, a refugee or a clone, is this walking body
// configured from one entry of the character-type table. Monster, flying, humanoid,
// boss, chick and ghost bodies derive from it and replace a few steps.
//
// How a spawner makes one: create the body (the scene of its kind, npc_spawn), set
// `level_range`, call `apply_type_config(type_id)`, add it to the scene, place it, then
// `set_patrol_home` and `set_player`. Entering the scene builds its model, capsule,
// labels, icons and attachment points from the configured fields.
//
// The type entry is copied and the birth rolled in npc_type_config.cpp. Once per physics
// frame the body runs its step (npc_step.cpp): timers, regeneration
// and statuses, target choice by threat (npc_threat.cpp), the state choice and the
// state's movement and action: patrol, follow and investigation (npc_idle.cpp), chase
// with wall steering, basic attacks, kiting. Damage comes in through the shared intake
// of the combat rules, shaped by this body's hooks (npc_combat.cpp); its stat totals
// are in npc_stats.cpp, its labels, floating numbers and animations in npc_labels.cpp,
// its death in npc_death.cpp.
//
// Fields keep the game's names. Where the combat-unit role already reads a field under
// that name (`move_speed`, `attack_range`, `race`, `is_citizen`, `is_guard`,
// `model_y_offset`), the field carries a leading underscore and the role answers it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/var.h"
#include "engine/physics/character_body_3d.h"
#include "engine/scene/state_digest.h"
#include "game/base/unique_unit.h"
#include "game/citizens/citizen_roles.h"
#include "game/combat/intake_unit.h"

namespace eng {
class AnimationPlayer;
class Label3D;
class MeshInstance3D;
class Skeleton3D;
class Sprite3D;
}  // namespace eng

namespace game::clip_names {
class Table;
}

namespace game {

class Npc : public eng::CharacterBody3D,
            public IntakeUnit,
            public UniqueUnit,
            public CitizenBody,
            public eng::DigestSource {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/npc";
    static constexpr const char* SCENE_PATH = "scenes/NPC";

    /// The character states; other scripts compare the numbers (pets add 10 and 11).
    struct S {
        static constexpr int IDLE = 0;
        static constexpr int CHASE = 1;
        static constexpr int ATTACK = 2;
        static constexpr int KITE = 3;
        static constexpr int INVESTIGATE = 4;
        static constexpr int DEAD = 5;
    };

    // ---- body, labels ----
    static constexpr double CAPSULE_BASE_RADIUS = 0.35;
    static constexpr double CAPSULE_BASE_HEIGHT = 1.0;
    static constexpr double CAPSULE_BASE_ORIGIN_Y = 0.5;
    static constexpr double LABEL_LIFT = 0.2;
    static constexpr glm::vec4 SHIELD_LABEL_COLOR{0.4f, 0.78f, 1.0f, 1.0f};
    static constexpr glm::vec4 STUN_LABEL_COLOR{1.0f, 0.85f, 0.2f, 1.0f};
    static constexpr glm::vec4 BUBBLE_COLOR{1.0f, 0.95f, 0.6f, 1.0f};
    static constexpr glm::vec4 NAME_HOSTILE_COLOR{1.0f, 0.42f, 0.42f, 1.0f};
    static constexpr glm::vec4 NAME_CALM_COLOR{0.45f, 1.0f, 0.45f, 1.0f};
    static constexpr glm::vec3 HP_COLOR_EMPTY{1.0f, 0.28f, 0.28f};
    static constexpr glm::vec3 HP_COLOR_FULL{0.95f, 0.6f, 0.3f};
    static constexpr int HP_FONT_SIZE = 48, HP_OUTLINE = 16;
    static constexpr int SHIELD_FONT_SIZE = 40, SHIELD_OUTLINE = 14;
    static constexpr int STUN_FONT_SIZE = 40, STUN_OUTLINE = 14;
    static constexpr int NAME_FONT_SIZE = 48, NAME_OUTLINE = 14;
    static constexpr int BUBBLE_FONT_SIZE = 56, BUBBLE_OUTLINE = 16;
    static constexpr float ICON_PIXEL_SIZE = 0.0037f;
    static constexpr double MANA_SHIELD_ICON_Y = 1.05;
    static constexpr double TAIJI_ICON_Y = 1.4;
    static constexpr double GHOST_HEAD_Y = 0.5;
    static constexpr double GHOST_NECK_Y = 0.42;
    static constexpr const char* DEFAULT_MODEL_PATH = "kenney_mini-dungeon/Models/GLB format/character-orc.glb";
    static constexpr const char* DEFAULT_NAME = "兽族战士";
    static constexpr const char* UNKNOWN_TYPE_ERROR = "未知 NPC 类型: ";
    static constexpr const char* MODEL_LOAD_ERROR = "无法加载 NPC 模型: ";
    static constexpr const char* NO_SKELETON_WARNING = "[NPC] 模型没有骨骼，武器无法挂到骨骼上: ";

    // ---- speech bubbles ----
    static constexpr double BUBBLE_DURATION = 2.5;
    static constexpr double BUBBLE_IDLE_MIN = 4.0;
    static constexpr double BUBBLE_IDLE_MAX = 9.0;
    static constexpr double BUBBLE_FIRST_MIN = 0.8;
    static constexpr double BUBBLE_FIRST_MAX = 2.5;
    static constexpr double BUBBLE_HIT_CD = 0.8;

    // ---- the step ----
    static constexpr double ATTACK_ACTION_TIMEOUT = 0.8;
    static constexpr double KNOCKBACK_SPEED = 3.0;
    static constexpr double KNOCKBACK_DECAY = 18.0;
    static constexpr double HIT_RECOVER_TIME = 0.18;
    static constexpr double SCAN_INTERVAL = 0.3;
    static constexpr double BUILD_PROBE_INTERVAL = 0.15;
    static constexpr double BUILD_HIT_MARGIN = 0.6;
    static constexpr double BUILD_SEEK_HIT_GAP = 1.0;
    static constexpr double STEALTH_BACK_SPOT = 0.8;
    static constexpr double STEALTH_KITE_GAP = 3.5;
    static constexpr double STEALTH_KITE_TIME = 1.0;
    static constexpr double STEALTH_SETUP_RETRY = 8.0;
    static constexpr double STEALTH_FLANK_MAX = 6.0;
    static constexpr double AIM_TURN_LERP = 14.0;
    static constexpr double AIM_SNAP_TIME = 0.8;
    static constexpr double KITE_MAX_WAIT = 2.0;
    static constexpr double KITE_STANDOFF_MULT = 0.8;
    static constexpr double KITE_STANDOFF_MARGIN = 1.0;
    static constexpr double KITE_HYSTERESIS = 0.5;
    static constexpr double AIM_MIN_TOLERANCE_DEG = 5.0;
    static constexpr double AIM_MAX_TOLERANCE_DEG = 80.0;
    static constexpr double SKILL_COMBO_DELAY = 0.4;
    /// Collision mask of a character's effect objects: the world and buildings, practice targets, bodies.
    static constexpr uint32_t SKILL_HIT_MASK = 7;
    static constexpr double BUILD_SEEK_RADIUS = 8.0;
    static constexpr double BUILD_DEFEND_MEMORY = 4.0;
    static constexpr double BUILD_DEFEND_RANGE = 70.0;
    static constexpr double ARRIVE_DIST = 0.5;
    static constexpr double BACK_SPOT_TOLERANCE = 0.2;
    static constexpr double STUCK_THRESHOLD = 0.15;
    /// Units whose heights differ by more than this do not fight, unless one flies.
    static constexpr double ENGAGE_Y_GAP = 2.0;

    // ---- patrol and follow ----
    static constexpr double PATROL_ARRIVE_DIST = 0.2;
    static constexpr double PATROL_MIN_STEP = 0.5;
    static constexpr double PATROL_TIME_SLACK = 2.0;
    static constexpr double PATROL_TIME_PAD = 1.0;
    static constexpr double FOLLOW_NEAR = 3.2;
    static constexpr double FOLLOW_TELEPORT = 24.0;
    static constexpr double FOLLOW_LAND_GAP = 1.6;

    /// Seconds from death to the body's removal.
    static constexpr double CORPSE_SECONDS = 2.0;
    static constexpr const char* PICKUP_SCENE_PATH = "scenes/Pickup";
    /// Items a dead world boss (demon lord) delivers at least, from what it carried.
    static constexpr int64_t WB_GUARANTEE_DROPS = 3;
    static constexpr int64_t DL_GUARANTEE_DROPS = 5;
    /// Metres along world +x from the primary to its twin.
    static constexpr double TWIN_SPAWN_GAP = 10.0;

    // ---- gifts ----
    /// The slots by name, in the order gifts, drops and the unit state go through them.
    static constexpr std::array<std::string_view, 6> GIFT_SLOTS = {"right", "left", "hat", "boots", "armor", "accessory"};
    struct StatWeight {
        std::string_view key;
        double weight;
    };
    /// What a unit of each stat is worth when the knight weighs a gift.
    static constexpr std::array<StatWeight, 22> GIFT_STAT_WEIGHTS = {{
        {"attack", 3.0},        {"defense", 2.0},     {"hp", 0.25},          {"magic_attack", 2.0},
        {"magic_resist", 1.5},  {"mana", 0.2},        {"mana_regen", 4.0},   {"hp_regen", 4.0},
        {"crit", 25.0},         {"crit_damage", 20.0}, {"crit_resist", 15.0}, {"crit_reduce", 15.0},
        {"attack_speed", 20.0}, {"lifesteal", 20.0},  {"thorns", 15.0},      {"thorns_resist", 15.0},
        {"speed", 8.0},         {"melee_range", 5.0}, {"range", 5.0},        {"heal", 1.0},
        {"mana_restore", 1.0},  {"hp_cost", -2.0},
    }};
    /// Every element amplification or resistance weighs this much.
    static constexpr double GIFT_ELEM_WEIGHT = 10.0;
    /// A gift replaces a worn item only when the score rises by more than this.
    static constexpr double GIFT_SCORE_EPSILON = 0.0001;

    /// The largest size factor a scene or a type entry may give a body.
    static constexpr double MAX_SCALE = 100.0;
    /// A size factor read from a scene or the type table: `fallback` for one that is not
    /// finite, not above 0 or above MAX_SCALE (a body of no size, or one filling the map).
    static double readable_scale(double value, double fallback);

    /// Exports: `model_scale`, `scale_multiplier`, `model_path` (any may be left out).
    explicit Npc(const eng::Dict& exports = eng::Dict());
    ~Npc() override;

    // ==== configuration: the type entry's fields ====================================
    std::string _self_type_id;   ///< the applied type id, empty until a type is applied
    bool _is_unique = false;
    std::string model_path = DEFAULT_MODEL_PATH;
    std::string npc_name = DEFAULT_NAME;
    int64_t level = 1;
    /// A spawner's level range, (0, 0) for none; set before `apply_type_config`.
    int64_t level_range[2] = {0, 0};
    eng::Dict growth_override;  ///< the individual's per-level growth over the global one
    double kill_exp_value = -1.0;
    bool is_aggressive = true;
    std::string _race = "orc";
    double detection_radius = 8.0;
    double reaction_time = 0.6;
    double _attack_range = 1.5;
    double attack_cooldown = 1.0;
    double scale_multiplier = 1.0;
    double model_scale = 2.0;
    double _model_y_offset = 3.14159265358979323846;  ///< added to the yaw whenever the body turns
    double rotation_lerp = 10.0;
    bool patrol_enabled = true;
    double patrol_idle_min = 1.0;
    double patrol_idle_max = 5.0;
    double patrol_radius = 12.0;
    bool patrol_hold = false;
    eng::Array bubble_idle;
    eng::Array bubble_hit;
    eng::Array bubble_attack;
    int64_t random_count_min = 0;
    int64_t random_count_max = 2;
    int64_t equip_slot_count = 4;
    int64_t threat_max_entries = 5;
    double threat_decay_rate = 0.08;
    double threat_min_score = 1.0;
    eng::Array birth_skills;
    eng::Array birth_items;   ///< item entries {type, count}
    eng::Array random_items;  ///< item entries {type, count}
    int64_t random_skill_min = 0;
    int64_t random_skill_max = 0;
    eng::Array random_skills;
    eng::Array random_birth_skills;
    bool follow_enabled = false;
    bool _is_citizen = false;
    std::string citizen_uid;
    std::string citizen_profession;
    bool _is_guard = false;
    bool no_equip_drop = false;
    bool no_despawn = false;

    // ==== base stats (birth stats land here) ==========================================
    double max_hp = 80.0;
    double _move_speed = 2.0;
    double attack_damage = 10.0;
    double max_mana = 2.0;
    double mana_regen = 0.25;
    double hp_regen = 0.0;
    double attack_speed = 0.0;

    // ==== the birth record ==============================================================
    eng::Dict _birth_base_raw;
    eng::Dict _birth_growth_raw;
    eng::Dict _birth_variance;
    eng::Dict _birth_growth_variance;
    eng::Dict _base_stats;
    eng::Dict _base_bonus;
    eng::Dict _birth_growth_bonus;
    eng::Dict _growth_stats;  ///< the growth of levels 1 to `level`

    // ==== what the body holds and carries ================================================
    eng::Dict _equip_right_stats, _equip_left_stats, _equip_hat_stats, _equip_boots_stats, _equip_armor_stats,
        _equip_accessory_stats;
    /// Counts of the slots; only the left hand stacks (ammunition, a second sub-hand item).
    int64_t _equip_right_count = 0, _equip_left_count = 0, _equip_hat_count = 0, _equip_boots_count = 0,
            _equip_armor_count = 0, _equip_accessory_count = 0;
    eng::Array _inventory;  ///< {type, stats, count}: what the body carries but does not wear
    eng::Dict _set_active;  ///< set id -> the tier the last refresh found (0 for none)
    eng::Dict _set_bonus_stats_cache;
    eng::Array _skill_repo;
    eng::Dict _kept_unit_state;  ///< the knight's state for coming back, refreshed when it dies
    /// Skill id -> seconds left; 0 or missing means ready (each skill of the body keeps its
    /// entry, see `_refresh_skill_repo`).
    eng::Dict _skill_cooldowns;
    int64_t _exp = 0;            ///< experience into the current level

    // ==== the skill choice of this physics frame ================================================
    int64_t _skc_frame = -1;
    size_t _skc_repo_hash = 0;
    size_t _skc_cd_hash = 0;
    double _skc_mana = -1.0;
    double _skc_shield = -1.0;
    double _skc_stealth = -1.0;
    bool _skc_silenced = false;
    bool _skc_has_model = false;
    std::string _skc_ready;
    bool _skc_affordable = false;
    double _skc_range = 0.0;
    std::string _skc_atk;
    /// The skill this frame's step goes for, copied from the choice so a cast that changes
    /// the choice leaves it whole; its room is made with the body.
    std::string _ready_now;

    // ==== twins ===================================================================================
    eng::NodeRef<Npc> _twin_partner;
    bool _twin_is_primary = false;
    int64_t _twin_lethal_frame = -1;
    int64_t _twin_last_sync_frame = -1;

    // ==== clones ==========================================================================
    bool _is_clone = false;
    eng::Dict _clone_stat;
    /// Seconds a clone lives; 0 or less: until it dies.
    double _clone_lifetime = 0.0;
    eng::NodeRef<> _owner;
    std::string _faction_group;

    // ==== condition =========================================================================
    int _state = S::IDLE;
    double _shield = 0.0;
    double _shield_max = 0.0;
    double _stealth_timer = 0.0;
    double _flank_timer = 0.0;
    double _cooldown = 0.0;
    bool _attacking = false;
    double _atk_lock_timer = 0.0;
    double _hit_timer = 0.0;
    glm::vec3 _knockback_vel{0.0f};
    double _aim_timer = 0.0;
    int _kite_zone = 0;
    double _build_probe_timer = 0.0;
    bool _build_blocked = false;
    eng::NodeRef<> _build_target;
    double _build_gap = 1e30;
    glm::vec3 _last_build_hit_pos{0.0f};
    double _stuck_time = 0.0;
    double _scan_timer = 0.0;
    eng::NodeRef<> _last_attacker;

    // ==== the last death's drops ================================================================
    eng::NodeRef<> _god_hand_target;
    std::vector<std::string> _dropped_equip_slots;
    std::vector<int64_t> _dropped_inv_indices;
    std::vector<std::string> _last_dropped_types;

    // ==== target ============================================================================
    struct ThreatEntry {
        eng::NodeRef<> node;
        double score = 0.0;
    };
    /// The threat table in insertion order (at most `threat_max_entries` rows).
    std::vector<ThreatEntry> _threat;
    eng::NodeRef<> _target;
    eng::NodeRef<> _player;
    bool _reacting = false;
    double _reaction_timer = 0.0;
    eng::NodeRef<> _pending_target;
    glm::vec3 _investigate_target{0.0f};

    // ==== patrol, bubbles ======================================================================
    glm::vec3 _patrol_home{0.0f};
    bool _patrol_home_set = false;
    glm::vec3 _patrol_dest{0.0f};
    bool _patrol_walking = false;
    double _patrol_wait = 0.0;
    double _patrol_walk_time = 0.0;
    double _patrol_walk_limit = 0.0;
    double _bubble_timer = 0.0;
    double _bubble_idle_timer = 0.0;
    double _bubble_hit_cd = 0.0;
    bool _bubble_attack_shown = false;

    // ==== built at start ==========================================================================
    eng::NodeRef<eng::Node3D> _model;
    eng::NodeRef<eng::AnimationPlayer> _anim;
    eng::NodeRef<eng::Skeleton3D> _skeleton;
    std::string _current_anim;
    /// The clips names resolve to, for the animation player `_resolved_for` (asked every
    /// time a character changes what it plays), shared with every body of this kind and model.
    std::shared_ptr<clip_names::Table> _clips;
    eng::NodeId _resolved_for = 0;
    double _capsule_r = CAPSULE_BASE_RADIUS;
    eng::NodeRef<eng::Label3D> _hp_label, _shield_label, _stun_label, _name_label, _bubble_label;
    eng::NodeRef<eng::Node3D> _attach_right, _attach_left, _attach_head, _attach_torso, _attach_neck;
    eng::NodeRef<eng::MeshInstance3D> _shield_visual;

    // ==== configuration (npc_type_config.cpp) ===========================================================
    /// Copies the type's entry onto the body and rolls its birth; an unknown id (or an
    /// entry that is not an object) reports UNKNOWN_TYPE_ERROR and changes nothing.
    /// @note Call once, after `level_range` and before the body enters the scene.
    void apply_type_config(std::string_view type_id) override;
    /// A saved or given birth variance (a copy) replaces the rolled one; then the base
    /// bonus hook runs and the birth stats are written again from the raw values.
    void apply_birth_variance(const eng::Dict& variance, const eng::Var& bonus = eng::Var());
    /// The same for the growth variance and the growth bonus hook.
    void apply_birth_growth_variance(const eng::Dict& variance, const eng::Var& bonus = eng::Var());
    /// Hooks that do nothing here; the pet kind adds its synthesis bonuses.
    virtual void _apply_base_bonus_dict(const eng::Var& bonus) {}
    virtual void _apply_growth_bonus_dict(const eng::Var& bonus) {}
    /// Writes one birth stat where it lands, with its floor (hp 1, speed 0.1, else 0).
    void _write_base_stat(std::string_view key, double value);
    void _apply_birth_base();
    void _apply_birth_growth();
    /// The growth of levels 1 to `level` with this body's growth override.
    virtual void _refresh_growth();
    bool is_unique() const override { return _is_unique; }
    std::string self_type_id() const override { return _self_type_id; }

    // ==== body and labels (npc.cpp, npc_labels.cpp) ===================================================
    void set_player(eng::Node* player) override;
    void set_patrol_home(const glm::vec3& position) override;
    void set_patrol_hold(bool hold) { patrol_hold = hold; }
    void set_follow_enabled(bool on) override;
    /// A siege rally: investigates `position` unless dead or fighting.
    void rally_if_no_target(const glm::vec3& position);
    void _push_out_of_player();
    virtual double _label_base() const;
    double _bubble_y() const { return _label_base() + 0.9 + LABEL_LIFT; }
    virtual std::string _name_text() const;
    virtual void _update_name_text();
    virtual void _update_name_color();
    void _update_hp_color();
    void _show_bubble(std::string_view text);
    void _show_bubble_random(const eng::Array& lines);
    void _hide_bubble();
    void _spawn_damage_text(double amount, bool is_crit = false, std::string_view first_elem = {});
    /// Plays a short animation name once per change.
    virtual void _play(std::string_view name);
    /// Resolves, for the kind's shared table, the clips a fight plays, so a body first
    /// walking, striking or dying mid-fight looks nothing up.
    void _know_fight_clips();
    /// The animation a short name plays here, "" when the model has none.
    virtual std::string _resolve_anim(std::string_view name) const;
    /// What `_resolve_anim` reads besides the class and the model's clips ("" when nothing).
    virtual std::string_view _clip_variant() const { return {}; }
    virtual void _set_looped(const std::vector<std::string>& names);
    virtual void _on_anim_finished(std::string_view anim_name);
    /// The scene file's name without folder and extension, "" outside a scene.
    std::string _current_scene_id() const;

    // ==== threat and targeting (npc_threat.cpp) =========================================================
    bool _target_valid(const eng::Node* unit) const;
    bool _can_engage(const eng::Node* unit) const;
    std::string _race_of(const eng::Node* unit) const;
    double _flat_dist(const eng::Node* unit) const;
    bool _floor_blocked(const eng::Node* unit) const;
    void _add_threat(eng::Node* unit, double amount, bool apply_min = true);
    void _prune_threat();
    void _decay_threat(double delta);
    eng::Node* get_threat_target() const;
    virtual void _acquire_target();
    void _enter_reaction(eng::Node* unit);
    void _register_hit_by(eng::Node* attacker, double amount);
    void _start_investigate(const glm::vec3& direction);

    // ==== gear, inventory and gifts (npc_gear.cpp) ===========================================================
    /// Gives the birth items: fixed ones, then a few of the pool, each rolled at the body's
    /// level, into slots while `equip_slot_count` allows, else into the inventory.
    /// @note Nothing without both hand attachment points; item ids the catalogue lacks are skipped.
    void _setup_items();
    /// Draws the random birth skills from the pool, never repeating a birth skill.
    void _setup_random_skills();
    /// 1: put into a slot, 0: stacked onto the same stackable type in the left hand, -1: refused.
    int _try_equip_type(const std::string& type, const eng::Dict& stats) override;
    /// A stackable type joins its first entry; anything else is a new entry.
    void _add_to_inventory(const std::string& type, const eng::Dict& stats, int64_t count);
    /// Gifts of item records {type, stats, count}: worn when a slot is free or the gift scores
    /// better, experience potions drunk, the rest discarded. The counters of what happened.
    eng::Dict accept_gift_items(const eng::Array& records) override;
    /// Empties all six slots and takes their models down; inventory and skills stay.
    void clear_all_equipment() override;
    /// Item types of the filled slots, right, left, hat, boots, armor, accessory.
    std::vector<std::string> _equipped_types() const;
    /// Distinct worn item types that are pieces of the set.
    int64_t get_set_count(std::string_view set_id) const;
    /// The tier the last set refresh recorded, else the catalogue's tier for the current count.
    int64_t get_set_active(std::string_view set_id) const;
    /// Set tiers of every set and the summed bonus stats of the active ones.
    void _refresh_set_bonus() override;
    /// The skill list from birth skills, random skills, gear, forge and sets, each once.
    void _refresh_skill_repo() override;
    /// A slot's stats and count by name ("right" … "accessory"); null for another name.
    eng::Dict* _slot_stats(std::string_view slot);
    const eng::Dict* _slot_stats(std::string_view slot) const;
    int64_t* _slot_count(std::string_view slot);
    /// The gift score of one item's stats, and of six slots (GIFT_SLOTS order) with their sets.
    static double _gift_stats_score(const eng::Dict& stats);
    static double _gift_total_score(const std::array<eng::Dict, 6>& slots);
    /// The slot a gift of the type would go to, "" for none.
    std::string _gift_target_slot(const std::string& type) const;
    /// Tries one gifted item and counts the outcome into the result.
    void _gift_try_equip(const eng::Dict& stats, eng::Dict& result);

    // ==== gear models (npc_gear_models.cpp; monster bodies in monster_gear.cpp) =================================
    /// Mounts the model of the item type in the hand ("right", any other value the left).
    virtual void _equip_weapon(std::string_view hand, std::string_view type);
    void _unequip_weapon(std::string_view hand);
    virtual void _equip_hat_model();
    void _unequip_hat_model();
    virtual void _equip_armor_model();
    void _unequip_armor_model();
    virtual void _equip_accessory_model();
    void _unequip_accessory_model();
    /// Mounts what is worn: both hands by type, then hat, armour and accessory when filled.
    void _rebuild_equip_visual() override;

    // ==== skill choice and casting (npc_skills.cpp) =======================================================
    /// The ready skill to cast now, "" for none (the frame's kept choice: copy it to hold it).
    virtual const std::string& _pick_ready_skill();
    /// Whether some skill could be cast once off cooldown.
    virtual bool _has_affordable_skill();
    /// The farthest effect radius of the skills worth engaging with.
    virtual double _skill_engage_range();
    /// Whether the frame's cached choice still holds: same frame, repository, cooldowns,
    /// mana, shield, stealth, silence and model.
    bool _skill_cache_hit() const;
    /// Works out the ready skill, the affordable flag, the engage range and the next attack skill.
    void _refresh_skill_cache();
    /// The affordable attack skill that comes off cooldown first, "" for none.
    const std::string& _next_attack_skill_id();
    /// Its remaining cooldown, infinity without one.
    double _attack_skill_wait();
    virtual double _kite_skill_range();
    virtual bool _kite_worthy();
    /// Whether the skill can be cast at the distance (-1: none given; a current target's
    /// reach gap replaces a given one).
    virtual bool _skill_castable_at_current_range(const eng::Dict& entry, double distance = -1.0);
    double _skill_effective_range(const eng::Dict& entry) const;
    /// Whether a buff's effect is already in place (casting it now would be a waste).
    bool _buff_skill_satisfied(const eng::Dict& entry) const;
    static double skill_effect_radius(const eng::Dict& entry);
    static bool is_buff_skill(const eng::Dict& entry);
    static bool needs_aim_gate(const eng::Dict& entry);
    /// The cosine of the aim cone's half-angle for the skill.
    static double aim_cos_threshold(const eng::Dict& entry);
    glm::vec3 _facing_dir() const;
    virtual bool _target_in_aim_cone(const eng::Dict& entry) const;
    /// Casts the skill: pays, then its own branch or the dispatcher or its effect object;
    /// a paid cast rolls the mana refund and a combo repeat.
    virtual void _cast_skill(std::string_view skill_id, bool free_cast = false);
    /// Carries the cast out; false when nothing happened (no entry, no model).
    bool _cast_skill_impl(std::string_view skill_id, bool free_cast);
    /// The hand whose item grants the skill, "right" by default.
    std::string _skill_source_hand(std::string_view skill_id) const;

    // ==== buildings in the way (npc_buildings.cpp) ===========================================================
    /// Citizens, the apprentice knight and the player's side never break buildings.
    bool _allows_build_break() const;
    /// The first building on the line to the unit, when its gap is at most `max_gap`.
    virtual eng::Node* _blocking_build(eng::Node* unit, double max_gap);
    /// The ray probe both searches use; records where it met a building.
    eng::Node* _ray_build_hit(const glm::vec3& to, double max_gap, const std::vector<eng::Node*>& extra_exclude);
    virtual void _refresh_build_target();
    /// The building target when it is within hitting gap, after a fresh probe.
    virtual eng::Node* _current_build_target();
    /// Sends a guard without targets to the nearest building under attack; false when it does not.
    virtual bool _guard_defend_building();
    eng::Node* _nearest_attacked_building(double max_dist) const;

    // ==== twins (npc_twins.cpp) =====================================================================================
    /// Spawns the twin partner of a twin-birth type, 10 m along +x, as a copy of this body.
    void _spawn_twin_partner();
    /// With a living partner a lethal blow is only marked; true then.
    virtual bool _twin_shield_lethal();
    /// The primary's sync: one life for two bodies.
    virtual void _sync_twin_hp();
    void _on_twin_primary_exiting();
    static std::string _twin_scene_for(std::string_view type_id);
    /// Whether the command line blocks twins (a scripted run), unless TWIN_ALLOW_IN_REGRESSION.
    static bool _twin_in_regression();
    /// Lets twins spawn in scripted runs (tests).
    static void set_twin_allow_in_regression(bool allow);
    /// Forgets the command-line scan and the allowance (tests, a return to the menu).
    static void _reset_twin_scan();

    // ==== stealth (npc_combat.cpp) =============================================================================
    void _apply_stealth(double seconds);
    void _break_stealth();
    void _end_stealth();
    void _tick_stealth(double delta);
    glm::vec3 _forward_of(const eng::Node* unit) const;
    double _stealth_strike_dist();
    glm::vec3 _stealth_back_point(const eng::Node* unit);
    std::string _stealth_skill_id() const;
    bool _pending_stealth_setup() const;
    bool _at_stealth_spot(const eng::Node* unit);

    // ==== attack, shields, hit reaction (npc_combat.cpp) =======================================================
    /// One basic attack on the target, or on `blocker_override` (a building) instead.
    virtual void _do_attack(eng::Node* blocker_override = nullptr);
    void _begin_attack_action();
    void _clear_shield();
    virtual void _refresh_shield_visual();
    void _apply_hit_react(eng::Node* attacker);
    glm::vec3 _hit_react_dir(const eng::Node* attacker) const;
    double _melee_reach() const;
    double _move_speed_now() const;

    // ==== stat totals (npc_stats.cpp) ================================================================================
    double _final_attack() const;
    double _total_attack() const;
    double _total_mana_regen() const;

    // ==== patrol, follow, bubbles (npc_idle.cpp) ======================================================================
    bool _update_patrol(double delta);
    void _patrol_start_walk();
    void _patrol_stop();
    void _patrol_reset_wait();
    bool _update_follow(double delta);
    void _tick_bubble(double delta);
    void _tick_idle_bubble(double delta);

    // ==== unit state (npc_unit_state.cpp) ================================================================================
    /// The individual's condition: name, follow flag, level, pools, variances, six packed
    /// slots, backpack and skills (copies).
    eng::Dict save_unit_state() override;
    /// Puts a unit state back; an empty one changes nothing, wrong-typed keys take their defaults.
    void apply_unit_state(const eng::Dict& state) override;
    /// A deep copy of the slot's stats, {} for an unknown slot.
    eng::Dict get_equip_slot(std::string_view slot) const;
    /// Stores a packed item or bare stats in the slot, then rebuilds growth, sets, skills and models.
    void set_equip_slot(std::string_view slot, const eng::Dict& stats);
    /// What save_unit_state gives now, written over the copy kept since the body was ready
    /// (npc_kept_state.cpp): only the parts changed since are copied anew. The kept copy goes
    /// with it; without one (or on a second call) the state is built whole.
    eng::Dict take_refreshed_unit_state();
    void _keep_unit_state();
    static eng::Dict _pack_equip_item(const eng::Dict& stats, int64_t count);
    static eng::Dict _unwrap_equip_stats(const eng::Var& packed);
    static int64_t _equip_item_count(const eng::Var& packed, int64_t fallback);

    // ==== experience (npc_level.cpp) ==========================================================================================
    /// Adds experience and levels up as often as it allows; ignored when dead or at the cap.
    void gain_exp(int64_t amount) override;
    /// One level's growth: the growth table, then hit points and mana up by one level's share.
    void _apply_level_growth();
    int64_t get_level() const { return level; }
    int64_t get_exp() const { return _exp; }
    int64_t get_exp_to_next() const;
    eng::Dict get_growth_per_level() const;
    int64_t get_kill_exp_value() const;
    /// Shares the kill experience among the threat list by score.
    void _distribute_kill_exp();
    /// Grows the lists a death's experience split borrows, once, before any death of a
    /// fight needs them (a body entering a scene calls it).
    static void reserve_kill_split();

    // ==== death (npc_death.cpp) ==========================================================================================
    /// Silent removal: refused while `no_despawn` is set or when dead.
    void despawn() override;
    /// Whether the player or one of its pets is on the threat table.
    bool _killed_by_player_or_pet() const;
    void _notify_quest_kill();
    /// Empties slots and backpack into drops by chance, with the world-boss and demon-lord guarantees.
    virtual void _drop_all_items();
    /// Delivers one item: into the god-hand beneficiary's backpack, else on the ground nearby.
    void _spawn_pickup(const std::string& type, const eng::Dict& stats, int64_t count, int64_t idx);

    // ==== citizens (npc_type_config.cpp) ===================================================================================
    static constexpr std::string_view CITIZEN_TYPE_PREFIX = "citizen_";
    static constexpr const char* CITIZEN_DEFAULT_NAME = "城民";
    /// Makes the body a town citizen from its record (uid, profession, is_guard, name):
    /// type id "citizen_" + uid, unique, human, no drops, no despawn, no patrol, worth no
    /// kill experience of its own. Call after `apply_type_config`, before it enters the scene.
    void configure_as_citizen(const eng::Dict& cfg) override;

    // ---- the citizen-body role (npc_type_config.cpp) ----
    void set_level_range(int64_t low, int64_t high) override;
    void set_no_equip_drop(bool on) override { no_equip_drop = on; }
    void set_patrol_radius(double radius) override { patrol_radius = radius; }
    std::string body_citizen_uid() const override { return citizen_uid; }
    bool is_following() const override { return follow_enabled; }
    void set_no_despawn(bool on) override { no_despawn = on; }
    int64_t body_exp() const override { return _exp; }
    double hp() const override { return IntakeUnit::hp(); }
    void set_hp(double value) override { IntakeUnit::set_hp(value); }
    void set_level_and_exp(int64_t new_level, int64_t exp) override;

    // ---- clones (npc_clone.cpp) ---------------------------------------------------------------------
    /// The stats a clone copies from its caster, each scaled (16 keys besides hit points, mana and attack).
    static const std::vector<std::string>& clone_stat_keys();
    /// Turns this fresh body, before it enters the scene, into a clone of the caster: named
    /// "分身", on the caster's side as it stands now, with the caster's look, level, race and
    /// non-passive skills, and a snapshot of its stats times `scale`; it lives `duration` s.
    bool configure_as_clone(eng::Node* caster, double scale, double duration) override;
    /// The caster's stat total of the key, 0 when it cannot be read.
    static double _clone_eff_stat(const eng::Node* caster, std::string_view key);
    /// The caster's final attack (its stat total of `attack` without one), 0 when it cannot be read.
    static double _clone_attack(const eng::Node* caster);
    /// A clone's life timer; when it runs out a living clone is removed silently.
    void _start_clone_lifetime();

    // ==== the combat-unit role ===========================================================================================
    bool is_dead() const override { return _state == S::DEAD; }
    eng::Array skill_repo() const override { return _skill_repo; }
    eng::Node3D* facing_model() const override { return _model.get(); }
    double model_y_offset() const override { return _model_y_offset; }
    double move_speed() const override { return _move_speed; }
    double attack_range() const override { return _attack_range; }
    double reach_radius() const override { return _capsule_r; }
    double push_radius() const override { return _capsule_r; }
    std::string race() const override { return _race; }
    bool is_citizen() const override { return _is_citizen; }
    bool is_guard() const override { return _is_guard; }
    eng::Node* owner_unit() const override { return _owner.get(); }
    std::string faction_group() const override { return _faction_group; }
    std::string body_model_path() const override { return model_path; }
    double body_model_scale() const override { return model_scale; }
    int64_t unit_level() const override { return level; }
    void apply_stun(double seconds) override;
    void _die() override;
    void _spawn_burn_text(double amount) override;
    void _spawn_poison_text(double amount) override;
    void _spawn_heal_text(double amount) override;
    void _spawn_mana_absorb_text(double amount) override;
    double _total_stat(std::string_view key) const override;
    double _total_max_hp() const override;
    double _total_max_mana() const override;
    double _total_defense() const override;
    double _total_magic_resist() const override;
    double _total_hp_regen() const override;
    CritRoll roll_crit_damage(double base, eng::Node* target) override;
    double get_crit_resist() const override;
    double get_crit_reduce() const override;
    double get_thorns_resist() const override;
    void _apply_shield(double amount) override;
    void _update_hud() override;
    void _update_hp_label() override;
    void _update_stun_label() override;
    void clear_skill_cooldowns(std::string_view keep) override;
    bool is_stealthed() const override { return _stealth_timer > 0.0; }
    void add_threat(eng::Node* unit, double amount) override { _add_threat(unit, amount, true); }
    void register_aggro_from_source(eng::Node* source, double amount) override;
    bool halve_threat(eng::Node* unit) override;
    double get_threat_score(const eng::Node* unit) const override;
    /// Rows {node: the unit's node id, score, dist}, highest score first.
    eng::Array get_threat_list() const override;
    eng::Node* get_target() const override { return _target.get(); }
    // The intake's hooks.
    void _note_attacker(eng::Node* attacker) override { _last_attacker = attacker; }
    bool _tests_magic_immunity() const override { return true; }
    void _end_stealth_by_hit() override { _end_stealth(); }
    void _on_hit_counted(eng::Node* attacker, double amount) override;
    double _absorb_by_shield(double amount) override;
    void _spawn_shield_absorb_text(double absorbed) override;
    void _on_hp_lost(const HitReport& hit) override;
    bool _spared_at_zero_hp() override { return _twin_shield_lethal(); }
    bool _drain_tries_revive() const override { return true; }
    void _on_hit_survived(eng::Node* attacker) override;

    /// Hit points, mana, state, shield and timers for the run's digest.
    void write_digest(eng::StateDigest& digest) const override;

protected:
    void _ready() override;
    void _physics_process(double delta) override;
    /// A primary twin takes its partner along when it leaves.
    void _exit_tree() override;

    // The start-up steps that body kinds replace, in the order they run.
    virtual void _build_model();
    virtual void _build_collision();
    virtual void _build_hp_label();
    virtual void _build_name_label();
    void _build_bubble();
    void _build_icons();
    virtual void _setup_bone_attachments();

    /// A text label facing the camera over everything, with a black outline.
    eng::Label3D* _make_label(const char* name, int font_size, int outline, glm::vec4 colour, double height);
    /// A number that rises 1.2 while it fades over 0.8 s, placed in the parent at the body.
    void _spawn_floating_text(const std::string& text, int font_size, int outline, glm::vec3 colour,
                              double height = 1.5, double rise = 1.2, double seconds = 0.8);
    /// Turns the model toward a horizontal direction at `rate` per second.
    void _face_dir(const glm::vec3& direction, double rate, double delta);
    /// Sets the model straight onto a horizontal direction.
    void _snap_face(const glm::vec3& direction);
    /// Stands still this frame: no horizontal speed, the ground snap, the slide.
    void _stand(double delta);
};

}  // namespace game
