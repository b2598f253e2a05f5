// What keeps a session honest and the aim steady: the log-in guard and the way back to
// the main menu, the aim lock's periodic check and the aim of shots and casts, the sound
// shortcuts, the quest hooks, the way into the daily dungeon and the panel keys (nothing
// while their screens do not exist).

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"
#include "game/base/save_sections.h"
#include "game/base/sound_manager.h"
#include "game/base/transfer_steps.h"
#include "game/combat/skill_effects.h"
#include "game/combat/skill_fx.h"
#include "game/quests/daily_system.h"
#include "game/quests/quest_system.h"
#include "game/settings/settings.h"
#include "game/store_platform/taptap_sdk.h"
#include "game/inventory/player_panels.h"
#include "game/player/player.h"
#include "game/player/player_hud.h"
#include "game/base/scene_travel.h"

namespace game {

namespace {

bool is_valid_target(const eng::Node3D* target) {
    if (!target) return false;
    const CombatUnit* unit = combat_unit_of(target);
    return !(unit && (unit->is_dead() || unit->is_stealthed()));
}

/// The flat unit direction from one place to another; `fallback` when they (nearly) meet.
glm::vec3 flat_dir(glm::vec3 from, glm::vec3 to, float min_dist_sq, glm::vec3 fallback) {
    glm::vec3 d = to - from;
    d.y = 0.0f;
    return glm::dot(d, d) < min_dist_sq ? fallback : glm::normalize(d);
}

/// The model's +z axis made flat, or `fallback` without a model or for an upright axis.
glm::vec3 model_facing(const eng::Node3D* model, glm::vec3 fallback) {
    if (!model) return fallback;
    glm::vec3 f = model->global_basis()[2];
    f.y = 0.0f;
    return glm::dot(f, f) > 1e-12f ? glm::normalize(f) : fallback;
}

}  // namespace

// ---- log-in guard and the way back --------------------------------------------------------------

void Player::_tick_login_guard(double delta) {
    if (_login_kicked) return;
    const TapTapSDK* sdk = taptap_sdk(is_inside_tree() ? tree() : nullptr);
    if (!sdk || !sdk->ever_logged_in() || sdk->is_logged_in()) return;
    _login_guard_timer -= delta;
    if (_login_guard_timer > 0.0) return;
    _login_guard_timer = LOGIN_GUARD_INTERVAL;
    _kick_to_main_menu("轮询发现登录态丢失");
}

void Player::_on_tap_logout_done() { _kick_to_main_menu("收到登出广播"); }

void Player::_on_cloud_upload_kick() {
    if (_login_kicked || _net_kick_dialog) return;
    eng::log::print("[Player] 云档上传未确认 → 网络异常弹窗");
    player_hud::build_net_kick_dialog(*this);
}

void Player::_kick_to_main_menu(const std::string& reason) {
    if (_login_kicked) return;
    _login_kicked = true;
    eng::log::print("[Player] " + reason + " → 退回主菜单");
    // No save on the way out: the run starts over from the menu.
    eng::SceneTree* running = is_inside_tree() ? tree() : nullptr;
    save_sections::reset_all(running);
    if (running) running->change_scene_to_file(MAIN_MENU_SCENE);
}

// ---- sounds -------------------------------------------------------------------------------------

void Player::_sfx_play(std::string_view event, double volume) {
    if (SoundManager* sfx = SoundManager::find(is_inside_tree() ? tree() : nullptr)) sfx->play(event, volume);
}

void Player::_sfx_play_skill(std::string_view skill_id) {
    if (SoundManager* sfx = SoundManager::find(is_inside_tree() ? tree() : nullptr)) sfx->play_skill(skill_id);
}

// ---- the daily dungeon ---------------------------------------------------------------------------

void Player::enter_daily_dungeon() {
    // A second press while the change is under way would spend another entry for nothing.
    SceneTravel* travel = is_inside_tree() ? scene_travel_of(tree()) : nullptr;
    if (travel && travel->is_busy()) return;
    if (level < DAILY_REQUIRED_LEVEL) {
        _show_toast(eng::format("需要达到 %d 级才能进入", DAILY_REQUIRED_LEVEL));
        return;
    }
    if (!daily_system::can_enter()) {
        _show_toast("今日进入次数已用完（可看广告刷新）");
        return;
    }
    // Spent from here on, whatever happens inside; the save is taken where the player stands.
    daily_system::on_dungeon_entered();
    transfer_steps::reached("daily_entry_spent");
    save_now();
    transfer_steps::reached("daily_entry_saved");
    if (travel) travel->teleport_deferred(*tree(), DAILY_DUNGEON_SCENE, "进入每日副本");
}

// ---- the aim lock -------------------------------------------------------------------------------

bool Player::_lock_aim_enabled() const { return settings::lock_aim() && !auto_combat_enabled; }

bool Player::_lock_target_valid() const { return is_valid_target(_lock_target.get()); }

eng::Node3D* Player::get_lock_target_node() const { return _lock_target_valid() ? _lock_target.get() : nullptr; }

double Player::get_lock_out_remaining() const {
    return _lock_out_t > 0.0 ? std::max(0.0, LOCK_RELEASE_SEC - _lock_out_t) : 0.0;
}

void Player::_update_lock_target(double step) {
    if (!_lock_target) return;
    const bool was_valid = _lock_target_valid() && _lock_aim_enabled();
    if (_dead || !_lock_aim_enabled() || !_lock_target_valid()) {
        release_lock_target();
        return;
    }
    const double radius = std::max(LOCK_PATROL_RADIUS, 10.0 + _total_stat("range"));
    if (skill_fx::flat_dist(this, _lock_target.get()) > radius) {
        _lock_out_t += step;
        if (_lock_out_t + 1e-9 >= LOCK_RELEASE_SEC) {
            release_lock_target();
            return;
        }
    } else {
        _lock_out_t = 0.0;
    }
    if (was_valid) _update_hud();
}

glm::vec3 Player::_lock_aim_dir() const {
    const glm::vec3 fallback = model_facing(_model.get(), glm::vec3(0.0f, 0.0f, -1.0f));
    const eng::Node3D* target = _lock_target.get();
    return target ? flat_dir(global_position(), target->global_position(), 0.01f, fallback) : fallback;
}

eng::Node3D* Player::_skill_aim_target() const {
    if (_lock_aim_enabled() && _lock_target_valid()) return _lock_target.get();
    if (!auto_combat_enabled) return nullptr;
    const auto* controller = dynamic_cast<const AutoCombatControl*>(_auto_controller.get());
    auto* target = controller ? dynamic_cast<eng::Node3D*>(controller->current_target()) : nullptr;
    return is_valid_target(target) ? target : nullptr;
}

glm::vec3 Player::_aim_dir_to(const eng::Node* target) const {
    const glm::vec3 fallback = model_facing(_model.get(), glm::vec3(0.0f, 0.0f, -1.0f));
    const auto* at = dynamic_cast<const eng::Node3D*>(target);
    return at ? flat_dir(global_position(), at->global_position(), 0.01f, fallback) : fallback;
}

void Player::_release_lock_target() {
    _lock_target.reset();
    _lock_out_t = 0.0;
    if (eng::Node3D* ring = _lock_indicator.get()) ring->queue_free();
    _lock_indicator.reset();
}

void Player::release_lock_target() {
    _release_lock_target();
    _update_hud();
}

// ---- the HUD's stack ---------------------------------------------------------------------------

void Player::_update_ui_stack() {
    if (!_hud_layer) return;
    // The HUD's widgets follow what is open, as its layer table says.
    player_hud::restack(*this);
    // The message log follows the pet detail windows.
    if (const bool detail = pet_detail_open(); detail != _pet_detail_state) {
        _pet_detail_state = detail;
        _update_msg_log_visibility();
    }
}

}  // namespace game
