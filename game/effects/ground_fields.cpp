#include "game/effects/ground_fields.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/random.h"
#include "engine/render/cpu_particles3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "game/base/mesh_pool.h"
#include "game/combat/poison.h"
#include "game/combat/skill_fx.h"
#include "game/effects/effect_visuals.h"

namespace game {

namespace {

// Room for the bodies a crowded field finds, so its list does not grow while it ticks.
constexpr size_t FOUND_ROOM = 32;

constexpr glm::vec3 FIRE_GROUND{1.0f, 0.45f, 0.1f};
constexpr float FIRE_LIFT = 0.05f;
constexpr double FLAME_TIP = 0.03;  ///< the radius of a flame's top, metres
/// The kept flame shapes' top radii, as shares of the bottom's, are whole multiples of this:
/// a flame's tip comes within 2.5 mm of its own size (well under a pixel) and a few shapes serve every cast.
constexpr double FLAME_TIP_STEP = 1.0 / 60.0;

/// A cone of bottom radius 1 and height 1 whose top is the nearest kept share of the bottom
/// to a flame of that radius: the flame's scale stretches it to its size, so a cast makes
/// no mesh of its own.
std::shared_ptr<eng::CylinderMesh> flame_shape(double radius) {
    const double share = std::max(1.0, std::round(FLAME_TIP / radius / FLAME_TIP_STEP)) * FLAME_TIP_STEP;
    return mesh_pool::cylinder(share, 1.0, 1.0, 10, 1);
}
constexpr glm::vec3 MIST_GROUND{0.3f, 0.8f, 0.2f};
constexpr float MIST_LIFT = 0.06f;

/// The cast direction on the ground, unit length; zero stays zero (the field then lies at the caster's feet).
glm::vec3 flat_or_zero(const glm::vec3& dir) {
    const glm::vec3 flat(dir.x, 0.0f, dir.z);
    const float len = std::sqrt(flat.x * flat.x + flat.z * flat.z);
    return len > 1e-6f && std::isfinite(len) ? flat / len : glm::vec3(0.0f);
}

}  // namespace

GroundField::GroundField(std::string name, std::string_view default_skill_id, double default_duration)
    : EffectObject<eng::Node3D>(std::move(name), default_skill_id), duration_(default_duration) {
    found_.reserve(FOUND_ROOM);
}

uint64_t GroundField::look_seed(glm::vec3 centre) {
    return uint64_t(int64_t(double(centre.x) * 31.0 + double(centre.z) * 17.0));
}

void GroundField::shoot(const glm::vec3& dir, double, double magic, double dist, eng::Node* shooter, int64_t, double,
                        double, uint32_t hit_mask) {
    keep_shot(0.0, magic, shooter, hit_mask);
    const eng::Dict e = entry();
    size_ = std::max(0.01, eng::num(e, "field_size", DEFAULT_SIZE));
    duration_ = eng::num(e, "field_duration", duration_);
    clock_ = lasting_effects::TickClock(lasting_effects::floored(e, "field_tick", 1.0, MIN_TICK));
    read_keys(e);

    const glm::vec3 from = origin();
    center_ = from + flat_or_zero(dir) * float(centre_distance(e, dist));
    center_.y = from.y;
    set_global_position(center_);
    build_look();
    shot_ = true;
}

void GroundField::_physics_process(double delta) {
    if (!shot_ || finished()) return;
    age_ += delta;
    if (fade_.running()) {
        if (fade_.advance(delta)) finish();
        return;
    }
    if (clock_.advance(delta)) run_tick();
    animate(age_);
    if (lasting_effects::reached(age_, duration_)) fade_.start(FADE_TIME);
}

void GroundField::run_tick() {
    ++ticks_;
    eng::Node* from = shooter();
    const float side = float(size_);
    const eng::Transform3D place(center_ + glm::vec3(0.0f, skill_fx::HIT_Y_CENTER, 0.0f));
    // A field ticks for its whole life: the list of bodies it finds keeps its room.
    skill_fx::query_units_into(found_, this, eng::Shape::box({side, skill_fx::HIT_Y_SPAN, side}), place, mask_);
    for (eng::Node* body : found_)
        if (lasting_effects::is_area_victim(from, body)) act_on(body);
}

// ---- fire field --------------------------------------------------------------------------------

FireField::FireField(const eng::Dict&) : GroundField("FireField", "fire_field", 15.0) {}

void FireField::act_on(eng::Node* body) { skill_fx::deal_damage(body, 0.0, magic_, shooter(), false, skill_id); }

void FireField::build_look() {
    const float side = float(size_);
    ground_ = effect_visuals::glow_material({FIRE_GROUND, 0.4f}, FIRE_GROUND, 1.2f);
    fade_.add(ground_);
    effect_visuals::add_mesh(this, "Ground", mesh_pool::plane(side, side), ground_, {0.0f, FIRE_LIFT, 0.0f});
    eng::Rng rng(look_seed(center_));
    const double h = std::max(0.0, size_ * 0.5 - 0.4);
    for (int i = 0; i < FLAME_COUNT; ++i) {
        const double radius = rng.randf_range(0.18, 0.3), height = rng.randf_range(0.7, 1.2);
        const glm::vec3 spot(float(rng.randf_range(-h, h)), float(FIRE_LIFT + height * 0.5), float(rng.randf_range(-h, h)));
        const float g = float(rng.randf_range(0.45, 0.7));
        auto material = effect_visuals::glow_material({1.0f, g, 0.1f, 0.75f}, {1.0f, g, 0.1f}, 1.6f);
        fade_.add(material);
        eng::MeshInstance3D* flame = effect_visuals::add_mesh(this, "Flame", flame_shape(radius), material, spot);
        const glm::vec3 size{float(radius), float(height), float(radius)};
        if (flame) flame->set_scale(size);
        flames_.push_back({eng::NodeRef<eng::Node3D>(flame), float(rng.randf_range(0.0, glm::two_pi<double>())), size});
    }
}

void FireField::animate(double age) {
    ground_->albedo_color.a = float(0.4 + 0.12 * std::sin(6.0 * age));
    for (const Flame& f : flames_)
        if (eng::Node3D* n = f.node.get()) n->set_scale(f.size * float(1.0 + 0.18 * std::sin(9.0 * age + f.phase)));
}

// ---- poison mist -------------------------------------------------------------------------------

PoisonMist::PoisonMist(const eng::Dict&) : GroundField("PoisonMist", "poison_mist", 10.0) {}

double PoisonMist::centre_distance(const eng::Dict& entry, double dist) const {
    return effect_shot::placement_distance(entry, dist, DEFAULT_PLACE);
}

void PoisonMist::read_keys(const eng::Dict& entry) { chance_ = eng::num(entry, "poison_chance", chance_); }

void PoisonMist::act_on(eng::Node* body) {
    if (eng::random::randf() < chance_) poison::apply(body, shooter());
}

void PoisonMist::build_look() {
    const float side = float(size_);
    ground_ = effect_visuals::glow_material({MIST_GROUND, 0.35f}, MIST_GROUND, 1.0f);
    fade_.add(ground_);
    effect_visuals::add_mesh(this, "Ground", mesh_pool::plane(side, side), ground_, {0.0f, MIST_LIFT, 0.0f});

    auto* cloud = make_child<eng::CPUParticles3D>("Mist");
    cloud->set_position({0.0f, 0.5f, 0.0f});
    cloud->amount = 28;
    cloud->lifetime = 1.6f;
    cloud->direction = {0.0f, 1.0f, 0.0f};
    cloud->spread = 35.0f;
    cloud->initial_velocity_min = 0.3f;
    cloud->initial_velocity_max = 0.9f;
    cloud->gravity = {0.0f, -0.6f, 0.0f};
    cloud->scale_amount_min = 0.25f;
    cloud->scale_amount_max = 0.6f;
    cloud->emission_box_extents = {side * 0.5f, 0.8f, side * 0.5f};
    cloud->color = {0.4f, 0.85f, 0.25f, 0.7f};
    cloud->mesh = mesh_pool::sphere(0.5, 1.0);
}

void PoisonMist::animate(double age) { ground_->albedo_color.a = float(0.35 + 0.12 * std::sin(5.0 * age)); }

}  // namespace game
