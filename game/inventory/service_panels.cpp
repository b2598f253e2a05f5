// The save call, the lock that open player screens put on play, the message log's
// visibility that follows them, and the switch of automatic combat.

#include "engine/core/scene_tree.h"
#include "engine/ui/control.h"
#include "game/base/save_system.h"
#include "game/player/player.h"
#include "game/player/player_hud.h"
#include "game/store_platform/cloud_save.h"

namespace game {

namespace {

/// Every player screen that stops play while it is open (the world map does not).
bool any_gameplay_screen_open(const Player& p) {
    return p._inv_open || p._skill_open || p._settings_open || p._auto_open || p._quest_open ||
           p._quest_dialog_open || p._shop_open || p._pet_open || p._pet_keeper_open || p._city_lord_open ||
           p._maple_lord_open || p._north_waste_lord_open || p._frost_lord_open || p._capsule_open ||
           p._turnin_open || p._daily_dungeon_open || p._apprentice_knight_open || p._codex_open ||
           p._redeem_open || p._market_open || p._forge_open || p._announce_open || p._world_boss_board_open ||
           p._build_bag_open || p._town_open || p._citizen_open || p._siege_report_open || p._pet_detail_open;
}

}  // namespace

bool Player::save_now() {
    if (!is_inside_tree() || !tree()->current_scene()) return false;
    const bool written = save_system::save(tree()->current_scene(), this);
    cloud_save::upload_all_guarded(tree());
    return written;
}

bool Player::gameplay_locked() const { return !_world_map_open && any_gameplay_screen_open(*this); }

void Player::_update_msg_log_visibility() {
    auto* log = dynamic_cast<eng::ui::Control*>(_msg_log.get());
    if (!log) return;
    const bool screen_open = any_gameplay_screen_open(*this) || _world_map_open;
    log->set_visible((!screen_open || _world_map_open) && !_build_input_locked);
}

void Player::toggle_auto_combat() { set_auto_combat_enabled(!auto_combat_enabled); }

void Player::set_auto_combat_enabled(bool enabled) {
    if (enabled && _dead) return;
    auto_combat_enabled = enabled;
    if (auto* controller = dynamic_cast<AutoCombatControl*>(_auto_controller.get())) controller->set_enabled(enabled);
    if (enabled) _release_lock_target();
    else velocity = glm::vec3(0.0f);
    _update_hud();
    _show_toast(enabled ? "自动功能已开启" : "自动功能已关闭");
}

}  // namespace game
