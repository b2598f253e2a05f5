// The player's own screens as the launcher, the keyboard and the HUD reach them: one key
// and one setter per screen. Opening a screen closes every other one first, refreshes it,
// shows it and idles the body; closing hides it; both update the message log. A toggle
// does nothing without its screen. A text field that holds the keyboard keeps the keys from
// reaching the toggles; a button still toggles.

#include <string_view>

#include "engine/core/scene_tree.h"
#include "engine/ui/control.h"
#include "game/hud/perf_hud.h"
#include "game/inventory/player_panels.h"
#include "game/player/player.h"
#include "game/settings/quality_settings.h"
#include "game/settings/settings.h"
#include "game/store_platform/time_capsule.h"

namespace game {

namespace {

/// The common opener: the exclusivity step, the screen's own opening, show, idle; the quest
/// action (when given) is reported once the screen has rebuilt.
void set_open(Player& p, std::string_view key, eng::NodeRef<> Player::*ui, bool open,
              std::string_view quest_action = {}) {
    eng::Node* screen = open ? p._screen(ui) : (p.*ui).get();
    if (!screen) return;
    if (!open) {
        p._set_panel_visible(key, false);
        return;
    }
    p._close_other_panels(key);
    if (auto* panel = dynamic_cast<PlayerPanel*>(screen)) panel->open_panel();
    p._set_panel_visible(key, true);
    p._play_idle_unless_attacking();
    if (!quest_action.empty()) p.notify_quest_action(quest_action);
}

std::string_view files_base_name(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void toggle(Player& p, bool Player::*flag, eng::NodeRef<> Player::*ui, void (Player::*setter)(bool)) {
    if (!p._screen(ui)) return;
    (p.*setter)(!(p.*flag));
}

}  // namespace

void Player::set_inventory_open(bool open) { set_open(*this, "inventory", &Player::_inv_ui, open); }
void Player::set_skill_repo_open(bool open) {
    set_open(*this, "skill", &Player::_skill_ui, open, "open_skill");
}
void Player::set_quest_open(bool open) { set_open(*this, "quest", &Player::_quest_ui, open); }
void Player::set_pet_warehouse_open(bool open) { set_open(*this, "pet", &Player::_pet_ui, open); }
void Player::set_codex_open(bool open) { set_open(*this, "codex", &Player::_codex_ui, open); }
void Player::set_settings_open(bool open) {
    set_open(*this, "settings", &Player::_settings_ui, open, "open_settings");
}
void Player::set_auto_combat_settings_open(bool open) {
    set_open(*this, "auto", &Player::_auto_ui, open);
}

void Player::set_world_map_open(bool open) {
    set_open(*this, "world_map", &Player::_world_map_ui, open);
}

void Player::_toggle_inventory() { toggle_inventory(); }
void Player::_toggle_skill_repo() { toggle_skill_repo(); }
void Player::toggle_inventory() { toggle(*this, &Player::_inv_open, &Player::_inv_ui, &Player::set_inventory_open); }
void Player::toggle_skill_repo() {
    toggle(*this, &Player::_skill_open, &Player::_skill_ui, &Player::set_skill_repo_open);
}
void Player::toggle_quest() { toggle(*this, &Player::_quest_open, &Player::_quest_ui, &Player::set_quest_open); }
void Player::toggle_pet_warehouse() {
    toggle(*this, &Player::_pet_open, &Player::_pet_ui, &Player::set_pet_warehouse_open);
}
void Player::toggle_codex() { toggle(*this, &Player::_codex_open, &Player::_codex_ui, &Player::set_codex_open); }
void Player::toggle_settings() {
    toggle(*this, &Player::_settings_open, &Player::_settings_ui, &Player::set_settings_open);
}
void Player::toggle_auto_combat_settings() {
    toggle(*this, &Player::_auto_open, &Player::_auto_ui, &Player::set_auto_combat_settings_open);
}

// Never on the endless dungeon's floor.
void Player::toggle_world_map() {
    const eng::SceneTree* t = tree();
    if (t && t->current_scene() && files_base_name(t->current_scene_path()) == "DungeonFloor") return;
    toggle(*this, &Player::_world_map_open, &Player::_world_map_ui, &Player::set_world_map_open);
}

// The time capsule's shared SVIP flag comes before the player's own VIP.
std::string Player::vip_frame_tier() const {
    if (time_capsule::has_svip()) return "svip";
    return vip ? "vip" : "";
}

void Player::refresh_debug_hud() {
    if (auto* overlay = dynamic_cast<PerfHud*>(_perf_hud.get())) overlay->set_enabled(settings::debug_hud());
}

void Player::refresh_quality() {
    if (is_inside_tree()) quality_settings::apply(*tree());
}

}  // namespace game
