#pragma once
// Orbiting guards: orbiters that circle their caster for a set time, 1.1 m above its
// feet, and strike each enemy an orbiter touches at most once per hit interval (the gate
// is shared by the orbiters of one guard). They follow the caster wherever it goes and
// are gone at once when it dies or is gone; the cast's direction and reach play no part.
//  - the orbiting balls (`scripts/orbiting_balls`, serving `guard_thunder_ball`,
//    `guard_fire_ball` and `guard_poison_ball`), coloured by `orb_element`: poison balls
//    poison by chance and never cost hit points; with `orb_phys_percent` above 0 a ball
//    hit is physical, that share of the caster's attack at the cast; else it is the
//    cast's magic amount;
//  - the orbiting swords (`scripts/orbiting_swords`, serving `gold_sword_guard`): the
//    entry's `orb_model` lying flat along its path, the cast's physical amount per hit.
//    A guard without a model that loads shows nothing and strikes nothing.
// Every hit's amount is fixed at the cast; only the critical roll is made anew.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/scene/node3d.h"
#include "game/effects/skill_effect_object.h"

namespace game {

class OrbitingGuard : public EffectObject<eng::Node3D> {
public:
    static constexpr double ANGULAR_SPEED = 2.0;
    static constexpr float ORBIT_LIFT = 1.1f;
    /// How far beyond the orbit the candidates of a step are looked for.
    static constexpr double QUERY_MARGIN = 2.0;

    void shoot(const glm::vec3& dir, double phys, double magic, double dist, eng::Node* shooter, int64_t bounce_count,
               double bounce_decay, double bounce_range, uint32_t hit_mask = DEFAULT_HIT_MASK) override;
    ShotDefaults shot_defaults() const override { return {0.0}; }

    int64_t count() const { return count_; }
    double orbit_radius() const { return orb_r_; }
    double duration() const { return duration_; }
    double hit_radius() const { return hit_radius_; }
    double hit_interval() const { return hit_interval_; }
    /// Where each orbiter stands now.
    std::vector<glm::vec3> orbiter_positions() const;
    int hits() const { return hits_; }

protected:
    OrbitingGuard(std::string name, std::string_view default_skill_id, int64_t count, double radius, double hit_radius);
    void _physics_process(double delta) override;

    /// Reads the member's own keys and builds its orbiters (children of the guard).
    virtual void build(const eng::Dict& entry) = 0;
    /// One hit on a touched enemy.
    virtual void hit(eng::Node* body) = 0;

    int64_t count_;
    double orb_r_, hit_radius_;
    double duration_ = 10.0, hit_interval_ = 0.6;
    std::vector<eng::NodeRef<eng::Node3D>> orbiters_;

private:
    void place_orbiters(const glm::vec3& centre);
    void check_hits(const glm::vec3& centre);

    double age_ = 0.0, angle_ = 0.0;
    std::unordered_map<eng::NodeId, double> hit_cd_;
    int hits_ = 0;
    bool shot_ = false;
};

class OrbitingBalls : public OrbitingGuard {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/orbiting_balls";
    explicit OrbitingBalls(const eng::Dict& exports = eng::Dict());

    const std::string& element() const { return element_; }
    double poison_chance() const { return poison_chance_; }
    /// The physical amount of a ball hit (0: the hits are magic).
    double phys_hit() const { return phys_hit_; }

protected:
    void build(const eng::Dict& entry) override;
    void hit(eng::Node* body) override;

private:
    std::string element_ = "thunder";
    double poison_chance_ = 0.5;
    double phys_hit_ = 0.0;
    double phys_share_ = 0.0;
};

class OrbitingSwords : public OrbitingGuard {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/orbiting_swords";
    static constexpr float SWORD_SCALE = 0.5f;
    explicit OrbitingSwords(const eng::Dict& exports = eng::Dict());

protected:
    void build(const eng::Dict& entry) override;
    void hit(eng::Node* body) override;
};

}  // namespace game
