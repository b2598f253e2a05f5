/*
 * Carries a vortex forward each physics step, catches units near it, holds them on a circle round
 * its centre and damages them on a clock. `shoot` sets the numbers, builds the look and makes the
 * first scan; each step then moves the centre before the wall check, the scan, the orbit and the
 * damage tick, so they all work from the new place. `captured_` is the shared state: `_scan` adds
 * to it, `_orbit_units` drops units that are dead or gone, and both endings empty it before the
 * fade starts.
 */
#include "game/effects/tornado.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/random.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_instance.h"
#include "game/base/mesh_pool.h"
#include "game/combat/skill_fx.h"
#include "game/combat/skill_targeting.h"
#include "game/effects/effect_visuals.h"

namespace game {

namespace {

constexpr glm::vec4 FUNNEL_COLOR{0.82f, 0.86f, 0.92f, 0.3f};
constexpr glm::vec3 FUNNEL_GLOW{0.75f, 0.85f, 0.95f};
constexpr glm::vec4 SWIRL_COLOR{0.55f, 0.78f, 0.95f, 0.5f};
constexpr glm::vec3 SWIRL_GLOW{0.4f, 0.7f, 0.95f};
constexpr glm::vec4 RING_COLOR{0.7f, 0.85f, 1.0f, 0.2f};
constexpr glm::vec3 RING_GLOW{0.6f, 0.8f, 1.0f};
constexpr float FUNNEL_HEIGHT = 4.0f;
constexpr float FUNNEL_SPIN = 6.0f, SWIRL_SPIN = -9.0f;

bool still_held(const eng::Node* unit) { return unit && unit->is_inside_tree() && !skill_effects::is_dead(unit); }

/// The travel direction: flat and unit length, the world's forward (0, 0, −1) when the
/// cast gives none or one that points mostly up or down.
glm::vec3 travel_direction(const glm::vec3& dir) {
    const glm::vec3 world_forward(0.0f, 0.0f, -1.0f);
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // Written as a negated comparison so that a NaN length is caught too.
    if (!(len > 1e-6f) || !std::isfinite(len)) return world_forward;
    glm::vec3 flat(dir.x / len, 0.0f, dir.z / len);
    const float flat2 = flat.x * flat.x + flat.z * flat.z;
    // Below 0.5 the aim is steeper than 45 degrees. An aim of (0, 2, 1) leaves 0.2 and falls back
    // to the world's forward; (0, 1, 2) leaves 0.8 and becomes (0, 0, 1).
    if (flat2 < 0.5f) return world_forward;
    return flat / std::sqrt(flat2);
}

}  // namespace

Tornado::Tornado(const eng::Dict&) : EffectObject<eng::Node3D>("Tornado", "tornado") {}

void Tornado::shoot(const glm::vec3& dir, double, double magic, double, eng::Node* shooter, int64_t, double, double,
                    uint32_t hit_mask) {
    // Physical damage is stored as 0 and the cast's value ignored; the distance is ignored as
    // well.
    keep_shot(0.0, magic, shooter, hit_mask);
    const eng::Dict e = entry();
    radius_ = lasting_effects::floored(e, "tornado_radius", 2.0, 0.5);
    speed_ = lasting_effects::floored(e, "tornado_speed", 3.0, 0.5);
    duration_ = lasting_effects::floored(e, "tornado_duration", 10.0, 0.1);
    clock_ = lasting_effects::TickClock(lasting_effects::floored(e, "field_tick", 1.0, 0.2));

    forward_ = travel_direction(dir);
    const glm::vec3 from = origin();
    base_y_ = from.y;
    center_ = from + forward_ * SPAWN_AHEAD;
    center_.y = base_y_;
    set_global_position(center_);
    build_look();
    // Units already in reach are caught before `shoot` returns, so the first step can carry and
    // damage them.
    _scan();
    shot_ = true;
}

std::vector<eng::Node*> Tornado::captured() const {
    std::vector<eng::Node*> out;
    // Filters again, because a unit can die between two orbit steps and stay in the list until the
    // next one.
    for (const Caught& c : captured_)
        if (eng::Node* n = c.unit.get(); still_held(n)) out.push_back(n);
    return out;
}

void Tornado::build_look() {
    const float r = float(radius_);
    auto funnel_mat = effect_visuals::glow_material(FUNNEL_COLOR, FUNNEL_GLOW, 0.7f);
    auto swirl_mat = effect_visuals::glow_material(SWIRL_COLOR, SWIRL_GLOW, 1.0f);
    // Kept as a member, unlike the other two materials, because each step rewrites its alpha.
    ring_ = effect_visuals::glow_material(RING_COLOR, RING_GLOW, 0.8f);
    fade_.add(funnel_mat);
    fade_.add(swirl_mat);
    fade_.add(ring_);
    funnel_ = eng::NodeRef<eng::Node3D>(effect_visuals::add_mesh(
        this, "Funnel", mesh_pool::cylinder(r + 0.2, 0.3 * r, FUNNEL_HEIGHT), funnel_mat, {0.0f, FUNNEL_HEIGHT * 0.5f, 0.0f}));
    auto* swirl_pivot = make_child<eng::Node3D>("SwirlSpin");
    swirl_ = eng::NodeRef<eng::Node3D>(swirl_pivot);
    // Set 0.15 off the pivot's axis, so the inner swirl wobbles as the pivot turns.
    effect_visuals::add_mesh(swirl_pivot, "Swirl", mesh_pool::cylinder(0.7 * r, 0.18 * r, FUNNEL_HEIGHT), swirl_mat,
                             {0.15f, FUNNEL_HEIGHT * 0.5f, 0.0f});
    effect_visuals::add_mesh(this, "Ring", mesh_pool::torus(0.92 * r, r, 6, 28), ring_, {0.0f, 0.05f, 0.0f})
        ->set_scale({1.0f, 0.02f, 1.0f});
}

void Tornado::_physics_process(double delta) {
    if (!shot_ || finished()) return;
    // Once the fade runs, the tornado no longer moves, catches or damages; the object ends when
    // the fade does.
    if (fade_.running()) {
        if (fade_.advance(delta)) finish();
        return;
    }
    age_ += delta;
    center_ += forward_ * float(speed_ * delta);
    center_.y = base_y_;
    set_global_position(center_);

    obst_acc_ += delta;
    if (lasting_effects::reached(obst_acc_, OBSTACLE_CHECK)) {
        // Restarts from zero and drops any excess: with 0.03 s steps the check comes every 0.06 s,
        // not every 0.05 s.
        obst_acc_ = 0.0;
        if (_hit_obstacle()) {
            // Ended by the wall: the caught units are left where they stand.
            captured_.clear();
            fade_.start(FADE_TIME);
            return;
        }
    }
    scan_acc_ += delta;
    if (lasting_effects::reached(scan_acc_, SCAN_INTERVAL)) {
        scan_acc_ = 0.0;
        _scan();
    }
    _orbit_units(delta);
    if (clock_.advance(delta)) _damage_tick();

    if (eng::Node3D* f = funnel_.get()) f->rotate_y(float(FUNNEL_SPIN * delta));
    if (eng::Node3D* s = swirl_.get()) s->rotate_y(float(SWIRL_SPIN * delta));
    // Swings between 0.11 and 0.25 about the middle value 0.18.
    ring_->albedo_color.a = float(0.18 + 0.07 * std::sin(5.0 * age_));

    if (lasting_effects::reached(age_, duration_)) {
        captured_.clear();
        fade_.start(FADE_TIME);
    }
}

bool Tornado::_hit_obstacle() const {
    // A tornado whose caster is gone never stops at walls.
    eng::Node* caster = shooter();
    if (!caster || !caster->is_inside_tree()) return false;
    eng::PhysicsWorld* world = eng::PhysicsWorld::of(this);
    if (!world) return false;
    eng::RayQuery ray;
    ray.from = center_ + glm::vec3(0.0f, 1.0f, 0.0f);
    // Starts 1 m above the centre and reaches past the edge: a radius of 2 looks 2.6 m ahead.
    ray.to = ray.from + forward_ * float(radius_ + OBSTACLE_LOOKAHEAD);
    ray.filter.mask = skill_fx::OBSTACLE_LAYER;
    ray.filter.bodies = true;
    ray.filter.areas = false;
    // The caster stands behind the start but could be overtaken by the path, and must not count as
    // a wall.
    if (const auto* own = dynamic_cast<const eng::CollisionObject3D*>(caster)) ray.filter.exclude.push_back(own);
    return world->cast_ray(ray).has_value();
}

void Tornado::_scan() {
    eng::Node* from = shooter();
    const eng::Transform3D place(center_ + glm::vec3(0.0f, skill_fx::HIT_Y_CENTER, 0.0f));
    const eng::Shape reach = eng::Shape::cylinder(float(radius_ + CAPTURE_MARGIN), skill_fx::HIT_Y_SPAN);
    for (eng::Node* body : skill_fx::query_units(this, reach, place, mask_)) {
        // The cast check also guards `_orbit_units`, which treats every caught unit as an
        // `eng::Node3D` without asking again.
        if (!dynamic_cast<eng::Node3D*>(body) || !skill_fx::is_targetable(from, body)) continue;
        // A unit listed twice would be moved twice a step and damaged twice a tick.
        const bool held = std::any_of(captured_.begin(), captured_.end(), [&](const Caught& c) { return c.unit.get() == body; });
        if (!held) captured_.push_back({eng::NodeRef<>(body), eng::random::randf_range(0.0, glm::two_pi<double>())});
    }
}

void Tornado::_orbit_units(double delta) {
    // Must come before the loop, which uses each unit without a null check.
    captured_.erase(std::remove_if(captured_.begin(), captured_.end(), [](const Caught& c) { return !still_held(c.unit.get()); }),
                    captured_.end());
    for (Caught& c : captured_) {
        // At 3 radians a second a full round takes about 2.1 s.
        c.angle += ORBIT_SPEED * delta;
        auto* unit = static_cast<eng::Node3D*>(c.unit.get());
        const glm::vec3 at = unit->global_position();
        // Keeps the unit's own height and the exact radius, so a unit caught in the outer margin
        // is pulled in to the edge.
        const glm::vec3 to(center_.x + float(std::cos(c.angle) * radius_), at.y, center_.z + float(std::sin(c.angle) * radius_));
        lasting_effects::force_move(unit, to);
    }
}

void Tornado::_damage_tick() {
    eng::Node* from = shooter();
    for (const Caught& c : captured_) {
        eng::Node* unit = c.unit.get();
        // Whether a unit may be hit is asked anew at each tick. One that has become untargetable
        // since its capture takes no damage but is still carried.
        if (!still_held(unit) || !skill_fx::is_targetable(from, unit)) continue;
        strike(unit, 1.0, Delivery::Deal, 0.0, magic_);
    }
}

}  // namespace game
