/*
 * Timing, victim, movement and fading helpers for effects that run over many steps. The clock and
 * the fade keep state between calls and are advanced with each step's delta, while the other
 * functions work from their arguments alone.
 */
#include "game/effects/lasting_effects.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/character_body_3d.h"
#include "engine/render/material.h"
#include "game/combat/skill_fx.h"
#include "game/combat/skill_targeting.h"
#include "game/combat/stealth_util.h"

namespace game::lasting_effects {

namespace {
/// Sums of many 1/60 s steps drift by far less than this.
constexpr double HAIR = 1e-9;
}  // namespace

bool TickClock::advance(double delta) {
    acc_ += delta;
    if (acc_ + HAIR < period_) return false;
    // Subtracting the period keeps the overshoot, so a long step's backlog is paid out one tick
    // per call. The floor at zero catches a sum that passed only thanks to HAIR.
    acc_ = std::max(0.0, acc_ - period_);
    return true;
}

bool reached(double age, double limit) { return age + HAIR >= limit; }

double floored(const eng::Dict& entry, const char* key, double fallback, double floor) {
    const double v = eng::num(entry, key, fallback);
    // With a floor of 0.2, an entry value of 0.05 gives 0.2, while NaN or infinity gives the
    // fallback.
    return std::isfinite(v) ? std::max(v, floor) : std::max(fallback, floor);
}

bool is_area_victim(const eng::Node* shooter, const eng::Node* body) {
    if (!body || stealth_util::is_stealthed(body)) return false;
    if (!skill_fx::is_enemy_of(shooter, body)) return false;
    return !skill_effects::is_dead(body);
}

bool can_be_moved(const eng::Node* body) {
    const auto* walker = dynamic_cast<const eng::CharacterBody3D*>(body);
    return walker && walker->is_inside_tree() && (walker->collision_layer() & skill_fx::OBSTACLE_LAYER) == 0;
}

bool force_move(eng::Node* body, const glm::vec3& to) {
    if (!can_be_moved(body)) return false;
    // The static_cast relies on can_be_moved having just checked the type.
    auto* walker = static_cast<eng::CharacterBody3D*>(body);
    walker->set_global_position(skill_fx::clamp_displacement(walker, to));
    return true;
}

glm::vec3 flat_away(const glm::vec3& centre, const glm::vec3& body) {
    glm::vec3 d(body.x - centre.x, 0.0f, body.z - centre.z);
    const float len2 = d.x * d.x + d.z * d.z;
    // Closer than 1 cm there is no usable direction; the negated test also catches NaN.
    if (!(len2 >= 0.0001f)) return {1.0f, 0.0f, 0.0f};
    return d / std::sqrt(len2);
}

void Fade::add(const std::shared_ptr<eng::StandardMaterial>& material) {
    if (material) materials_.push_back({material, material->albedo_color.a});
}

void Fade::start(double seconds) {
    if (running_) return;
    running_ = true;
    seconds_ = std::max(seconds, 1e-6);
    age_ = 0.0;
    // Opacity is read again here because an effect may have animated it since add.
    for (Entry& e : materials_) e.from = e.material->albedo_color.a;
}

bool Fade::advance(double delta) {
    if (!running_) return false;
    age_ += delta;
    const float left = float(std::clamp(1.0 - age_ / seconds_, 0.0, 1.0));
    for (Entry& e : materials_) e.material->albedo_color.a = e.from * left;
    return age_ >= seconds_;
}

}  // namespace game::lasting_effects
