/*
 * Runs two kinds of timed slash on a shared cast step. `SlashWaves::shoot` stores the budgets,
 * reads the wave keys and fixes origin and direction before calling `begin`; the physics steps do
 * nothing until then. `ArcSlash` works through a schedule of waves and tests a box for each, while
 * `ArcWave` releases blades that move and strike on their own. In both, the wave's factor goes
 * into the strike as the base of the critical roll, and the budgets stay unscaled.
 */
#include "game/effects/slash_waves.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collision_shape_3d.h"
#include "engine/render/mesh_instance.h"
#include "game/combat/skill_fx.h"
#include "game/effects/effect_visuals.h"

namespace game {

namespace {

// Shapes the drawn crescents only, 110 degrees in all; hits are decided by boxes.
constexpr float ARC_HALF_DEGREES = 55.0f;
constexpr glm::vec4 CRESCENT_COLOR{0.7f, 0.86f, 1.0f, 0.8f};
constexpr glm::vec3 CRESCENT_GLOW{0.55f, 0.78f, 1.0f};
constexpr float CRESCENT_GLOW_ENERGY = 1.6f;

// Arc slash: the box reaches this far past the range, and a body may stand this far
// outside the slash's half width.
constexpr double REACH_PAD = 0.8;
// The box gathers bodies by their shapes, then `ACROSS_PAD` limits their centres. At width 2 the
// box reaches 1.3 to each side while a centre may lie up to 1.45 out, so a body overlapping the
// edge still counts.
constexpr double BOX_WIDTH_PAD = 0.6;
constexpr double ACROSS_PAD = 0.45;
constexpr float CRESCENT_INNER = 0.8f, CRESCENT_INNER_STEP = 0.35f, CRESCENT_OUTER_PAD = 0.5f;
// Each later crescent lies a little higher, so overlapping ones do not flicker in the same plane.
constexpr float CRESCENT_LIFT = 0.06f, CRESCENT_LIFT_STEP = 0.02f;
constexpr int CRESCENT_SEGMENTS = 18;

// Arc wave blades: a box 1.2 deep from 0.1 to 1.3 m ahead, and a crescent riding on it.
constexpr float BLADE_DEPTH = 1.2f, BLADE_AHEAD = 0.7f;
constexpr float BLADE_INNER = 0.8f, BLADE_OUTER = 1.3f;
constexpr int BLADE_SEGMENTS = 14;
constexpr double BLADE_LINGER = 0.6;

}  // namespace

WaveKeys WaveKeys::read(const eng::Dict& entry) {
    WaveKeys k;
    k.width = eng::num(entry, "slash_width", DEFAULT_WIDTH);
    k.interval = eng::num(entry, "wave_interval", DEFAULT_INTERVAL);
    // The lower bound matters as much as the cap: `ArcSlash` calls `waves_.back()`, which needs at
    // least one wave.
    k.count = std::clamp<int64_t>(eng::whole(entry, "wave_count", 1), 1, MAX_WAVES);
    k.increment = eng::num(entry, "wave_increment", 0.0);
    return k;
}

// The growth compounds: an increment of 0.5 gives 1, 1.5 and 2.25 for the first three waves.
double WaveKeys::mult(int64_t i) const { return std::pow(1.0 + increment, double(i)); }

SlashWaves::SlashWaves(std::string name, std::string_view default_skill_id)
    : EffectObject<eng::Node3D>(std::move(name), default_skill_id) {}

void SlashWaves::shoot(const glm::vec3& dir, double phys, double magic, double dist, eng::Node* shooter, int64_t, double,
                       double, uint32_t hit_mask) {
    keep_shot(phys, magic, shooter, hit_mask);
    range_ = std::max(1.0, dist);
    keys_ = WaveKeys::read(entry());
    origin_ = origin();
    forward_ = effect_shot::flat_dir(dir);
    shot_ = true;
    begin();
}

// ---- arc slash -------------------------------------------------------------------------------------

ArcSlash::ArcSlash(const eng::Dict&) : SlashWaves("ArcSlash", "arc_slash") {}

void ArcSlash::begin() {
    // The crescents are children and follow this frame; the hit test rebuilds its own from
    // `origin_` and `forward_`.
    set_global_transform(effect_shot::flat_frame(origin_, forward_));
    waves_.clear();
    // Three waves at the default interval fall due at 0, 0.25 and 0.5 s. They are stored in time
    // order, which the single `next_` cursor relies on.
    for (int64_t i = 0; i < keys_.count; ++i) waves_.push_back({double(i) * keys_.interval, keys_.mult(i), false});
    draw_crescent(0);
}

void ArcSlash::_physics_process(double delta) {
    if (!shot_ || finished()) return;
    age_ += delta;
    // A loop, so a long step catches up: if `age_` jumps from 0.2 to 0.6, the waves due at 0.25
    // and 0.5 both land, in order.
    while (next_ < waves_.size() && waves_[next_].at <= age_) {
        resolve(waves_[next_]);
        waves_[next_].done = true;
        // Wave 0 is left out because `begin` has already drawn its crescent at the cast.
        if (next_ > 0) draw_crescent(int(next_));
        ++next_;
    }
    for (Crescent& c : crescents_) {
        c.age += delta;
        // Fades in a straight line: halfway, at 0.225 s, the alpha is 0.8 * 0.5 = 0.4. Entries
        // stay in the list after their node is gone, hence the null check below.
        c.material->albedo_color.a = CRESCENT_COLOR.a * float(std::max(0.0, 1.0 - c.age / CRESCENT_FADE));
        if (c.age >= CRESCENT_FADE)
            if (eng::Node3D* n = c.node.get()) n->queue_free();
    }
    if (next_ >= waves_.size() && age_ >= waves_.back().at + CRESCENT_FADE) finish();
}

void ArcSlash::resolve(const Wave& wave) {
    const double reach = range_ + REACH_PAD;
    const float r = float(reach);
    const eng::Shape box = eng::Shape::box({float(keys_.width + BOX_WIDTH_PAD), skill_fx::HIT_Y_SPAN, r});
    const eng::Transform3D place =
        effect_shot::flat_frame(origin_, forward_) * eng::Transform3D(glm::vec3(0.0f, skill_fx::HIT_Y_CENTER, r * 0.5f));
    // The sideways axis, the same as the x axis of `flat_frame`.
    const glm::vec3 across = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), forward_);
    eng::Node* from = shooter();
    for (eng::Node* body : skill_fx::query_units(this, box, place, mask_)) {
        if (!skill_fx::is_targetable(from, body)) continue;
        glm::vec3 rel = static_cast<eng::Node3D*>(body)->global_position() - origin_;
        // Height is dropped so that `t` and `s` are flat distances ahead and to the side.
        rel.y = 0.0f;
        const double t = glm::dot(rel, forward_);
        const double s = std::abs(glm::dot(rel, across));
        // With range 3 and width 2 a centre must lie 0 to 3.8 ahead and at most 1.45 aside. The
        // lower bound rejects a body behind the caster whose shape pokes into the box.
        if (t < 0.0 || t > reach || s > keys_.width * 0.5 + ACROSS_PAD) continue;
        // No list of struck bodies is kept, so every wave can hit the same body again with a fresh
        // roll.
        strike(body, wave.mult, Delivery::Deal, phys_, magic_);
    }
}

void ArcSlash::draw_crescent(int index) {
    // Each crescent needs a material of its own, because the fade writes its alpha and would
    // otherwise dim the others too.
    auto material = effect_visuals::glow_material(CRESCENT_COLOR, CRESCENT_GLOW, CRESCENT_GLOW_ENERGY);
    const float inner = CRESCENT_INNER + CRESCENT_INNER_STEP * float(index);
    const float outer = float(range_) + CRESCENT_OUTER_PAD;
    // The inner edge grows with the index while the outer one does not, so the `max` keeps the
    // band at least 0.05 wide. At range 1, index 2, both would be 1.5 and the outer becomes 1.55.
    eng::MeshInstance3D* node = effect_visuals::add_mesh(
        this, "Crescent", effect_visuals::crescent_band(inner, std::max(outer, inner + 0.05f), -ARC_HALF_DEGREES,
                                                        ARC_HALF_DEGREES, CRESCENT_SEGMENTS),
        material, {0.0f, CRESCENT_LIFT + CRESCENT_LIFT_STEP * float(index), 0.0f});
    crescents_.push_back({eng::NodeRef<eng::Node3D>(node), material, 0.0});
}

// ---- arc wave ----------------------------------------------------------------------------------------

ArcWaveBlade::ArcWaveBlade() : eng::Area3D("ArcWaveBlade") {}

// Reads `hit_mask` and `blade_width` once, so they must be set before the blade joins the tree.
void ArcWaveBlade::_ready() {
    set_collision_layer(0);
    set_collision_mask(hit_mask);
    auto* shape = make_child<eng::CollisionShape3D>(
        eng::Shape::box({float(blade_width + BOX_WIDTH_PAD), skill_fx::HIT_Y_SPAN, BLADE_DEPTH}), "HitShape");
    shape->set_position({0.0f, skill_fx::HIT_Y_CENTER, BLADE_AHEAD});
    effect_visuals::add_mesh(this, "Crescent",
                             effect_visuals::crescent_band(BLADE_INNER, BLADE_OUTER, -ARC_HALF_DEGREES, ARC_HALF_DEGREES,
                                                           BLADE_SEGMENTS),
                             effect_visuals::glow_material(CRESCENT_COLOR, CRESCENT_GLOW, CRESCENT_GLOW_ENERGY),
                             {0.0f, CRESCENT_LIFT, 0.0f});
    body_entered.connect([this](eng::CollisionObject3D* body) { _on_body_entered(body); }, this);
}

void ArcWaveBlade::_physics_process(double delta) {
    if (spent_) return;
    const double step = speed * delta;
    set_global_position(global_position() + forward * float(step));
    travelled_ += step;
    if (travelled_ >= max_dist) {
        // The node lives on until the queued free takes effect; this flag stops further movement
        // and hits meanwhile.
        spent_ = true;
        queue_free();
    }
}

void ArcWaveBlade::_on_body_entered(eng::CollisionObject3D* body) {
    if (spent_ || !body) return;
    eng::Node* from = shooter.get();
    if (body == from) return;
    // Keeps a body that leaves the box and enters again from being struck twice. Only targetable
    // bodies are recorded, so one passed over now can still be struck on a later entry.
    if (std::find(struck_.begin(), struck_.end(), body->id()) != struck_.end()) return;
    if (!skill_fx::is_targetable(from, body)) return;
    struck_.push_back(body->id());
    effect_shot::strike(body, phys, magic, from, mult, skill_id, Delivery::Deal);
}

ArcWave::ArcWave(const eng::Dict&) : SlashWaves("ArcWave", "triple_slash") {}

void ArcWave::_physics_process(double delta) {
    if (!shot_ || finished()) return;
    age_ += delta;
    while (spawned_ < keys_.count && age_ >= double(spawned_) * keys_.interval) spawn_blade(spawned_++);
    // The blades are children and would go with this object, so it outlasts the last flight. Three
    // waves at 0.25 s, range 3 and speed 12 give 0.5 + 0.25 + 0.6 = 1.35 s.
    const double lifetime = double(keys_.count - 1) * keys_.interval + range_ / std::max(wave_speed, 0.001) + BLADE_LINGER;
    if (spawned_ >= keys_.count && age_ >= lifetime) finish();
}

void ArcWave::spawn_blade(int index) {
    auto blade = std::make_unique<ArcWaveBlade>();
    blade->speed = wave_speed;
    blade->max_dist = range_;
    blade->mult = keys_.mult(index);
    blade->phys = phys_;
    blade->magic = magic_;
    blade->shooter = shooter_;
    blade->forward = forward_;
    blade->hit_mask = mask_;
    blade->blade_width = keys_.width;
    blade->skill_id = skill_id;
    // Joins the tree only after its fields are filled, and is placed globally afterwards, since
    // this object's own node is not moved to the cast origin.
    ArcWaveBlade* placed = add_child(std::move(blade));
    placed->set_global_transform(effect_shot::flat_frame(origin_, forward_));
}

}  // namespace game
