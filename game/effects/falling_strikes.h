#pragma once
// Falling strikes: a heavy body drops from 12 m onto a point `dist` ahead of the caster
// (on the ground plane of its feet) and strikes every body on the hit mask round that
// point the moment it lands, stunning them, with a camera shake.
//  - the meteor (`scripts/meteor`): a glowing rock over a warning disc of the impact
//    radius; physical and magic damage, the fire trigger after a hit that cost hit points;
//  - the greatsword drop (`scripts/greatsword_drop`, serving `greatsword_art`): the
//    entry's sword model at five times its size, tip down, planted half into the ground;
//    physical damage only, with the poison and fire triggers.
// Unlike other effects the impact spares no friend: every body in reach on the hit
// mask is struck, the caster's allies and pets included; only the caster is left out.

#include <memory>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/scene/node3d.h"
#include "game/effects/skill_effect_object.h"

namespace eng {
class StandardMaterial;
}

namespace game {

class FallingStrike : public EffectObject<eng::Node3D> {
public:
    static constexpr double FALL_HEIGHT = 12.0;
    /// Most bodies the impact looks at (bodies that take no damage use up places).
    static constexpr int IMPACT_MAX_HITS = 16;

    void shoot(const glm::vec3& dir, double phys, double magic, double dist, eng::Node* shooter, int64_t bounce_count,
               double bounce_decay, double bounce_range, uint32_t hit_mask = DEFAULT_HIT_MASK) override;

    glm::vec3 landing_point() const { return landing_; }
    double aoe_radius() const { return radius_; }
    double stun_duration() const { return stun_; }
    bool impacted() const { return impacted_; }
    /// Height of the falling body above the landing point.
    double fall_height() const { return height_; }

    /// What sets the two members apart.
    struct Member {
        double fall_speed, linger, shake_strength, shake_seconds;
        double default_radius;
        Delivery delivery;
        bool passes_magic;
    };

protected:
    FallingStrike(std::string name, std::string_view default_skill_id, const Member& member);
    void _physics_process(double delta) override;

    /// Builds the falling body; `entry` is the skill's entry.
    virtual void build(const eng::Dict& entry) = 0;
    /// Moves the falling body one step; true once it has landed.
    virtual bool fall(double delta) = 0;
    /// The look after the impact, `age` seconds on.
    virtual void after_impact(double age) {}

    void impact();

    Member member_;
    glm::vec3 landing_{0.0f};
    double radius_ = 0.0;
    double stun_ = 0.0;
    double height_ = FALL_HEIGHT;
    double age_ = 0.0;
    bool falling_ = false;
    bool impacted_ = false;
};

class Meteor : public FallingStrike {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/meteor";
    static constexpr double FALL_SPEED = 20.0;
    static constexpr double IMPACT_LINGER = 0.5;
    static constexpr double SPIN_SPEED = 3.0;
    explicit Meteor(const eng::Dict& exports = eng::Dict());
    ShotDefaults shot_defaults() const override { return {5.0}; }

protected:
    void build(const eng::Dict& entry) override;
    bool fall(double delta) override;
    void after_impact(double age) override;

private:
    eng::NodeRef<eng::Node3D> rock_;
    std::shared_ptr<eng::StandardMaterial> rock_material_, disc_material_;
};

class GreatswordDrop : public FallingStrike {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/greatsword_drop";
    static constexpr double FALL_SPEED = 40.0;
    static constexpr double IMPACT_LINGER = 0.6;
    static constexpr double SPIN_SPEED = 2.0;
    static constexpr float GREATSWORD_SCALE = 5.0f;
    explicit GreatswordDrop(const eng::Dict& exports = eng::Dict());
    ShotDefaults shot_defaults() const override { return {4.0}; }

    /// The sword as placed (its scale and tip-down turn), null before `shoot`.
    eng::Node3D* sword() const { return sword_.get(); }
    /// The blade's tip direction in the world.
    glm::vec3 tip_direction() const;
    /// Height of the sword's origin above the landing point at which it stands planted.
    double planted_height() const { return planted_; }
    /// Whether the entry's model could not be used and the stand-in blade fell instead.
    bool stand_in_blade() const { return stand_in_; }

    /// The tip axis of a model: the positive end of the longest axis of its visible
    /// bounds (x before y before z on equal lengths); +y for empty bounds.
    static glm::vec3 blade_tip_axis(const eng::Node* model);

protected:
    void build(const eng::Dict& entry) override;
    bool fall(double delta) override;

private:
    eng::NodeRef<eng::Node3D> pivot_, sword_;
    glm::vec3 tip_local_{0.0f, 1.0f, 0.0f};
    double planted_ = 0.0;
    bool stand_in_ = false;
};

}  // namespace game
