#pragma once
// The earthquake (`scripts/earthquake`): strikes and stuns every enemy in a circle round
// the caster at the moment of the cast, shakes the camera and shows a spreading ochre
// ring, eight cracks and a burst of dust for 1.3 s of rendered frames. It never turns
// toward an aim target: it is always centred on the caster.

#include <memory>
#include <vector>

#include "engine/core/random.h"
#include "engine/scene/node3d.h"
#include "game/effects/skill_effect_object.h"

namespace eng {
class StandardMaterial;
}

namespace game {

class Earthquake : public EffectObject<eng::Node3D> {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/earthquake";
    static constexpr double DEFAULT_RADIUS = 4.0;
    static constexpr double LIFETIME = 1.3;
    static constexpr int CRACK_COUNT = 8;
    explicit Earthquake(const eng::Dict& exports = eng::Dict());

    void shoot(const glm::vec3& dir, double phys, double magic, double dist, eng::Node* shooter, int64_t bounce_count,
               double bounce_decay, double bounce_range, uint32_t hit_mask = DEFAULT_HIT_MASK) override;
    ShotDefaults shot_defaults() const override { return {0.0}; }

    double aoe_radius() const { return radius_; }
    double stun_duration() const { return stun_; }

protected:
    void _process(double delta) override;

private:
    void build_visuals();

    double radius_ = DEFAULT_RADIUS;
    double stun_ = 0.0;
    double age_ = 0.0;
    bool shot_ = false;
    eng::NodeRef<eng::Node3D> ring_;
    std::shared_ptr<eng::StandardMaterial> ring_material_;
    std::vector<std::shared_ptr<eng::StandardMaterial>> crack_materials_;
    eng::Rng rng_;
};

}  // namespace game
