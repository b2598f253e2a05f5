// What the hero says to the player: the overhead name, hit points, shield and stun
// countdown with the two status icons, the combat numbers that rise over it, the toast
// line of the HUD, and the message log's lines.

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/random.h"
#include "engine/core/tween.h"
#include "engine/render/label3d.h"
#include "engine/render/sprite3d.h"
#include "engine/ui/label.h"
#include "game/base/floating_text_pool.h"
#include "game/base/hp_display.h"
#include "game/combat/control_effects.h"
#include "game/combat/element_system.h"
#include "game/combat/level_system.h"
#include "game/combat/skill_visuals.h"
#include "game/player/player.h"
#include "game/player/player_hud.h"

namespace game {

namespace {

constexpr float NAME_LABEL_Y = 1.65f;
constexpr glm::vec4 NAME_COLOR{0.82f, 0.94f, 1.0f, 1.0f};
/// Hit-point colour: red when low, warm orange when full.
constexpr glm::vec4 HP_COLOR_LOW{1.0f, 0.28f, 0.28f, 1.0f};
constexpr glm::vec4 HP_COLOR_FULL{0.95f, 0.6f, 0.3f, 1.0f};
constexpr float ICON_PIXEL_SIZE = 0.0037f;
constexpr float MANA_SHIELD_ICON_LIFT = 1.1f;
constexpr float TAIJI_ICON_LIFT = 1.45f;
constexpr double TOAST_HOLD_SEC = 1.5;
constexpr double TOAST_FADE_SEC = 0.5;
/// Combat numbers: 60-pixel text is 0.3 m high, starting up to 0.3 m to either side.
constexpr float NUMBER_PIXEL_SIZE = 0.005f;
constexpr double NUMBER_JITTER = 0.3;
constexpr float NUMBER_RISE = 1.2f;
constexpr double NUMBER_SECONDS = 0.8;

/// The jitter of a number has a generator of its own, so showing numbers never moves the
/// game-wide sequence that chance rolls draw from.
eng::Rng& number_jitter() {
    static eng::Rng rng;
    return rng;
}

/// Keeps a shown number within the range of whole numbers (a non-number shows 0).
double shown_range(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -9.0e18, 9.0e18); }
/// The whole part, cut toward zero.
int64_t whole_part(double v) { return int64_t(std::trunc(shown_range(v))); }
/// The nearest whole number, halves away from zero.
int64_t nearest(double v) { return std::llround(shown_range(v)); }

/// A camera-facing text over the body, never hidden behind scenery.
eng::Label3D* add_overhead_label(eng::Node& body, const char* name, float height, int font_size, int outline,
                                 glm::vec4 colour, float width) {
    auto* label = body.make_child<eng::Label3D>(name);
    label->billboard = true;
    label->no_depth_test = true;
    label->cast_shadow = eng::ShadowCasting::Off;
    label->font_size = font_size;
    label->outline_size = outline;
    label->outline_modulate = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    label->modulate = colour;
    label->width = width;
    label->horizontal_alignment = eng::label_text::Align::Center;
    // Beneath the HUD and never larger than a heading there, however close the camera comes.
    label->max_screen_height = floating_text_pool::OVERHEAD_LABEL_MAX_PX;
    label->keep_off_hud = true;
    label->set_position({0.0f, height, 0.0f});
    return label;
}

eng::Sprite3D* add_overhead_icon(eng::Node& body, const char* name, float height, eng::TexturePtr texture,
                                 bool visible) {
    auto* icon = body.make_child<eng::Sprite3D>(name);
    icon->texture = std::move(texture);
    icon->billboard = true;
    icon->no_depth_test = true;
    icon->cast_shadow = eng::ShadowCasting::Off;
    icon->pixel_size = ICON_PIXEL_SIZE;
    icon->set_position({0.0f, height, 0.0f});
    icon->set_visible(visible);
    return icon;
}

}  // namespace

// ---- overhead labels and icons ------------------------------------------------------------------

void Player::_build_name_label() {
    _name_label = add_overhead_label(*this, "NameLabel", NAME_LABEL_Y, 48, 14, NAME_COLOR, 0.0f);
    _update_name_label();
}

void Player::_update_name_label() {
    if (eng::Label3D* label = _name_label.get()) label->text = _name_text();
}

void Player::_build_hp_label() {
    const float y = float(HP_LABEL_Y + HP_LABEL_LIFT);
    _hp_label = add_overhead_label(*this, "HpLabel", y, 48, 16, HP_COLOR_FULL, float(HP_LABEL_WIDTH));
    eng::Label3D* shield = add_overhead_label(*this, "ShieldLabel", y + float(SHIELD_LABEL_Y_OFFSET), 40, 14,
                                              SHIELD_COLOR, float(HP_LABEL_WIDTH));
    shield->set_visible(false);
    _shield_label = shield;
    _update_hp_label();
}

void Player::_build_stun_label() {
    const float y = float(HP_LABEL_Y + SHIELD_LABEL_Y_OFFSET + STUN_LABEL_Y_OFFSET + HP_LABEL_LIFT);
    eng::Label3D* stun = add_overhead_label(*this, "StunLabel", y, 40, 14, STUN_COLOR, float(HP_LABEL_WIDTH));
    stun->set_visible(false);
    _stun_label = stun;
}

void Player::_build_mana_shield_icon() {
    _mana_shield_icon = add_overhead_icon(*this, "ManaShieldIcon", float(HP_LABEL_Y) + MANA_SHIELD_ICON_LIFT,
                                          skill_effects::mana_shield_icon_texture(),
                                          skill_effects::has_mana_shield(this));
}

void Player::_build_taiji_icon() {
    _taiji_icon = add_overhead_icon(*this, "TaijiIcon", float(HP_LABEL_Y) + TAIJI_ICON_LIFT,
                                    skill_effects::taiji_icon_texture(), skill_effects::is_unloading(this));
}

void Player::_update_hp_label() {
    eng::Label3D* label = _hp_label.get();
    if (!label) return;
    label->text = std::to_string(ui_widgets::hp_display(_hp));
    const float ratio = float(std::clamp(_hp / std::max(_total_max_hp(), 0.0001), 0.0, 1.0));
    label->modulate = HP_COLOR_LOW + (HP_COLOR_FULL - HP_COLOR_LOW) * ratio;

    if (eng::Label3D* shield = _shield_label.get()) {
        if (_shield > 0.0) {
            const int shown = ui_widgets::hp_display(_shield);
            shield->text = _shield_timer > 0.0 ? eng::format("(%d) %.0fs", shown, _shield_timer)
                                               : eng::format("(%d)", shown);
            shield->set_visible(true);
        } else {
            shield->set_visible(false);
        }
    }
}

void Player::_update_stun_label() {
    eng::Label3D* label = _stun_label.get();
    if (!label) return;
    if (_stun_timer > 0.0 && !_dead) {
        label->text = eng::format("眩晕 %.1fs", _stun_timer);
        label->set_visible(true);
    } else {
        label->set_visible(false);
    }
}

// ---- combat numbers -----------------------------------------------------------------------------

void Player::spawn_floating_text(const std::string& text, int font_size, int outline, glm::vec3 colour, float height,
                                 float rise, double seconds) {
    eng::Node* parent = this->parent();
    if (!parent) return;
    floating_text_pool::Text t;
    t.text = text;
    t.font_size = font_size;
    t.outline = outline;
    t.colour = glm::vec4(colour, 1.0f);
    t.pixel_size = NUMBER_PIXEL_SIZE;
    const float side = float(number_jitter().randf_range(-NUMBER_JITTER, NUMBER_JITTER));
    t.start = global_position() + glm::vec3(side, height, 0.0f);
    t.rise = glm::vec3(0.0f, rise, 0.0f);
    t.seconds = seconds;
    floating_text_pool::show(parent, t);
}

void Player::_spawn_damage_text(double amount, bool is_crit, std::string_view first_elem) {
    glm::vec3 colour = is_crit ? glm::vec3(1.0f, 0.8f, 0.15f) : glm::vec3(1.0f, 0.35f, 0.35f);
    // An element's colour wins; a critical hit keeps its prefix and size.
    if (!first_elem.empty()) colour = element_system::text_color(first_elem);
    const std::string whole = std::to_string(whole_part(amount));
    spawn_floating_text(is_crit ? "暴击 " + whole : whole, is_crit ? 100 : 72, 16, colour, 1.5f, NUMBER_RISE,
                        NUMBER_SECONDS);
}

void Player::_spawn_absorb_text(double amount) {
    if (!(amount >= 0.5)) return;
    spawn_floating_text("护盾 -" + std::to_string(nearest(amount)), 56, 16, {0.45f, 0.95f, 1.0f}, 1.9f, 1.0f, 0.7);
}

void Player::_spawn_mana_absorb_text(double amount) {
    spawn_floating_text("盾" + std::to_string(whole_part(amount)), 64, 14, {0.35f, 0.6f, 1.0f}, 1.5f, NUMBER_RISE,
                        NUMBER_SECONDS);
}

void Player::_spawn_burn_text(double amount) {
    spawn_floating_text("灼" + std::to_string(whole_part(amount)), 64, 14, {1.0f, 0.55f, 0.15f}, 1.5f, NUMBER_RISE,
                        NUMBER_SECONDS);
}

void Player::_spawn_poison_text(double amount) {
    spawn_floating_text("毒" + std::to_string(whole_part(amount)), 64, 14, {0.45f, 0.95f, 0.15f}, 1.5f, NUMBER_RISE,
                        NUMBER_SECONDS);
}

void Player::_spawn_heal_text(double amount) {
    spawn_floating_text("+" + std::to_string(nearest(amount)), 72, 16, {0.35f, 1.0f, 0.35f}, 1.5f, NUMBER_RISE,
                        NUMBER_SECONDS);
}

void Player::_spawn_mana_text(double amount) {
    spawn_floating_text("+" + std::to_string(nearest(amount)), 72, 16, {0.35f, 0.55f, 1.0f}, 1.8f, NUMBER_RISE,
                        NUMBER_SECONDS);
}

// ---- toasts and message lines -------------------------------------------------------------------

void Player::_show_toast(const std::string& msg) {
    eng::ui::Label* label = _toast_label.get();
    if (!label) return;
    // Last child: drawn over everything on the HUD layer, the screens that live there included.
    if (eng::Node* parent = label->parent()) parent->move_child(label, -1);
    label->set_text(msg);
    label->modulate.a = 1.0f;
    if (_toast_tween) _toast_tween->kill();
    _toast_tween = label->create_tween();
    _toast_tween->tween_interval(TOAST_HOLD_SEC);
    const eng::NodeRef<eng::ui::Label> ref(label);
    _toast_tween->tween_method(
        [ref](double alpha) {
            if (eng::ui::Label* l = ref.get()) l->modulate.a = float(alpha);
        },
        1.0, 0.0, TOAST_FADE_SEC);
}

void Player::show_notice(const std::string& msg, std::string_view kind) {
    _show_toast(msg);
    _log_message(kind, msg);
}

void Player::_log_message(std::string_view kind, const std::string& text) {
    if (auto* log = dynamic_cast<MessageLogView*>(_msg_log.get())) log->add(kind, text);
}

}  // namespace game
