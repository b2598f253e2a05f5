/*
 * Moves and damages units around a fixed centre, in two ways. The black hole keeps a list of
 * victims that `scan` refreshes at intervals, while `drag` and `damage_tick` work from that list
 * between scans. The repel wave keeps no such list: it queries a growing disc each step and
 * remembers the ids it has struck. In both, `shoot` reads the entry, builds the look and sets
 * `shot_` last, and the physics step does nothing before that.
 */
#include "game/effects/force_fields.h"

#include <algorithm>
#include <cmath>

#include "engine/render/mesh_instance.h"
#include "game/base/mesh_pool.h"
#include "game/combat/skill_fx.h"
#include "game/combat/skill_targeting.h"
#include "game/effects/effect_visuals.h"

namespace game {

namespace {

constexpr glm::vec4 CORE_COLOR{0.02f, 0.0f, 0.05f, 1.0f};
constexpr glm::vec4 DISC_COLOR{0.45f, 0.15f, 0.8f, 0.75f};
constexpr glm::vec3 DISC_GLOW{0.35f, 0.1f, 0.7f};
constexpr float DISC_SPIN = 2.4f;
constexpr glm::vec4 MARK_COLOR{0.35f, 0.12f, 0.6f, 0.18f};
constexpr glm::vec3 MARK_GLOW{0.3f, 0.1f, 0.55f};
constexpr float MARK_LIFT = 0.04f;
constexpr glm::vec4 WAVE_COLOR{0.7f, 0.9f, 1.0f, 0.6f};
constexpr glm::vec3 WAVE_GLOW{0.5f, 0.8f, 1.0f};

/// A unit a lasting field still holds: present and not dead.
bool still_held(const eng::Node* unit) { return unit && unit->is_inside_tree() && !skill_effects::is_dead(unit); }

}  // namespace

// ---- black hole --------------------------------------------------------------------------------

BlackHole::BlackHole(const eng::Dict&) : EffectObject<eng::Node3D>("BlackHole", "black_hole") {}

void BlackHole::shoot(const glm::vec3& dir, double phys, double magic, double dist, eng::Node* shooter, int64_t, double,
                      double, uint32_t hit_mask) {
    keep_shot(phys, magic, shooter, hit_mask);
    const eng::Dict e = entry();
    radius_ = lasting_effects::floored(e, "black_hole_radius", 1.5, 0.3);
    // Needs `radius_` set first, because its lower bound lies 0.5 beyond the core: 2.0 for the
    // default core of 1.5.
    pull_ = lasting_effects::floored(e, "pull_radius", 4.0, radius_ + 0.5);
    pull_speed_ = lasting_effects::floored(e, "pull_speed", 3.0, 0.0);
    duration_ = lasting_effects::floored(e, "black_hole_duration", 10.0, 0.1);
    clock_ = lasting_effects::TickClock(lasting_effects::floored(e, "field_tick", 1.0, 0.2));

    const glm::vec3 from = origin();
    const glm::vec3 ground = from + effect_shot::flat_dir(dir) * float(effect_shot::placement_distance(e, dist, DEFAULT_PLACE));
    // The centre hovers while the node itself stays at the caster's ground height, so the child
    // meshes add `HOVER_Y` themselves.
    center_ = {ground.x, from.y + HOVER_Y, ground.z};
    set_global_position({ground.x, from.y, ground.z});
    build_look();
    // Caught at once, because the next scan is 0.2 s away and the first damage tick would
    // otherwise find an empty list.
    scan();
    shot_ = true;
}

std::vector<eng::Node*> BlackHole::victims() const {
    std::vector<eng::Node*> out;
    // Units may have died or left the tree since the scan, so the list is filtered on each call.
    for (const eng::NodeRef<>& v : victims_)
        if (eng::Node* n = v.get(); still_held(n)) out.push_back(n);
    return out;
}

void BlackHole::build_look() {
    auto core = effect_visuals::glow_material(CORE_COLOR, glm::vec3(0.0f), 0.0f);
    // Each material made here is handed to `fade_`, so that the whole look fades together.
    fade_.add(core);
    eng::MeshInstance3D* sphere = effect_visuals::add_mesh(this, "Core", mesh_pool::sphere(1.0, 2.0, 24, 12), core,
                                                           {0.0f, HOVER_Y, 0.0f});
    // The mesh has radius 1 and the node carries the size, so one pooled sphere serves every core
    // radius.
    sphere->set_scale(glm::vec3(float(radius_)));
    for (int i = 0; i < 2; ++i) {
        auto material = effect_visuals::glow_material(DISC_COLOR, DISC_GLOW, 1.4f);
        fade_.add(material);
        // The second disc is wider: a radius of 1.5 gives 2.025 and 2.55.
        const float s = float(radius_ * (1.35 + 0.35 * i));
        // The tilt sits on a parent, so each disc spins in its own plane instead of wobbling.
        auto* tilt = make_child<eng::Node3D>("DiscTilt");
        tilt->set_position({0.0f, HOVER_Y - 0.05f + 0.1f * float(i), 0.0f});
        tilt->set_rotation({0.25f * float(i), 0.0f, 0.0f});
        eng::MeshInstance3D* disc = effect_visuals::add_mesh(tilt, "Disc", mesh_pool::torus(0.8, 1.0, 8, 24), material);
        disc->set_scale({s, 0.22f * s, s});
        discs_.push_back({eng::NodeRef<eng::Node3D>(disc), i == 0 ? 1.0f : -1.0f});
    }
    ground_ = effect_visuals::glow_material(MARK_COLOR, MARK_GLOW, 0.9f);
    fade_.add(ground_);
    const float side = float(2.0 * pull_);
    effect_visuals::add_mesh(this, "Mark", mesh_pool::plane(side, side), ground_, {0.0f, MARK_LIFT, 0.0f});
}

void BlackHole::_physics_process(double delta) {
    if (!shot_ || finished()) return;
    // Once the fade runs, pulling, scanning and damage stop, and the pulse below no longer writes
    // the ground mark's opacity.
    if (fade_.running()) {
        if (fade_.advance(delta)) finish();
        return;
    }
    age_ += delta;
    scan_acc_ += delta;
    if (lasting_effects::reached(scan_acc_, SCAN_INTERVAL)) {
        scan_acc_ = 0.0;
        scan();
    }
    // Runs after the scan, so newly caught units are pulled in the same step.
    drag(delta);
    if (clock_.advance(delta)) damage_tick();
    for (const Disc& d : discs_)
        if (eng::Node3D* n = d.node.get()) n->rotate_y(float(DISC_SPIN * d.spin * delta));
    // Pulses between 0.10 and 0.22.
    ground_->albedo_color.a = float(0.16 + 0.06 * std::sin(5.0 * age_));
    if (lasting_effects::reached(age_, duration_)) fade_.start(FADE_TIME);
}

void BlackHole::scan() {
    // Rebuilt from nothing, so a unit that got out of the pull radius is let go at the next scan.
    victims_.clear();
    eng::Node* from = shooter();
    const eng::Transform3D place(center_ + glm::vec3(0.0f, skill_fx::HIT_Y_CENTER, 0.0f));
    // Only `Node3D` bodies are kept; the unchecked cast in `drag` depends on that.
    for (eng::Node* body : skill_fx::query_units(this, eng::Shape::cylinder(float(pull_), skill_fx::HIT_Y_SPAN), place, mask_))
        if (dynamic_cast<eng::Node3D*>(body) && skill_fx::is_targetable(from, body)) victims_.emplace_back(body);
}

void BlackHole::drag(double delta) {
    if (!(pull_speed_ > 0.0)) return;
    // Drops freed, removed and dead units before the loop below reads their positions.
    victims_.erase(std::remove_if(victims_.begin(), victims_.end(), [](const eng::NodeRef<>& v) { return !still_held(v.get()); }),
                   victims_.end());
    for (const eng::NodeRef<>& v : victims_) {
        auto* unit = static_cast<eng::Node3D*>(v.get());
        const glm::vec3 at = unit->global_position();
        // Level offset only: the pull never changes a unit's height.
        const glm::vec3 offset(center_.x - at.x, 0.0f, center_.z - at.z);
        const double length = std::sqrt(double(offset.x) * offset.x + double(offset.z) * offset.z);
        // Also keeps the division below away from a length of zero.
        if (length <= STOP_DIST) continue;
        // Cut short so a unit isn't pulled past the stop distance: at 1.0 m, with 3 m/s and a 0.05
        // s step, it moves 0.1 instead of 0.15.
        const double step = std::min(pull_speed_ * delta, length - STOP_DIST);
        lasting_effects::force_move(unit, at + offset * float(step / length));
    }
}

void BlackHole::damage_tick() {
    eng::Node* from = shooter();
    for (const eng::NodeRef<>& v : victims_) {
        eng::Node* unit = v.get();
        // Asked again because the scan may be 0.2 s old, a strike in this loop may change other
        // units, and `drag` skips its clean-up at a pull speed of 0.
        if (!still_held(unit) || !skill_fx::is_targetable(from, unit)) continue;
        strike(unit, 1.0, Delivery::Deal, phys_, magic_);
    }
}

// ---- repel wave --------------------------------------------------------------------------------

RepelWave::RepelWave(const eng::Dict&) : EffectObject<eng::Node3D>("RepelWave", "repel_wave") {}

void RepelWave::shoot(const glm::vec3&, double, double magic, double, eng::Node* shooter, int64_t, double, double,
                      uint32_t hit_mask) {
    keep_shot(0.0, magic, shooter, hit_mask);
    const eng::Dict e = entry();
    radius_ = lasting_effects::floored(e, "aoe_radius", 6.0, 0.0);
    // The lower bound keeps the division by `expand_` away from zero.
    expand_ = lasting_effects::floored(e, "wave_expand", 0.6, MIN_EXPAND);
    // At the caster's own height, so the wave reaches those on raised ground with it.
    center_ = origin();
    set_global_position(center_);
    ring_ = effect_visuals::glow_material(WAVE_COLOR, WAVE_GLOW, 2.0f);
    effect_visuals::add_mesh(this, "Wave", mesh_pool::cylinder(1.0, 1.0, 0.12), ring_, {0.0f, 0.1f, 0.0f});
    set_scale({0.5f, 1.0f, 0.5f});
    shot_ = true;
}

void RepelWave::_physics_process(double delta) {
    if (!shot_ || finished()) return;
    age_ += delta;
    // Held at 1, so the last step tests exactly the full radius however long it was. With the
    // defaults, 0.3 s gives a radius of 3.
    const double t = std::clamp(age_ / expand_, 0.0, 1.0);
    const double r = radius_ * t;
    eng::Node* from = shooter();
    const eng::Transform3D place(center_ + glm::vec3(0.0f, skill_fx::HIT_Y_CENTER, 0.0f));
    // A filled disc rather than a ring, so a long step can't jump over units between two radii.
    const eng::Shape disc = eng::Shape::cylinder(float(std::max(0.1, r)), skill_fx::HIT_Y_SPAN);
    for (eng::Node* body : skill_fx::query_units(this, disc, place, mask_)) {
        // An untargetable body isn't recorded, so it can still be struck in a later step if that
        // changes.
        if (hit_.count(body->id()) || !skill_fx::is_targetable(from, body)) continue;
        hit_.insert(body->id());
        strike(body, 1.0, Delivery::Deal, 0.0, magic_);
        // Thrown out whether or not the hit killed it.
        repel(body);
    }
    ring_->albedo_color.a = float(WAVE_COLOR.a * (1.0 - t));
    // Drawn 0.5 ahead of the tested radius, it ends at 6.5 for a radius of 6, the distance units
    // are thrown to.
    const float s = float(std::max(0.5, r + 0.5));
    set_scale({s, 1.0f, s});
    if (lasting_effects::reached(age_, expand_)) finish();
}

void RepelWave::repel(eng::Node* body) const {
    const auto* unit = dynamic_cast<const eng::Node3D*>(body);
    // The strike just before may have taken the unit out of the tree, where it has no world
    // position to read.
    if (!unit || !unit->is_inside_tree()) return;
    const glm::vec3 at = unit->global_position();
    const glm::vec3 away = lasting_effects::flat_away(center_, at);
    // Measured from the centre, not from the unit, so near and far units are sent to the same
    // distance: with a radius of 6, one at 2 m is moved 4.5 m.
    glm::vec3 to = center_ + away * float(radius_ + THROW_MARGIN);
    to.y = at.y;
    lasting_effects::force_move(body, to);
}

}  // namespace game
