/*
 * Builds the hero's body when it enters a scene and handles its lifecycle saves and pet handles.
 * The constructor only copies tunable values; `_ready` does the rest in a fixed order: settings,
 * character profile, vital values, an empty run state, model and labels, HUD, then the refreshes
 * that read all of these. The store plug-in, the animation player and the SDK are optional, and
 * their signals are connected only when they exist. Save notices go through one time-gated method.
 * The pet methods share `_active_pets`, whose handles may turn null when a pet is gone.
 */
#include "game/player/player.h"

#include <algorithm>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/render/animation_player.h"
#include "engine/render/sprite3d.h"
#include "game/base/character_catalog.h"
#include "game/base/cloud_buffer.h"
#include "game/codex/codex_state.h"
#include "game/combat/damage_intake.h"
#include "game/combat/effects_made_ahead.h"
#include "game/items/item_db.h"
#include "game/player/player_hud.h"
#include "game/settings/quality_settings.h"
#include "game/settings/settings.h"
#include "game/settings/settings_audio.h"
#include "game/store_platform/store_plugin.h"
#include "game/store_platform/taptap_config.h"
#include "game/store_platform/taptap_sdk.h"

namespace game {

namespace {

/// A close request right after a focus-out save finds that save still fresh.
constexpr int64_t LIFECYCLE_SAVE_GAP_MSEC = 1500;

}  // namespace

std::string Player::AD_CLEAR_CD_SPACE_ID() { return taptap_config::AD_CLEAR_CD_SPACE_ID(); }
std::string Player::AD_UNLOCK_SLOT_SPACE_ID() { return taptap_config::AD_UNLOCK_SLOT_SPACE_ID(); }

// Each field passes its current value as the fallback, so a key missing from `exports` keeps the
// default from the class.
Player::Player(const eng::Dict& exports) : eng::CharacterBody3D("Player") {
    move_speed_ = eng::num(exports, "move_speed", move_speed_);
    rotation_lerp = eng::num(exports, "rotation_lerp", rotation_lerp);
    turn_speed = eng::num(exports, "turn_speed", turn_speed);
    model_scale = eng::num(exports, "model_scale", model_scale);
    model_y_offset_ = eng::num(exports, "model_y_offset", model_y_offset_);
    arrow_scene = eng::text(exports, "arrow_scene", arrow_scene);
    attack_cooldown = eng::num(exports, "attack_cooldown", attack_cooldown);
    base_attack = eng::num(exports, "base_attack", base_attack);
    melee_range = eng::num(exports, "melee_range", melee_range);
    max_hp = eng::num(exports, "max_hp", max_hp);
    max_mana = eng::num(exports, "max_mana", max_mana);
    player_name = eng::text(exports, "player_name", player_name);
    // Levels start at 1: an export of 0 or -3 becomes 1. The clamp is done in 64 bits, before the
    // narrowing to int.
    level = int(std::max<int64_t>(1, eng::whole(exports, "level", level)));
    character_id_ = eng::text(exports, "character_id", character_id_);
}

Player::~Player() = default;

eng::Dict Player::default_auto_combat_config() {
    return eng::Dict{{"auto_attack", true},       {"auto_skill", false},     {"auto_potion", false},
                     {"auto_patrol", false},      {"skill_order", eng::Array()}, {"hp_threshold", 40.0},
                     {"mana_threshold", 30.0},    {"item_unlocked_slots", eng::Array()}};
}

// ---- start-up ---------------------------------------------------------------------------------

void Player::_ready() {
    add_to_group("player");
    add_to_group("target");

    // The settings file is read once per run, by whoever starts first.
    settings::load_all();
    settings::ensure_buses();

    quality_settings::apply(*tree());

    // Comes before the maxima and the model are worked out, because the profile supplies the base
    // stats, the growth and the model they depend on.
    _apply_character_config();

    _refresh_growth();

    // No loadout exists yet, so every passive of the repository counts toward the maxima.
    _hp = _total_max_hp();
    _mana = _total_max_mana();

    // From here to the grant the run state is reset, so gold, backpack or loadout written before
    // the body enters the scene is lost. A save record has to be applied after this method.
    inventory_capacity = INVENTORY_SIZE;
    ad_slots_unlocked = 0;
    passive_equipped_ = eng::Var();
    passive_ad_unlocked = 0;
    passive_scroll_expand = 0;
    gold = 0;
    inventory.clear();
    inventory.resize(INVENTORY_SIZE);

    // Before the screens exist: the change notices of the grant reach nobody, and the
    // screens read the backpack when they are built.
    _grant_initial_items();

    _setup_input();

    _build_model();

    _build_collision();

    if (std::unique_ptr<eng::Node> controller = player_hud::make_auto_combat()) {
        controller->set_name("AutoCombat");
        // `add_child` takes ownership; the raw pointer it returns is what the handle and the cast
        // use, since `controller` is empty after the move.
        eng::Node* node = add_child(std::move(controller));
        _auto_controller = node;
        if (auto* control = dynamic_cast<AutoCombatControl*>(node)) control->setup(this);
    }

    _build_name_label();
    _build_hp_label();
    _build_stun_label();
    _build_mana_shield_icon();
    _build_taiji_icon();

    _setup_bone_attachments();

    player_hud::build_hud(*this);
    if (StorePlugin* plugin = _ttplug()) {
        plugin->onAdCached.connect([this](const std::string& space_id) { _on_ad_cached(space_id); }, this);
        plugin->onAdClosed.connect([this](int code, const std::string& token) { _on_ad_closed(code, token); }, this);
        plugin->onAdError.connect([this](int code, const std::string& message) { _on_ad_error(code, message); },
                                  this);
    }

    if (eng::AnimationPlayer* anim = _anim.get()) {
        _set_looped({"idle", "walk"});
        anim_finished_connection_ =
            anim->animation_finished.connect([this](std::string_view name) { _on_anim_finished(name); }, this);
        _play("idle");
    }

    // The offset is a turn about the vertical axis, not a height; its default of pi faces the
    // model half a turn round.
    if (eng::Node3D* model = _model.get()) model->set_rotation({0.0f, float(model_y_offset_), 0.0f});

    _arrow_scene = _usable_arrow_scene(arrow_scene.empty() ? std::string(ARROW_SCENE_PATH) : arrow_scene);

    // The set bonus comes first because the skill repository is rebuilt from the sets too, and the
    // effects made ahead need the finished repository.
    _refresh_set_bonus();

    _refresh_skill_repo();
    made_ahead::for_body(this, skill_repo());

    _update_hud();

    if (TapTapSDK* sdk = taptap_sdk(tree())) {
        sdk->logout_done.connect([this] { _on_tap_logout_done(); }, this);
        sdk->cloud_upload_kick.connect([this] { _on_cloud_upload_kick(); }, this);
    }
}

void Player::_apply_character_config() {
    if (character_id_.empty()) return;
    const CharacterEntry entry = character_catalog::get_character(character_id_);
    // An unknown id is logged and changes nothing: the body goes on with its exported values.
    if (entry.empty()) {
        eng::log::error("未知角色 id: " + character_id_);
        return;
    }
    apply_character(entry.record());
}

// ---- lifecycle saves --------------------------------------------------------------------------

void Player::_notification(eng::AppNotice what) {
    switch (what) {
        // A phone may kill an app in the background without another word: save on the way out.
        case eng::AppNotice::FocusOut:
            if (cloud_buffer::is_android()) _lifecycle_save();
            break;
        case eng::AppNotice::CloseRequest: _lifecycle_save(); break;
    }
}

void Player::_lifecycle_save() {
    const int64_t now = eng::clock::ticks_msec();
    // With a save noted at 10000, a request at 11200 is dropped (1200 < 1500) and one at 11500
    // goes through. The field starts at -100000, so the first request passes even at tick 0.
    if (now - _last_lifecycle_save_msec < LIFECYCLE_SAVE_GAP_MSEC) return;
    // Noted before the attempt: a refused save also opens the window.
    _last_lifecycle_save_msec = now;
    save_now();
}

// ---- pets -------------------------------------------------------------------------------------

eng::Node* Player::_active_pet() {
    if (_active_pets.empty()) return nullptr;
    eng::Node* pet = _active_pets[0].get();
    // Drops the dead handle but keeps the entry, so the list's length and the other slots' indices
    // stay as they were.
    if (!pet) _active_pets[0].reset();
    return pet;
}

void Player::set_active_pet(eng::Node* pet) {
    if (_active_pets.empty()) _active_pets.resize(1);
    _active_pets[0] = eng::NodeRef<>(pet);
}

// `fn` gets no slot number and is not called for empty slots. It must not resize `_active_pets`,
// which would invalidate the running loop.
void Player::_for_each_active_pet(const std::function<void(eng::Node*)>& fn) const {
    for (const eng::NodeRef<>& ref : _active_pets)
        if (eng::Node* pet = ref.get()) fn(pet);
}

CombatUnit::PetSlots Player::active_pets() const {
    PetSlots slots{};
    // Bounded by both sizes, since the list can be shorter than the battle slots. A list grown
    // from empty by `set_active_pet` has one entry, so the remaining slots stay null; a missing
    // pet leaves a gap and does not shift later ones.
    for (size_t i = 0; i < slots.size() && i < _active_pets.size(); ++i) slots[i] = _active_pets[i].get();
    return slots;
}

// ---- the combat unit role ---------------------------------------------------------------------

eng::Node3D* Player::facing_model() const { return _model.get(); }

}  // namespace game
