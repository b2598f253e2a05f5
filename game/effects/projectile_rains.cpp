/*
 * Drives two area attacks that last for seconds, each from its own physics step after shoot has
 * read the skill entry and set shot_. The sword rain launches volleys on a timer and moves each
 * sword as a separate striker with its own list of bodies already hit. The arrow rain strikes its
 * whole square on a tick clock; its arrows are decoration and touch nobody. Their endings differ
 * too: the sword rain watches its shooter and waits for swords still in flight, while the arrow
 * rain keeps going without that check and closes with a fade.
 */
#include "game/effects/projectile_rains.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/random.h"
#include "engine/render/mesh_instance.h"
#include "game/base/mesh_pool.h"
#include "game/combat/burn.h"
#include "game/combat/skill_fx.h"
#include "game/combat/skill_targeting.h"
#include "game/effects/effect_visuals.h"
#include "game/effects/falling_strikes.h"

namespace game {

namespace {

constexpr glm::vec4 RAIN_GROUND_COLOR{1.0f, 0.55f, 0.15f, 0.3f};
constexpr glm::vec3 RAIN_GROUND_GLOW{1.0f, 0.45f, 0.1f};
constexpr float RAIN_GROUND_LIFT = 0.05f;
constexpr float ARROW_BASE = 0.3f;
constexpr glm::vec3 ARROW_GLOW{1.0f, 0.5f, 0.1f};
constexpr float STUB_LIFT = 0.08f;

/// Whether the shooter is gone or dead: the sword rain then ends at once.
bool shooter_lost(const eng::Node* shooter) {
    return !shooter || !shooter->is_inside_tree() || skill_effects::is_dead(shooter);
}

}  // namespace

// ---- sword rain ------------------------------------------------------------------------------

SwordRain::SwordRain(const eng::Dict&) : EffectObject<eng::Node3D>("SwordRain", "ten_thousand_swords") {}

void SwordRain::shoot(const glm::vec3& dir, double phys, double, double, eng::Node* shooter, int64_t, double, double,
                      uint32_t hit_mask) {
    keep_shot(phys, 0.0, shooter, hit_mask);
    const eng::Dict e = entry();
    keys_.half = std::max(0.0, eng::num(e, "rain_half", keys_.half));
    keys_.interval = eng::num(e, "rain_interval", keys_.interval);
    keys_.duration = eng::num(e, "rain_duration", keys_.duration);
    keys_.min = std::max<int64_t>(0, eng::whole(e, "rain_min", keys_.min));
    // Keeps the bounds in order for the random draw: an entry that sets only a minimum of 8 gets a
    // maximum of 8 instead of the default 6.
    keys_.max = std::max(keys_.min, eng::whole(e, "rain_max", keys_.max));
    keys_.model = eng::text(e, "model");

    facing_ = effect_shot::flat_dir(dir);
    // Centre and facing are fixed at the cast; later volleys still fall here when the caster has
    // walked away.
    center_ = origin();
    set_global_position(center_);
    shot_ = true;
}

// Gives the zero vector for a sword already freed. Normalizing removes the model's scale from the
// result.
glm::vec3 SwordRain::tip_direction(const Sword& sword) const {
    const eng::Node3D* n = sword.node.get();
    return n ? glm::normalize(n->global_basis() * tip_local_) : glm::vec3(0.0f);
}

void SwordRain::_physics_process(double delta) {
    if (!shot_ || finished()) return;
    if (shooter_lost(shooter())) {
        finish();
        return;
    }
    age_ += delta;
    // New volleys stop at the duration, but swords in the air fly on, and the rain finishes only
    // when the last is gone.
    if (age_ < keys_.duration) {
        since_volley_ += delta;
        if (lasting_effects::reached(since_volley_, keys_.interval)) {
            // The timer starts at zero, so the first volley comes one interval after the cast.
            // Resetting it drops any overshoot, which spaces the volleys by whole physics steps.
            since_volley_ = 0.0;
            launch_volley();
        }
    }
    move_swords(delta);
    if (lasting_effects::reached(age_, keys_.duration) && swords_.empty()) finish();
}

// Aims each sword at a random point of the square around the centre and starts it behind that
// point, so the volley sweeps the area along the facing. The volley is counted even when there is
// no model to launch.
void SwordRain::launch_volley() {
    ++volleys_;
    if (keys_.model.empty()) return;
    const int64_t count = eng::random::randi_range(keys_.min, keys_.max);
    const glm::vec3 right = glm::cross(facing_, glm::vec3(0.0f, 1.0f, 0.0f));
    const float half = float(keys_.half);
    for (int64_t i = 0; i < count; ++i) {
        std::unique_ptr<eng::Node3D> model = effect_visuals::load_model(this, keys_.model);
        // A model that does not load launches nothing, now or later.
        if (!model) return;
        const float f = half > 0.0f ? float(eng::random::randf_range(-half, half)) : 0.0f;
        const float r = half > 0.0f ? float(eng::random::randf_range(-half, half)) : 0.0f;
        const glm::vec3 aim = center_ + facing_ * f + right * r;
        // With a half size of 4 a sword starts 6 m behind its aim, which is 2 to 10 m behind the
        // centre. After 26 m of flight it ends 16 to 24 m in front of it.
        glm::vec3 start = aim - facing_ * (half + 2.0f);
        start.y = center_.y + SWORD_LIFT;
        // The height difference is left out, so swords fly level at SWORD_LIFT above the centre.
        glm::vec3 flight(aim.x - start.x, 0.0f, aim.z - start.z);
        const float len = std::sqrt(flight.x * flight.x + flight.z * flight.z);
        flight = len < 0.001f ? facing_ : flight / len;

        // One axis serves all swords, as they share a model; tip_direction reads it later. It is
        // taken before set_basis replaces the model's orientation.
        tip_local_ = GreatswordDrop::blade_tip_axis(model.get());
        const glm::quat turn = glm::rotation(tip_local_, flight);
        model->set_basis(glm::mat3_cast(turn) * glm::mat3(SWORD_SCALE));
        // Added to the tree first, since a global position depends on the parent.
        eng::Node3D* placed = add_child(std::move(model));
        placed->set_global_position(start);
        swords_.push_back({eng::NodeRef<eng::Node3D>(placed), flight, 0.0, {}});
    }
}

// Moves each sword, strikes around its new place and rebuilds the list from those still flying.
// Swords whose node was freed elsewhere drop out of the list here.
void SwordRain::move_swords(double delta) {
    eng::Node* from = shooter();
    const eng::Shape strike_shape = eng::Shape::cylinder(STRIKE_RADIUS, skill_fx::HIT_Y_SPAN);
    // At 60 steps per second this is about 0.27 m, well below the strike radius of 1 m, so
    // successive strike areas overlap and leave no gap.
    const float step = float(SWORD_SPEED * delta);
    std::vector<Sword> kept;
    kept.reserve(swords_.size());
    for (Sword& s : swords_) {
        eng::Node3D* node = s.node.get();
        if (!node) continue;
        const glm::vec3 at = node->global_position() + s.dir * step;
        node->set_global_position(at);
        s.traveled += step;
        const eng::Transform3D place(at + glm::vec3(0.0f, skill_fx::HIT_Y_CENTER, 0.0f));
        for (eng::Node* body : skill_fx::query_units(this, strike_shape, place, mask_)) {
            if (!skill_fx::is_targetable(from, body)) continue;
            // The list belongs to one sword: the same enemy can still be struck by the others in
            // the volley.
            if (std::find(s.hit_ids.begin(), s.hit_ids.end(), body->id()) != s.hit_ids.end()) continue;
            s.hit_ids.push_back(body->id());
            strike(body, 1.0, Delivery::Deal, phys_, 0.0);
        }
        // Tested after the strikes, so a sword still hits at its last place. The whole flight
        // takes about 1.6 s.
        if (s.traveled >= SWORD_MAX_DIST) {
            node->queue_free();
            continue;
        }
        kept.push_back(std::move(s));
    }
    swords_ = std::move(kept);
}

// ---- arrow rain ------------------------------------------------------------------------------

RocketRain::RocketRain(const eng::Dict&) : EffectObject<eng::Node3D>("RocketRain", "bow_orange_rain") {}

uint64_t RocketRain::look_seed(glm::vec3 centre) {
    // The step through a signed integer matters: converting a negative double straight to unsigned
    // is undefined. Centre (2, 1) gives 106 + 29 = 135, and a negative sum wraps to a large seed.
    return uint64_t(int64_t(double(centre.x) * 53.0 + double(centre.z) * 29.0));
}

void RocketRain::shoot(const glm::vec3&, double phys, double, double, eng::Node* shooter, int64_t, double, double,
                       uint32_t hit_mask) {
    keep_shot(phys, 0.0, shooter, hit_mask);
    const eng::Dict e = entry();
    size_ = lasting_effects::floored(e, "rain_size", 5.0, 1.0);
    duration_ = lasting_effects::floored(e, "rain_duration", 5.0, 0.2);
    // The clock is rebuilt with the entry's period, replacing the member's initial one of 1 s.
    clock_ = lasting_effects::TickClock(lasting_effects::floored(e, "rain_tick", 1.0, 0.2));
    burn_chance_ = eng::num(e, "rain_burn_chance", 0.0);

    // The rain stays where the object was placed, but takes the shooter's height if there is one
    // in the tree.
    center_ = global_position();
    if (const auto* s = dynamic_cast<const eng::Node3D*>(shooter); s && s->is_inside_tree())
        center_.y = s->global_position().y;
    set_global_position(center_);
    // Needs size_ and center_ in their final state: the first spreads the pieces, the second seeds
    // their arrangement.
    build_look();
    shot_ = true;
}

void RocketRain::build_look() {
    const float side = float(size_);
    ground_ = effect_visuals::glow_material(RAIN_GROUND_COLOR, RAIN_GROUND_GLOW, 1.2f);
    fade_.add(ground_);
    effect_visuals::add_mesh(this, "Ground", mesh_pool::plane(side, side), ground_, {0.0f, RAIN_GROUND_LIFT, 0.0f});

    // A local generator leaves the game's shared random sequence alone. Adding or moving a draw
    // below changes the look of everything drawn after it.
    eng::Rng rng(look_seed(center_));
    // Keeps the pieces 0.3 m inside the square's edge: a size of 5 spreads them over 2.2 m to
    // either side.
    const double h = std::max(0.0, size_ * 0.5 - 0.3);
    for (int i = 0; i < ARROW_COUNT; ++i) {
        const float green = float(rng.randf_range(0.5, 0.75));
        auto material = effect_visuals::glow_material({1.0f, green, 0.1f, 0.95f}, ARROW_GLOW, 1.5f);
        fade_.add(material);
        const glm::vec3 spot(float(rng.randf_range(-h, h)), ARROW_BASE, float(rng.randf_range(-h, h)));
        // A cone pointing down: no top radius at the bottom end once turned over.
        eng::MeshInstance3D* arrow =
            effect_visuals::add_mesh(this, "Arrow", mesh_pool::cylinder(0.07, 0.0, 0.9), material, spot);
        // The random phase, up to one full fall, keeps the arrows from dropping in step.
        arrows_.push_back({eng::NodeRef<eng::Node3D>(arrow), ARROW_BASE, float(rng.randf_range(0.0, FALL_H))});
    }
    for (int i = 0; i < STUB_COUNT; ++i) {
        const double base = rng.randf_range(0.15, 0.26), length = rng.randf_range(0.5, 0.9);
        auto material = effect_visuals::glow_material({1.0f, 0.6f, 0.15f, 0.9f}, ARROW_GLOW, 1.0f);
        fade_.add(material);
        const glm::vec3 spot(float(rng.randf_range(-h, h)), STUB_LIFT, float(rng.randf_range(-h, h)));
        eng::MeshInstance3D* stub =
            effect_visuals::add_mesh(this, "Stub", mesh_pool::cylinder(0.03, base, length), material, spot);
        // The quarter turn about X lays the stub down, and the random yaw points it in some
        // direction along the ground.
        stub->set_rotation({glm::half_pi<float>(), float(rng.randf_range(0.0, glm::two_pi<double>())), 0.0f});
    }
}

void RocketRain::_physics_process(double delta) {
    if (!shot_ || finished()) return;
    // Once the fade runs, nothing else does: no more ticks, and the arrows stop where they are.
    // The pulse below also stays off, as it would overwrite the ground's fading opacity.
    if (fade_.running()) {
        if (fade_.advance(delta)) finish();
        return;
    }
    age_ += delta;
    if (clock_.advance(delta)) strike_area();

    for (const FallingArrow& a : arrows_) {
        eng::Node3D* node = a.node.get();
        if (!node) continue;
        glm::vec3 p = node->position();
        // Each arrow falls from base + 6 to its base and starts again at the top, about every 0.86
        // s. At age 1 with phase 2 the remainder of 9 by 6 is 3, which puts it at 3.3.
        p.y = float(a.base + FALL_H - std::fmod(age_ * FALL_SPEED + a.phase, FALL_H));
        node->set_position(p);
        node->set_rotation({float(0.25 * std::sin(3.0 * age_ + a.phase)), 0.0f, 0.0f});
    }
    // The ground glow swings between 0.18 and 0.38 opacity, a little more than once a second.
    ground_->albedo_color.a = float(0.28 + 0.1 * std::sin(7.0 * age_));

    // Tested after the tick, so a strike due on the last step still lands.
    if (lasting_effects::reached(age_, duration_)) fade_.start(FADE_TIME);
}

// Covers an upright box aligned with the world axes and not with the cast's direction. The shooter
// may be gone by now, in which case the calls below receive null.
void RocketRain::strike_area() {
    ++ticks_;
    eng::Node* from = shooter();
    const float side = float(size_);
    const eng::Transform3D place(center_ + glm::vec3(0.0f, skill_fx::HIT_Y_CENTER, 0.0f));
    for (eng::Node* body : skill_fx::query_units(this, eng::Shape::box({side, skill_fx::HIT_Y_SPAN, side}), place, mask_)) {
        if (!lasting_effects::is_area_victim(from, body)) continue;
        // A cast without physical damage skips the strike and can still ignite. The burn is rolled
        // separately for each body on each tick.
        if (phys_ > 0.0) strike(body, 1.0, Delivery::Deal, phys_, 0.0);
        // The entry's chance with the default burn, not the shooter's own burn passive.
        if (burn_chance_ > 0.0 && eng::random::randf() < burn_chance_)
            burn::apply(body, burn::DEFAULT_DPS, burn::DEFAULT_DURATION, burn::DEFAULT_MAX_STACKS, from);
    }
}

}  // namespace game
