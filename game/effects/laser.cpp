/*
 * Resolves all its hits inside the shot itself; the physics step afterwards only dims the beam and
 * ends the effect. The node's frame is set first, because both the drawn box and the hit query are
 * placed relative to it.
 */
#include "game/effects/laser.h"

#include <algorithm>

#include "game/base/mesh_pool.h"
#include "game/combat/skill_fx.h"
#include "game/effects/effect_visuals.h"

namespace game {

namespace {

constexpr glm::vec4 BEAM_COLOR{1.0f, 0.82f, 0.25f, 0.5f};
constexpr glm::vec3 BEAM_GLOW{1.0f, 0.78f, 0.18f};
constexpr float BEAM_GLOW_ENERGY = 3.0f;
constexpr float BEAM_WIDTH_SHARE = 1.1f;
constexpr float BEAM_HEIGHT = 1.6f;
constexpr float BEAM_LIFT = 0.9f;

}  // namespace

Laser::Laser(const eng::Dict&) : EffectObject<eng::Node3D>("Laser", "laser") {}

void Laser::shoot(const glm::vec3& dir, double phys, double magic, double dist, eng::Node* shooter, int64_t, double,
                  double, uint32_t hit_mask) {
    keep_shot(phys, magic, shooter, hit_mask);
    // A reach below 1 m is raised to 1.
    reach_ = std::max(1.0, dist);
    width_ = eng::num(entry(), "laser_width", DEFAULT_WIDTH);
    const glm::vec3 forward = effect_shot::flat_dir(dir);
    set_global_transform(effect_shot::flat_frame(origin(), forward));

    // Only the boxes use the floored width; width() still reports the entry's value.
    const float r = float(reach_), w = float(std::max(width_, 0.01));
    beam_ = effect_visuals::glow_material(BEAM_COLOR, BEAM_GLOW, BEAM_GLOW_ENERGY);
    effect_visuals::add_mesh(this, "Beam", mesh_pool::box(w * BEAM_WIDTH_SHARE, BEAM_HEIGHT, r), beam_,
                             {0.0f, BEAM_LIFT, r * 0.5f});
    shot_ = true;

    // A box is centred on its transform, so it is moved half the reach ahead: a reach of 6 puts
    // the centre at 3 and covers 0 to 6 from the caster.
    const eng::Transform3D box = global_transform() * eng::Transform3D(glm::vec3(0.0f, skill_fx::HIT_Y_CENTER, r * 0.5f));
    for (eng::Node* body : skill_fx::query_units(this, eng::Shape::box({w, skill_fx::HIT_Y_SPAN, r}), box, mask_))
        if (body != this->shooter() && skill_fx::is_targetable(this->shooter(), body))
            strike(body, 1.0, Delivery::Deal, phys_, magic_);
}

void Laser::_physics_process(double delta) {
    if (!shot_ || finished()) return;
    age_ += delta;
    // Halfway, at 0.175 s, the opacity is 0.25.
    beam_->albedo_color.a = BEAM_COLOR.a * float(std::max(0.0, 1.0 - age_ / FADE_SECONDS));
    if (age_ >= FADE_SECONDS) finish();
}

}  // namespace game
