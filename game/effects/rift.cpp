/*
 * Turns one cast into an obstacle that strikes once as it appears and later removes itself.
 * `shoot` reads the skill entry and centres the node halfway along the strip; the collision box,
 * the rock copies and the strike box are then laid out around that centre. Setting `standing_`
 * last opens the physics step, which runs two clocks in turn: `age_` up to the crumble, then
 * `crumble_age_` up to `finish`.
 */
#include "game/effects/rift.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model_instance.h"
#include "engine/render/primitive_mesh.h"
#include "game/combat/skill_fx.h"
#include "game/effects/effect_visuals.h"

namespace game {

namespace {

constexpr glm::vec4 SLAB_COLOR{0.06f, 0.04f, 0.04f, 0.92f};
constexpr glm::vec3 SLAB_GLOW{0.45f, 0.06f, 0.04f};
constexpr float SLAB_GLOW_ENERGY = 0.8f;
constexpr float SLAB_INSET = 0.04f, SLAB_HEIGHT = 0.16f, SLAB_LIFT = 0.09f;

}  // namespace

Rift::Rift(const eng::Dict&) : EffectObject<eng::Node3D>("Rift", "rift") {}

// The magic budget, `dist` and the bounce values are ignored: the reach comes from `rift_length`
// alone.
void Rift::shoot(const glm::vec3& dir, double phys, double, double, eng::Node* shooter, int64_t, double, double,
                 uint32_t hit_mask) {
    keep_shot(phys, 0.0, shooter, hit_mask);
    const eng::Dict e = entry();
    length_ = eng::num(e, "rift_length", 6.0);
    width_ = eng::num(e, "rift_width", 1.0);
    duration_ = eng::num(e, "rift_duration", 10.0);
    stun_ = eng::num(e, "stun_duration", 0.0);

    const glm::vec3 from = origin();
    const glm::vec3 forward = effect_shot::flat_dir(dir);
    // Placed before the calls below because `strike_strip` builds its box from the global
    // transform. A rift 6 long gets its centre 3 ahead of the caster.
    set_global_transform(effect_shot::flat_frame(from + forward * float(length_ * 0.5), forward));
    set_name("Rift");

    build_strip();
    if (phys_ > 0.0) strike_strip();
    standing_ = true;
}

void Rift::build_strip() {
    const float w = float(std::max(width_, 0.01)), len = float(std::max(length_, 0.01));
    auto* body = make_child<eng::StaticBody3D>("Strip");
    body->set_collision_layer(skill_fx::OBSTACLE_LAYER);
    body->set_collision_mask(0);
    auto* shape = body->make_child<eng::CollisionShape3D>(eng::Shape::box({w, float(STRIP_HEIGHT), len}), "Shape");
    // The box stands on the caster's ground, from its spot to the strip's far end.
    shape->set_position({0.0f, float(STRIP_HEIGHT * 0.5), 0.0f});
    strip_ = eng::NodeRef<eng::StaticBody3D>(body);

    // Below the cap no copy is stretched lengthwise: a length of 20 gives ceil(20 / 8.234478) = 3
    // slices of 6.67, centred at -6.67, 0 and 6.67.
    const int n = std::clamp(int(std::ceil(len / MODEL_NATIVE.z)), 1, MAX_COPIES);
    const float slice = len / float(n);
    copies_ = 0;
    for (int k = 0; k < n; ++k) {
        std::unique_ptr<eng::Node3D> rock = eng::instantiate_model_file(RIFT_MODEL);
        // If the very first copy fails, `copies_` stays 0 and the slab is drawn; the collision box
        // exists either way.
        if (!rock) break;
        rock->set_scale({w / MODEL_NATIVE.x, float(STRIP_HEIGHT) / MODEL_NATIVE.y, slice / MODEL_NATIVE.z});
        rock->set_position({0.0f, 0.0f, -len * 0.5f + (float(k) + 0.5f) * slice});
        body->add_child(std::move(rock));
        ++copies_;
    }
    if (copies_ > 0) return;
    effect_visuals::add_mesh(body, "Slab",
                             std::make_shared<eng::BoxMesh>(glm::vec3(std::max(w - SLAB_INSET, 0.01f), SLAB_HEIGHT,
                                                                      std::max(len - SLAB_INSET, 0.01f))),
                             effect_visuals::glow_material(SLAB_COLOR, SLAB_GLOW, SLAB_GLOW_ENERGY),
                             {0.0f, SLAB_LIFT, 0.0f});
}

void Rift::strike_strip() {
    eng::Node* from = shooter();
    const eng::Shape box = eng::Shape::box({float(std::max(width_, 0.01)), skill_fx::HIT_Y_SPAN, float(std::max(length_, 0.01))});
    const eng::Transform3D place = global_transform() * eng::Transform3D(glm::vec3(0.0f, skill_fx::HIT_Y_CENTER, 0.0f));
    for (eng::Node* body : skill_fx::query_units(this, box, place, mask_)) {
        if (!skill_fx::is_targetable(from, body)) continue;
        strike(body, 1.0, Delivery::Deal, phys_, 0.0);
        // The stun does not look at what the strike cost the victim; a body with no combat unit is
        // just struck.
        if (stun_ > 0.0)
            if (CombatUnit* unit = combat_unit_of(body)) unit->apply_stun(stun_);
    }
}

void Rift::_physics_process(double delta) {
    if (!standing_ || finished()) return;
    if (!crumbled_) {
        age_ += delta;
        if (age_ < duration_) return;
        // The crumble: from this step on nothing is blocked, though the rock shows a little longer.
        crumbled_ = true;
        if (eng::StaticBody3D* body = strip_.get()) body->set_collision_layer(0);
        return;
    }
    // The crumbling step returned early, so this clock starts from 0 one step later, whatever
    // `age_` ran over by.
    crumble_age_ += delta;
    if (crumble_age_ >= HIDE_AFTER)
        if (eng::StaticBody3D* body = strip_.get()) body->hide();
    if (crumble_age_ >= GONE_AFTER) finish();
}

}  // namespace game
