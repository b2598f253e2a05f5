/*
 * Runs a ring of orbiters around a living caster and turns contact with them into timed hits. The
 * base class owns the clock, the movement and the contact test; a derived class supplies build,
 * which fills orbiters_, and hit, which decides what a contact does. On each step the caster is
 * checked first, then the orbiters are moved, and only then are enemies measured against their new
 * places. Contact is a matter of flat distance to an orbiter, not of the orbiters' meshes.
 */
#include "game/effects/orbiting_guards.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/random.h"
#include "engine/render/mesh_instance.h"
#include "game/base/mesh_pool.h"
#include "game/combat/poison.h"
#include "game/combat/skill_fx.h"
#include "game/combat/skill_targeting.h"
#include "game/effects/effect_visuals.h"
#include "game/effects/lasting_effects.h"

namespace game {

namespace {

struct BallLook {
    glm::vec4 albedo;
    glm::vec3 glow;
    bool glows;
};

// The blue look is the fallback: it serves "thunder" and any element name not listed above it.
BallLook ball_look(std::string_view element) {
    if (element == "fire") return {{1.0f, 0.5f, 0.1f, 0.9f}, {1.0f, 0.4f, 0.05f}, true};
    if (element == "poison") return {{0.3f, 0.85f, 0.2f, 0.9f}, {0.2f, 0.7f, 0.15f}, true};
    if (element == "earth") return {{0.55f, 0.5f, 0.42f, 1.0f}, {0.0f, 0.0f, 0.0f}, false};
    return {{0.4f, 0.6f, 1.0f, 0.9f}, {0.3f, 0.5f, 1.0f}, true};
}

/// More orbiters than this are read as this many (a runaway table value).
constexpr int64_t MAX_ORBITERS = 64;

}  // namespace

// The values given here are defaults; shoot replaces each one whose key the skill entry holds.
OrbitingGuard::OrbitingGuard(std::string name, std::string_view default_skill_id, int64_t count, double radius,
                             double hit_radius)
    : EffectObject<eng::Node3D>(std::move(name), default_skill_id), count_(count), orb_r_(radius), hit_radius_(hit_radius) {}

void OrbitingGuard::shoot(const glm::vec3&, double phys, double magic, double, eng::Node* shooter, int64_t, double, double,
                          uint32_t hit_mask) {
    keep_shot(phys, magic, shooter, hit_mask);
    const eng::Dict e = entry();
    // Has to be read before build, which makes count_ orbiters. Only the upper end is limited;
    // zero or a negative count builds none.
    count_ = std::min(MAX_ORBITERS, eng::whole(e, "orb_count", count_));
    orb_r_ = eng::num(e, "orb_radius", orb_r_);
    duration_ = eng::num(e, "orb_duration", duration_);
    hit_radius_ = eng::num(e, "orb_hit_radius", hit_radius_);
    hit_interval_ = eng::num(e, "orb_hit_interval", hit_interval_);
    build(e);
    place_orbiters(origin());
    // Set last, so the physics step does nothing until the orbiters exist and stand in their
    // places.
    shot_ = true;
}

std::vector<glm::vec3> OrbitingGuard::orbiter_positions() const {
    std::vector<glm::vec3> out;
    for (const eng::NodeRef<eng::Node3D>& o : orbiters_)
        if (const eng::Node3D* n = o.get()) out.push_back(n->global_position());
    return out;
}

void OrbitingGuard::_physics_process(double delta) {
    if (!shot_ || finished()) return;
    eng::Node* caster = shooter();
    const auto* body = dynamic_cast<const eng::Node3D*>(caster);
    // A caster that is missing, not a 3D node, out of the tree or dead ends the guard before
    // anything moves or strikes.
    if (!body || !body->is_inside_tree() || skill_effects::is_dead(caster)) {
        finish();
        return;
    }
    age_ += delta;
    if (lasting_effects::reached(age_, duration_)) {
        finish();
        return;
    }
    // At 2 radians per second one full turn takes about 3.14 s.
    angle_ += ANGULAR_SPEED * delta;
    const glm::vec3 centre = body->global_position();
    place_orbiters(centre);
    check_hits(centre);
}

void OrbitingGuard::place_orbiters(const glm::vec3& centre) {
    // The guard moves first because the orbiters are its children; moving it after them would
    // shift them all once more.
    set_global_position(centre);
    // Spacing follows count_ and not the orbiters still present, so one that was freed leaves a
    // gap. Three orbiters stand 120 degrees apart; the minimum of 1 avoids a division by zero.
    const double n = double(std::max<int64_t>(1, count_));
    for (size_t i = 0; i < orbiters_.size(); ++i) {
        eng::Node3D* o = orbiters_[i].get();
        if (!o) continue;
        const double a = angle_ + glm::two_pi<double>() * double(i) / n;
        o->set_global_position(centre + glm::vec3(float(std::cos(a) * orb_r_), ORBIT_LIFT, float(std::sin(a) * orb_r_)));
        glm::vec3 rot = o->rotation();
        // Turning by the negative angle keeps the orbiter's local Z axis tangent to the circle as
        // it goes round.
        rot.y = float(-a);
        o->set_rotation(rot);
    }
}

// One wide query around the caster collects candidates, then each is measured against every
// orbiter. That replaces a separate physics query per orbiter.
void OrbitingGuard::check_hits(const glm::vec3& centre) {
    const std::vector<glm::vec3> at = orbiter_positions();
    if (at.empty()) return;
    eng::Node* caster = shooter();
    const eng::Transform3D place(centre + glm::vec3(0.0f, skill_fx::HIT_Y_CENTER, 0.0f));
    // With a radius of 4 the search reaches 6 m. QUERY_MARGIN has to cover the hit radius, as a
    // unit outside this cylinder is never measured.
    const eng::Shape reach = eng::Shape::cylinder(float(std::max(0.1, orb_r_ + QUERY_MARGIN)), skill_fx::HIT_Y_SPAN);
    for (eng::Node* candidate : skill_fx::query_units(this, reach, place, mask_)) {
        if (!skill_fx::is_targetable(caster, candidate)) continue;
        const auto* unit = dynamic_cast<const eng::Node3D*>(candidate);
        if (!unit) continue;
        const glm::vec3 p = unit->global_position();
        const bool touched = std::any_of(at.begin(), at.end(), [&](const glm::vec3& o) {
            const double dx = double(p.x) - o.x, dz = double(p.z) - o.z;
            return std::sqrt(dx * dx + dz * dz) <= hit_radius_;
        });
        if (!touched) continue;
        const auto last = hit_cd_.find(candidate->id());
        // The table holds the guard's age at each unit's last hit: struck at 1.0 s with an
        // interval of 0.6, a unit is passed over until 1.6 s. Keys are ids, so a freed unit leaves
        // no dangling pointer.
        if (last != hit_cd_.end() && age_ - last->second < hit_interval_) continue;
        // The interval starts before hit runs, so a poison roll that fails uses it up as well.
        hit_cd_[candidate->id()] = age_;
        ++hits_;
        hit(candidate);
    }
}

// ---- balls ---------------------------------------------------------------------------------------

OrbitingBalls::OrbitingBalls(const eng::Dict&) : OrbitingGuard("OrbitingBalls", "guard_thunder_ball", 3, 4.0, 0.9) {}

void OrbitingBalls::build(const eng::Dict& entry) {
    element_ = eng::text(entry, "orb_element", element_);
    poison_chance_ = eng::num(entry, "orb_poison_chance", poison_chance_);
    // A physical ball hit: the entry's share of the caster's attack as it stands at the cast.
    const double share = eng::num(entry, "orb_phys_percent", 0.0);
    const CombatUnit* caster = combat_unit_of(shooter());
    // The share is a plain factor: 0.4 of an attack of 150 gives 60. Later changes to the caster's
    // attack do not reach this guard.
    phys_hit_ = share > 0.0 && caster ? share * caster->_total_stat("attack") : 0.0;
    // Kept beside the amount because hit chooses its branch by the share: a positive share stays
    // physical even when the amount came out as 0.
    phys_share_ = share;

    const BallLook look = ball_look(element_);
    for (int64_t i = 0; i < count_; ++i) {
        auto material = effect_visuals::glow_material(look.albedo, look.glow, look.glows ? 1.6f : 0.0f);
        orbiters_.emplace_back(effect_visuals::add_mesh(this, "Ball", mesh_pool::sphere(0.35, 0.7), material));
    }
}

void OrbitingBalls::hit(eng::Node* body) {
    eng::Node* caster = shooter();
    // Poison is tested first and returns either way, so a physical share in the same entry has no
    // effect on poison balls.
    if (element_ == "poison") {
        if (eng::random::randf() < poison_chance_) poison::apply(body, caster);
        return;
    }
    if (phys_share_ > 0.0) {
        strike(body, 1.0, Delivery::Deal, phys_hit_, 0.0);
        return;
    }
    strike(body, 1.0, Delivery::Deal, 0.0, magic_);
}

// ---- swords --------------------------------------------------------------------------------------

OrbitingSwords::OrbitingSwords(const eng::Dict&) : OrbitingGuard("OrbitingSwords", "gold_sword_guard", 2, 3.0, 1.0) {}

void OrbitingSwords::build(const eng::Dict& entry) {
    const std::string path = eng::text(entry, "orb_model");
    for (int64_t i = 0; i < count_; ++i) {
        std::unique_ptr<eng::Node3D> model = effect_visuals::load_model(this, path);
        // No model: no sword, and a guard that strikes nothing for its time.
        if (!model) return;
        // The pivot takes the position and heading that place_orbiters sets, while the model below
        // it keeps its own tilt and scale. The quarter turn about X lays the model's Y axis along
        // the pivot's Z, the direction of travel.
        auto* pivot = make_child<eng::Node3D>("SwordPivot");
        model->set_rotation({-glm::half_pi<float>(), 0.0f, 0.0f});
        model->set_scale(glm::vec3(SWORD_SCALE));
        pivot->add_child(std::move(model));
        orbiters_.emplace_back(pivot);
    }
}

// Uses the cast's physical amount alone; the magic amount is passed as zero.
void OrbitingSwords::hit(eng::Node* body) { strike(body, 1.0, Delivery::Deal, phys_, 0.0); }

}  // namespace game
