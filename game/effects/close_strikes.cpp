/*
 * Resolves short-range strikes in a single call and then plays out their flashes. The base class
 * stores the shot, fixes the reach and hands over to the subclass's resolve, which picks a target
 * from the shared candidate search, strikes it and adds flashes. From then on the physics step
 * only ages the object, fades and scales the flashes, and ends it. A strike that finds nobody
 * takes the same path without a flash.
 */
#include "game/effects/close_strikes.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/render/mesh_instance.h"
#include "game/base/mesh_pool.h"
#include "game/combat/skill_fx.h"
#include "game/effects/effect_visuals.h"

namespace game {

namespace {

// Flashes: the backstab's blade from behind and from the front, the sap's ring, the sneak attack's puff.
constexpr glm::vec4 BACK_FLASH_COLOR{0.75f, 0.2f, 0.35f, 0.85f};
constexpr glm::vec4 FRONT_FLASH_COLOR{0.45f, 0.3f, 0.6f, 0.7f};
constexpr float STAB_ALPHA_START = 0.8f, STAB_ALPHA_SLOPE = 2.6f;
constexpr glm::vec4 SAP_FLASH_COLOR{0.85f, 0.7f, 0.3f, 0.7f};
constexpr double SAP_GROW_SECONDS = 0.2;
constexpr glm::vec4 BLINK_FLASH_COLOR{0.6f, 0.4f, 1.0f, 0.7f};
constexpr float FLASH_GLOW = 1.5f;

constexpr double DEFAULT_BACK_MULTIPLIER = 3.0;
constexpr double DEFAULT_FRONT_MULTIPLIER = 0.5;
constexpr double DEFAULT_ANGLE = 120.0;
/// Bodies this close (squared flat distance) give no direction of their own.
constexpr float SAME_SPOT_SQ = 0.5f;

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

// Returns null for an empty list; on equal distances the earlier body wins, because the comparison
// is strict.
eng::Node3D* nearest(const std::vector<eng::Node3D*>& bodies, glm::vec3 from) {
    eng::Node3D* best = nullptr;
    float best_d = 0.0f;
    for (eng::Node3D* b : bodies) {
        const float d = glm::length(flat(b->global_position() - from));
        if (!best || d < best_d) best = b, best_d = d;
    }
    return best;
}

}  // namespace

CloseStrike::CloseStrike(std::string name, std::string_view default_skill_id)
    : EffectObject<eng::Node3D>(std::move(name), default_skill_id) {}

// The floor of 1 keeps a very short cast usable: a distance of 0.4 still searches 1 m.
double CloseStrike::reach_for(eng::Node*, double dist) const { return std::max(1.0, dist); }

void CloseStrike::shoot(const glm::vec3&, double phys, double magic, double dist, eng::Node* shooter, int64_t, double,
                        double, uint32_t hit_mask) {
    keep_shot(phys, magic, shooter, hit_mask);
    // Must be set before resolve, because candidates() sizes its search from it.
    reach_ = reach_for(shooter, dist);
    resolve(entry());
    // Opens the gate in _physics_process, so the linger time is counted from the strike and not
    // from the object's creation.
    resolved_ = true;
}

// Leaves out the caster itself and whatever is_targetable refuses. The distance runs to the body's
// own position, so a body whose edge touches the cylinder can be listed with a distance above the
// reach.
std::vector<CloseStrike::Candidate> CloseStrike::candidates() const {
    std::vector<Candidate> out;
    eng::Node* from = shooter();
    const glm::vec3 centre = origin();
    const eng::Shape search = eng::Shape::cylinder(float(reach_), skill_fx::HIT_Y_SPAN);
    for (eng::Node* body : skill_fx::query_units(this, search, eng::Transform3D(centre + glm::vec3(0, skill_fx::HIT_Y_CENTER, 0)),
                                                 mask_))
        if (body != from && skill_fx::is_targetable(from, body)) {
            // The cast is unchecked and relies on the query yielding bodies that are Node3D.
            auto* placed = static_cast<eng::Node3D*>(body);
            out.push_back({placed, glm::length(flat(placed->global_position() - centre))});
        }
    return out;
}

void CloseStrike::add_flash(eng::MeshPtr mesh, glm::vec4 colour, glm::vec3 at, const FlashFade& fade) {
    auto material = effect_visuals::glow_material(colour, glm::vec3(colour), FLASH_GLOW);
    eng::MeshInstance3D* node = effect_visuals::add_mesh(this, "Flash", std::move(mesh), material);
    node->set_global_position(at);
    node->set_scale(glm::vec3(fade.start_scale, 1.0f, fade.start_scale));
    // The material is kept so that its opacity can be changed later, and the colour's own alpha is
    // stored as the starting point for fades without a slope.
    flashes_.push_back({eng::NodeRef<eng::Node3D>(node), material, colour.a, fade});
}

void CloseStrike::_physics_process(double delta) {
    if (!resolved_ || finished()) return;
    age_ += delta;
    for (Flash& f : flashes_) {
        eng::Node3D* node = f.node.get();
        if (!node) continue;
        const FlashFade& k = f.fade;
        // The backstab's flash uses the slope: after 0.1 s it is at 0.8 - 0.1 * 2.6 = 0.54. The
        // sap's has none and falls from its colour's 0.7 to 0.35 at 0.15 s, half of the fade time.
        // The tiny floor on the fade time prevents a division by zero.
        const float alpha = k.slope > 0.0f ? k.from_alpha - float(age_) * k.slope
                                           : f.alpha * float(1.0 - std::min(1.0, age_ / std::max(k.fade, 1e-6)));
        f.material->albedo_color.a = std::max(0.0f, alpha);
        if (k.grow > 0.0) {
            // Height stays at 1 and the flat scale stops at its end value: the sap's ring goes
            // from 0.4 to 1.6 in 0.2 s and passes 1.0 at 0.1 s.
            const float s = k.start_scale + (k.end_scale - k.start_scale) * float(std::min(1.0, age_ / k.grow));
            node->set_scale(glm::vec3(s, 1.0f, s));
        }
    }
    if (age_ >= LINGER_SECONDS) finish();
}

// ---- backstab ------------------------------------------------------------------------------------

Backstab::Backstab(const eng::Dict&) : CloseStrike("Backstab", "backstab") {}

double Backstab::reach_for(eng::Node* shooter, double dist) const {
    // The caster's own melee reach decides; a caster that is no fighting body uses the cast's.
    if (const CombatUnit* unit = combat_unit_of(shooter)) return std::max(1.0, unit->_total_stat("melee_range"));
    return std::max(1.0, dist);
}

// Compares the body's forward with the direction to `from`. For 120 degrees the half angle is 60
// and its cosine 0.5, so the dot product must be below -0.5; a point straight behind gives -1 and
// passes, one exactly to the side gives 0 and fails.
bool Backstab::is_behind_facing(const eng::Node3D* body, glm::vec3 from, double back_angle) {
    glm::vec3 v = flat(from - body->global_position());
    const float len_sq = v.x * v.x + v.z * v.z;
    // Too close to give a direction, the point is treated as lying along world +Z, so the answer
    // then depends on the body's facing alone.
    v = len_sq > SAME_SPOT_SQ ? v / std::sqrt(len_sq) : glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec3 f = skill_fx::unit_forward(body);
    return glm::dot(f, v) < -std::cos(glm::radians(back_angle) * 0.5);
}

void Backstab::resolve(const eng::Dict& entry) {
    const double back_mult = eng::num(entry, "back_multiplier", DEFAULT_BACK_MULTIPLIER);
    const double front_mult = eng::num(entry, "front_multiplier", DEFAULT_FRONT_MULTIPLIER);
    const double back_angle = eng::num(entry, "back_angle", DEFAULT_ANGLE);
    const glm::vec3 from = origin();
    set_global_position(from + glm::vec3(0.0f, 1.0f, 0.0f));

    std::vector<eng::Node3D*> behind, all;
    for (const Candidate& c : candidates()) {
        all.push_back(c.body);
        if (is_behind_facing(c.body, from, back_angle)) behind.push_back(c.body);
    }
    // A turned back outranks distance: an enemy facing away at 2.5 m is chosen over one facing the
    // caster at 1 m. With no back in reach, the nearest of all is taken.
    eng::Node3D* target = nearest(behind.empty() ? all : behind, from);
    if (!target) return;

    // Tests the chosen body again, which is true exactly when `behind` was not empty, and so
    // selects both the damage factor and the flash colour.
    const bool from_behind = is_behind_facing(target, from, back_angle);
    factor_ = from_behind ? back_mult : front_mult;
    victim_ = eng::NodeRef<>(target);
    strike(target, factor_, Delivery::Deal, phys_, magic_);
    FlashFade fade;
    fade.from_alpha = STAB_ALPHA_START;
    fade.slope = STAB_ALPHA_SLOPE;
    add_flash(mesh_pool::cylinder(0.02, 0.22, 1.1), from_behind ? BACK_FLASH_COLOR : FRONT_FLASH_COLOR,
              target->global_position() + glm::vec3(0.0f, 0.9f, 0.0f), fade);
}

// ---- sap -------------------------------------------------------------------------------------------

Sap::Sap(const eng::Dict&) : CloseStrike("Sap", "mugging") {}

// Damage comes first and the stun after it. A target that is no combat unit, or an entry without a
// positive stun_duration, leaves just the strike.
void Sap::resolve(const eng::Dict& entry) {
    const double stun = eng::num(entry, "stun_duration", 0.0);
    const glm::vec3 from = origin();
    set_global_position(from + glm::vec3(0.0f, 1.0f, 0.0f));

    std::vector<eng::Node3D*> all;
    for (const Candidate& c : candidates()) all.push_back(c.body);
    eng::Node3D* target = nearest(all, from);
    if (!target) return;

    victim_ = eng::NodeRef<>(target);
    strike(target, 1.0, Delivery::Deal, phys_, magic_);
    if (stun > 0.0)
        if (CombatUnit* unit = combat_unit_of(target)) unit->apply_stun(stun);
    FlashFade fade;
    fade.start_scale = 0.4f;
    fade.end_scale = 1.6f;
    fade.grow = SAP_GROW_SECONDS;
    add_flash(mesh_pool::cylinder(1.0, 1.0, 0.05), SAP_FLASH_COLOR, target->global_position() + glm::vec3(0.0f, 0.1f, 0.0f),
              fade);
}

// ---- sneak attack ------------------------------------------------------------------------------------

SneakAttack::SneakAttack(const eng::Dict&) : CloseStrike("SneakAttack", "sneak_attack") {}

// Nothing happens unless the caster is a placed node inside the tree, since its position and
// facing are needed and it is about to be moved.
void SneakAttack::resolve(const eng::Dict& entry) {
    auto* caster = dynamic_cast<eng::Node3D*>(shooter());
    if (!caster || !caster->is_inside_tree()) return;
    const double front_angle = eng::num(entry, "front_angle", DEFAULT_ANGLE);
    const glm::vec3 forward = skill_fx::unit_forward(caster);
    const glm::vec3 start = caster->global_position();
    // front_angle is the whole cone, so it is halved: 120 degrees accepts bodies up to 60 degrees
    // to either side of the caster's forward.
    const double cos_half = std::cos(glm::radians(front_angle) * 0.5);

    eng::Node3D* target = nullptr;
    float best = 0.0f;
    for (const Candidate& c : candidates()) {
        // The lower bound protects the division below; the upper one drops bodies that the search
        // touched but whose position lies beyond the reach.
        if (c.dist < 0.001f || c.dist > float(reach_)) continue;
        const glm::vec3 to = flat(c.body->global_position() - start) / c.dist;
        if (glm::dot(forward, to) < cos_half) continue;
        if (!target || c.dist < best) target = c.body, best = c.dist;
    }
    if (!target) return;

    // Behind is taken from the target's facing, not from the caster's approach: a target at z = 5
    // facing -Z gives a landing point at z = 6.4.
    glm::vec3 landing = target->global_position() - skill_fx::unit_forward(target) * BEHIND;
    // Keeps the caster's own height, so a target standing higher or lower does not lift or sink
    // it.
    landing.y = start.y;
    // Runs while the caster still stands at its starting point, so the move can be cut short from
    // there.
    landing = skill_fx::clamp_displacement(caster, landing);

    // The defaults give a puff of constant size that fades from its colour's alpha to 0 over the
    // linger time.
    FlashFade puff;
    add_flash(mesh_pool::sphere(0.35, 0.7), BLINK_FLASH_COLOR, start + glm::vec3(0.0f, 1.0f, 0.0f), puff);
    caster->set_global_position(landing);
    // Measured from the clamped landing point, since a shortened blink may leave the caster on
    // another side of the target. If it ends within about 0.71 m, the old facing is kept.
    const glm::vec3 gap = flat(target->global_position() - landing);
    if (glm::length(gap) > std::sqrt(SAME_SPOT_SQ)) effect_shot::face_toward(caster, gap);
    add_flash(mesh_pool::sphere(0.35, 0.7), BLINK_FLASH_COLOR, landing + glm::vec3(0.0f, 1.0f, 0.0f), puff);

    victim_ = eng::NodeRef<>(target);
    strike(target, 1.0, Delivery::Deal, phys_, magic_);
}

}  // namespace game
