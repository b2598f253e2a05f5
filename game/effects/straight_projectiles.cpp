/*
 * Moves a shot along a flat straight line each physics step and ends it at the first targetable
 * unit it overlaps or at the end of its reach. `_ready` builds the hit shape and the look and
 * connects the body signal; `shoot` then stores the damage, mask and direction and sets `flying_`.
 * Until that flag is set, neither the movement nor the contact handler does anything. The two
 * derived classes fill in the look and the hit through virtual hooks.
 */
#include "game/effects/straight_projectiles.h"

#include <glm/gtc/constants.hpp>

#include "engine/physics/collision_shape_3d.h"
#include "engine/render/mesh_instance.h"
#include "game/base/mesh_pool.h"
#include "game/combat/burn.h"
#include "game/combat/skill_fx.h"
#include "game/effects/effect_visuals.h"

namespace game {

namespace {

constexpr glm::vec4 FIREBALL_COLOR{1.0f, 0.45f, 0.1f, 1.0f};
constexpr float FIREBALL_RADIUS = 0.18f;
constexpr float FIREBALL_GLOW = 2.0f;

constexpr glm::vec4 ICE_COLOR{0.35f, 0.6f, 1.0f, 1.0f};
constexpr glm::vec3 ICE_GLOW{0.3f, 0.55f, 1.0f};
constexpr float ICE_GLOW_ENERGY = 1.4f;
constexpr float ICE_LENGTH = 0.7f, ICE_WIDTH = 0.32f;
constexpr int ICE_FACES = 8;

}  // namespace

StraightProjectile::StraightProjectile(std::string name, std::string_view default_skill_id)
    : EffectObject<eng::Area3D>(std::move(name), default_skill_id) {}

void StraightProjectile::_ready() {
    // On no layer itself, the area matches no other object's mask and only detects. The mask set
    // next is provisional: `shoot` replaces it with the cast's own.
    set_collision_layer(0);
    set_collision_mask(mask_);
    // The band of every hit shape is centred 2 m above the ground; this one flies 1.2 m up.
    auto* shape = make_child<eng::CollisionShape3D>(eng::Shape::cylinder(HIT_RADIUS, skill_fx::HIT_Y_SPAN), "HitShape");
    shape->set_position({0.0f, skill_fx::hit_y_offset(), 0.0f});
    auto* look = make_child<eng::Node3D>("Look");
    look_ = eng::NodeRef<eng::Node3D>(look);
    build_look(look);
    body_entered.connect([this](eng::CollisionObject3D* body) { _on_body_entered(body); }, this);
}

void StraightProjectile::shoot(const glm::vec3& dir, double phys, double magic, double max_dist, eng::Node* shooter,
                               int64_t, double, double, uint32_t hit_mask) {
    keep_shot(phys, magic, shooter, hit_mask);
    read_keys(entry());
    dir_ = effect_shot::flat_dir(dir);
    max_dist_ = max_dist;
    set_collision_mask(hit_mask);
    // The negated direction turns local +Z along the flight, the axis the ice cone lays its front
    // tip on and spins about.
    set_basis(eng::basis_looking_at(-dir_));
    flying_ = true;
}

void StraightProjectile::_physics_process(double delta) {
    if (!flying_ || finished()) return;
    const double step = SPEED * delta;
    set_global_position(global_position() + dir_ * float(step));
    travelled_ += step;
    animate(delta);
    // Checked after the move, so the flight may overshoot by less than one step: with 0.05 s steps
    // of 0.6 m, a reach of 6.5 m ends at 6.6 m.
    if (travelled_ >= max_dist_) finish();
}

void StraightProjectile::_on_body_entered(eng::CollisionObject3D* body) {
    // Several bodies can enter before the object is gone; `finished()` keeps the shot to one
    // victim.
    if (finished() || !flying_ || !body) return;
    eng::Node* from = shooter();
    if (body == from || !skill_fx::is_unit_body(body) || !skill_fx::is_targetable(from, body)) return;
    hit(body);
    finish();
}

// ---- fireball ---------------------------------------------------------------------------------

Fireball::Fireball(const eng::Dict&) : StraightProjectile("Fireball", "fireball") {}

void Fireball::build_look(eng::Node3D* look) {
    effect_visuals::add_mesh(look, "Ball", mesh_pool::sphere(FIREBALL_RADIUS, FIREBALL_RADIUS * 2.0),
                             effect_visuals::glow_material(FIREBALL_COLOR, glm::vec3(FIREBALL_COLOR), FIREBALL_GLOW));
}

double Fireball::hit(eng::Node* victim) {
    const double lost = strike(victim, 1.0, Delivery::Hit, phys_, magic_);
    // A hit that took no hit points never reaches the burn rule.
    if (lost > 0.0) burn::on_fire_damage(shooter(), victim, skill_id);
    return lost;
}

// ---- ice cone ---------------------------------------------------------------------------------

IceCone::IceCone(const eng::Dict&) : StraightProjectile("IceCone", "ice_cone") {}

// An entry without the key gives 0, which turns the stun off in `hit`.
void IceCone::read_keys(const eng::Dict& entry) { stun_ = eng::num(entry, "stun_duration", 0.0); }

void IceCone::build_look(eng::Node3D* look) {
    auto* spin = look->make_child<eng::Node3D>("Spin");
    spin_ = eng::NodeRef<eng::Node3D>(spin);
    auto material = effect_visuals::solid_material(ICE_COLOR, 0.3f);
    material->flat_shading = true;
    material->emission_enabled = true;
    material->emission = ICE_GLOW;
    material->emission_energy = ICE_GLOW_ENERGY;
    // Two eight-sided cones base to base, their tips along the flight axis.
    const float half = ICE_LENGTH * 0.5f;
    // Each cone is 0.35 long and centred 0.175 from the middle, so the bases meet at 0 and the
    // tips reach 0.35 either way.
    auto cone = mesh_pool::cylinder(0.0, ICE_WIDTH * 0.5, half, ICE_FACES);
    for (int side : {1, -1}) {
        auto* tip = effect_visuals::add_mesh(spin, side > 0 ? "TipFront" : "TipBack", cone, material,
                                             {0.0f, 0.0f, half * 0.5f * float(side)});
        tip->set_rotation({glm::half_pi<float>() * float(side), 0.0f, 0.0f});
    }
}

void IceCone::animate(double delta) {
    if (eng::Node3D* spin = spin_.get()) spin->set_rotation(spin->rotation() + glm::vec3(0.0f, 0.0f, float(SPIN_SPEED * delta)));
}

double IceCone::hit(eng::Node* victim) {
    const double lost = strike(victim, 1.0, Delivery::Hit, phys_, magic_);
    // Independent of `lost`: a hit that takes no hit points still asks for the stun.
    if (stun_ > 0.0)
        if (CombatUnit* unit = combat_unit_of(victim)) unit->apply_stun(stun_);
    return lost;
}

}  // namespace game
