// Automatic combat, the player's side: the switch, the settings (always stored
// normalised), the ladder of ten automatic-combat skill slots (three opened by level,
// seven by scrolls) and the rule that keeps human targets out of automatic combat. The
// controller that fights by these settings is a child of the body.

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/ui/control.h"
#include "game/base/combat_unit.h"
#include "game/combat/passive_skills.h"
#include "game/combat/skill_db.h"
#include "game/inventory/player_panels.h"
#include "game/player/player.h"
#include "game/player/player_hud.h"

namespace game {

namespace {

// These keys must hold real booleans: in the normaliser a stored 1 or the text "true" turns the
// switch off, while a missing key keeps its default.
constexpr std::array<std::string_view, 4> SWITCHES = {"auto_attack", "auto_skill", "auto_potion", "auto_patrol"};
// Slots below this index open by level and the rest by scroll, so the length of the level table
// alone sets the boundary for every check here.
constexpr int FIRST_SCROLL_SLOT = int(Player::AUTO_SKILL_LEVEL_UNLOCK.size());

// Falls back when the key is missing, not a number, NaN or infinite, and then clamps: 0 becomes 1
// and 250 becomes 100. The finite test has to come first, because std::clamp would let a NaN
// through.
double threshold(const eng::Dict& raw, std::string_view key, double fallback) {
    const eng::Var* v = raw.find(eng::Var(key));
    const double value = v && v->is_num() && std::isfinite(v->as_real()) ? v->as_real() : fallback;
    return std::clamp(value, 1.0, 100.0);
}

bool is_level_slot(int64_t index) { return index >= 0 && index < FIRST_SCROLL_SLOT; }

eng::Array scroll_slots(const eng::Dict& config) { return eng::array_of(config, "item_unlocked_slots"); }

}  // namespace

// Starts from the defaults and copies over only what passes its checks, so unknown keys fall away
// and a value that is no dictionary gives the plain defaults. The input is only read.
eng::Dict Player::_normalize_auto_combat_config(const eng::Var& raw_value) {
    eng::Dict out = default_auto_combat_config();
    if (!raw_value.is_dict()) return out;
    const eng::Dict raw = raw_value.as_dict();

    for (std::string_view key : SWITCHES)
        if (const eng::Var* v = raw.find(eng::Var(key))) out.set(key, v->is_bool() && v->truthy());

    // The player's order is kept, with the first of any repeated id; ids without a skill entry and
    // passive skills drop out. The list replaces the default one even when the input has none.
    eng::Array order;
    if (const eng::Var* v = raw.find("skill_order"); v && v->is_array()) {
        for (const eng::Var& element : v->as_array()) {
            const std::string id = element.as_text();
            if (id.empty() || order.has(id)) continue;
            const eng::Dict entry = skill_db::get_skill_entry(id);
            if (entry.empty() || passive_skills::is_passive(entry)) continue;
            order.push_back(id);
        }
    }
    out.set("skill_order", order);

    out.set("hp_threshold", threshold(raw, "hp_threshold", 40.0));
    out.set("mana_threshold", threshold(raw, "mana_threshold", 30.0));

    eng::Array slots;
    if (const eng::Var* v = raw.find("item_unlocked_slots"); v && v->is_array()) {
        for (const eng::Var& element : v->as_array()) {
            // Infinite and NaN values are turned away before the conversion to a whole number,
            // which has no meaning for them.
            if (!element.is_num() || !std::isfinite(element.as_real())) continue;
            const int64_t index = element.as_int();
            // Level slots are never stored as scroll slots, since their state follows from the
            // level: [1, 4, 4, 12] is reduced to [4].
            if (index < 0 || index >= AUTO_SKILL_SLOT_MAX || is_level_slot(index) || slots.has(index)) continue;
            slots.push_back(index);
        }
    }
    out.set("item_unlocked_slots", slots);
    return out;
}

// Normalises again on every read, so callers get a valid configuration even when the field was
// assigned without the setter.
eng::Dict Player::get_auto_combat_config() const { return _normalize_auto_combat_config(auto_combat_config); }

// The new settings are stored before the controller and the screens are told, so what they read
// back is already the new state. This method does not call save_now itself.
void Player::set_auto_combat_config(const eng::Dict& config) {
    auto_combat_config = _normalize_auto_combat_config(config);
    if (auto* controller = dynamic_cast<AutoCombatControl*>(_auto_controller.get())) controller->on_config_changed();
    _refresh_auto_hud();
}

void Player::toggle_auto_combat() { set_auto_combat_enabled(!auto_combat_enabled); }

void Player::set_auto_combat_enabled(bool enabled) {
    // Death blocks only switching on; switching off still works for a dead player.
    if (enabled && _dead) return;
    // An unchanged state gives no toast and does not reach the controller, but the controls are
    // redrawn to match the flag.
    if (enabled == auto_combat_enabled) {
        _refresh_auto_hud();
        return;
    }
    auto_combat_enabled = enabled;
    if (enabled) {
        _release_lock_target();
        _update_hud();
    }
    if (auto* controller = dynamic_cast<AutoCombatControl*>(_auto_controller.get())) controller->set_enabled(enabled);
    // Without this the body would keep the speed it had when automatic control ended.
    if (!enabled) velocity = glm::vec3(0.0f);
    _refresh_auto_hud();
    _show_toast(enabled ? "自动功能已开启" : "自动功能已关闭");
}

void Player::_refresh_auto_hud() {
    if (auto* bars = dynamic_cast<StatusBarsView*>(_hud_bars.get())) bars->refresh_auto_controls();
    // The settings node is looked at twice, as a settings view and as a control: a hidden control
    // is not synced, while a view that is no control is synced every time.
    auto* screen = dynamic_cast<AutoCombatSettingsView*>(_auto_ui.get());
    auto* shown = dynamic_cast<eng::ui::Control*>(_auto_ui.get());
    if (screen && (!shown || shown->is_visible_in_tree())) screen->sync_ui();
}

// With automatic combat off the rule does not apply and any target passes, even null. With it on,
// a target without a combat unit counts as human and is refused; races compare without regard to
// case, so "Human" is refused too.
bool Player::is_auto_target_allowed(const eng::Node* target) const {
    if (!auto_combat_enabled) return true;
    if (!target || !target->is_inside_tree()) return false;
    const CombatUnit* unit = combat_unit_of(target);
    std::string race = unit ? unit->race() : "human";
    std::transform(race.begin(), race.end(), race.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return race != "human";
}

// Level slots are worked out from the current level at each call; scroll slots are looked up in
// the normalised settings.
bool Player::is_auto_skill_slot_unlocked(int index) const {
    if (index < 0 || index >= AUTO_SKILL_SLOT_MAX) return false;
    if (is_level_slot(index)) return level >= AUTO_SKILL_LEVEL_UNLOCK[size_t(index)];
    return scroll_slots(get_auto_combat_config()).has(int64_t(index));
}

// Zero means that no level opens this slot, which holds for scroll slots and for indices out of
// range.
int Player::auto_skill_slot_level_require(int index) const {
    return is_level_slot(index) ? AUTO_SKILL_LEVEL_UNLOCK[size_t(index)] : 0;
}

// This is a count, not the highest open index: a scroll can open slot 3 while a level slot below
// it is still closed.
int Player::auto_skill_slots_unlocked() const {
    int count = 0;
    for (int i = 0; i < AUTO_SKILL_SLOT_MAX; ++i)
        if (is_auto_skill_slot_unlocked(i)) ++count;
    return count;
}

bool Player::can_unlock_next_skill_slot() const {
    const eng::Array open = scroll_slots(get_auto_combat_config());
    for (int i = FIRST_SCROLL_SLOT; i < AUTO_SKILL_SLOT_MAX; ++i)
        if (!open.has(int64_t(i))) return true;
    return false;
}

// Opens the lowest closed scroll slot, so gaps are filled first: with 3 and 5 open, 4 comes next.
// False means that all of them were open already and nothing was saved.
bool Player::unlock_next_skill_slot() {
    auto_combat_config = _normalize_auto_combat_config(auto_combat_config);
    eng::Array open = scroll_slots(auto_combat_config);
    int lowest = -1;
    for (int i = FIRST_SCROLL_SLOT; i < AUTO_SKILL_SLOT_MAX && lowest < 0; ++i)
        if (!open.has(int64_t(i))) lowest = i;
    if (lowest < 0) return false;
    open.push_back(int64_t(lowest));
    auto_combat_config.set("item_unlocked_slots", open);
    _refresh_auto_hud();
    save_now();
    return true;
}

}  // namespace game
