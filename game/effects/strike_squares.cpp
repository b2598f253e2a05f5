/*
 * Places a square ahead of the caster, strikes the targetable units in it once within `shoot`, and
 * afterwards only animates until the lifetime runs out. `shoot` fixes the size and centre first,
 * because both the look and the strike are worked out from them. The derived classes build their
 * meshes in `build_look` and then reshape them from the object's age alone, so an animation frame
 * depends on no earlier one.
 */
#include "game/effects/strike_squares.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "game/base/mesh_pool.h"
#include "game/combat/skill_fx.h"
#include "game/effects/effect_visuals.h"

namespace game {

namespace {

constexpr glm::vec4 SPIKE_GROUND_COLOR{0.55f, 0.42f, 0.3f, 0.35f};
constexpr float SPIKE_GROUND_GLOW = 0.4f, SPIKE_GROUND_LIFT = 0.04f;
constexpr glm::vec4 SPIKE_COLOR{0.62f, 0.5f, 0.38f, 0.95f};
constexpr float SPIKE_TOP_RADIUS = 0.02f;
constexpr float SPIKE_SINK = 0.3f;
constexpr double SPIKE_CELL = 1.25;
/// A spike grid of more than this many along a side is drawn with this many (a runaway size).
constexpr int SPIKE_PER_SIDE_MAX = 40;

constexpr glm::vec4 THUNDER_GROUND_COLOR{0.55f, 0.75f, 1.0f, 0.5f};
constexpr glm::vec3 THUNDER_GROUND_GLOW{0.4f, 0.6f, 1.0f};
constexpr float THUNDER_GROUND_LIFT = 0.05f;
constexpr glm::vec4 BOLT_OUTER_COLOR{0.4f, 0.6f, 1.0f, 0.42f};
constexpr glm::vec4 BOLT_CORE_COLOR{0.929f, 0.902f, 1.0f, 0.88f};
constexpr float BOLT_OUTER_GLOW = 3.0f, BOLT_CORE_GLOW = 4.0f, BOLT_CORE_SHARE = 0.35f;
constexpr float BOLT_JAG = 0.5f, BOLT_SECOND_SHARE = 0.4f;

}  // namespace

StrikeSquare::StrikeSquare(std::string name, std::string_view default_skill_id, double lifetime)
    : EffectObject<eng::Node3D>(std::move(name), default_skill_id), lifetime_(lifetime) {}

// The centre (2, y, 3) gives 62 + 51 = 113; the height plays no part. The fraction is cut off, so
// centres very close together can share a seed. The step through `int64_t` matters for negative
// sums, since converting a negative double straight to an unsigned type is undefined.
uint64_t StrikeSquare::look_seed(glm::vec3 centre) {
    return uint64_t(int64_t(double(centre.x) * 31.0 + double(centre.z) * 17.0));
}

void StrikeSquare::shoot(const glm::vec3& dir, double phys, double magic, double dist, eng::Node* shooter, int64_t, double,
                         double, uint32_t hit_mask) {
    keep_shot(phys, magic, shooter, hit_mask);
    const eng::Dict e = entry();
    size_ = eng::num(e, "field_size", DEFAULT_SIZE);
    stun_ = eng::num(e, "stun_duration", DEFAULT_STUN);
    const glm::vec3 from = origin();
    center_ = from + effect_shot::flat_dir(dir) * float(effect_shot::placement_distance(e, dist, DEFAULT_PLACE));
    // The square stays level with the point it was cast from, whatever the aim.
    center_.y = from.y;
    set_global_position(center_);
    build_look();
    strike_square();
    // Set last: the physics step neither ages nor animates the object before this.
    shot_ = true;
}

void StrikeSquare::strike_square() {
    eng::Node* from = shooter();
    // The floor of 0.01 keeps the box from having no extent when `field_size` is zero or negative;
    // `build_look` applies the same floor to the drawn square.
    const float side = float(std::max(size_, 0.01));
    // The box is centred on its transform, so it is lifted to the middle of the hit band.
    const eng::Transform3D place(center_ + glm::vec3(0.0f, skill_fx::HIT_Y_CENTER, 0.0f));
    for (eng::Node* body : skill_fx::query_units(this, eng::Shape::box({side, skill_fx::HIT_Y_SPAN, side}), place, mask_)) {
        if (body == from || !skill_fx::is_targetable(from, body)) continue;
        // The stun lands before the damage.
        if (stun_ > 0.0)
            if (CombatUnit* unit = combat_unit_of(body)) unit->apply_stun(stun_);
        strike(body, 1.0, Delivery::Deal, phys_, magic_);
    }
}

void StrikeSquare::_physics_process(double delta) {
    if (!shot_ || finished()) return;
    age_ += delta;
    animate(age_);
    if (age_ >= lifetime_) finish();
}

// ---- spike field --------------------------------------------------------------------------------------

SpikeField::SpikeField(const eng::Dict&) : StrikeSquare("SpikeField", "spike_field", LIFE) {}

void SpikeField::build_look() {
    const float side = float(std::max(size_, 0.01));
    ground_ = effect_visuals::glow_material(SPIKE_GROUND_COLOR, glm::vec3(SPIKE_GROUND_COLOR), SPIKE_GROUND_GLOW);
    effect_visuals::add_mesh(this, "Ground", std::make_shared<eng::PlaneMesh>(glm::vec2(side)), ground_,
                             {0.0f, SPIKE_GROUND_LIFT, 0.0f});

    eng::Rng rng(look_seed(center_));
    // A size of 5 gives 5 / 1.25 = 4 along a side, 16 spikes in cells of 1.25. A size of 1 gives 0
    // and is raised to 2; a size of 100 gives 80 and is cut to 40, with the cells widened to 2.5.
    const int per = std::clamp(int(size_ / SPIKE_CELL), 2, SPIKE_PER_SIDE_MAX);
    const float cell = side / float(per);
    for (int i = 0; i < per; ++i)
        for (int j = 0; j < per; ++j) {
            // Radius is drawn before height for each spike; swapping or adding draws changes the
            // picture every seed gives.
            const float radius = float(rng.randf_range(0.16, 0.26));
            const float height = float(rng.randf_range(0.9, 1.5));
            auto material = effect_visuals::solid_material(SPIKE_COLOR);
            eng::MeshInstance3D* spike = effect_visuals::add_mesh(
                this, "Spike", std::make_shared<eng::CylinderMesh>(SPIKE_TOP_RADIUS, radius, height, 8, 1), material,
                {-side * 0.5f + (float(i) + 0.5f) * cell, -SPIKE_SINK, -side * 0.5f + (float(j) + 0.5f) * cell});
            // Starts at the same flat scale `animate` uses as its floor. A scale of exactly zero
            // would make the node's basis impossible to invert.
            spike->set_scale({1.0f, 0.05f, 1.0f});
            spikes_.push_back({eng::NodeRef<eng::Node3D>(spike), radius, height});
        }
}

// Spikes rise during the first 0.25 s, stand until 0.75 s and are down again at 1.0 s; the rest of
// the 1.2 s life shows them flat. At 0.875 s, `sink` and so `grow` are 0.5.
void SpikeField::animate(double age) {
    const double rise = std::clamp(age / 0.25, 0.0, 1.0);
    const double sink = 1.0 - std::clamp((age - 0.75) / 0.25, 0.0, 1.0);
    const float grow = float(rise * sink);
    for (const Spike& s : spikes_) {
        eng::Node3D* node = s.node.get();
        if (!node) continue;
        node->set_scale({1.0f, std::max(0.05f, grow), 1.0f});
        glm::vec3 p = node->position();
        // The mesh is centred on its node, so the node must rise as the spike stretches. For a
        // height of 1.2, full growth puts the centre at 0.6 and the base at 0; no growth leaves
        // the centre 0.3 under the ground.
        p.y = (s.height * 0.5f + SPIKE_SINK) * grow - SPIKE_SINK;
        node->set_position(p);
    }
    // Follows `sink` alone, so the ground shows at full strength from the start, while the spikes
    // are still rising.
    ground_->albedo_color.a = SPIKE_GROUND_COLOR.a * float(sink);
}

// ---- thunder field -----------------------------------------------------------------------------------

ThunderField::ThunderField(const eng::Dict&) : StrikeSquare("ThunderField", "thunder_strike", LIFE) {}

void ThunderField::build_look() {
    const float side = float(std::max(size_, 0.01));
    ground_ = effect_visuals::glow_material(THUNDER_GROUND_COLOR, THUNDER_GROUND_GLOW, 1.0f);
    effect_visuals::add_mesh(this, "Ground", mesh_pool::plane(side, side), ground_, {0.0f, THUNDER_GROUND_LIFT, 0.0f});

    // The offset gives a different generator from the spike field's at the same centre.
    eng::Rng rng(look_seed(center_) + 7);
    // Keeps the feet 0.2 inside the edge: a size of 5 gives 2.3 either way, and a size of 0.4 or
    // less puts every foot at the centre.
    const double h = std::max(0.0, size_ * 0.5 - 0.2);
    for (int i = 0; i < BOLT_COUNT; ++i) {
        const glm::vec3 foot(float(rng.randf_range(-h, h)), 0.0f, float(rng.randf_range(-h, h)));
        const glm::vec3 top(0.0f, BOLT_TOP_Y, 0.0f);
        const int pieces = std::max(6, int(BOLT_TOP_Y * 2.0f));
        const std::vector<glm::vec3> line = effect_visuals::jagged_line(top, glm::vec3(0.0f), pieces, BOLT_JAG, BOLT_SECOND_SHARE, rng);
        const glm::vec3 across = effect_visuals::side_of(top, glm::vec3(0.0f));
        auto* bolt = make_child<eng::Node3D>("Bolt");
        // The line runs from the top down to the node's own origin, so with the node at the foot,
        // scaling Y makes the bolt grow up from the ground.
        bolt->set_position(foot);
        bolt->set_scale({1.0f, 0.001f, 1.0f});
        Bolt b{eng::NodeRef<eng::Node3D>(bolt), effect_visuals::glow_material(BOLT_OUTER_COLOR, glm::vec3(BOLT_OUTER_COLOR), BOLT_OUTER_GLOW),
               effect_visuals::glow_material(BOLT_CORE_COLOR, glm::vec3(BOLT_CORE_COLOR), BOLT_CORE_GLOW)};
        effect_visuals::add_mesh(bolt, "Glow", effect_visuals::ribbon(line, across, BOLT_WIDTH), b.outer);
        effect_visuals::add_mesh(bolt, "Core", effect_visuals::ribbon(line, across, BOLT_WIDTH * BOLT_CORE_SHARE), b.core);
        bolts_.push_back(std::move(b));
    }
}

std::vector<glm::vec3> ThunderField::bolt_feet() const {
    std::vector<glm::vec3> out;
    for (const Bolt& b : bolts_)
        if (const eng::Node3D* n = b.node.get()) out.push_back(n->position());
    return out;
}

void ThunderField::animate(double age) {
    const double t = std::clamp(age / LIFE, 0.0, 1.0);
    const float grow = float(std::clamp(age / GROW_TIME, 0.0, 1.0));
    // Flickers between 0.45 and 1, with a flash about every 0.105 s (π / 30).
    const float flash = float(0.45 + 0.55 * std::abs(std::sin(30.0 * age)));
    // Slow at first, then quicker: halfway through the life 0.75 is left, at the end 0.
    const float fade = float(1.0 - t * t);
    for (Bolt& b : bolts_) {
        if (eng::Node3D* n = b.node.get()) n->set_scale({1.0f, std::max(grow, 0.001f), 1.0f});
        // Worked out from the constant, not from the current alpha, so the fading does not
        // compound from frame to frame.
        b.outer->albedo_color.a = BOLT_OUTER_COLOR.a * fade * flash;
        b.core->albedo_color.a = BOLT_CORE_COLOR.a * fade * flash;
    }
    ground_->albedo_color.a = THUNDER_GROUND_COLOR.a * fade * flash;
}

}  // namespace game
