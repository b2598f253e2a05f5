#pragma once
// The ice wall (`scripts/ice_wall`): a translucent wall raised `wall_distance` in front of
// the caster, at its feet, across the cast direction, that blocks every body whose mask
// holds the obstacle layer (walkers slide along it, pulls and pushes stop at it) for its
// time and then melts: from that step on it lets everything through, fades and is gone.
// It deals no damage, has no hit points, and stands where it was raised whatever becomes
// of the caster.

#include <memory>
#include <vector>

#include "engine/scene/node3d.h"
#include "game/effects/skill_effect_object.h"

namespace eng {
class StandardMaterial;
class StaticBody3D;
}  // namespace eng

namespace game {

class IceWall : public EffectObject<eng::Node3D> {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/ice_wall";
    static constexpr const char* NODE_NAME = "IceWall";
    static constexpr float WALL_HEIGHT = 2.2f;
    static constexpr float WALL_THICKNESS = 0.5f;
    static constexpr int SEGMENTS = 5;
    static constexpr double MELT_FADE = 0.4;
    static constexpr double MELT_GONE = 0.45;

    explicit IceWall(const eng::Dict& exports = eng::Dict());
    void shoot(const glm::vec3& dir, double phys, double magic, double dist, eng::Node* shooter, int64_t bounce_count,
               double bounce_decay, double bounce_range, uint32_t hit_mask = DEFAULT_HIT_MASK) override;
    ShotDefaults shot_defaults() const override { return {3.0}; }

    double length() const { return length_; }
    double duration() const { return duration_; }
    bool crumbled() const { return crumbled_; }
    /// The blocking body, null before `shoot`.
    eng::StaticBody3D* wall_body() const { return body_.get(); }

protected:
    void _physics_process(double delta) override;

private:
    void build();

    double length_ = 10.0, distance_ = 3.0, duration_ = 30.0;
    double age_ = 0.0, melt_age_ = 0.0;
    bool crumbled_ = false, shot_ = false;
    eng::NodeRef<eng::StaticBody3D> body_;
    struct Segment {
        std::shared_ptr<eng::StandardMaterial> material;
        float from = 0.72f;
    };
    std::vector<Segment> segments_;
};

}  // namespace game
