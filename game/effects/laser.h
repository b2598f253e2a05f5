#pragma once
// The laser (`scripts/laser`): an instant piercing beam. In `shoot` it strikes every
// enemy inside a long box from the caster forward for the reach, each once, however
// many stand in a line, then shows a golden beam that fades in 0.35 s.

#include <memory>

#include "engine/scene/node3d.h"
#include "game/effects/skill_effect_object.h"

namespace eng {
class StandardMaterial;
}

namespace game {

class Laser : public EffectObject<eng::Node3D> {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/laser";
    static constexpr double DEFAULT_REACH = 6.0;
    static constexpr double DEFAULT_WIDTH = 0.8;
    static constexpr double FADE_SECONDS = 0.35;

    explicit Laser(const eng::Dict& exports = eng::Dict());

    void shoot(const glm::vec3& dir, double phys, double magic, double dist, eng::Node* shooter, int64_t bounce_count,
               double bounce_decay, double bounce_range, uint32_t hit_mask = DEFAULT_HIT_MASK) override;
    ShotDefaults shot_defaults() const override { return {DEFAULT_REACH}; }

    double reach() const { return reach_; }
    double width() const { return width_; }

protected:
    void _physics_process(double delta) override;

private:
    double reach_ = DEFAULT_REACH;
    double width_ = DEFAULT_WIDTH;
    double age_ = 0.0;
    bool shot_ = false;
    std::shared_ptr<eng::StandardMaterial> beam_;
};

}  // namespace game
