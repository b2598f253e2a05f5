// The character body's overhead labels, floating numbers, name and animation lookup.

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/random.h"
#include "engine/core/tween.h"
#include "engine/core/utf8.h"
#include "engine/render/animation_player.h"
#include "engine/render/label3d.h"
#include "game/base/floating_text_pool.h"
#include "game/base/hp_display.h"
#include "game/combat/element_system.h"
#include "game/combat/level_system.h"
#include "game/npc/clip_names.h"
#include "game/npc/npc.h"

namespace game {

// ---- building the labels ----------------------------------------------------------------

eng::Label3D* Npc::_make_label(const char* name, int font_size, int outline, glm::vec4 colour, double height) {
    // The label is a child of the body, so the position set below is relative to the body and
    // moves with it.
    auto* label = make_child<eng::Label3D>(name);
    label->font_size = font_size;
    label->outline_size = outline;
    label->outline_modulate = {0.0f, 0.0f, 0.0f, 1.0f};
    label->modulate = colour;
    label->billboard = true;
    // Drawn without a depth test, so walls and bodies in front do not cover it.
    label->no_depth_test = true;
    label->cast_shadow = eng::ShadowCasting::Off;
    label->pixel_size = 0.005f;
    // Beneath the HUD and never larger than a heading there, however close the camera comes.
    label->max_screen_height = floating_text_pool::OVERHEAD_LABEL_MAX_PX;
    label->keep_off_hud = true;
    label->set_position({0.0f, float(height), 0.0f});
    return label;
}

// Stacks three labels: hit points at the base, the shield 0.3 above, the stun 0.6 above. Only the
// base grows with the body's scale; the gaps stay fixed. Shield and stun start hidden, and the
// update at the end shows the shield if there is one.
void Npc::_build_hp_label() {
    const double base = _label_base();
    _hp_label = _make_label("HPLabel", HP_FONT_SIZE, HP_OUTLINE, glm::vec4(HP_COLOR_FULL, 1.0f), base + LABEL_LIFT);
    eng::Label3D* shield = _make_label("ShieldLabel", SHIELD_FONT_SIZE, SHIELD_OUTLINE, SHIELD_LABEL_COLOR,
                                       base + 0.3 + LABEL_LIFT);
    shield->hide();
    _shield_label = shield;
    eng::Label3D* stun = _make_label("StunLabel", STUN_FONT_SIZE, STUN_OUTLINE, STUN_LABEL_COLOR, base + 0.6 + LABEL_LIFT);
    stun->hide();
    _stun_label = stun;
    // Must come after the labels are stored, since it reaches them through `_hp_label` and
    // `_shield_label`.
    _update_hp_label();
}

// Sits 0.25 beneath the label base, at 1.55 for a body of scale 1. The hostile colour is only a
// starting value: `_update_name_color` picks the real one once `_name_label` is set.
void Npc::_build_name_label() {
    eng::Label3D* name = _make_label("NameLabel", NAME_FONT_SIZE, NAME_OUTLINE, NAME_HOSTILE_COLOR, _label_base() - 0.25);
    name->text = _name_text();
    _name_label = name;
    _update_name_color();
}

// Stays hidden until `_show_bubble` gives it a text.
void Npc::_build_bubble() {
    eng::Label3D* bubble = _make_label("BubbleLabel", BUBBLE_FONT_SIZE, BUBBLE_OUTLINE, BUBBLE_COLOR, _bubble_y());
    bubble->hide();
    _bubble_label = bubble;
}

// Height of the label stack's foot above the body's origin: 1.8 at scale 1, 2.7 at scale 1.5.
double Npc::_label_base() const { return 1.8 * scale_multiplier; }

// ---- name ---------------------------------------------------------------------------------

std::string Npc::_name_text() const { return level_system::format_level_name(int(level), npc_name); }

// The text contains the level as well as the name, so it has to be renewed after a level is
// gained, as `gain_exp` does.
void Npc::_update_name_text() {
    if (eng::Label3D* label = _name_label.get()) label->text = _name_text();
}

// An aggressive body has the hostile colour at all times. Another one has it only while it holds a
// target and is chasing, attacking or kiting; a target alone is not enough.
void Npc::_update_name_color() {
    eng::Label3D* label = _name_label.get();
    if (!label) return;
    // The last probe's building, not a new probe: colouring a name must not cast rays.
    const bool hunting = (_target.get() || _build_target.get()) &&
                         (_state == S::CHASE || _state == S::ATTACK || _state == S::KITE);
    label->modulate = is_aggressive || hunting ? NAME_HOSTILE_COLOR : NAME_CALM_COLOR;
}

// ---- hit points, shield, stun ------------------------------------------------------------------

void Npc::_update_hp_color() {
    eng::Label3D* label = _hp_label.get();
    if (!label) return;
    // Share of hit points left, from 0 to 1: 30 of 120 gives 0.25. The small floor prevents a
    // division by zero, and the clamp covers hit points below zero or above the maximum.
    const float ratio = float(std::clamp(_hp / std::max(_total_max_hp(), 0.0001), 0.0, 1.0));
    // Blends from the empty to the full colour, so 0.25 lies a quarter of the way from empty.
    label->modulate = glm::vec4(HP_COLOR_EMPTY + (HP_COLOR_FULL - HP_COLOR_EMPTY) * ratio, 1.0f);
}

// Covers the shield label as well. Without a hit point label it returns before reaching the
// shield.
void Npc::_update_hp_label() {
    eng::Label3D* label = _hp_label.get();
    if (!label) return;
    label->text = std::to_string(ui_widgets::hp_display(_hp));
    _update_hp_color();
    if (eng::Label3D* shield = _shield_label.get()) {
        shield->set_visible(_shield > 0.0);
        if (_shield > 0.0) shield->text = eng::format("(%d)", ui_widgets::hp_display(_shield));
    }
}

void Npc::_update_stun_label() {
    eng::Label3D* label = _stun_label.get();
    if (!label) return;
    // A dead body shows no stun, even with time left on the timer.
    const bool stunned = _stun_timer > 0.0 && !is_dead();
    label->set_visible(stunned);
    if (stunned) label->text = eng::format("眩晕 %.1fs", _stun_timer);
}

// Leaves out the stun label, which has its own update.
void Npc::_update_hud() {
    _update_hp_label();
    _update_name_color();
}

// ---- speech bubble -------------------------------------------------------------------------------

void Npc::_show_bubble(std::string_view text) {
    eng::Label3D* label = _bubble_label.get();
    // An empty text or a missing label changes nothing: a bubble already up keeps its text and its
    // remaining time.
    if (text.empty() || !label) return;
    label->text = std::string(text);
    label->set_position({0.0f, float(_bubble_y()), 0.0f});
    label->show();
    // Restarts the full duration, also when a new line replaces one still showing. `_tick_bubble`
    // counts it down.
    _bubble_timer = BUBBLE_DURATION;
}

void Npc::_show_bubble_random(const eng::Array& lines) {
    // The empty list has to be turned away before an index is drawn from its size.
    if (lines.empty() || !_bubble_label.get()) return;
    _show_bubble(lines[eng::random::pick_index(lines.size())].as_text());
}

void Npc::_hide_bubble() {
    // Zeroed so that a bubble hidden early leaves no countdown behind for `_tick_bubble`.
    _bubble_timer = 0.0;
    if (eng::Label3D* label = _bubble_label.get()) label->hide();
}

// ---- floating numbers ------------------------------------------------------------------------------

void Npc::_spawn_floating_text(const std::string& text, int font_size, int outline, glm::vec3 colour, double height,
                               double rise, double seconds) {
    // The pool gets the parent and a start in world space, so the number begins where the body
    // stands now. Outside the tree there is no such place, and nothing is shown.
    eng::Node* parent = this->parent();
    if (!parent || !is_inside_tree()) return;
    floating_text_pool::Text t;
    t.text = text;
    t.font_size = font_size;
    t.outline = outline;
    t.colour = glm::vec4(colour, 1.0f);
    t.pixel_size = 0.005f;
    // A random shift of up to 0.3 along x keeps numbers that appear together from lying exactly on
    // one another.
    t.start = global_position() + glm::vec3(float(eng::random::randf_range(-0.3, 0.3)), float(height), 0.0f);
    t.rise = glm::vec3(0.0f, float(rise), 0.0f);
    t.world_rise = true;
    t.seconds = seconds;
    floating_text_pool::show(parent, t);
}

// Rounds down, so 12.9 shows as 12, and a negative amount shows as 0. An element's colour replaces
// the critical colour, but a critical hit keeps its prefix and larger size.
void Npc::_spawn_damage_text(double amount, bool is_crit, std::string_view first_elem) {
    const int whole = int(std::floor(std::max(0.0, amount)));
    glm::vec3 colour = is_crit ? glm::vec3(1.0f, 0.6f, 0.1f) : glm::vec3(1.0f, 0.85f, 0.2f);
    if (!first_elem.empty()) colour = element_system::text_color(first_elem);
    _spawn_floating_text(is_crit ? "暴击 " + std::to_string(whole) : std::to_string(whole), is_crit ? 100 : 72, 16,
                         colour);
}

void Npc::_spawn_poison_text(double amount) {
    _spawn_floating_text("毒" + std::to_string(int(std::floor(std::max(0.0, amount)))), 64, 14, {0.45f, 0.95f, 0.15f});
}

// Rounds to the nearest whole number, unlike damage: 12.6 shows as +13.
void Npc::_spawn_heal_text(double amount) {
    _spawn_floating_text("+" + std::to_string(int(std::lround(std::max(0.0, amount)))), 72, 16, {0.35f, 1.0f, 0.35f});
}

void Npc::_spawn_burn_text(double amount) {
    _spawn_floating_text("灼" + std::to_string(int(std::floor(std::max(0.0, amount)))), 64, 14, {1.0f, 0.55f, 0.15f});
}

void Npc::_spawn_mana_absorb_text(double amount) {
    _spawn_floating_text("盾" + std::to_string(int(std::floor(std::max(0.0, amount)))), 64, 14, {0.35f, 0.6f, 1.0f});
}

void Npc::_spawn_shield_absorb_text(double absorbed) {
    // Less than half a point would round to 0, so it is not shown; exactly 0.5 shows as 1.
    if (absorbed < 0.5) return;
    _spawn_floating_text("护盾 -" + std::to_string(int(std::lround(absorbed))), 56, 16, {0.45f, 0.95f, 1.0f},
                         1.9 * scale_multiplier, 1.0, 0.7);
}

// ---- animation ------------------------------------------------------------------------------------

void Npc::_play(std::string_view name) {
    eng::AnimationPlayer* anim = _anim.get();
    // Asking again for the current name returns here, so callers may ask every frame without
    // restarting the clip.
    if (!anim || name == _current_anim) return;
    // The clip table belongs to one player, its libraries and one variant. When any of these no
    // longer fits, it is fetched anew before the look-up.
    if (anim->id() != _resolved_for || !_clips || !_clips->serves(anim->libraries(), _clip_variant())) {
        _clips = clip_names::table_for(*anim, typeid(*this), _clip_variant());
        _resolved_for = anim->id();
    }
    const std::string& clip = _clips->clip_for(name, [this](std::string_view n) { return _resolve_anim(n); });
    // An unknown name leaves the current animation playing.
    if (clip.empty()) return;
    anim->play(clip);
    // Keeps the name asked for, not the clip found, because the test at the top compares requested
    // names.
    _current_anim.assign(name);
}

// Puts the fight's names through the table and drops the answers; nothing is played. Without a
// table for the current player it does nothing.
void Npc::_know_fight_clips() {
    const eng::AnimationPlayer* anim = _anim.get();
    if (!anim || !_clips || anim->id() != _resolved_for) return;
    for (std::string_view name : {"walk", "run", "die", "attack-melee-left", "attack-melee-right", "holding-left-shoot",
                                  "holding-right-shoot"})
        _clips->clip_for(name, [this](std::string_view n) { return _resolve_anim(n); });
}

// Tries the bare name first, then each named library in list order, and the first match wins:
// "walk" in a library "moves" gives "moves/walk". An empty result means the name is unknown.
std::string Npc::_resolve_anim(std::string_view name) const {
    const eng::AnimationPlayer* anim = _anim.get();
    if (!anim || name.empty()) return {};
    const std::string n(name);
    if (anim->has_animation(n)) return n;
    for (const std::string& library : anim->get_animation_library_list()) {
        if (library.empty()) continue;
        if (anim->has_animation(library + "/" + n)) return library + "/" + n;
    }
    return {};
}

void Npc::_set_looped(const std::vector<std::string>& names) {
    eng::AnimationPlayer* anim = _anim.get();
    if (!anim) return;
    for (const std::string& library : anim->get_animation_library_list()) {
        eng::AnimationLibraryPtr lib = anim->get_animation_library(library);
        // The flag is set on the library's animation itself, under its name without the library
        // prefix.
        for (const std::string& n : names)
            if (lib && lib->has_animation(n)) lib->get_animation(n)->loop = true;
    }
}

// Only attack and melee clips end an attack, whatever the case of their letters. The end of any
// other clip leaves the attack state alone.
void Npc::_on_anim_finished(std::string_view anim_name) {
    if (!eng::utf8::ascii_lower_contains(anim_name, "attack") && !eng::utf8::ascii_lower_contains(anim_name, "melee"))
        return;
    _attacking = false;
    _atk_lock_timer = 0.0;
    // Without this, `_play` would take the next attack of the same name for the one still running
    // and ignore it.
    _current_anim.clear();
}

}  // namespace game
