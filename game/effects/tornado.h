#pragma once
// The tornado (`scripts/tornado`): a vortex that sets off 1.5 m in front of the caster and
// travels straight ahead at a steady speed, at the caster's height at the cast, for its
// duration. Every enemy that comes within its capture reach is caught and carried round
// its edge, and every tick (the first on the first step) each caught unit takes magic
// damage. A wall ahead ends it early, while the caster is there to steer it. When it
// ends the caught units are left where they stand. Only walking bodies are carried:
// buildings and the practice target are caught, take the ticks and stay put. Neither
// the skill's `range` nor the caster's `range` stat changes it.

#include <memory>
#include <vector>

#include "engine/scene/node3d.h"
#include "game/effects/lasting_effects.h"
#include "game/effects/skill_effect_object.h"

namespace eng {
class StandardMaterial;
}

namespace game {

class Tornado : public EffectObject<eng::Node3D> {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/tornado";
    static constexpr float SPAWN_AHEAD = 1.5f;
    static constexpr double ORBIT_SPEED = 3.0;
    static constexpr double CAPTURE_MARGIN = 0.6;
    static constexpr double SCAN_INTERVAL = 0.2;
    static constexpr double OBSTACLE_CHECK = 0.05;
    static constexpr double OBSTACLE_LOOKAHEAD = 0.6;
    static constexpr double FADE_TIME = 0.4;

    explicit Tornado(const eng::Dict& exports = eng::Dict());
    void shoot(const glm::vec3& dir, double phys, double magic, double dist, eng::Node* shooter, int64_t bounce_count,
               double bounce_decay, double bounce_range, uint32_t hit_mask = DEFAULT_HIT_MASK) override;
    ShotDefaults shot_defaults() const override { return {0.0}; }

    glm::vec3 center() const { return center_; }
    glm::vec3 forward() const { return forward_; }
    double radius() const { return radius_; }
    double speed() const { return speed_; }
    double duration() const { return duration_; }
    double tick() const { return clock_.period(); }
    /// The caught units still held, in the order they were caught.
    std::vector<eng::Node*> captured() const;
    bool ending() const { return fade_.running(); }

protected:
    void _physics_process(double delta) override;

private:
    bool _hit_obstacle() const;
    void _scan();
    void _orbit_units(double delta);
    void _damage_tick();
    void build_look();

    struct Caught {
        eng::NodeRef<> unit;
        double angle = 0.0;
    };
    double radius_ = 2.0, speed_ = 3.0, duration_ = 10.0;
    glm::vec3 forward_{0.0f, 0.0f, -1.0f};
    float base_y_ = 0.0f;
    glm::vec3 center_{0.0f};
    double age_ = 0.0, scan_acc_ = 0.0, obst_acc_ = 0.0;
    lasting_effects::TickClock clock_{1.0};
    std::vector<Caught> captured_;
    eng::NodeRef<eng::Node3D> funnel_, swirl_;
    std::shared_ptr<eng::StandardMaterial> ring_;
    lasting_effects::Fade fade_;
    bool shot_ = false;
};

}  // namespace game
