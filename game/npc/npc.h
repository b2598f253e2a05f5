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

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/var.h"
#include "engine/physics/character_body_3d.h"
#include "engine/scene/state_digest.h"
#include "game/base/combat_unit.h"

namespace eng {
class AnimationPlayer;
class Label3D;
class MeshInstance3D;
class Skeleton3D;
class Sprite3D;
}  // namespace eng

namespace game {

class Npc : public eng::CharacterBody3D, public CombatUnit, public eng::DigestSource {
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
    static constexpr double KITE_STANDOFF_MULT = 0.8;
    static constexpr double KITE_HYSTERESIS = 0.5;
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
    eng::Dict _set_bonus_stats_cache;
    eng::Array _skill_repo;
    eng::Dict _skill_cooldowns;  ///< skill id -> seconds left; missing means ready

    // ==== clones ==========================================================================
    bool _is_clone = false;
    eng::Dict _clone_stat;
    /// Seconds a clone lives; 0 or less: until it dies.
    double _clone_lifetime = 0.0;
    eng::NodeRef<> _owner;
    std::string _faction_group;

    // ==== condition =========================================================================
    int _state = S::IDLE;
    double _hp = 80.0;
    double _mana = 2.0;
    double _shield = 0.0;
    double _shield_max = 0.0;
    double _shield_timer = 0.0;
    double _stun_timer = 0.0;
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
    double _build_gap = 1e30;
    double _stuck_time = 0.0;
    double _scan_timer = 0.0;
    eng::NodeRef<> _last_attacker;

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
    double _capsule_r = CAPSULE_BASE_RADIUS;
    eng::NodeRef<eng::Label3D> _hp_label, _shield_label, _stun_label, _name_label, _bubble_label;
    eng::NodeRef<eng::Sprite3D> _mana_shield_icon, _taiji_icon;
    eng::NodeRef<eng::Node3D> _attach_right, _attach_left, _attach_head, _attach_torso, _attach_neck;
    eng::NodeRef<eng::MeshInstance3D> _shield_visual;

    // ==== configuration (npc_type_config.cpp) ===========================================================
    /// Copies the type's entry onto the body and rolls its birth; an unknown id (or an
    /// entry that is not an object) reports UNKNOWN_TYPE_ERROR and changes nothing.
    /// @note Call once, after `level_range` and before the body enters the scene.
    virtual void apply_type_config(std::string_view type_id);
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
    void _refresh_growth();
    bool is_unique() const { return _is_unique; }
    const std::string& self_type_id() const { return _self_type_id; }

    // ==== body and labels (npc.cpp, npc_labels.cpp) ===================================================
    void set_player(eng::Node* player);
    void set_patrol_home(const glm::vec3& position);
    void set_patrol_hold(bool hold) { patrol_hold = hold; }
    void set_follow_enabled(bool on);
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
    /// The animation a short name plays here, "" when the model has none.
    virtual std::string _resolve_anim(std::string_view name) const;
    virtual void _set_looped(const std::vector<std::string>& names);
    virtual void _on_anim_finished(const std::string& anim_name);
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

    // ==== skills, buildings, twins: answered by later systems =================================================
    /// The ready skill to cast; "" until characters cast skills.
    virtual std::string _pick_ready_skill() { return {}; }
    virtual bool _has_affordable_skill() { return false; }
    virtual double _skill_engage_range() { return 0.0; }
    virtual bool _skill_castable_at_current_range(const eng::Dict& entry, double reach) { return false; }
    virtual bool needs_aim_gate(const eng::Dict& entry) const { return false; }
    virtual bool _target_in_aim_cone(const eng::Dict& entry) const { return true; }
    virtual bool _kite_worthy() { return false; }
    virtual double _kite_skill_range() { return 0.0; }
    virtual void _cast_skill(std::string_view skill_id) {}
    /// The building between this body and the unit, within the distance; none yet.
    virtual eng::Node* _blocking_build(eng::Node* unit, double max_dist) { return nullptr; }
    virtual void _refresh_build_target() {}
    virtual eng::Node* _current_build_target() { return nullptr; }
    /// Sends a guard to an attacked building; false when it does not.
    virtual bool _guard_defend_building() { return false; }
    virtual void _sync_twin_hp() {}
    virtual bool _twin_shield_lethal() { return false; }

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
    void _refresh_set_bonus();

    // ==== patrol, follow, bubbles (npc_idle.cpp) ======================================================================
    bool _update_patrol(double delta);
    void _patrol_start_walk();
    void _patrol_stop();
    void _patrol_reset_wait();
    bool _update_follow(double delta);
    void _tick_bubble(double delta);
    void _tick_idle_bubble(double delta);

    // ==== death (npc_death.cpp) ==========================================================================================
    /// Silent removal: refused while `no_despawn` is set or when dead.
    virtual void despawn();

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
    double hp() const override { return _hp; }
    void set_hp(double value) override { _hp = value; }
    double mana() const override { return _mana; }
    void set_mana(double value) override { _mana = value; }
    double stun_timer() const override { return _stun_timer; }
    void set_stun_timer(double seconds) override { _stun_timer = seconds; }
    void set_shield_timer(double seconds) override { _shield_timer = seconds; }
    eng::Array skill_repo() const override { return _skill_repo; }
    eng::Node3D* facing_model() const override { return _model.get(); }
    double model_y_offset() const override { return _model_y_offset; }
    double move_speed() const override { return _move_speed; }
    double attack_range() const override { return _attack_range; }
    double reach_radius() const override { return _capsule_r; }
    std::string race() const override { return _race; }
    bool is_citizen() const override { return _is_citizen; }
    bool is_guard() const override { return _is_guard; }
    eng::Node* owner_unit() const override { return _owner.get(); }
    std::string faction_group() const override { return _faction_group; }
    void set_unload_icon_visible(bool visible) override;
    void set_mana_shield_icon_visible(bool visible) override;
    double take_damage(double amount, eng::Node* attacker = nullptr, bool is_crit = false,
                       std::string_view skill_id = {}) override;
    double take_skill_damage(double phys, double magic, eng::Node* attacker = nullptr, bool is_crit = false,
                             std::string_view skill_id = {}) override;
    void apply_stun(double seconds) override;
    void _poison_drain(double amount) override;
    void _burn_drain(double amount) override;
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
