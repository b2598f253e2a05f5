/*
 * Runs both strikes through one sequence: `shoot` fixes the landing point and has the subclass
 * build its body, each physics step calls `fall` until it reports a landing, `impact` then strikes
 * once, and `after_impact` runs until the linger time ends the object. The effect node stands at
 * the landing point from the start and only a child comes down, so `height_` is a local offset.
 * `age_` counts the fall first and restarts at the impact.
 */
#include "game/effects/falling_strikes.h"

#include <algorithm>
#include <cmath>

#include <glm/gtx/quaternion.hpp>

#include "engine/core/scene_tree.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model_instance.h"
#include "engine/scene/scene_files.h"
#include "game/base/mesh_pool.h"
#include "game/combat/burn.h"
#include "game/combat/skill_fx.h"
#include "game/effects/effect_visuals.h"

namespace game {

namespace {

constexpr glm::vec4 DISC_COLOR{1.0f, 0.35f, 0.12f, 0.3f};
constexpr glm::vec3 DISC_GLOW{1.0f, 0.3f, 0.08f};
constexpr float DISC_GLOW_ENERGY = 1.5f;
constexpr float DISC_HEIGHT = 0.04f;
constexpr glm::vec4 ROCK_COLOR{0.32f, 0.2f, 0.12f, 1.0f};
constexpr glm::vec3 ROCK_GLOW{1.0f, 0.45f, 0.1f};
constexpr float ROCK_GLOW_START = 3.2f;
/// The rock strikes once it is this share of its radius above the ground.
constexpr double ROCK_IMPACT_SHARE = 0.6;

// Values follow the order of `Member`: fall speed, linger, shake strength and seconds, default
// radius, delivery, and whether magic damage is kept.
constexpr FallingStrike::Member METEOR{Meteor::FALL_SPEED, Meteor::IMPACT_LINGER, 0.3, 0.4, 1.5, Delivery::Hit, true};
constexpr FallingStrike::Member GREATSWORD{GreatswordDrop::FALL_SPEED, GreatswordDrop::IMPACT_LINGER, 0.25, 0.35, 2.0,
                                           Delivery::Deal, false};

/// The blade that falls when the entry's sword cannot be had: grip, guard and a pointed
/// blade along +y, the tip at the top, the size of a hand sword.
std::unique_ptr<eng::Node3D> make_stand_in_blade() {
    // The parts are stacked along y so that they meet: grip to 0.045, guard 0.04 to 0.06, blade to
    // 0.42, point to 0.48. Y stays by far the longest side, which `blade_tip_axis` needs to find
    // the tip.
    auto root = std::make_unique<eng::Node3D>("StandInBlade");
    auto steel = effect_visuals::solid_material({0.78f, 0.8f, 0.84f, 1.0f}, 0.35f);
    steel->metallic = 0.7f;
    auto grip = effect_visuals::solid_material({0.4f, 0.26f, 0.15f, 1.0f});
    auto gold = effect_visuals::solid_material({0.95f, 0.8f, 0.3f, 1.0f}, 0.3f);
    effect_visuals::add_mesh(root.get(), "Grip", mesh_pool::cylinder(0.015, 0.015, 0.09), grip);
    effect_visuals::add_mesh(root.get(), "Guard", mesh_pool::box(0.12, 0.02, 0.03), gold, {0.0f, 0.05f, 0.0f});
    effect_visuals::add_mesh(root.get(), "Blade", mesh_pool::box(0.045, 0.36, 0.012), steel, {0.0f, 0.24f, 0.0f});
    effect_visuals::add_mesh(root.get(), "Point", mesh_pool::cylinder(0.0, 0.023, 0.06, 4), steel, {0.0f, 0.45f, 0.0f});
    return root;
}

/// The sword the entry names: a model file, or a scene file; null when it has none that loads.
std::unique_ptr<eng::Node3D> load_sword(const eng::Node* from, const std::string& path) {
    if (path.empty()) return nullptr;
    std::unique_ptr<eng::Node> made;
    if (eng::scene_files::is_model_path(path)) {
        made = eng::instantiate_model_file(path);
    } else if (eng::scene_files::is_scene_path(path) && from->tree()) {
        // Scenes are loaded through the tree, so a scene path gives nothing while `from` is
        // outside one.
        made = from->tree()->load_scene(path);
    }
    // Tested before ownership is released: a loaded node of another type is still held by `made`
    // and is freed on return.
    if (!dynamic_cast<eng::Node3D*>(made.get())) return nullptr;
    return std::unique_ptr<eng::Node3D>(static_cast<eng::Node3D*>(made.release()));
}

}  // namespace

FallingStrike::FallingStrike(std::string name, std::string_view default_skill_id, const Member& member)
    : EffectObject<eng::Node3D>(std::move(name), default_skill_id), member_(member) {}

void FallingStrike::shoot(const glm::vec3& dir, double phys, double magic, double dist, eng::Node* shooter, int64_t,
                          double, double, uint32_t hit_mask) {
    // Magic damage is dropped here for a member that doesn't pass it, so `impact` can hand on both
    // amounts unconditionally.
    keep_shot(phys, member_.passes_magic ? magic : 0.0, shooter, hit_mask);
    const eng::Dict e = entry();
    radius_ = eng::num(e, "aoe_radius", member_.default_radius);
    stun_ = eng::num(e, "stun_duration", 0.0);
    const glm::vec3 from = origin();
    landing_ = from + effect_shot::flat_dir(dir) * float(dist);
    // The strike lands at the height of the origin, whatever the ground does at the landing point.
    landing_.y = from.y;
    set_global_position(landing_);
    // Must follow the radius and the placement: the meteor sizes its disc and rock from `radius_`.
    // `falling_` is set last, so no step can move a body that isn't built.
    build(e);
    falling_ = true;
}

void FallingStrike::_physics_process(double delta) {
    if (finished()) return;
    if (falling_) {
        // The landing step ends here; the look after impact starts on the next step, with its age
        // at one delta.
        if (fall(delta)) {
            impact();
            return;
        }
        age_ += delta;
        return;
    }
    if (!impacted_) return;
    age_ += delta;
    after_impact(age_);
    if (age_ >= member_.linger) finish();
}

void FallingStrike::impact() {
    falling_ = false;
    impacted_ = true;
    // Restarted so that the linger is measured from the landing. A default meteor falls 11.1 m at
    // 20 m/s, about 0.56 s, then stays for 0.5 s.
    age_ = 0.0;
    effect_shot::shake_camera(this, member_.shake_strength, member_.shake_seconds);

    eng::Node* from = shooter();
    // The lower bound keeps the query shape from having no width when the entry gives a radius of
    // 0.
    const eng::Shape cylinder = eng::Shape::cylinder(float(std::max(radius_, 0.001)), skill_fx::HIT_Y_SPAN);
    const eng::Transform3D place(landing_ + glm::vec3(0.0f, skill_fx::HIT_Y_CENTER, 0.0f));
    for (eng::Node* body : skill_fx::query_units(this, cylinder, place, mask_, IMPACT_MAX_HITS)) {
        // Everybody in reach, friends too; only the caster and bodies that take no damage are spared.
        if (body == from || !skill_fx::is_unit_body(body)) continue;
        const double lost = strike(body, 1.0, member_.delivery, phys_, magic_);
        // Only `Hit` delivery, the meteor's, raises the fire trigger at this point, and only if
        // the strike reported a loss.
        if (member_.delivery == Delivery::Hit && lost > 0.0) burn::on_fire_damage(from, body, skill_id);
        // The stun doesn't depend on damage: a unit that lost nothing is stunned as well.
        if (stun_ > 0.0)
            if (CombatUnit* unit = combat_unit_of(body)) unit->apply_stun(stun_);
    }
}

// ---- meteor ----------------------------------------------------------------------------------

Meteor::Meteor(const eng::Dict&) : FallingStrike("Meteor", "meteor", METEOR) {}

// The disc has the radius of the impact query, so it marks the real reach. Both materials are kept
// because `fall` and `after_impact` write to them without a null check.
void Meteor::build(const eng::Dict&) {
    const float r = float(std::max(radius_, 0.01));
    disc_material_ = effect_visuals::glow_material(DISC_COLOR, DISC_GLOW, DISC_GLOW_ENERGY);
    effect_visuals::add_mesh(this, "WarningDisc", mesh_pool::cylinder(r, r, DISC_HEIGHT), disc_material_,
                             {0.0f, DISC_HEIGHT * 0.5f, 0.0f});
    rock_material_ = effect_visuals::solid_material(ROCK_COLOR, 1.0f);
    rock_material_->emission_enabled = true;
    rock_material_->emission = ROCK_GLOW;
    rock_material_->emission_energy = ROCK_GLOW_START;
    eng::MeshInstance3D* rock = effect_visuals::add_mesh(this, "Rock", mesh_pool::sphere(r, 2.0 * r), rock_material_,
                                                         {0.0f, float(FALL_HEIGHT), 0.0f});
    // `add_mesh` turns shadows off; the rock is the one piece that casts one.
    rock->cast_shadow = eng::ShadowCasting::On;
    rock_ = eng::NodeRef<eng::Node3D>(rock);
    height_ = FALL_HEIGHT;
}

bool Meteor::fall(double delta) {
    // Stopping at 0 lets a strike of radius 0 land too, as the test below then compares 0 with 0.
    // With the default radius of 1.5 it lands at 0.9 m.
    height_ = std::max(0.0, height_ - FALL_SPEED * delta);
    if (eng::Node3D* rock = rock_.get()) {
        rock->set_position({0.0f, float(height_), 0.0f});
        rock->rotate_y(float(SPIN_SPEED * delta));
    }
    // Swings the opacity between 0.05 and 0.55, nearly three times a second, starting from the
    // disc's own 0.3.
    disc_material_->albedo_color.a = float(0.3 + 0.25 * std::sin(18.0 * age_));
    return height_ <= ROCK_IMPACT_SHARE * radius_;
}

void Meteor::after_impact(double age) {
    const double t = std::min(age / IMPACT_LINGER, 1.0);
    // Starts at 3.2, equal to `ROCK_GLOW_START`, so the glow doesn't jump at the impact, and sinks
    // to 0.2.
    rock_material_->emission_energy = float(3.0 * (1.0 - t) + 0.2);
    disc_material_->albedo_color.a = float(std::max(0.0, 0.55 - 0.8 * age));
}

// ---- greatsword drop -----------------------------------------------------------------------------

GreatswordDrop::GreatswordDrop(const eng::Dict&) : FallingStrike("GreatswordDrop", "greatsword_art", GREATSWORD) {}

// A box can't tell tip from hilt, so a sword model has to be made with its tip toward the positive
// end of its longest axis.
glm::vec3 GreatswordDrop::blade_tip_axis(const eng::Node* model) {
    const eng::Aabb box = eng::model_bounds(model, eng::BoundsOf::VisibleMeshes);
    const glm::vec3 s = box.size;
    if (s.x >= s.y && s.x >= s.z && s.x > 0.0f) return {1.0f, 0.0f, 0.0f};
    if (s.y >= s.z && s.y > 0.0f) return {0.0f, 1.0f, 0.0f};
    if (s.z > 0.0f) return {0.0f, 0.0f, 1.0f};
    return {0.0f, 1.0f, 0.0f};
}

void GreatswordDrop::build(const eng::Dict& entry) {
    // Without a sword to drop the strike would never land and the object never end:
    // a blade of our own falls in its place.
    std::unique_ptr<eng::Node3D> model = load_sword(this, eng::text(entry, "model"));
    stand_in_ = !model;
    if (!model) model = make_stand_in_blade();

    tip_local_ = blade_tip_axis(model.get());
    const eng::Aabb bounds = eng::model_bounds(model.get(), eng::BoundsOf::VisibleMeshes);
    // Tip up to tip down is an exact half turn with no unique axis; `glm::rotation` picks one
    // itself.
    const glm::quat tip_down = glm::rotation(tip_local_, glm::vec3(0.0f, -1.0f, 0.0f));
    // Replaces any basis the model's root came with. The scale is uniform, so its order with the
    // turn doesn't matter.
    model->set_basis(glm::mat3_cast(tip_down) * glm::mat3(GREATSWORD_SCALE));

    double lowest = 0.0;
    planted_ = 0.0;
    // Empty bounds leave `planted_` at 0: the sword then lands when its origin reaches the ground.
    if (bounds.size != glm::vec3(0.0f)) {
        const eng::Aabb placed = bounds.transformed(model->transform().to_mat4());
        lowest = placed.position.y;
        planted_ = -placed.size.y * 0.5 - lowest;
    }
    height_ = FALL_HEIGHT + std::max(0.0, -lowest);

    // The spin goes on a parent node, which leaves the sword's own scale and tip-down turn
    // untouched.
    auto* pivot = make_child<eng::Node3D>("Spin");
    pivot->set_position({0.0f, float(height_), 0.0f});
    pivot_ = eng::NodeRef<eng::Node3D>(pivot);
    sword_ = eng::NodeRef<eng::Node3D>(pivot->add_child(std::move(model)));
}

glm::vec3 GreatswordDrop::tip_direction() const {
    const eng::Node3D* s = sword_.get();
    // Normalizing takes out the fivefold scale; without a sword the result is the zero vector.
    return s ? glm::normalize(s->global_basis() * tip_local_) : glm::vec3(0.0f);
}

bool GreatswordDrop::fall(double delta) {
    // The clamp makes the last step end exactly at the planted height, so a long step can't bury
    // the sword deeper. It then stands still for the linger, as this class has no `after_impact`
    // of its own.
    height_ = std::max(planted_, height_ - FALL_SPEED * delta);
    if (eng::Node3D* pivot = pivot_.get()) {
        pivot->set_position({0.0f, float(height_), 0.0f});
        pivot->rotate_y(float(SPIN_SPEED * delta));
    }
    return height_ <= planted_;
}

}  // namespace game
