/*
 * Raises a solid wall in one call and then runs it through two phases, standing and melting. The
 * shot reads the wall's measures from the entry, places this node on the ground frame and only
 * then builds the body and ice pieces as its children, so they inherit that frame. The physics
 * step does nothing until the shot is done; it counts age_ up to the duration, then melt_age_ up
 * to the end.
 */
#include "game/effects/ice_wall.h"

#include <algorithm>

#include "engine/core/random.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh_instance.h"
#include "game/base/mesh_pool.h"
#include "game/combat/skill_fx.h"
#include "game/effects/effect_visuals.h"
#include "game/effects/lasting_effects.h"

namespace game {

namespace {
constexpr glm::vec4 ICE_COLOR{0.55f, 0.8f, 1.0f, 0.72f};
constexpr glm::vec3 ICE_GLOW{0.4f, 0.7f, 1.0f};
constexpr float ICE_GLOW_ENERGY = 0.9f;
constexpr float SEGMENT_GAP = 0.06f, SEGMENT_DEPTH = 0.42f;
/// A wall shorter than this is raised this long (a broken table value).
constexpr double MIN_LENGTH = 0.1;
}  // namespace

IceWall::IceWall(const eng::Dict&) : EffectObject<eng::Node3D>(NODE_NAME, "ice_wall") {}

void IceWall::shoot(const glm::vec3& dir, double, double, double, eng::Node* shooter, int64_t, double, double, uint32_t) {
    keep_shot(0.0, 0.0, shooter, DEFAULT_HIT_MASK);
    const eng::Dict e = entry();
    // A missing key keeps the member's default of 10 m.
    length_ = std::max(MIN_LENGTH, eng::num(e, "wall_length", length_));
    distance_ = eng::num(e, "wall_distance", distance_);
    duration_ = eng::num(e, "wall_duration", duration_);

    // At the caster's feet, its long side level and square to the cast, its thickness along it.
    const glm::vec3 from = origin();
    const glm::vec3 forward = effect_shot::flat_dir(dir);
    set_name(NODE_NAME);
    set_global_transform(effect_shot::flat_frame(from + forward * float(distance_), forward));
    build();
    shot_ = true;
}

void IceWall::build() {
    const float length = float(length_);
    auto* body = make_child<eng::StaticBody3D>("Body");
    body->set_collision_layer(skill_fx::OBSTACLE_LAYER);
    body->set_collision_mask(0);
    auto* shape = body->make_child<eng::CollisionShape3D>(eng::Shape::box({length, WALL_HEIGHT, WALL_THICKNESS}), "Shape");
    shape->set_position({0.0f, WALL_HEIGHT * 0.5f, 0.0f});
    body_ = eng::NodeRef<eng::StaticBody3D>(body);

    // With the default length of 10, seg_w is 2, each piece is 1.94 wide and the centres lie at
    // -4, -2, 0, 2 and 4. The offset i - 2 centres exactly five pieces, so it must change together
    // with SEGMENTS.
    const float seg_w = length / float(SEGMENTS);
    for (int i = 0; i < SEGMENTS; ++i) {
        // Only the look varies, from 1.85 to 2.25 m; the blocking box keeps its full height.
        const float h = 2.0f + float(eng::random::randf_range(-0.15, 0.25));
        auto material = effect_visuals::glow_material(ICE_COLOR, ICE_GLOW, ICE_GLOW_ENERGY);
        effect_visuals::add_mesh(body, "Ice", mesh_pool::box(std::max(0.01f, seg_w - SEGMENT_GAP), h, SEGMENT_DEPTH), material,
                                 {float(i - 2) * seg_w, h * 0.5f, 0.0f});
        segments_.push_back({material, ICE_COLOR.a});
    }
}

void IceWall::_physics_process(double delta) {
    if (!shot_ || finished()) return;
    if (!crumbled_) {
        age_ += delta;
        if (!lasting_effects::reached(age_, duration_)) return;
        // Melting: passable from this very step.
        crumbled_ = true;
        if (eng::StaticBody3D* b = body_.get()) b->set_collision_layer(0);
        // The melt scales from this stored opacity, not the current one, so the fade stays linear.
        for (Segment& s : segments_) s.from = s.material->albedo_color.a;
        return;
    }
    melt_age_ += delta;
    const float left = float(std::clamp(1.0 - melt_age_ / MELT_FADE, 0.0, 1.0));
    for (Segment& s : segments_) s.material->albedo_color.a = s.from * left;
    if (melt_age_ >= MELT_GONE) finish();
}

}  // namespace game
