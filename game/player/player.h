#pragma once
// The player body (`scripts/player`, scene `scenes/Player`): the one node that stands for
// the hero in every playable scene. A walking body that slides along collisions and carries
// the hero's whole run state: vital values, equipment, backpack, gold, skills, the passive
// loadout, pets, the HUD's pieces. It builds its model, labels and HUD when it enters a
// scene; everything that must outlive the scene travels in the player record of the save.
//
// Three subsystems share the class: the body itself (state, start-up, stat totals,
// movement, model, labels, levels; game/player), the backpack, equipment and the player
// record (game/inventory) and the HUD's screens (built above the body, reached through
// the roles of player_hud.h). Other modules read and write the fields below by name, so
// they keep the game's names; the few that the combat unit role also names (the move
// speed, the model offset, the skill repository, the passive loadout, the hero's id) are
// read through the role's operations and written through their setters.

#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/core/var.h"
#include "engine/physics/character_body_3d.h"
#include "engine/render/texture.h"
#include "engine/ui/types.h"
#include "game/combat/intake_unit.h"
#include "game/base/notice_target.h"
#include "game/base/pet_owner.h"
#include "game/base/player_record_source.h"
#include "game/items/item_collector.h"
#include "game/quests/daily_system.h"
#include "game/town/town_player.h"
#include "game/citizens/citizen_roles.h"

namespace eng {
class AnimationPlayer;
class BoneAttachment3D;
class Label3D;
class MeshInstance3D;
class SceneTreeTimer;
class Skeleton3D;
class Timer;
class Sprite3D;
class Tween;
namespace ui {
class CanvasLayer;
class Label;
}  // namespace ui
}  // namespace eng

namespace game {

class StorePlugin;
class TapTapSDK;

class Player : public eng::CharacterBody3D,
               public IntakeUnit,
               public PlayerRecordSource,
               public ItemCollector,
               public NoticeTarget,
               public TownPlayer,
               public CitizenPlayer,
               public PetOwner {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/player";
    static constexpr const char* SCENE_PATH = "scenes/Player";

    // ---- constants of the head ------------------------------------------------------------
    static constexpr int PLAYER_NAME_MAX = 12;
    static constexpr const char* ARROW_SCENE_PATH = "scenes/Arrow";
    static constexpr const char* PICKUP_SCENE_PATH = "scenes/Pickup";
    static constexpr const char* MAIN_MENU_SCENE = "scenes/MainMenu";
    static constexpr double HIT_RECOVER_TIME = 0.18;
    static constexpr double KNOCKBACK_SPEED = 3.5;
    static constexpr double KNOCKBACK_DECAY = 18.0;
    static constexpr int64_t INVENTORY_SIZE = 24;
    static constexpr int64_t AD_LOCKED_SLOTS = 21;
    static constexpr int64_t MAX_INVENTORY_CAPACITY = 216;
    static constexpr int64_t PASSIVE_BASE_SLOTS = 12;
    static constexpr int64_t PASSIVE_AD_SLOTS = 8;
    static constexpr int64_t PASSIVE_MAX_SLOTS = PASSIVE_BASE_SLOTS + PASSIVE_AD_SLOTS;
    static constexpr int64_t PASSIVE_SCROLL_MAX = 100;
    static constexpr int64_t PET_CAPACITY_BASE = 24;
    static constexpr int64_t PET_CAPACITY_MAX = 96;
    static constexpr int64_t PET_CAPACITY_STEP = 3;
    static constexpr int PET_BATTLE_SLOTS = 3;
    /// How long the owner's last target stays news for a pet summoned after it (ms).
    static constexpr int64_t RECENT_ATTACK_MS = 2000;
    static constexpr const char* BATTLE_SLOT_TOKEN_2 = "battle_slot_token_2";
    static constexpr const char* BATTLE_SLOT_TOKEN_3 = "battle_slot_token_3";
    static constexpr double DEATH_DIALOG_DELAY = 1.2;
    static constexpr double REVIVE_IN_PLACE_CD = 300.0;
    static constexpr double REVIVE_IN_PLACE_HP_PCT = 1.0;
    static constexpr double REVIVE_GRACE_TIME = 3.0;
    static constexpr double AD_LOAD_TIMEOUT_SEC = 15.0;
    static constexpr int64_t CITY_TELEPORT_COST = 10000;
    static constexpr int DAILY_REQUIRED_LEVEL = daily_system::REQUIRED_LEVEL;
    static constexpr const char* DAILY_DUNGEON_SCENE = "scenes/JunglePractice";
    static constexpr int AUTO_SKILL_SLOT_MAX = 10;
    /// The level that opens automatic-combat slots 0, 1 and 2; the others open by scroll.
    static constexpr std::array<int, 3> AUTO_SKILL_LEVEL_UNLOCK = {10, 20, 30};
    static constexpr double HP_LABEL_Y = 1.9;
    static constexpr double HP_LABEL_LIFT = 0.2;
    static constexpr double SHIELD_LABEL_Y_OFFSET = 0.3;
    static constexpr double HP_LABEL_WIDTH = 420.0;
    static constexpr eng::ui::Color SHIELD_COLOR{0.4f, 0.78f, 1.0f, 1.0f};
    static constexpr double STUN_LABEL_Y_OFFSET = 0.3;
    static constexpr eng::ui::Color STUN_COLOR{1.0f, 0.85f, 0.2f, 1.0f};
    static constexpr glm::vec2 GOLD_LABEL_POS{22.0f, 116.0f};
    static constexpr float GOLD_LABEL_W = 140.0f;
    static constexpr glm::vec2 PET_TEAM_HUD_POS{22.0f, 144.0f};
    static constexpr float TOAST_LOG_GAP = 12.0f;
    static constexpr float TOAST_LINE_H = 26.0f;
    static constexpr eng::ui::Color DRAG_TARGET_COLOR{1.0f, 0.85f, 0.3f, 1.0f};
    static constexpr eng::ui::Color DRAG_TARGET_BG{0.3f, 0.27f, 0.16f, 0.95f};

    // The rewarded-ad placements: the reward name and amount each flow hands the plug-in.
    static constexpr const char* AD_CLEAR_CD_REWARD_NAME = "清除复活冷却";
    static constexpr const char* AD_CLEAR_CD_REWARD_AMOUNT = "1";
    static constexpr const char* AD_UNLOCK_SLOT_REWARD_NAME = "解锁背包格";
    static constexpr const char* AD_UNLOCK_SLOT_REWARD_AMOUNT = "1";
    static constexpr const char* AD_DUNGEON_REFRESH_REWARD_NAME = "刷新每日副本次数";
    static constexpr const char* AD_DUNGEON_REFRESH_REWARD_AMOUNT = "1";
    static constexpr const char* AD_CHAR_SWAP_REWARD_NAME = "补充更换角色次数";
    static constexpr const char* AD_CHAR_SWAP_REWARD_AMOUNT = "1";
    static constexpr const char* AD_STORE_EXPAND_REWARD_NAME = "扩容城邦仓库";
    static constexpr const char* AD_STORE_EXPAND_REWARD_AMOUNT = "10";
    /// The placement ids come from the platform's configuration; every flow but the
    /// revive-cooldown one uses the unlock-slot or the clear-cooldown placement.
    static std::string AD_CLEAR_CD_SPACE_ID();
    static std::string AD_UNLOCK_SLOT_SPACE_ID();
    static std::string AD_DUNGEON_REFRESH_SPACE_ID() { return AD_CLEAR_CD_SPACE_ID(); }
    static std::string AD_CHAR_SWAP_SPACE_ID() { return AD_CLEAR_CD_SPACE_ID(); }
    static std::string AD_STORE_EXPAND_SPACE_ID() { return AD_CLEAR_CD_SPACE_ID(); }

    // Constants further down the script, with the operations that use them.
    static constexpr double LOCK_CHECK_INTERVAL = 0.25;
    static constexpr double LOCK_RELEASE_SEC = 3.0;
    static constexpr double LOCK_PATROL_RADIUS = 12.0;
    static constexpr double LOGIN_GUARD_INTERVAL = 2.0;
    static constexpr double COMPLIANCE_RECHECK_SEC = 60.0;
    static constexpr double LEVEL_UP_EFFECT_HEIGHT = 2.4;
    /// Delay between a paid cast and its free repeat.
    static constexpr double SKILL_COMBO_DELAY = 0.4;
    /// Ground-placed effects whose range is cut to the aim target's distance.
    static constexpr std::array<std::string_view, 5> LOCK_GROUND_DIST_SCRIPTS = {
        "scripts/meteor", "scripts/fire_field", "scripts/black_hole", "scripts/greatsword_drop", "scripts/sword_rain"};
    /// The shield sphere: its size, place and the shield shader's look.
    static constexpr float SHIELD_SPHERE_RADIUS = 1.5f;
    static constexpr float SHIELD_SPHERE_HEIGHT = 2.0f;
    static constexpr float SHIELD_SPHERE_Y = 0.8f;
    /// The basic attack: the melee box's width and height, the arrow's damage and reach.
    static constexpr float MELEE_BOX_SIZE = 1.4f;
    static constexpr float MELEE_BOX_Y = 1.0f;
    static constexpr uint32_t MELEE_MASK = 6;
    static constexpr int MELEE_MAX_TARGETS = 16;
    static constexpr double ARROW_BASE_DAMAGE = 25.0;
    static constexpr double ARROW_BASE_RANGE = 10.0;
    static constexpr float CAPSULE_RADIUS = 0.35f;
    static constexpr float CAPSULE_HEIGHT = 1.0f;

    /// What a hand holds; the number is the `w` of an equipment slot in the save.
    enum class W : int { NONE, SWORD, BOW, SPEAR, SHIELD, ARROWS, STAFF, GOLD_SWORD, GLOVE, HAMMER };
    static constexpr int W_COUNT = 10;

    /// Exports: the tunable properties by their names (`move_speed`, `rotation_lerp`,
    /// `turn_speed`, `model_scale`, `model_y_offset`, `arrow_scene`, `attack_cooldown`,
    /// `base_attack`, `melee_range`, `max_hp`, `max_mana`, `player_name`, `level`,
    /// `character_id`).
    explicit Player(const eng::Dict& exports = eng::Dict());
    ~Player() override;

    // ---- tunable properties ------------------------------------------------------------------
    double rotation_lerp = 12.0;
    double turn_speed = 1.5;
    double model_scale = 2.0;
    /// A scene path, empty for the default arrow.
    std::string arrow_scene;
    double attack_cooldown = 0.5;
    double base_attack = 15.0;
    double melee_range = 1.6;
    double max_hp = 100.0;
    double max_mana = 50.0;
    std::string player_name = "冒险者";
    int level = 1;
    void set_move_speed(double speed) { move_speed_ = speed; }
    void set_model_y_offset(double offset) { model_y_offset_ = offset; }
    /// Set by the scene driver before the body enters its scene.
    void set_character_id(std::string id) { character_id_ = std::move(id); }

    // ---- character and growth ------------------------------------------------------------------
    eng::Dict _character;
    std::string _model_path;
    eng::Dict _base_stats;
    eng::Dict _growth_override;
    eng::Dict _growth_stats;
    int64_t _exp = 0;
    double attack_speed = 0.0;
    int64_t char_swap_left = 1;
    bool char_swap_ad_used = false;
    bool _initial_items_granted = false;

    // ---- vital values, combat timers and skills ------------------------------------------------
    bool _dead = false;
    bool _attacking = false;
    double _cooldown = 0.0;
    double _hit_timer = 0.0;
    glm::vec3 _knockback_vel{0.0f};
    double _stealth_timer = 0.0;
    double _shield = 0.0;
    double _shield_max = 0.0;
    eng::NodeRef<eng::MeshInstance3D> _shield_visual;
    double _mana_regen_acc = 0.0;
    eng::Dict _set_counts;
    eng::Dict _set_active;
    eng::Dict _skill_cooldowns;
    eng::Dict _item_cooldowns;
    eng::Array _learned_skills;
    eng::Array _birth_random_skills;
    int64_t passive_ad_unlocked = 0;
    int64_t passive_scroll_expand = 0;
    double _revive_in_place_cd = 0.0;
    /// Replaces the passive loadout: null (every passive of the repository acts) or an array.
    void set_passive_equipped(eng::Var loadout) { passive_equipped_ = std::move(loadout); }

    // ---- equipment -------------------------------------------------------------------------------
    W equip_right = W::NONE;
    W equip_left = W::NONE;
    eng::Dict equip_right_stats;
    eng::Dict equip_left_stats;
    int64_t equip_right_count = 1;
    int64_t equip_left_count = 1;
    eng::Dict equip_boots_stats;
    eng::Dict equip_hat_stats;
    eng::Dict equip_armor_stats;
    eng::Dict equip_accessory_stats;

    // ---- backpack, money and places --------------------------------------------------------------
    /// Backpack slots: null or an item record {type, stats, count, locked}.
    eng::Array inventory;
    int64_t inventory_capacity = INVENTORY_SIZE;
    eng::Array backpack_items() const override { return inventory; }
    int64_t backpack_capacity() const override { return inventory_capacity; }
    int64_t ad_slots_unlocked = 0;
    int64_t gold = 0;
    int64_t diamond = 0;
    eng::Array used_static_codes;
    /// Ids of store gifts this save holds the rewards of, newest last (DELIVERED_GIFT_IDS_KEPT at most).
    eng::Array delivered_gift_ids;
    bool vip = false;
    eng::Dict shop_bought;
    eng::Dict shop_bought_weekly;
    std::string bound_return_scene;
    glm::vec3 bound_return_pos{0.0f};
    eng::Array _city_registered;

    // ---- pets ------------------------------------------------------------------------------------
    eng::Array _pet_warehouse;
    int64_t pet_slot_count = 1;
    /// The uid of the pet of each battle slot ("" for none).
    eng::Array pet_slots{"", "", ""};
    /// The summoned pet of each slot (null handles for none).
    std::vector<eng::NodeRef<>> _active_pets = std::vector<eng::NodeRef<>>(3);
    eng::Array pet_recalled{false, false, false};
    int64_t pet_capacity = PET_CAPACITY_BASE;
    int64_t pet_storage_capacity = PET_CAPACITY_BASE;
    eng::Array pet_storage;
    /// Slot 0's pet: null when the list is empty or the pet is gone (which also clears slot 0).
    eng::Node* _active_pet();
    /// Sets slot 0, first growing an empty list to one entry.
    void set_active_pet(eng::Node* pet);

    // ---- quick slots and automatic combat --------------------------------------------------------
    eng::Array quick_bindings = eng::Array{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    bool auto_combat_enabled = false;
    eng::Dict auto_combat_config = default_auto_combat_config();
    eng::NodeRef<> _auto_controller;
    static eng::Dict default_auto_combat_config();

    // ---- input and camera exchange -----------------------------------------------------------------
    /// Joystick deflection: length at most 1, x to the right, y downward on screen.
    glm::vec2 touch_move{0.0f};
    /// True while a text field of the tree holds the keyboard (the GUI decides, for every field
    /// alike): the body stands, and no key reaches the game.
    bool text_input_active() const;
    double camera_drag_dx = 0.0;
    double camera_drag_dy = 0.0;
    /// Written by the scene driver every physics step; input is taken relative to it.
    double camera_yaw = 0.0;

    // ---- model, labels and sound -------------------------------------------------------------------
    eng::NodeRef<eng::Node3D> _model;
    eng::NodeRef<eng::AnimationPlayer> _anim;
    eng::NodeRef<eng::Skeleton3D> _skeleton;
    std::string _current_anim;
    double _capsule_r = CAPSULE_RADIUS;
    eng::NodeRef<eng::BoneAttachment3D> _attach_right;
    eng::NodeRef<eng::BoneAttachment3D> _attach_left;
    eng::NodeRef<eng::BoneAttachment3D> _attach_head;
    eng::NodeRef<eng::BoneAttachment3D> _attach_torso;
    eng::NodeRef<eng::BoneAttachment3D> _attach_neck;
    /// The arrow scene the basic attack fires (its path).
    std::string _arrow_scene;  ///< empty when the scene did not load at start-up
    /// `path` when an arrow can be made from it, else "" (and the path is logged, once).
    std::string _usable_arrow_scene(const std::string& path) const;
    eng::NodeRef<eng::Label3D> _name_label;
    eng::NodeRef<eng::Label3D> _hp_label;
    eng::NodeRef<eng::Label3D> _shield_label;
    eng::NodeRef<eng::Label3D> _stun_label;
    eng::NodeRef<> _sfx_player;

    // ---- screens and their open flags (no screen exists until its subsystem builds it, some not
    // until they are first opened: see `_screen`) ------------------------------------------------
    eng::NodeRef<> _inv_ui, _skill_ui, _shop_ui, _forge_ui, _settings_ui, _auto_ui, _guide_ui, _guide_layer, _quest_ui,
        _quest_dialog, _turnin_ui, _daily_dungeon_ui, _city_lord_ui, _maple_lord_ui, _north_waste_lord_ui,
        _frost_lord_ui, _pet_ui, _pet_keeper_ui, _pet_detail_ui, _build_bag_ui, _citizen_ui, _town_ui,
        _apprentice_knight_ui, _codex_ui, _world_map_ui, _world_boss_board_ui, _capsule_ui, _redeem_ui, _market_ui,
        _announce_ui, _siege_report_ui;
    bool _inv_open = false, _skill_open = false, _shop_open = false, _forge_open = false, _settings_open = false,
         _auto_open = false, _quest_open = false, _quest_dialog_open = false, _turnin_open = false,
         _daily_dungeon_open = false, _city_lord_open = false, _maple_lord_open = false,
         _north_waste_lord_open = false, _frost_lord_open = false, _pet_open = false, _pet_keeper_open = false,
         _pet_detail_open = false, _build_bag_open = false, _citizen_open = false, _town_open = false,
         _apprentice_knight_open = false, _codex_open = false, _world_map_open = false,
         _world_boss_board_open = false, _capsule_open = false, _redeem_open = false, _market_open = false,
         _announce_open = false, _siege_report_open = false;
    std::string _shop_giver_id;
    std::string _quest_return_to;

    // ---- the screens' keys and setters, and what the HUD asks (game/player_screens/screen_toggles.cpp)
    // A toggle does nothing without its screen (keys typed into a text field never reach one,
    // its buttons do); opening a screen closes every other one first, and every show or hide updates the message log.
    void toggle_inventory();
    void toggle_skill_repo();
    void toggle_quest();
    void toggle_pet_warehouse();
    void toggle_codex();
    void toggle_settings();
    void toggle_auto_combat_settings();
    void set_inventory_open(bool open);
    void set_skill_repo_open(bool open);
    void set_quest_open(bool open);
    void set_pet_warehouse_open(bool open);
    void set_codex_open(bool open);
    /// Opening resets the map to its default view (toggle_world_map refuses on the dungeon floor).
    void set_world_map_open(bool open);
    void set_settings_open(bool open);
    void set_auto_combat_settings_open(bool open);
    /// "svip", "vip" or an empty text: the colour of the HUD portrait's frame.
    std::string vip_frame_tier() const;
    /// Shows or hides the performance overlay as the stored setting says.
    void refresh_debug_hud();
    /// Applies the stored render quality (on phones; nothing shows on a desktop).
    void refresh_quality();

    // ---- HUD pieces ---------------------------------------------------------------------------------
    eng::NodeRef<eng::ui::CanvasLayer> _hud_layer;
    /// The status bars (StatusBarsView) and the message log (MessageLogView).
    eng::NodeRef<> _hud_bars, _msg_log;
    eng::NodeRef<> _action_buttons, _side_buttons, _perf_hud, _compass, _pet_team_hud, _siege_hud, _world_banner;
    eng::NodeRef<eng::ui::Label> _gold_label;
    eng::NodeRef<eng::ui::Label> _toast_label;
    std::shared_ptr<eng::Tween> _toast_tween;
    eng::NodeRef<eng::ui::Label> _minor_timer_label;
    eng::NodeRef<> _death_dialog, _revive_btn, _ad_clear_cd_btn;
    int _revive_cd_shown = -1;
    eng::NodeRef<> _net_kick_dialog;

    // ---- rewarded ads and play-time guards ----------------------------------------------------------
    std::string _ad_flow;
    /// The one-shot timer that gives up on an ad that does not load (a child of the body).
    eng::NodeRef<eng::Timer> _ad_load_timer;
    bool _minor_kicked = false;
    bool _warned_15 = false;
    bool _warned_5 = false;
    double _compliance_recheck_timer = 0.0;
    int64_t _last_lifecycle_save_msec = -100000;
    double _login_guard_timer = LOGIN_GUARD_INTERVAL;
    bool _login_kicked = false;

    // ---- the loops' own state ------------------------------------------------------------------------
    bool _build_input_locked = false;
    bool _btns_visible_state = true;
    bool _btns_interactive = true;
    bool _pet_detail_state = false;
    double _lock_check_acc = 0.0;
    eng::NodeRef<eng::Node3D> _lock_target;
    double _lock_out_t = 0.0;

    // ---- signals ------------------------------------------------------------------------------------
    eng::Signal<> inventory_changed;
    eng::Signal<> skill_repo_changed;
    eng::Signal<> passive_loadout_changed;
    eng::Signal<> died;

    // ==== start-up and lifecycle ======================================================================
    void _notification(eng::AppNotice what) override;
    /// Saves at most once per 1500 ms of the monotonic clock.
    void _lifecycle_save();
    /// Applies the catalogue entry of the hero's id; nothing for an empty id.
    void _apply_character_config();

    // ==== character profile ===========================================================================
    /// Name, starting level, model, base stats, growth and birth skills of a catalogue entry.
    void apply_character(const eng::Dict& entry);
    /// The entry's starting items, once per body.
    void _grant_initial_items();
    const eng::Dict& get_character() const { return _character; }
    int64_t get_char_swap_left() const { return char_swap_left; }
    bool char_swap_ad_is_used() const { return char_swap_ad_used; }
    /// The ad flow under way is the swap top-up.
    bool char_swap_ad_loading() const { return _ad_flow == "char_swap"; }
    /// The one top-up of the swap count: at once with VIP, else by a rewarded ad.
    void request_char_swap_ad();
    void _grant_char_swap_ad();
    /// Redraws the settings screen's swap dialog, when there is one.
    void _refresh_char_swap_ui();
    /// Becomes another catalogue hero: look, base stats and growth; everything else stays.
    bool swap_character(const std::string& new_id);
    void _rebuild_character_model();
    void _remount_equipment_models();

    // ==== stat totals, critical hits and sets =========================================================
    double _total_stat(std::string_view key) const override;
    double _total_max_hp() const override;
    double _total_max_mana() const override;
    double _total_defense() const override;
    double _total_magic_resist() const override;
    double _total_attack() const;
    double _total_mana_regen() const;
    double _total_hp_regen() const override;
    double _total_crit_chance() const;
    double _total_crit_bonus() const;
    double _total_crit_multiplier() const;
    double get_crit_resist() const override;
    double get_crit_reduce() const override;
    double get_thorns_resist() const override;
    CritRoll roll_crit_damage(double base, eng::Node* target = nullptr) override;
    /// The types of the occupied slots: right hand, left hand, boots, hat, armour, accessory.
    std::vector<std::string> get_equipped_types() const;
    /// Distinct worn pieces of the set, counted now.
    int64_t get_set_count(std::string_view set_id) const;
    /// Recounts every set of the catalogue; true when an active tier changed.
    bool _refresh_set_bonus();
    /// The active tier from the last recount, else counted now.
    int64_t get_set_active(std::string_view set_id) const;
    int64_t get_set_piece_count(std::string_view set_id) const;
    /// The merged stats of every set's tiers from 2 to its active tier.
    /// @note Shared and kept until the next recount of the sets: read it, never change it.
    eng::Dict _set_bonus_stats() const;

    // ==== skill repository =============================================================================
    /// Rebuilds the repository from worn items, forged skills, sets and learned skills.
    void _refresh_skill_repo();
    int64_t passive_max_slots() const { return PASSIVE_MAX_SLOTS; }
    int64_t passive_slot_count() const;
    int64_t passive_locked_slot_count() const;
    /// The passive skills of the repository, in its order.
    eng::Array learned_passive_ids() const;
    /// Fits an existing loadout to the usable slots and the repository's passives.
    void _normalize_passive_equipped();
    /// Creates the loadout (every slot empty) when there is none, else fits it.
    void ensure_passive_loadout();
    /// The slot holding the skill, or -1.
    int64_t _passive_slot_index_of(std::string_view skill_id) const;
    int64_t _first_empty_passive_slot() const;
    /// Places a learned passive in a slot (an index outside the slots takes the first empty one).
    bool equip_passive_at(const std::string& skill_id, int64_t index);
    /// Swaps two slots; the source must hold a passive.
    bool move_passive_slot(int64_t from, int64_t to);
    bool unequip_passive_at(int64_t index);
    void _after_passive_loadout_change();
    /// One more ad slot (at most PASSIVE_AD_SLOTS), saved.
    bool unlock_passive_ad_slot();
    /// One more scroll slot (at most PASSIVE_SCROLL_MAX), saved.
    bool expand_passive_slot();
    /// Opens the next ad slot: at once with VIP, else by a rewarded ad.
    void request_unlock_passive_ad_slot();

    // ==== casting ======================================================================================
    /// Casts a skill of the repository; true when it happened. A paid cast may refund mana
    /// and repeat once for free SKILL_COMBO_DELAY later.
    bool cast_skill(const std::string& skill_id, bool free_cast = false);
    /// The cast itself: the refusals, the cost, the cooldown and the effect.
    bool _cast_skill_impl(const std::string& skill_id, bool free_cast);
    void clear_skill_cooldowns(std::string_view keep) override;

    // ==== input, movement and the loops ================================================================
    void _setup_input();
    /// The wanted walking direction in world space (unnormalised, y 0).
    glm::vec3 _movement_input() const;
    double facing_yaw() const override;
    void set_facing_yaw(double yaw);
    void _apply_gravity(double delta);
    void set_build_input_locked(bool locked) override;

    // ==== model, collision, attachments and animation ===================================================
    void _build_model();
    void _build_collision();
    void _setup_bone_attachments();
    void _equip_weapon(const std::string& hand, const std::string& model_type);
    void _unequip_weapon(const std::string& hand);
    void _apply_weapon_glow(eng::Node* w, const std::string& model_type, const std::string& hand);
    void _equip_hat_model();
    void _equip_armor_model();
    void _equip_accessory_model();
    void _unequip_hat_model();
    void _unequip_armor_model();
    void _unequip_accessory_model();
    /// Takes the item out of a hand as {type, stats, count}; empty when the hand holds nothing.
    eng::Dict _unequip_to_dict(const std::string& hand);
    void _play(const std::string& name);
    /// Stands the body up: every bone back at rest, then idle from its start.
    /// @note A clip keys only the bones it moves, so idle alone leaves the death's fall of the
    ///       whole body (keyed on the root bone) where the death clip left it.
    void _stand_up();
    /// The name the animation player knows the animation by, or "".
    std::string _resolve_anim(const std::string& name) const;
    void _set_looped(const std::vector<std::string>& names);
    void _on_anim_finished(std::string_view anim_name);
    static eng::AnimationPlayer* _find_animation_player(eng::Node* node);
    static eng::Skeleton3D* _find_skeleton(eng::Node* node);

    // ==== overhead labels, toasts and message lines ======================================================
    void _build_name_label();
    void _update_name_label();
    void _build_hp_label();
    void _build_stun_label();
    void _build_mana_shield_icon();
    void _build_taiji_icon();
    void _update_hp_label() override;
    void _update_stun_label() override;
    void _show_toast(const std::string& msg) override;
    void show_notice(const std::string& msg, std::string_view kind = "info") override;
    void _log_message(std::string_view kind, const std::string& text);

    // ==== level, experience and growth ===================================================================
    void _refresh_growth();
    void gain_exp(int64_t amount) override;
    void _apply_level_growth();
    void _play_level_up_effect();
    std::string _growth_summary() const;
    int get_level() const { return level; }
    int64_t get_exp() const { return _exp; }
    int64_t get_exp_to_next() const;
    double get_exp_ratio() const;
    void _update_hud() override;
    void _tick_anti_addiction(double delta);

    // ==== shield, stealth and floating numbers ============================================================
    void _apply_shield(double amount) override;
    double _absorb_by_shield(double amount) override;
    void _clear_shield();
    void _refresh_shield_visual();
    void _apply_stealth(double duration);
    /// Ends stealth, with the reason as a toast when it is not empty.
    void _break_stealth(const std::string& reason = {});
    bool is_stealthed() const override { return _stealth_timer > 0.0; }
    double stealth_time_left() const { return _stealth_timer; }
    void _update_stealth_visual();
    void _spawn_damage_text(double amount, bool is_crit = false, std::string_view first_elem = {});
    void _spawn_absorb_text(double amount);
    void _spawn_mana_absorb_text(double amount) override;
    void _spawn_burn_text(double amount) override;
    void _spawn_poison_text(double amount) override;
    void _spawn_heal_text(double amount) override;
    void _spawn_mana_text(double amount) override;

    // ==== damage intake, drains, death and healing ========================================================
    void _apply_hit_react(eng::Node* attacker);
    /// Away from the attacker, flat; the model's facing without one.
    glm::vec3 _hit_react_dir(eng::Node* attacker) const;
    /// Hit points up to the maximum; nothing while dead or under forbid heal.
    void _heal(double amount);
    /// Mana up to the maximum; a throttled gain joins the merged number of the second.
    void _restore_mana(double amount, bool throttled = false);

    // ==== basic attack and pickups ===========================================================================
    /// One basic attack: stealth ends, the cooldown, the hand, its animation and sound, the hit.
    void _attack();
    /// The attack button's and automatic combat's attack: `_attack` once the cooldown has run
    /// out, unless the hero is dead or a player screen other than the world map is open.
    void request_attack();
    /// The reach automatic combat gives the basic attack: 10 + the range stat for a bow
    /// with arrows held, else the melee reach (at least 0.8).
    double auto_basic_attack_range() const;
    /// Hits every enemy in the box in front of the hero.
    void _do_melee_damage(const std::string& hand);
    /// Sends one arrow from the hand that holds arrows.
    void _fire_arrow();
    bool pickup(const std::string& type_id, int64_t amount, const eng::Dict& stats) override;
    bool pickup(std::string_view type, int64_t count, const eng::Dict& stats) override;
    bool pickup(const char* type, int64_t amount = 1, const eng::Dict& stats = {}) {
        return pickup(std::string(type), amount, stats);
    }
    bool _build_pickup(const std::string& type, int64_t amount = 1);

    // ==== rewarded ads and the VIP test ====================================================================
    /// The `vip` flag or the time capsule's SVIP privilege.
    bool is_vip_active() const override;
    /// The store facade and the platform plug-in under the scene root, or null.
    TapTapSDK* _ttsdk() const;
    StorePlugin* _ttplug() const;
    void _start_ad_load_timer();
    /// The death dialog's ad button: at once with VIP, else by a rewarded ad (flow "clear_cd").
    void _on_ad_clear_cd_pressed();
    /// The daily dungeon's refresh: at once with VIP, else by a rewarded ad (flow "daily_refresh").
    void request_daily_dungeon_refresh_ad();
    /// One more town store slot: at once with VIP, else by a rewarded ad (flow "expand_store").
    void request_expand_store_ad();
    void _set_ad_btn_loading();
    void _clear_revive_cooldown();
    void _grant_daily_refresh();
    void _on_ad_cached(const std::string& space_id);
    void _on_ad_closed(int code, const std::string& token);
    void _on_ad_error(int code, const std::string& message);
    void _on_ad_load_timeout();
    void _end_ad_flow();

    // ==== time capsule ======================================================================================
    /// Exchanges two capsule cells; true when something moved.
    bool capsule_swap(int64_t cap_a, int64_t cap_b);
    void _refresh_capsule_ui();

    // ==== time-capsule transfers (game/inventory/capsule_transfers.cpp) ================================
    /// Every transfer is saved at once under an id both files record: a crash leaves each item
    /// on exactly one side once the next load settles the capsule's open transfers.
    bool capsule_deposit(int64_t inv_idx);
    bool capsule_place(int64_t inv_idx, int64_t cap_idx);
    bool capsule_take(int64_t cap_idx);
    bool _can_accept_item(const std::string& type) const;
    eng::Dict _capsule_envelope_of(int64_t slot) const;
    /// After the capsule holds `n` of backpack slot `slot` under transfer `id`: the slot lets
    /// them go and the transfer is finished.
    void _release_deposited(int64_t slot, int64_t n, const std::string& id);
    /// Writes one capsule cell as a new transfer; its id.
    std::string _capsule_write(int64_t cap_idx, const eng::Var& entry);
    /// The save's side of a transfer whose capsule side is written: the id joins the
    /// delivered ids, the save is written, and the capsule's tag is settled.
    void _finish_capsule_transfer(const std::string& id);
    /// Settles the capsule's open transfers against this record's delivered ids (held: the
    /// move stands; missing: the capsule takes its former entries back).
    void _settle_capsule_transfers();
    static eng::Dict _capsule_to_inventory_entry(const eng::Dict& entry);

    // ==== reward delivery (game/inventory/reward_delivery.cpp) ========================================
    static constexpr std::string_view TAPGIFT_PENDING_FILE = "user://tapgift_pending.json";
    static constexpr std::string_view TAPGIFT_GOLD_KEY = "gold";
    static constexpr int64_t DELIVERED_GIFT_IDS_KEPT = 64;
    /// The whole reward definition, or nothing when the backpack or the build bag lacks room.
    eng::Dict deliver_local_rewards(const eng::Array& rewards);
    eng::Dict try_static_redeem(const std::string& code);
    bool _static_code_require_met(std::string_view require) const;
    static std::string app_version();
    eng::Dict deliver_tapgift_rewards(const eng::Array& prizes);
    eng::Dict recover_tapgift_pending();
    /// Adds a gift beside those already waiting, under `id` or a fresh one; its id. `on_disk`
    /// tells whether the pending file holds it.
    /// @note When the file cannot be written the gift waits in memory and joins the file at its
    ///       next write; a recovery delivers it as well.
    std::string _write_tapgift_pending(const eng::Array& rewards, const std::string& id = {}, bool* on_disk = nullptr);
    /// Forgets the gifts waiting in memory (tests: a fresh process).
    static void _reset_held_gifts();
    void _clear_tapgift_pending();
    /// Takes one gift out of the pending file (the others stay).
    void _drop_tapgift_pending(const std::string& id);
    bool add_item_from_server(const std::string& type, const eng::Dict& stats, int64_t count);
    bool _deliver_build_item(const std::string& type, int64_t count);
    bool _build_bag_can_add(const std::string& type) const;
    bool can_receive_item_type(const std::string& type) const;
    bool has_inventory_space() const;
    void clear_inventory_slot(int64_t slot);
    /// Claims a server mail while the game runs on: {ok, msg} once the goods are in the save.
    eng::Future<eng::Dict> server_claim(const eng::Dict& mail);
    /// Resends the journalled server calls of a run that ended before their goods were saved;
    /// each lands once, whether its reply or its save was lost. {ok, settled}.
    eng::Future<eng::Dict> settle_server_outbox();
    eng::Task _server_claim_task(eng::Promise<eng::Dict> out, eng::Dict mail);
    eng::Task _settle_outbox_task(eng::Promise<eng::Dict> out);
    eng::Dict _take_withdrawn_item(const eng::Dict& reply, const std::string& key);
    /// Hands one unit of a backpack slot to the auctioneer's stash. The unit leaves the backpack
    /// in a save before the request goes out, journalled; a refusal brings it back. The deposit's
    /// reply ({uid, type, stats, qty} or an `error`, with `msg` for a local failure).
    /// @note A reply lost on the wire leaves the journal entry: the next settling pass finishes
    ///       the deposit or, when the server refuses it then, brings the unit back.
    eng::Future<eng::Dict> deposit_to_stash(int64_t slot, const std::string& key);
    eng::Task _deposit_task(eng::Promise<eng::Dict> out, int64_t slot, std::string key);
    /// Takes an item out of the stash into the backpack or build bag: {ok, msg, type, withdrawn}.
    /// @note An item the server let go but the bag refused waits in the gift pending file
    ///       (`withdrawn` true) and arrives with the next recovery.
    eng::Future<eng::Dict> withdraw_from_stash(const std::string& uid);
    eng::Task _withdraw_task(eng::Promise<eng::Dict> out, std::string uid);
    /// Puts a unit whose deposit was refused back (its old slot when it can), saves, and closes
    /// its journal entry once the save holds it.
    void _give_back_deposit(const eng::Dict& entry);
    void _credit_server_currency(const std::string& which, int64_t amount);
    /// Whether the save (or the pending file) holds the goods of a server call's key.
    bool _save_holds_server_key(const std::string& key) const;
    /// Marks a store gift as held by this save (oldest ids dropped past the limit).
    void _record_gift_id(const std::string& id);

    // ==== guards, aim lock, sounds and quest hooks =========================================================
    void _tick_login_guard(double delta);
    void _on_tap_logout_done();
    void _on_cloud_upload_kick();
    /// Once per body: resets the run state and opens the main menu.
    void _kick_to_main_menu(const std::string& reason);
    void _sfx_play(std::string_view event, double volume = 1.0);
    void _sfx_play_skill(std::string_view skill_id);
    /// Reports the level to the quests; every quest it makes ready is toasted and logged.
    void notify_quest_reach_level();
    /// A cleared dungeon floor: quests of that floor become ready, each with a toast and a log line.
    void notify_quest_dungeon_clear(int64_t floor);
    /// A cleared place (by scene id): its quests become ready, each with a toast and a log line.
    void notify_quest_dungeon_clear_scene(const std::string& scene_id);
    /// The way into the daily dungeon: from level 5, while the day has an entry left; the
    /// entry is spent and saved here, and the scene changes at the end of the frame.
    void enter_daily_dungeon();
    bool _lock_aim_enabled() const;
    bool _lock_target_valid() const;
    eng::Node3D* get_lock_target_node() const;
    double get_lock_out_remaining() const;
    void _update_lock_target(double step);
    /// Flat direction to the lock target; the model's forward when it stands on the hero.
    glm::vec3 _lock_aim_dir() const;
    /// Whom a cast aims at: the lock while lock aiming, else automatic combat's target.
    eng::Node3D* _skill_aim_target() const;
    /// Flat direction to the target; the model's facing when it is nearer than 0.1 m.
    glm::vec3 _aim_dir_to(const eng::Node* target) const;
    /// Calls `fn` on every summoned battle pet that still exists, in slot order.
    void _for_each_active_pet(const std::function<void(eng::Node*)>& fn) const;
    void _release_lock_target();
    void release_lock_target();
    // ---- taking the lock (game/player/player_aim_lock.cpp) ----
    static constexpr double LOCK_INDICATOR_SIZE = 1.6;
    static constexpr double LOCK_INDICATOR_LIFT = 0.06;
    static constexpr glm::vec4 LOCK_COLOR{1.0f, 0.35f, 0.1f, 0.95f};
    /// Locks the target when aim lock is on, no valid lock is held and it is a living, visible enemy.
    void _maybe_lock_target(eng::Node* target);
    void _attach_lock_indicator();
    /// The 128 × 128 orange ring and cross, drawn once for the run.
    static eng::TexturePtr _lock_crosshair_texture();
    /// The target last hit, while it exists and was hit within RECENT_ATTACK_MS.
    eng::Node* _valid_recent_attack_target() const;
    eng::NodeRef<eng::Node3D> _lock_indicator;
    void _toggle_inventory();
    void _toggle_skill_repo();
    void toggle_world_map();
    void toggle_build_bag();
    void _update_ui_stack();
    void _update_revive_btn();

    // ==== backpack (game/inventory/backpack.cpp) ======================================================
    /// Puts an item into the backpack; the slot used (the first of several), or -1 when there
    /// is no room. A stackable type joins the first unlocked stack of its type (its stats are
    /// dropped), else takes empty slots. With `defer_changed` the change notice is skipped.
    /// @note A type that does not stack, added with a count above 1, becomes that many single
    ///       records; it is refused whole when there are not that many empty slots. A count
    ///       below 1 is refused.
    int64_t _inventory_add(const std::string& type, const eng::Dict& stats, int64_t count = 1,
                           bool defer_changed = false) override;
    /// A record in `slot` of a known type that does not stack but counts several copies keeps
    /// one and sends the others to empty slots; the copies that find no room stay on it.
    /// @note Returns how many copies are still stacked on the record (0 when all were split).
    int64_t _split_single_copies(int64_t slot);
    int64_t _find_empty_slot() const;
    int64_t _inventory_used_count() const;
    int64_t _find_first_arrows_slot() const;
    /// The counts of every backpack record of the type `arrows` itself.
    int64_t _count_arrows() const;
    /// The arrows the hands hold (the hands whose kind is ARROWS): what a bow shoots.
    int64_t _held_arrows() const;
    /// A record counts as locked when its stats or the record itself carry the lock.
    static bool _item_locked(const eng::Var& record);
    bool is_item_locked(int64_t slot) const;
    bool set_item_locked(int64_t slot, bool locked);
    /// Brings a record's two lock flags into step (and its type into its stats); its stats.
    static eng::Dict _sync_lock_to_stats(const eng::Var& record);
    /// Removes the lock from stats that carry it; whether there was one.
    static bool _unlock_before_drop(eng::Dict stats);
    bool drop_item(int64_t slot);
    void inventory_swap(int64_t slot_a, int64_t slot_b);
    /// Merges stacks of one type and lock state, then moves every record toward slot 0; the slots freed.
    int64_t inventory_tidy();
    /// The tail of every backpack or equipment change: sets, skills, shield, HP and mana, the
    /// signal, the HUD.
    void _on_inventory_changed() override;
    static bool _skill_exists(std::string_view skill_id);
    /// Plays a sound file once on the body's own player; a new call replaces the sound playing.
    void _play_sfx(const std::string& path);
    /// Backpack slots still waiting for a rewarded ad (21 minus the unlocked, within 0..21).
    int64_t locked_ad_slot_count() const;
    int64_t backpack_total_slots() const;
    /// One ad-locked slot becomes usable; false when none is left or the backpack is at 216.
    bool unlock_ad_slot();
    /// The front ad-locked slot: at once with VIP, else by a rewarded ad (flow "unlock_slot").
    void request_unlock_ad_slot();
    /// Growth of the usable backpack by n slots; refused whole past the ceiling of 216.
    bool _grow_backpack(int64_t n);

    // ==== equipment slots (game/inventory/equipment_slots.cpp) ========================================
    /// Wears the backpack item of `slot` in `hand` ("right" or "left").
    bool equip_from_inventory(int64_t slot, const std::string& hand);
    bool unequip_to_inventory(const std::string& hand);
    void unequip_to_inventory_slot(const std::string& hand, int64_t target_slot);
    void swap_equipment_slots(const std::string& hand_a, const std::string& hand_b);
    bool drop_equipment(const std::string& hand);
    bool equip_boots_from_inventory(int64_t slot);
    bool unequip_boots_to_slot(int64_t target_slot = -1);
    bool drop_boots();
    bool equip_hat_from_inventory(int64_t slot);
    bool unequip_hat_to_slot(int64_t target_slot = -1);
    bool drop_hat();
    bool equip_armor_from_inventory(int64_t slot);
    bool unequip_armor_to_slot(int64_t target_slot = -1);
    bool drop_armor();
    bool equip_accessory_from_inventory(int64_t slot);
    bool unequip_accessory_to_slot(int64_t target_slot = -1);
    bool drop_accessory();
    bool is_equip_locked(std::string_view slot) const;
    bool set_equip_locked(std::string_view slot, bool locked);
    /// The item's level less the level reduction of the acting passives, at least 1.
    int64_t effective_required_level(const eng::Dict& stats) const;
    /// Whether the player's level reaches it; toasts the need when not.
    bool _can_equip_stats(const eng::Dict& stats);
    /// The first pairing rule the two hands' types would break, or "".
    static std::string _pair_error(std::string_view right_type, std::string_view left_type);
    /// The hand kind an item type is held as; NONE for a type no hand holds.
    static W _type_to_weapon_enum(std::string_view type);
    /// The worn stats of a slot name (shared); empty for any other name.
    eng::Dict _equip_stats_of(std::string_view slot) const;
    /// The equipment slot record of a slot name, or null.
    eng::Var _equip_slot_state(std::string_view slot) const;
    void _clear_equip_runtime();
    /// Restores one slot from a saved value; false when the value holds an item that this slot
    /// cannot keep (a type no hand holds), which the restore then puts into the backpack.
    bool _apply_equip_slot(std::string_view slot, const eng::Var& value);

    // ==== service panels, the save call and the gameplay lock (game/inventory/service_panels.cpp) ====
    bool show_redeem();
    void toggle_redeem();
    void set_redeem_open(bool open);
    /// The auctioneer who asks is not needed.
    bool show_market(eng::Node* auctioneer = nullptr);
    void toggle_market();
    void set_market_open(bool open);
    bool show_announcement();
    void toggle_announcement();
    void set_announce_open(bool open);
    void _set_redeem_visible(bool open);
    void _set_market_visible(bool open);
    void _set_announce_visible(bool open);
    bool show_operation_guide();
    void close_operation_guide();
    bool operation_guide_open() const;
    /// Shows a pending announcement as soon as no screen is open (3600 frames at most).
    void maybe_show_announcement();
    void show_welcome();
    /// Whether any player screen is open (the operation guide is none).
    bool panel_open() const override;
    /// A player screen other than the world map is open.
    bool gameplay_locked() const;
    /// Whether the screen a HUD field holds is open (false for a field of no screen).
    bool screen_open(eng::NodeRef<> Player::*ui) const;
    bool siege_report_open() const;
    bool pet_detail_open() const;
    void open_pet_detail(const std::string& uid);
    /// Closes every open screen but the one of `keep` (the exclusivity rule of the screens).
    void _close_other_panels(std::string_view keep);
    /// The screen of `ui` for an opener: built now when the HUD left it for its first opening.
    /// @note Null when the body has no such screen. Readers that only redraw a screen while it
    /// is open read the field: a screen never opened has nothing to redraw.
    eng::Node* _screen(eng::NodeRef<> Player::*ui);
    /// Redraws the quest screen, the shop and the inventory's gold line, each only while open.
    void _refresh_panels();
    void _update_msg_log_visibility();
    /// Writes the whole save for the current scene and asks for a cloud upload; whether the
    /// save reached the disk.
    bool save_now() override;
    /// A panel's visibility setter by its key: writes the flag, shows or hides the screen
    /// (with the quest dialog's, pet warehouse's and codex's extras on hiding) and brings the
    /// message log up to date.
    void _set_panel_visible(std::string_view key, bool open);
    void _set_inventory_visible(bool v);
    void _set_skill_repo_visible(bool v);
    void _set_settings_visible(bool v);
    void _set_auto_combat_visible(bool v);
    void _set_quest_visible(bool v);
    void _set_quest_dialog_visible(bool v);
    void _set_shop_visible(bool v);
    void _set_pet_warehouse_visible(bool v);
    void _set_pet_keeper_visible(bool v);
    void _set_city_lord_visible(bool v);
    void _set_maple_lord_visible(bool v);
    void _set_north_waste_lord_visible(bool v);
    void _set_frost_lord_visible(bool v);
    void _set_time_capsule_visible(bool v);
    void _set_quest_turnin_visible(bool v);
    void _set_daily_dungeon_visible(bool v);
    void _set_apprentice_knight_visible(bool v);
    void _set_codex_visible(bool v);
    void _set_world_map_visible(bool v);
    void _set_forge_visible(bool v);
    void _set_world_boss_board_visible(bool v);
    void _set_town_visible(bool v);
    void _set_citizen_visible(bool v);
    /// Only the flag and the hot bar: the message log follows the build input lock.
    void _set_build_bag_visible(bool v);

    // ==== service openers, build editing and the citizen screen (game/inventory/service_openers.cpp) ==
    // Each opener answers false (opening nothing) without its screen, and the lords' and the
    // town's also during a siege of the scene ("攻城期间无法对话").
    void _play_idle_unless_attacking();
    void set_build_bag_open(bool open);
    /// Starts build editing with the bag open: "此处无法建造" where no placer runs edit mode.
    void enter_build_edit();
    void exit_build_edit() override;
    /// One build item of the type from the bag ("没有该建造物了" when it holds none).
    void start_build_placing(const std::string& type);
    void start_edit_mode();
    /// Opens the citizen screen on the citizen of the uid; false without such a citizen.
    bool show_citizen_panel(eng::Node* citizen, const std::string& uid) override;
    void set_citizen_open(bool open);
    /// Opens the giver's shop; false (silently) while its unlock quest is not done.
    bool show_shop(eng::Node* speaker, const std::string& giver_id);
    void set_shop_open(bool open);
    bool show_pet_keeper(eng::Node* keeper = nullptr);
    void set_pet_keeper_open(bool open);
    bool show_city_lord(eng::Node* npc);
    bool show_maple_city_lord(eng::Node* npc);
    bool show_north_waste_city_lord(eng::Node* npc);
    bool show_frost_city_lord(eng::Node* npc);
    void set_city_lord_open(bool open);
    void set_maple_city_lord_open(bool open);
    void set_north_waste_city_lord_open(bool open);
    void set_frost_city_lord_open(bool open);
    bool show_town_panel();
    /// The city hall's touch: the town screen, which carries the four-city teleport row.
    bool show_city_hall_teleport() override;
    void set_town_open(bool open);
    void set_city_hall_teleport_open(bool open);
    /// The board lists every region; the region asked about is not needed.
    bool show_world_boss_board(const std::string& region_id, const std::string& title);
    void set_world_boss_board_open(bool open);
    bool show_daily_dungeon(eng::Node* mentor = nullptr);
    void set_daily_dungeon_open(bool open);
    bool show_apprentice_knight(eng::Node* knight);
    void set_apprentice_knight_open(bool open);
    bool show_forge(eng::Node* blacksmith = nullptr);
    void set_forge_open(bool open);
    bool show_time_capsule();
    /// Opening reads the chest from its store; closing writes it and starts its cloud upload.
    void set_time_capsule_open(bool open);

    // ==== the city teleport (game/inventory/city_teleport.cpp) ========================================
    /// The arrival point in a main city, by its scene's base name; (0, 0, 0) for any other scene.
    static glm::vec3 city_teleport_arrival(std::string_view target_scene);
    /// Pays `cost` and travels to the city at the end of the frame, saving first; false (with a
    /// toast) when dead, for a scene the game does not know, or short of gold, and false
    /// silently while another departure is under way.
    bool teleport_to_city(const std::string& target_scene, const std::string& label = {},
                          int64_t cost = CITY_TELEPORT_COST);
    bool maple_teleport_unlocked() const;
    bool north_waste_teleport_unlocked() const;
    bool green_teleport_unlocked() const;
    bool frost_teleport_unlocked() const;

    // ==== forge hooks (game/inventory/forge_hooks.cpp) =================================================
    /// Takes `count` units (at least 1) of the type from the usable backpack slots, first slot
    /// first; false, taking nothing, when they hold fewer.
    bool consume_item_type(const std::string& type, int64_t count = 1);
    /// Empties the equipped slot ("right", "left", "boots", "hat", "armor", "accessory").
    void forge_destroy_equipped(std::string_view slot);
    /// Mounts the equipped slot's model again after a forging step changed it.
    void forge_refresh_slot(std::string_view slot);

    // ==== death and revive (game/player/player_death.cpp) ==============================================
    /// The death dialog DEATH_DIALOG_DELAY after the death.
    void _on_died();
    /// Seconds as "%d:%02d", taken up to the next whole second and to at least 0.
    static std::string _format_cd_text(double seconds);
    /// Revives the dead body where it fell; false while alive or cooling down.
    bool revive_in_place();
    void _on_revive_in_place_pressed();
    /// Drops the run for the main menu, saving nothing.
    void _on_death_confirm();

    // ==== the name (game/player/player_name.cpp) ========================================================
    std::string _name_text() const;
    /// Renames the hero (trimmed, at most PLAYER_NAME_MAX characters); false for an empty
    /// name and (with a toast) for a banned word. Completes the first active rename quest.
    bool set_player_name(const std::string& new_name);

    // ==== the player record (game/inventory/player_record.cpp) ========================================
    eng::Dict collect_save_state(std::optional<glm::vec3> position_override = std::nullopt) override;
    /// Restores the unique characters and the player from a save record.
    void apply_saved_state(const eng::Dict& data, bool restore_transform = true);
    /// Two physics steps from now, moves the body out of overlapping geometry.
    void ensure_clear_position();
    eng::Array _quick_bindings_state() const;
    eng::Array _restore_quick_bindings(const eng::Array& saved) const;
    void _sync_action_buttons();
    void _apply_unique_npc_states();
    eng::Dict _auto_combat_state() const;
    /// { level, pet_score, enhance } of a save record; zeros for what it cannot read.
    static eng::Dict leaderboard_scores_from_save(const eng::Dict& save);
    /// The highest `enh` among the stats of an equip map's records; 0 for anything else.
    static int64_t _max_enhance_in_equip_dict(const eng::Var& value);

    // ==== pet lists of the record (game/inventory/pet_lists.cpp) ======================================
    static eng::Dict _pet_entry_state(const eng::Dict& entry);
    eng::Array _pet_warehouse_state() const;
    eng::Array _pet_storage_state() const;
    eng::Var _active_pet_state();
    eng::Array _pet_slots_state() const;
    eng::Array _pet_recalled_state() const;
    static eng::Array _restore_pet_warehouse(const eng::Var& saved);
    static eng::Array _restore_pet_storage(const eng::Var& saved);
    int64_t _find_pet_index(const std::string& uid, const std::string& type) const;
    /// A fresh uid when the entry's is empty or already seen; the uid joins the seen set.
    static void _ensure_pet_uid(eng::Dict entry, eng::Dict& seen);
    void _restore_summoned_pet_slot(int slot, const std::string& uid);

    // ==== pet roster (game/inventory/pet_roster.cpp) ==================================================
    bool add_pet_to_warehouse(const std::string& type_id, int64_t level = 1);
    /// `target` "warehouse" or "storage"; with `consume` a scroll is taken and the game saved.
    bool expand_pet_capacity(std::string_view target, bool consume = true);
    /// { ok, slot } or { ok false, reason } for battle slot 2 or 3.
    eng::Dict unlock_battle_slot(int64_t target, bool consume = true);
    void _merge_pet_state_into_warehouse(const eng::Dict& state);
    void _summon_pet_at_slot(int slot, int64_t warehouse_index);
    int64_t _max_pet_level() const;
    /// The name a pet's texts show: its own, else "宠物".
    static std::string _pet_shown_name(const eng::Dict& entry);
    /// The warehouse screen's refresh, and with `detail` the detail window's too.
    void _refresh_pet_screens(bool detail = false);

    // ==== battle slots (game/inventory/pet_slots.cpp) =================================================
    /// The live warehouse entry of the uid; empty for "" or a uid the warehouse lacks.
    eng::Dict pet_entry_by_uid(const std::string& uid) const;
    int _first_empty_pet_slot() const;
    /// The slot (locked or not) that holds the uid; -1 for none or "".
    int pet_slot_of_uid(const std::string& uid) const;
    eng::Node* _active_pet_by_uid(const std::string& uid) const;
    /// Deploys a warehouse pet to a battle slot (moving it from another slot); false with a toast when refused.
    bool set_pet_slot(int slot, const std::string& uid);
    /// The entry's pet into the first empty unlocked slot, else slot 0.
    void summon_pet(const eng::Dict& entry);
    /// Forgets the slot's body and dismisses it, without writing its state back.
    void _release_active_pet_at(int slot);
    /// Writes the slot's body back and dismisses it; with `clear_slot` the slot is emptied too.
    void dismiss_pet_slot(int slot, bool clear_slot = true);
    void dismiss_pet() { dismiss_pet_slot(0); }
    void dismiss_all_pets();
    bool is_pet_recalled(int slot) const;
    /// Recalls the slot's pet (it keeps the slot) or brings it back.
    bool set_pet_recalled(int slot, bool recalled, bool notify = true);
    /// Takes `count` items of the type only when all are there (ignoring item locks).
    bool _consume_item_by_type(const std::string& type, int64_t count) { return consume_item_type(type, count); }
    bool _has_item_type(const std::string& type) const;

    // ==== roster operations (game/inventory/pet_care.cpp) =============================================
    static constexpr const char* PET_SLOT_SCROLL = "pet_slot_scroll";
    static constexpr const char* PET_STORAGE_SCROLL = "pet_storage_scroll";
    static constexpr const char* PET_REVIVE_POTION = "pet_revive_potion";
    /// 50 + 20 × level; 0 for a uid the warehouse lacks.
    int64_t pet_revive_cost(const std::string& uid) const;
    static double _pet_estimate_max_hp(const eng::Dict& entry);
    bool revive_pet(const std::string& uid, bool by_gold = false);
    bool store_pet(const std::string& uid);
    bool retrieve_pet(const std::string& uid);
    bool pet_is_locked(const std::string& uid) const;
    bool pet_set_locked(const std::string& uid, bool locked);
    bool pet_toggle_locked(const std::string& uid) { return pet_set_locked(uid, !pet_is_locked(uid)); }
    bool pet_release(const std::string& uid);
    /// { ok, name, synth_count, eggs } or { ok false, reason }.
    eng::Dict pet_recycle(const std::string& uid);
    bool pet_rename(const std::string& uid, const std::string& new_name);
    /// Takes the pet out of the warehouse for good: its slot is dismissed first.
    void _remove_pet_from_warehouse(const std::string& uid);

    // ==== synthesis and hatching (game/inventory/pet_synthesis.cpp) ====================================
    eng::Dict pet_synthesize(const std::string& main_uid, const std::string& sub_uid, bool silent = false);
    eng::Array pet_synth_eligible_subs(const std::string& main_uid) const;
    eng::Dict batch_synthesize_into_main(const std::string& main_uid);
    eng::Dict batch_hatch_pet_eggs();

    // ==== pet gear and skills (game/inventory/pet_gear.cpp) ===========================================
    bool pet_equip_from_inventory(const std::string& uid, int64_t index, const std::string& hand);
    bool pet_unequip_to_inventory(const std::string& uid, const std::string& hand, int64_t index = -1);
    void pet_swap_equip(const std::string& uid, const std::string& hand_a, const std::string& hand_b);
    static bool _pet_hand_accepts(std::string_view hand, std::string_view item_type);
    int64_t pet_effective_required_level(const std::string& uid, const eng::Dict& stats) const;
    int64_t _pet_equip_level_reduce(const std::string& uid) const;
    bool _pet_can_equip_stats(const std::string& uid, const eng::Dict& stats) const;
    void _sync_pet_instance(const eng::Dict& entry);
    eng::Array pet_skill_slots(const std::string& uid) const;
    eng::Array pet_skill_slot_locks(const std::string& uid) const;
    /// { success, aptitude, roll, index, replaced, unlocked, name }; the book is spent once it is one.
    eng::Dict pet_learn_skill(const std::string& uid, int64_t index);
    eng::Dict _pet_roll_learn_offline(eng::Dict entry, const std::string& skill_id);
    /// { success, exp, level, before_level, name }.
    eng::Dict pet_use_exp_potion(const std::string& uid, int64_t index);
    static void _clear_dropped_pet_gear(eng::Dict entry, const std::vector<std::string>& hands,
                                        const std::vector<int64_t>& indices);
    /// What the owner last hit and when (ms): a pet summoned within RECENT_ATTACK_MS takes it on.
    eng::NodeRef<> _recent_attack_target;
    int64_t _recent_attack_at = 0;

    // ==== reports of the pets on the field (game/inventory/pet_reports.cpp) ==========================
    void _on_pet_died(eng::Node* body, const std::vector<std::string>& dropped_slots,
                      const std::vector<int64_t>& dropped_indices) override;
    void _on_pet_despawned(eng::Node* body) override;
    void _on_pet_gain_exp(eng::Node* body, int64_t amount, int64_t level_before) override;
    void notify_pack_attacked(eng::Node* attacker, double amount, const std::string& exclude_uid) override;
    std::string owner_shown_name() const override { return player_name; }
    void notify_pets_attack_target(eng::Node* target) override;
    /// The warehouse index of a pet body's entry: by its uid, else (a body without one) the
    /// first entry of its type; -1 when there is none.
    int64_t _pet_index_of_body(eng::Node* body) const;

    // ==== automatic-combat settings (game/inventory/auto_combat_settings.cpp) =========================
    static eng::Dict _normalize_auto_combat_config(const eng::Var& raw);
    eng::Dict get_auto_combat_config() const;
    void set_auto_combat_config(const eng::Dict& config);
    void toggle_auto_combat();
    void set_auto_combat_enabled(bool enabled);
    void _refresh_auto_hud();
    bool is_auto_target_allowed(const eng::Node* target) const override;
    int auto_skill_slot_max() const { return AUTO_SKILL_SLOT_MAX; }
    bool is_auto_skill_slot_unlocked(int index) const;
    int auto_skill_slot_level_require(int index) const;
    int auto_skill_slots_unlocked() const;
    bool can_unlock_next_skill_slot() const;
    bool unlock_next_skill_slot();

    // ==== return point, cities and grants (game/inventory/return_point.cpp) ===========================
    bool has_return_point() const { return !bound_return_scene.empty(); }
    void register_return_point();
    bool owns_lord_manor() const;
    bool is_city_registered(std::string_view scene_suffix) const;
    void bind_return_point(const std::string& scene_path, const glm::vec3& pos) override;
    void clear_return_point() override;
    void grant_accept_items(const std::string& quest_id);
    /// Item type → count granted; empty when nothing was.
    eng::Dict grant_dungeon_record_rewards();

    // ==== item use and cooldowns (game/inventory/item_use.cpp) ========================================
    /// Uses one item of a backpack slot; false (with at most a toast) when refused.
    bool use_potion(int64_t slot);
    double item_cooldown_left(std::string_view type) const;
    bool is_item_ready(std::string_view type) const { return item_cooldown_left(type) <= 0.0; }

    // ==== gold and shop trades (game/inventory/shop_trades.cpp) =======================================
    void add_gold(int64_t amount);
    bool spend_gold(int64_t amount);
    void _update_gold_label();
    bool buy_shop_item(const std::string& giver_id, int64_t index, bool silent = false, bool batch = false);
    bool sell_shop_item(int64_t slot, const std::string& giver_id, int64_t count = 1);
    bool buyback_sold_item(const std::string& type, const eng::Dict& stats, int64_t count, int64_t unit_price);
    int64_t shop_bought_count(const std::string& giver_id, int64_t index) const;
    void add_shop_bought(const std::string& giver_id, int64_t index, int64_t n = 1);
    int64_t shop_bought_weekly_count(const std::string& giver_id, int64_t index);
    void add_shop_bought_weekly(const std::string& giver_id, int64_t index, int64_t n = 1);
    static int64_t _week_now();
    void _rollover_weekly();

    // ==== quest hooks (game/inventory/quest_hooks.cpp) ================================================
    void notify_quest_kill(const std::string& type_id);
    void _auto_claim_refugee_deferred(const std::string& quest_id);
    /// Claims a refugee's finished chain when the refugee rules call it claimable: pays the
    /// reward and saves; whether the quest is DONE now.
    bool claim_refugee_chain(const std::string& quest_id);
    bool quest_dialog_is_done_chat() const;
    /// Advances the active quests of an action kind, toasting and logging each change.
    void notify_quest_action(std::string_view kind);
    /// Claims a ready quest and pays every reward, then takes on the next link of its line;
    /// false (nothing paid) unless it is ready, and (with a toast) when the backpack lacks
    /// room for its items.
    bool grant_quest_reward(const std::string& quest_id) override;
    /// Pays a quest that has just become DONE everything its dialog promised (gold,
    /// experience, items, extra rewards), toasts and logs it, takes on the next link of its
    /// line and saves when items moved.
    /// @note Also for a quest that completes without a claim (the rename): it is paid here,
    ///       once, as its completion happens once.
    void _pay_quest_reward(const std::string& quest_id);
    void _grant_extra_rewards(const std::string& quest_id);
    void _auto_accept_next(const std::string& quest_id);
    /// "背包空间不足，需要 %d 个空格" when the usable backpack cannot take the items ({type,
    /// count} records; build items need none), else "".
    std::string _backpack_room_refusal(const eng::Array& items) const;
    /// Puts the frost lord's manor grant back on offer once the town has no lord manor.
    void reconcile_lord_manor_quest() override;
    /// Opens the quest dialog on what the giver has to say now (or on one quest's topic),
    /// closing every other panel and remembering the service screen it came from.
    bool show_quest_dialog(eng::Node* speaker, const std::string& giver_id);
    bool show_quest_topic(eng::Node* speaker, const std::string& giver_id, const std::string& quest_id,
                          const std::string& key);
    bool _open_quest_dialog(eng::Node* speaker, const std::string& giver_id, const std::string& quest_id,
                            const std::string& key);
    /// With false: hides the dialog and reopens the service screen it came from.
    void set_quest_dialog_open(bool open);
    void _return_from_quest_panel();
    /// Which report a list of changed quests came from: it decides the messages.
    enum class QuestReport { Action, Level, DungeonFloor, DungeonInstance };
    void _tell_quest_changes(const eng::Array& changed, QuestReport report);
    void notify_pet_level(int64_t pet_level);
    void notify_capacity_quests();
    void notify_apprentice_knight_level();
    /// After an automatic acceptance: the level, pet level, capacities and knight level again.
    void _catch_up_level_quests();
    /// The apprentice knight's level: his body in the scene, else his saved state, else 0.
    int64_t _apprentice_knight_level() const;

private:
    /// A new ground pickup, not yet in the world; null when none can be made (or the body
    /// stands in no scene), so a drop can refuse before it changes anything.
    std::unique_ptr<eng::Node> _make_ground_pickup() const;
    /// Gives the pickup the item (`amount` only when above 0) and puts it into the player's
    /// scene, 1.5 m in front of the player and 0.5 m up.
    void _place_ground_pickup(std::unique_ptr<eng::Node> pickup, const std::string& type, const eng::Dict& stats,
                              int64_t amount);
    /// Drops what the boots, hat, armour or accessory slot holds.
    bool drop_armor_family(std::string_view slot);
    /// The backpack's usable slots after a restore, with the ad-unlocked slots they imply.
    void restore_backpack(const eng::Dict& record);
    void restore_pets(const eng::Dict& record);
    bool _announce_waiting = false;

public:
    // ==== the combat unit role ===========================================================================
    std::string character_id() const override { return character_id_; }
    bool is_dead() const override { return _dead; }
    eng::Array skill_repo() const override { return skill_repo_; }
    eng::Var passive_equipped() const override { return passive_equipped_; }
    eng::Node3D* facing_model() const override;
    double model_y_offset() const override { return model_y_offset_; }
    double move_speed() const override { return move_speed_; }
    double reach_radius() const override { return _capsule_r; }
    PetSlots active_pets() const override;
    std::string body_model_path() const override { return _model_path; }
    double body_model_scale() const override { return model_scale; }
    int64_t unit_level() const override { return level; }
    void apply_stun(double seconds) override;
    void _die() override;
    void _end_stealth_by_hit() override;
    void _on_hit_counted(eng::Node* attacker, double amount) override;
    void _spawn_shield_absorb_text(double absorbed) override { _spawn_absorb_text(absorbed); }
    void _on_hp_lost(const HitReport& hit) override;
    void _on_hit_survived(eng::Node* attacker) override { _apply_hit_react(attacker); }

protected:
    void _ready() override;
    void _physics_process(double delta) override;
    void _process(double delta) override;

private:
    /// Turns the model toward a horizontal direction, by the rule of the camera mode.
    void turn_model_toward(const glm::vec3& direction, double delta, bool auto_facing);
    /// Shortest-arc interpolation of the model's yaw toward the yaw facing `direction`.
    void lerp_model_yaw(const glm::vec3& direction, double weight);
    /// The shared tail of the three slot models: mount record, load, place, repair.
    void mount_slot_model(eng::BoneAttachment3D* point, const std::string& type, int slot_kind);
    /// A rising number over the hero, left in the scene where it appeared.
    void spawn_floating_text(const std::string& text, int font_size, int outline, glm::vec3 colour, float height,
                             float rise, double seconds);
    /// The hand holding arrows ("right", "left"), or "" when neither holds one.
    std::string arrow_hand() const;
    /// What the basic attack swings or shoots with: the hand ("right", "left", "both"),
    /// its kind and its stats.
    struct AttackHand {
        std::string hand = "right";
        W kind = W::NONE;
        eng::Dict stats;
    };
    AttackHand attack_hand() const;
    /// The shared start of both rewarded-ad flows, from the minors' refusal on; false when refused.
    bool begin_ad_flow(const std::string& flow, const std::string& space_id, const char* reward_name,
                       const char* reward_amount, const char* minor_refusal);
    /// The flow's own start: the flow name, the loading state, the timer and the load call.
    void _start_ad_flow(const std::string& flow, const std::string& space_id, const char* reward_name,
                        const char* reward_amount);

    double move_speed_ = 4.0;
    double model_y_offset_ = 3.14159265358979323846;
    std::string character_id_;
    eng::Array skill_repo_;
    eng::Var passive_equipped_;
    eng::ConnectionId anim_finished_connection_ = 0;
    /// An attack whose clip did not start: the attack ends with its cooldown instead.
    bool attack_without_clip_ = false;
    /// The set bonus of the tiers of the last recount (every stat total reads it).
    mutable eng::Dict set_bonus_cache_;
    mutable bool set_bonus_cached_ = false;
};

}  // namespace game
