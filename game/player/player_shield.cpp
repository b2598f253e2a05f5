// The shield, a pool of points that takes damage before hit points and shows as a
// translucent sphere, and stealth, a timer during which nobody targets the hero and its
// model is drawn at 35 % opacity.

#include <algorithm>

#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "game/base/mesh_pool.h"
#include "game/combat/combat_rules.h"
#include "game/combat/stealth_util.h"
#include "game/player/player.h"

namespace game {

namespace {

constexpr glm::vec4 SHIELD_SPHERE_COLOR{0.537f, 0.949f, 1.0f, 0.16f};
constexpr float SHIELD_EDGE_ALPHA = 0.75f;
constexpr float SHIELD_RIM_POWER = 2.5f;
constexpr int SHIELD_RADIAL_SEGMENTS = 48;
constexpr int SHIELD_RINGS = 24;
/// The sphere fades from this (an empty shield) to 1 (a full one).
constexpr float SHIELD_FADE_FLOOR = 0.35f;

}  // namespace

// ---- shield -------------------------------------------------------------------------------------

void Player::_apply_shield(double amount) {
    if (!(amount > 0.0)) return;
    // Shields never add up: the larger wins.
    _shield_max = amount;
    _shield = std::max(_shield, amount);
    _refresh_shield_visual();
    _update_hud();
}

double Player::_absorb_by_shield(double amount) {
    if (!(_shield > 0.0) || !(amount > 0.0)) return 0.0;
    const double absorbed = std::min(_shield, amount);
    _shield -= absorbed;
    if (_shield <= 0.0) _clear_shield();
    return absorbed;
}

void Player::_clear_shield() {
    _shield = 0.0;
    _shield_max = 0.0;
    _shield_timer = 0.0;
    // Gone at once: a shield applied in the same frame builds its own sphere.
    if (eng::MeshInstance3D* sphere = _shield_visual.get()) remove_child(sphere);
    _shield_visual.reset();
    _update_hud();
}

void Player::_refresh_shield_visual() {
    eng::MeshInstance3D* sphere = _shield_visual.get();
    if (!sphere) {
        sphere = make_child<eng::MeshInstance3D>("ShieldVisual");
        sphere->mesh = mesh_pool::sphere(SHIELD_SPHERE_RADIUS, SHIELD_SPHERE_HEIGHT, SHIELD_RADIAL_SEGMENTS,
                                         SHIELD_RINGS);
        auto material = std::make_shared<eng::ShaderMaterial>(std::string(combat_rules::SHIELD_SHADER_PATH));
        material->set_shader_parameter("shield_color", SHIELD_SPHERE_COLOR);
        material->set_shader_parameter("edge_alpha", SHIELD_EDGE_ALPHA);
        material->set_shader_parameter("rim_power", SHIELD_RIM_POWER);
        // On the surface, not as an override of the whole mesh: stealth tints surfaces.
        sphere->set_surface_override_material(0, material);
        sphere->cast_shadow = eng::ShadowCasting::Off;
        sphere->set_position({0.0f, SHIELD_SPHERE_Y, 0.0f});
        _shield_visual = sphere;
    }
    sphere->set_visible(true);

    // The fade is written into the sphere's own material, which a stealth tint only copies;
    // the tint comes back over it afterwards.
    stealth_util::apply_alpha(sphere, stealth_util::RESTORE_ALPHA);
    const double fill = _shield_max > 0.0 ? std::clamp(_shield / _shield_max, 0.0, 1.0) : 0.0;
    if (auto* material = dynamic_cast<eng::ShaderMaterial*>(sphere->get_surface_override_material(0).get()))
        material->set_shader_parameter("fade_ratio", SHIELD_FADE_FLOOR + (1.0f - SHIELD_FADE_FLOOR) * float(fill));
    _update_stealth_visual();
}

// ---- stealth ------------------------------------------------------------------------------------

void Player::_apply_stealth(double duration) {
    if (!(duration > 0.0)) return;
    // A shorter stealth never shortens a running one.
    _stealth_timer = std::max(_stealth_timer, duration);
    _update_stealth_visual();
}

void Player::_break_stealth(const std::string& reason) {
    if (!is_stealthed()) return;
    _stealth_timer = 0.0;
    _update_stealth_visual();
    if (!reason.empty()) _show_toast(reason);
}

void Player::_update_stealth_visual() {
    const float alpha = is_stealthed() ? stealth_util::STEALTH_ALPHA : 1.0f;
    stealth_util::apply_alpha(_model.get(), alpha);
    stealth_util::apply_alpha(_shield_visual.get(), alpha);
}

}  // namespace game
