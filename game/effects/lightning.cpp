/*
 * Resolves a whole chain of strikes inside the shoot call and leaves only a flickering picture to
 * run afterwards. The cast first looks for a victim along its line; from there each pass of the
 * loop searches around the body struck last, strikes what it finds and draws the segment leading
 * to it. struck_ ties the steps together: its last entry is where the next search starts, and its
 * full content bars a second strike on the same body. The frame callbacks deal no damage; they
 * vary the bolts' opacity and count down to the object's end.
 */
#include "game/effects/lightning.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/collision_object_3d.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_instance.h"
#include "game/combat/skill_fx.h"
#include "game/effects/effect_visuals.h"

namespace game {

namespace {

// A bolt is two ribbons on one line: a wide translucent glow and a more opaque core inside it.
// CORE_SHARE is the core's part of bolt_width, so 0.16 gives a core 0.048 wide.
constexpr glm::vec4 OUTER_COLOR{0.4f, 0.6f, 1.0f, 0.35f};
constexpr glm::vec3 OUTER_GLOW{0.518f, 0.118f, 1.0f};
constexpr float OUTER_GLOW_ENERGY = 3.0f;
constexpr glm::vec4 CORE_COLOR{0.929f, 0.902f, 1.0f, 0.85f};
constexpr float CORE_GLOW_ENERGY = 4.0f;
constexpr float CORE_SHARE = 0.3f;
constexpr float UP_DOWN_SHARE = 0.5f;
constexpr float MIN_SEGMENT = 0.05f;
constexpr double FLICKER_LOW = 0.55;

// Height is left out, so a victim on a step or slope is ranked by its ground distance alone.
float flat_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

Lightning::Lightning(const eng::Dict&) : EffectObject<eng::Node3D>("Lightning", "lightning") {}

bool Lightning::valid_target(eng::Node* body) const {
    return body && body != shooter() && skill_fx::is_targetable(shooter(), body);
}

void Lightning::shoot(const glm::vec3& dir, double phys, double magic, double max_dist, eng::Node* shooter,
                      int64_t bounce_cnt, double bounce_dcy, double bounce_rng, uint32_t hit_mask) {
    // Must come before the searches and strikes below, which read the shooter, mask_, phys_ and
    // magic_. struck_ and bolts_ are not cleared here, so one object carries one cast.
    keep_shot(phys, magic, shooter, hit_mask);
    dir_ = effect_shot::flat_dir(dir);
    max_distance = max_dist;
    bounce_count = bounce_cnt;
    bounce_decay = bounce_dcy;
    bounce_range = bounce_rng;

    const glm::vec3 from = global_position();
    const glm::vec3 to = from + dir_ * float(max_distance);
    // first_victim writes the point only when it finds somebody; on a miss the bolt is drawn over
    // the full reach.
    glm::vec3 point = to;
    eng::Node* victim = first_victim(from, to, &point);
    if (!victim) {
        draw_bolt(from, to);
        return;
    }
    double p = phys_, m = magic_;
    damage(victim, p, m);
    draw_bolt(from, point);

    // With a count of 2, a decay of 0.7 and 100 physical damage, the victims take 100, 70 and 49.
    // A count of zero or less leaves just the first strike.
    for (int64_t bounce = 0; bounce < bounce_count; ++bounce) {
        // The reference is empty if the last victim was freed meanwhile; the chain then ends,
        // having no place to search from.
        eng::Node* last = struck_.back().get();
        if (!last) break;
        eng::Node* next = next_victim(last);
        if (!next) break;
        // The decay compounds: each jump hits for the factor times the jump before.
        p *= bounce_decay;
        m *= bounce_decay;
        damage(next, p, m);
        // Aims 1 m above the victim's position, the same lift next_victim gives its search centre.
        // The point then becomes the start of the following segment, which keeps the drawn path
        // unbroken.
        const glm::vec3 at = static_cast<eng::Node3D*>(next)->global_position() + glm::vec3(0.0f, 1.0f, 0.0f);
        draw_bolt(point, at);
        point = at;
    }
}

// Tries an exact ray first and falls back to probing the line in steps. The ray gives the true
// point of contact; the fallback gives the probe's place on the line, which can lie beside the
// body.
eng::Node* Lightning::first_victim(glm::vec3 from, glm::vec3 to, glm::vec3* hit_point) const {
    if (eng::PhysicsWorld* world = eng::PhysicsWorld::of(this)) {
        eng::RayQuery ray;
        ray.from = from;
        ray.to = to;
        ray.filter.mask = mask_;
        if (const std::optional<eng::RayHit> hit = world->cast_ray(ray); hit && valid_target(hit->collider)) {
            *hit_point = hit->point;
            return hit->collider;
        }
    }
    // Something else stood first on the ray (a friend, a wall): look along the line.
    const float length = glm::length(to - from);
    // About one probe per metre: a 6 m line gets 6, at 1 m to 6 m, the last exactly on its end.
    // The minimum of 1 avoids dividing by zero on lines shorter than a metre.
    const int steps = std::max(1, int(length));
    const eng::Shape probe = eng::Shape::cylinder(float(hit_width), skill_fx::HIT_Y_SPAN);
    for (int i = 1; i <= steps; ++i) {
        const glm::vec3 at = from + (to - from) * (float(i) / float(steps));
        const eng::Transform3D place(at + glm::vec3(0.0f, skill_fx::hit_y_offset(), 0.0f));
        for (eng::Node* body : skill_fx::query_units(this, probe, place, mask_, QUERY_MAX))
            if (valid_target(body)) {
                *hit_point = at;
                return body;
            }
    }
    return nullptr;
}

// Picks the nearest unstruck target by ground distance, or null when none is left in range. The
// strict comparison keeps the body reported first when two are equally far.
eng::Node* Lightning::next_victim(eng::Node* last) const {
    const auto* from = dynamic_cast<const eng::Node3D*>(last);
    if (!from) return nullptr;
    const glm::vec3 centre = from->global_position() + glm::vec3(0.0f, 1.0f, 0.0f);
    // The floor keeps the cylinder's radius above zero when the range is zero or negative.
    const eng::Shape search = eng::Shape::cylinder(float(std::max(bounce_range, 0.001)), skill_fx::HIT_Y_SPAN);
    const eng::Transform3D place(centre + glm::vec3(0.0f, skill_fx::hit_y_offset(), 0.0f));
    eng::Node* best = nullptr;
    float best_dist = std::numeric_limits<float>::infinity();
    for (eng::Node* body : skill_fx::query_units(this, search, place, mask_, QUERY_MAX)) {
        if (!valid_target(body)) continue;
        if (std::any_of(struck_.begin(), struck_.end(), [body](const eng::NodeRef<>& s) { return s.get() == body; }))
            continue;
        const float d = flat_distance(static_cast<eng::Node3D*>(body)->global_position(), centre);
        if (d < best_dist) best = body, best_dist = d;
    }
    return best;
}

// The victim is recorded before the strike, while its pointer is certain to be good, and shoot
// relies on finding it at the back of struck_.
void Lightning::damage(eng::Node* victim, double phys, double magic) {
    struck_.emplace_back(victim);
    strike(victim, 1.0, Delivery::Hit, phys, magic);
}

std::vector<eng::Node*> Lightning::struck() const {
    std::vector<eng::Node*> out;
    for (const eng::NodeRef<>& s : struck_)
        if (eng::Node* n = s.get()) out.push_back(n);
    return out;
}

void Lightning::draw_bolt(glm::vec3 from, glm::vec3 to) {
    const float length = glm::length(to - from);
    // Written as a negated comparison so that a NaN length is turned away together with segments
    // too short to show.
    if (!(length >= MIN_SEGMENT)) return;
    const glm::vec3 here = global_position();
    // The points are made relative to this object because the ribbons become its children. The
    // detail grows with length: 6 m asks for 18, while 1 m would give 3 and is raised to 4.
    const std::vector<glm::vec3> line = effect_visuals::jagged_line(from - here, to - here, std::max(4, int(length * 3.0f)),
                                                                    jag_amplitude, UP_DOWN_SHARE, rng_);
    const glm::vec3 side = effect_visuals::side_of(from, to);
    // Each bolt gets its own two materials, kept in bolts_ so that _process can change their
    // opacity without touching other bolts.
    Bolt bolt{effect_visuals::glow_material(OUTER_COLOR, OUTER_GLOW, OUTER_GLOW_ENERGY),
              effect_visuals::glow_material(CORE_COLOR, glm::vec3(CORE_COLOR), CORE_GLOW_ENERGY)};
    effect_visuals::add_mesh(this, "BoltGlow", effect_visuals::ribbon(line, side, bolt_width), bolt.outer);
    effect_visuals::add_mesh(this, "BoltCore", effect_visuals::ribbon(line, side, bolt_width * CORE_SHARE), bolt.core);
    bolts_.push_back(std::move(bolt));
}

void Lightning::_physics_process(double delta) {
    if (finished()) return;
    age_ += delta;
    if (age_ >= lifetime) finish();
}

void Lightning::_process(double) {
    for (Bolt& b : bolts_) {
        // Scales the constant and not the current value, so the flicker stays between 55% and 100%
        // of full opacity and does not drift towards dark.
        b.outer->albedo_color.a = OUTER_COLOR.a * float(rng_.randf_range(FLICKER_LOW, 1.0));
        b.core->albedo_color.a = CORE_COLOR.a * float(rng_.randf_range(FLICKER_LOW, 1.0));
    }
}

}  // namespace game
