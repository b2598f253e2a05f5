/*
 * Hits everything targetable in a circle at the moment of the shot, then runs a purely visual
 * aftermath. The shot reads radius and stun from the skill entry, strikes, builds the ring, cracks
 * and dust, and asks for the camera shake. The per-frame step afterwards changes just scale and
 * opacity until the lifetime is over, so frame rate has no influence on damage.
 */
#include "game/effects/earthquake.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/render/cpu_particles3d.h"
#include "engine/render/mesh_instance.h"
#include "game/base/mesh_pool.h"
#include "game/combat/skill_fx.h"
#include "game/effects/effect_visuals.h"

namespace game {

namespace {

constexpr glm::vec4 RING_COLOR{0.8f, 0.58f, 0.25f, 0.65f};
constexpr float RING_GLOW = 1.2f;
constexpr float RING_HEIGHT = 0.06f, RING_LIFT = 0.08f;
constexpr double RING_GROW_SECONDS = 0.55, RING_FADE_SECONDS = 0.6;
constexpr float RING_START_SCALE = 0.5f;

constexpr glm::vec4 CRACK_COLOR{0.25f, 0.16f, 0.09f, 1.0f};
constexpr float CRACK_WIDTH = 0.16f, CRACK_HEIGHT = 0.04f, CRACK_GAP = 0.3f;
constexpr double CRACK_JITTER = 0.15;
constexpr double CRACK_HOLD = 0.15, CRACK_FADE = 0.45;

constexpr glm::vec4 DUST_COLOR{0.55f, 0.42f, 0.3f, 0.85f};

constexpr double SHAKE_STRENGTH = 0.22, SHAKE_SECONDS = 0.45;

}  // namespace

Earthquake::Earthquake(const eng::Dict&) : EffectObject<eng::Node3D>("Earthquake", "earthquake") {}

void Earthquake::shoot(const glm::vec3&, double phys, double magic, double, eng::Node* shooter, int64_t, double, double,
                       uint32_t hit_mask) {
    keep_shot(phys, magic, shooter, hit_mask);
    const eng::Dict e = entry();
    // The radius comes from the entry and the cast's distance is ignored, so a range bonus does
    // not widen the circle.
    radius_ = eng::num(e, "aoe_radius", DEFAULT_RADIUS);
    stun_ = eng::num(e, "stun_duration", 0.0);
    const glm::vec3 at = origin();
    set_global_position(at);

    // The parameter hides the method of the same name, hence the explicit this; the value is the
    // one kept by keep_shot.
    eng::Node* from = this->shooter();
    // The small floor keeps the search shape from collapsing when the entry gives a zero or
    // negative radius.
    const eng::Shape circle = eng::Shape::cylinder(float(std::max(radius_, 0.001)), skill_fx::HIT_Y_SPAN);
    for (eng::Node* body :
         skill_fx::query_units(this, circle, eng::Transform3D(at + glm::vec3(0.0f, skill_fx::HIT_Y_CENTER, 0.0f)), mask_)) {
        if (!skill_fx::is_targetable(from, body)) continue;
        strike(body, 1.0, Delivery::Deal, phys_, magic_);
        if (stun_ > 0.0)
            if (CombatUnit* unit = combat_unit_of(body)) unit->apply_stun(stun_);
    }

    build_visuals();
    effect_shot::shake_camera(this, SHAKE_STRENGTH, SHAKE_SECONDS);
    // Set last, so _process does not animate before the ring and its material exist.
    shot_ = true;
}

void Earthquake::build_visuals() {
    const float r = float(std::max(radius_, 0.01));
    ring_material_ = effect_visuals::glow_material(RING_COLOR, glm::vec3(RING_COLOR), RING_GLOW);
    eng::MeshInstance3D* ring =
        effect_visuals::add_mesh(this, "Ring", mesh_pool::cylinder(1.0, 1.0, RING_HEIGHT), ring_material_, {0.0f, RING_LIFT, 0.0f});
    ring->set_scale({RING_START_SCALE, 1.0f, RING_START_SCALE});
    ring_ = eng::NodeRef<eng::Node3D>(ring);

    for (int i = 0; i < CRACK_COUNT; ++i) {
        // The cracks lie 45 degrees apart, each shifted by at most 0.15 rad (about 8.6 degrees),
        // so neighbours cannot swap places. The step is fixed: a CRACK_COUNT other than 8 would no
        // longer fill the circle evenly.
        const double angle = double(i) * glm::quarter_pi<double>() + rng_.randf_range(-CRACK_JITTER, CRACK_JITTER);
        const float length = r * float(rng_.randf_range(0.55, 0.95));
        // Sine on x and cosine on z make angle 0 point along +Z, the box's long side, so the same
        // angle serves as the rotation about y below.
        const glm::vec3 dir(float(std::sin(angle)), 0.0f, float(std::cos(angle)));
        auto material = effect_visuals::solid_material(CRACK_COLOR);
        // Without alpha transparency the fade in _process would not show.
        material->transparency = eng::StandardMaterial::Transparency::Alpha;
        crack_materials_.push_back(material);
        // Moving the box out by half its length plus the gap puts its inner end 0.3 m from the
        // centre: a 3 m crack is centred at 1.8 m and spans 0.3 to 3.3 m.
        eng::MeshInstance3D* crack = effect_visuals::add_mesh(this, "Crack", mesh_pool::box(CRACK_WIDTH, CRACK_HEIGHT, length),
                                                              material, dir * (length * 0.5f + CRACK_GAP));
        crack->set_rotation({0.0f, float(angle), 0.0f});
    }

    auto* dust = make_child<eng::CPUParticles3D>("Dust");
    dust->amount = 24;
    dust->lifetime = 0.6f;
    dust->one_shot = true;
    dust->explosiveness = 1.0f;
    dust->direction = {0.0f, 1.0f, 0.0f};
    dust->spread = 85.0f;
    dust->initial_velocity_min = 2.0f;
    dust->initial_velocity_max = 4.5f;
    dust->gravity = {0.0f, -9.0f, 0.0f};
    dust->quad_size = 1.0f;
    dust->scale_amount_min = 0.08f;
    dust->scale_amount_max = 0.22f;
    dust->color = DUST_COLOR;
    dust->set_position({0.0f, 0.15f, 0.0f});
}

void Earthquake::_process(double delta) {
    if (!shot_ || finished()) return;
    age_ += delta;
    if (eng::Node3D* ring = ring_.get()) {
        // The ring ends half a metre beyond the damage radius. With radius 4 the scale runs from
        // 0.5 to 4.5 and is 2.5 at 0.275 s.
        const float s = RING_START_SCALE + (float(radius_) + 0.5f - RING_START_SCALE) *
                                               float(std::min(1.0, age_ / RING_GROW_SECONDS));
        ring->set_scale({s, 1.0f, s});
        ring_material_->albedo_color.a = RING_COLOR.a * float(std::max(0.0, 1.0 - age_ / RING_FADE_SECONDS));
    }
    // The clamp holds full opacity for the first 0.15 s; it is then 0.5 at 0.375 s and 0 from 0.6
    // s on.
    const float crack_alpha = float(std::clamp(1.0 - (age_ - CRACK_HOLD) / CRACK_FADE, 0.0, 1.0));
    for (auto& m : crack_materials_) m->albedo_color.a = crack_alpha;
    if (age_ >= LIFETIME) finish();
}

}  // namespace game
