// The player's two loops: the physics step, which reads input relative to the camera,
// walks, turns the model and counts the attack cooldown, in exactly one of five modes
// (locked, dead, stunned, recovering, free); and the frame step, which runs every timer
// that is not tied to movement, also while the hero is dead.

#include <SDL_keycode.h>

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/render/sprite3d.h"
#include "game/base/floating_text.h"
#include "game/combat/burn.h"
#include "game/combat/control_effects.h"
#include "game/combat/poison.h"
#include "game/combat/skill_effects.h"
#include "game/combat/slows.h"
#include "game/player/player.h"
#include "game/player/player_hud.h"
#include "game/settings/settings.h"
#include "game/base/ground_snap.h"

namespace game {

namespace {

// Each physics step turns a touch vector or held keys into a camera-relative direction, then into
// velocity, model yaw and an animation. _physics_process tests its modes in order and returns from
// the first that applies, so the timers of later modes wait. Modes that move the body set velocity
// first, then apply gravity, then slide. The yaw methods share one rule: yaw_facing gives a bare
// angle, and model_y_offset_ is added before the angle reaches the model. _process counts mana,
// stealth, shield and cooldowns without testing _dead, and reads the toggle keys while no text
// field holds the keyboard.
constexpr double PI = 3.14159265358979323846;
/// Directions and deflections no longer than this count as none.
constexpr double INPUT_DEAD = 0.001;
/// Automatic combat turns the model at least this fast.
constexpr double AUTO_TURN_RATE = 14.0;

// One default binding, which _setup_input turns into an action with its key.
struct KeyAction {
    const char* action;
    int32_t key;
};
// The size is written out by hand: raising it without adding a row leaves a zeroed entry whose
// null action name would reach has_action.
constexpr std::array<KeyAction, 10> INPUT_ACTIONS = {{
    {"move_up", SDLK_UP},
    {"move_down", SDLK_DOWN},
    {"move_left", SDLK_LEFT},
    {"move_right", SDLK_RIGHT},
    {"shoot", SDLK_SPACE},
    {"inventory_toggle", SDLK_i},
    {"skill_toggle", SDLK_s},
    {"auto_toggle", SDLK_k},
    {"world_map_toggle", SDLK_m},
    {"build_bag_toggle", SDLK_b},
}};

// Compares squares, so no root is taken. The length must not be negative, because squaring drops
// its sign.
bool longer_than(const glm::vec3& v, double length) { return glm::dot(v, v) > length * length; }

/// The yaw that faces a horizontal direction, before the model's offset (yaw 0 faces −z).
double yaw_facing(const glm::vec3& f) { return std::atan2(-double(f.x), -double(f.z)); }

/// The signed angle from `from` to `to`, wrapped into [−π, π).
double shortest_angle(double from, double to) {
    // Going from 3.0 to −3.0, the sum is −2.858; adding 2π gives 3.425, and taking π off leaves
    // +0.283, a short turn across the seam instead of −6.
    double d = std::fmod(to - from + PI, 2.0 * PI);
    // fmod keeps the sign of its first argument, so a negative remainder has to be lifted into [0,
    // 2π) first.
    if (d < 0.0) d += 2.0 * PI;
    return d - PI;
}

}  // namespace

// ---- input --------------------------------------------------------------------------------------

void Player::_setup_input() {
    player_hud::register_quick_actions();
    eng::InputMap& map = eng::InputMap::instance();
    for (const KeyAction& row : INPUT_ACTIONS) {
        if (!map.has_action(row.action)) map.add_action(row.action);
        // An action that already exists is not created again, but it still receives its key.
        map.action_add_key(row.action, row.key);
    }
}

// Returns a horizontal direction in world space that is not normalized: the physics step does
// that, so a half-tilted stick or two keys at once give the same walking speed as one key.
glm::vec3 Player::_movement_input() const {
    glm::vec3 dir(0.0f);
    // A touch beyond the dead zone wins and the keys are not read at all. Its y becomes world z,
    // so positive y means backward, like move_down.
    if (glm::dot(touch_move, touch_move) > float(INPUT_DEAD * INPUT_DEAD)) {
        dir = glm::vec3(touch_move.x, 0.0f, touch_move.y);
    } else if (is_inside_tree()) {
        const eng::InputState& input = eng::InputState::of(*tree());
        if (input.is_action_pressed("move_up")) dir.z -= 1.0f;
        if (input.is_action_pressed("move_down")) dir.z += 1.0f;
        if (input.is_action_pressed("move_left")) dir.x -= 1.0f;
        if (input.is_action_pressed("move_right")) dir.x += 1.0f;
    }
    if (longer_than(dir, INPUT_DEAD)) {
        // Turns the input about the vertical axis by the camera's yaw. At yaw π/2, up is (0, 0,
        // −1) and becomes (−1, 0, 0), the direction that yaw_facing also maps to π/2.
        const double c = std::cos(camera_yaw), s = std::sin(camera_yaw);
        dir = glm::vec3(float(dir.x * c + dir.z * s), 0.0f, float(-dir.x * s + dir.z * c));
    }
    if (skill_effects::is_confused(this)) dir = glm::vec3(-dir.x, 0.0f, -dir.z);
    return dir;
}

// ---- facing -------------------------------------------------------------------------------------

double Player::facing_yaw() const {
    // Takes the offset off again, so a yaw written by set_facing_yaw reads back as the same
    // facing, up to float rounding.
    const eng::Node3D* model = _model.get();
    return model ? double(model->rotation().y) - model_y_offset_ : 0.0;
}

void Player::set_facing_yaw(double yaw) {
    if (eng::Node3D* model = _model.get()) {
        glm::vec3 r = model->rotation();
        r.y = float(yaw + model_y_offset_);
        model->set_rotation(r);
    }
}

// Closes the given fraction of the remaining angle. The direction must not be zero: atan2 would
// still return an angle and the model would turn to it.
void Player::lerp_model_yaw(const glm::vec3& direction, double weight) {
    eng::Node3D* model = _model.get();
    if (!model) return;
    glm::vec3 r = model->rotation();
    const double target = yaw_facing(direction) + model_y_offset_;
    // A long step can push the weight past 1, as 14 × 0.1 s = 1.4 does; unclamped, the model would
    // swing beyond its target.
    r.y = float(r.y + shortest_angle(r.y, target) * std::clamp(weight, 0.0, 1.0));
    model->set_rotation(r);
}

void Player::turn_model_toward(const glm::vec3& direction, double delta, bool auto_facing) {
    eng::Node3D* model = _model.get();
    if (!model) return;
    // The follow camera turns at a constant rate, whatever auto_facing says; the other branches
    // ease in by a share of the remaining angle.
    if (settings::camera_mode() == settings::CAMERA_FOLLOW) {
        glm::vec3 r = model->rotation();
        const double turn = shortest_angle(r.y, yaw_facing(direction) + model_y_offset_);
        // This bound must not be negative, since std::clamp needs its lower limit at or below its
        // upper one.
        const double most = turn_speed * delta;
        r.y = float(r.y + std::clamp(turn, -most, most));
        model->set_rotation(r);
    } else if (auto_facing) {
        lerp_model_yaw(direction, std::max(rotation_lerp, AUTO_TURN_RATE) * delta);
    } else {
        lerp_model_yaw(direction, rotation_lerp * delta);
    }
}

void Player::_apply_gravity(double delta) { ground_snap::apply(*this, delta); }

void Player::set_build_input_locked(bool locked) {
    _build_input_locked = locked;
    if (_action_buttons) _update_ui_stack();
    _update_msg_log_visibility();
}

// ---- the physics step ---------------------------------------------------------------------------

void Player::_physics_process(double delta) {
    // Both icons are set ahead of every early return, so they follow their effects while the hero
    // is locked, dead or stunned too.
    if (eng::Sprite3D* icon = _mana_shield_icon.get()) icon->set_visible(skill_effects::has_mana_shield(this));
    if (eng::Sprite3D* icon = _taiji_icon.get()) icon->set_visible(skill_effects::is_unloading(this));

    // The aim-lock check runs whatever the mode, open screens and death included.
    // Fifteen steps of 1/60 s sum to a hair under 0.25 s; they make one check, not sixteen.
    _lock_check_acc += delta;
    if (_lock_check_acc + 1e-9 >= LOCK_CHECK_INTERVAL) {
        // The whole gathered time is handed over and the count restarts from zero, so one long
        // step of 0.6 s makes a single check of 0.6 s.
        _update_lock_target(_lock_check_acc);
        _lock_check_acc = 0.0;
    }

    const eng::InputState& input = eng::InputState::of(*tree());
    // The press lives for this step alone: made while locked, stunned, recovering or cooling down,
    // it is dropped and not queued.
    const bool shoot_pressed = input.is_action_just_pressed("shoot");

    // Locked: stands and settles; poison, burn, stun, recovery and the cooldown stand still.
    if (gameplay_locked() || text_input_active()) {
        velocity = glm::vec3(0.0f);
        _apply_gravity(delta);
        move_and_slide();
        return;
    }

    // Both effects tick before the death test, so if one of them sets _dead, the hero does nothing
    // more in this step.
    poison::tick(this, delta);
    burn::tick(this, delta);

    // A dead body gets neither gravity nor a slide here, so this step leaves it where it is.
    if (_dead) return;

    auto* controller = auto_combat_enabled ? dynamic_cast<AutoCombatControl*>(_auto_controller.get()) : nullptr;
    // Consumables are stepped before the stun and recovery branches, so automatic use goes on in
    // those modes, while step_action waits for the free one.
    if (controller) controller->step_consumables();

    // Stunned: the recovery timer and the cooldown wait, so a knock-back taken now comes after.
    if (_stun_timer > 0.0) {
        // The step that brings the timer to zero still returns below; walking resumes with the
        // next one.
        _stun_timer = std::max(0.0, _stun_timer - delta);
        _update_stun_label();
        velocity = glm::vec3(0.0f);
        if (!_attacking) _play("idle");
        _apply_gravity(delta);
        move_and_slide();
        return;
    }

    if (_hit_timer > 0.0) {
        _hit_timer = std::max(0.0, _hit_timer - delta);
        // The body moves at the speed from before this step's decay. The decay then shortens the
        // vector by a fixed amount and keeps its direction: 6.0 losing 0.5 is scaled by 5.5/6.
        velocity = _knockback_vel;
        const float speed = glm::length(_knockback_vel);
        const float slower = std::max(0.0f, speed - float(KNOCKBACK_DECAY * delta));
        // The test for a positive speed prevents a division by zero once the push has died out.
        _knockback_vel = speed > 0.0f ? _knockback_vel * (slower / speed) : glm::vec3(0.0f);
        // Input picks the clip here but does not steer; the knock-back alone sets the velocity.
        if (!_attacking) _play(longer_than(_movement_input(), INPUT_DEAD) ? "walk" : "idle");
        _apply_gravity(delta);
        move_and_slide();
        return;
    }

    glm::vec3 dir = _movement_input();
    glm::vec3 auto_face(0.0f);

    if (controller) {
        // Manual steering comes first: the controller is asked for an intent only while the player
        // gives no direction, and is told of the override otherwise.
        if (!longer_than(dir, INPUT_DEAD)) {
            if (std::optional<AutoCombatIntent> intent = controller->step_action(delta)) {
                dir = intent->move;
                auto_face = intent->face;
                // The intent is taken as walked; only the walk, not the facing, is reversed.
                if (skill_effects::is_confused(this)) dir = glm::vec3(-dir.x, 0.0f, -dir.z);
            }
        } else {
            controller->manual_override();
        }
    }
    // Height is removed before normalizing; left in, it would take a share of the unit length and
    // slow the walk.
    dir.y = 0.0f;
    auto_face.y = 0.0f;

    if (longer_than(dir, INPUT_DEAD)) {
        dir = glm::normalize(dir);
        velocity = dir * float(skill_effects::effective_move_speed(this));
        // With a facing of its own, the intent lets the model look one way while it walks another.
        const bool auto_facing = longer_than(auto_face, INPUT_DEAD);
        turn_model_toward(auto_facing ? auto_face : dir, delta, auto_facing);
        if (!_attacking) _play("walk");
    } else {
        velocity = glm::vec3(0.0f);
        // This calls the easing directly, so a standing hero in automatic combat is not held to
        // the follow camera's turn rate.
        if (longer_than(auto_face, INPUT_DEAD) && _model)
            lerp_model_yaw(glm::normalize(auto_face), std::max(rotation_lerp, AUTO_TURN_RATE) * delta);
        if (!_attacking) _play("idle");
    }

    _cooldown = std::max(0.0, _cooldown - delta);
    // An attack flagged as having no clip is ended by the cooldown. This comes before the shoot
    // test, so a press in the same step finds _attacking already cleared.
    if (attack_without_clip_ && _cooldown <= 0.0) {
        attack_without_clip_ = false;
        _attacking = false;
    }
    if (shoot_pressed && _cooldown <= 0.0) _attack();

    // The requested walk is copied before gravity and sliding can alter velocity, because step_up
    // needs the direction that was asked for.
    const glm::vec3 wanted = velocity;
    _apply_gravity(delta);
    move_and_slide();

    ground_snap::step_up(*this, glm::vec3(wanted.x, 0.0f, wanted.z));
}

// ---- the frame step -----------------------------------------------------------------------------

bool Player::text_input_active() const { return is_inside_tree() && tree()->text_holds_keys(); }

void Player::_process(double delta) {
    _tick_login_guard(delta);

    _tick_anti_addiction(delta);

    // Letters such as i or s typed into a text field must not open screens as well.
    if (!text_input_active()) {
        const eng::InputState& input = eng::InputState::of(*tree());
        if (input.is_action_just_pressed("inventory_toggle")) _toggle_inventory();
        if (input.is_action_just_pressed("skill_toggle")) _toggle_skill_repo();
        if (input.is_action_just_pressed("auto_toggle")) toggle_auto_combat();
        if (input.is_action_just_pressed("world_map_toggle")) toggle_world_map();
        if (input.is_action_just_pressed("build_bag_toggle")) toggle_build_bag();
    }

    skill_effects::tick(this, delta);

    skill_effects::tick_hp_regen(this, delta);

    floating_text::pump(this, "mp");

    // Whole points only; at full mana the fraction gathered so far waits.
    const double regen = _total_mana_regen();
    if (regen > 0.0 && _mana < _total_max_mana()) {
        // With 0.9 gathered, 2.5 points per second over 0.1 s make 1.15: one point is restored and
        // 0.15 stays for later frames.
        _mana_regen_acc += regen * delta;
        if (_mana_regen_acc >= 1.0) {
            const double whole = std::floor(_mana_regen_acc);
            _mana_regen_acc -= whole;
            _restore_mana(whole, true);
        }
    }

    if (_stealth_timer > 0.0) {
        _stealth_timer = std::max(0.0, _stealth_timer - delta);
        _update_stealth_visual();
        if (_stealth_timer <= 0.0) _show_toast("潜行结束");
    }

    // Running out of time discards the points left. A shield used up by damage has its timer
    // zeroed in _clear_shield, so it gives no message here.
    if (_shield_timer > 0.0) {
        _shield_timer = std::max(0.0, _shield_timer - delta);
        if (_shield_timer <= 0.0) {
            _show_toast("护盾消散");
            _clear_shield();
        }
        _update_hp_label();
    }

    if (!_skill_cooldowns.empty()) skill_effects::count_down(_skill_cooldowns, delta);
    if (!_item_cooldowns.empty()) skill_effects::count_down(_item_cooldowns, delta);

    if (_revive_in_place_cd > 0.0) {
        _revive_in_place_cd = std::max(0.0, _revive_in_place_cd - delta);
        _update_revive_btn();
    }

    _update_ui_stack();
}

}  // namespace game
