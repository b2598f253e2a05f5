#pragma once
// The fireball (`scripts/fireball`) and the ice cone (`scripts/ice_cone`): flying
// overlap areas that leave the point the caster put them at, fly straight at 12 m/s
// and strike the first body that may be hit, then vanish; at the end of their reach
// they vanish unspent. The caster, its friends, the ground and walls, stealthed and dead
// bodies are flown through. The fireball may set a fire skill's victim burning; the
// ice cone stuns its victim for the entry's `stun_duration`.

#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/var.h"
#include "engine/physics/area_3d.h"
#include "game/effects/skill_effect_object.h"

namespace eng {
class CollisionObject3D;
class Node3D;
}  // namespace eng

namespace game {

class StraightProjectile : public EffectObject<eng::Area3D> {
public:
    static constexpr double SPEED = 12.0;
    static constexpr double DEFAULT_MAX_DISTANCE = 6.0;
    static constexpr float HIT_RADIUS = 0.2f;

    void shoot(const glm::vec3& dir, double phys, double magic, double max_dist, eng::Node* shooter, int64_t bounce_count,
               double bounce_decay, double bounce_range, uint32_t hit_mask = DEFAULT_HIT_MASK) override;
    ShotDefaults shot_defaults() const override { return {DEFAULT_MAX_DISTANCE}; }

    /// One body entering the hit shape: flown through, or struck and the end of the flight.
    void _on_body_entered(eng::CollisionObject3D* body);

    glm::vec3 direction() const { return dir_; }
    double max_distance() const { return max_dist_; }
    double travelled() const { return travelled_; }

protected:
    StraightProjectile(std::string name, std::string_view default_skill_id);
    void _ready() override;
    void _physics_process(double delta) override;

    /// Reads the object's own keys of the entry (in `shoot`).
    virtual void read_keys(const eng::Dict& entry) {}
    /// Builds the look under `look` (a child turned along the flight).
    virtual void build_look(eng::Node3D* look) = 0;
    /// Delivers the hit; returns the hit points lost.
    virtual double hit(eng::Node* victim) = 0;
    /// Turns the look while flying.
    virtual void animate(double delta) {}

    eng::NodeRef<eng::Node3D> look_;

private:
    glm::vec3 dir_{0.0f, 0.0f, 1.0f};
    double max_dist_ = DEFAULT_MAX_DISTANCE;
    double travelled_ = 0.0;
    bool flying_ = false;
};

class Fireball : public StraightProjectile {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/fireball";
    explicit Fireball(const eng::Dict& exports = eng::Dict());

protected:
    void build_look(eng::Node3D* look) override;
    double hit(eng::Node* victim) override;
};

class IceCone : public StraightProjectile {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/ice_cone";
    static constexpr double SPIN_SPEED = 6.0;  ///< radians a second about the flight axis
    explicit IceCone(const eng::Dict& exports = eng::Dict());

    double stun_duration() const { return stun_; }

protected:
    void read_keys(const eng::Dict& entry) override;
    void build_look(eng::Node3D* look) override;
    double hit(eng::Node* victim) override;
    void animate(double delta) override;

private:
    double stun_ = 0.0;
    eng::NodeRef<eng::Node3D> spin_;
};

}  // namespace game
