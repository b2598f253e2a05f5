#pragma once
// The rift (`scripts/rift`): a strip of broken rock rises from the caster's feet along
// the cast direction, strikes and stuns every enemy along it (physical damage only, and
// nothing at all when the cast carries none), and stands as an obstacle on the wall
// layer for `rift_duration` seconds. Then it crumbles: at once it blocks nothing, 0.4 s
// later it is hidden, 0.45 s after the crumble began it is gone.

#include <glm/vec3.hpp>

#include "engine/physics/static_body_3d.h"
#include "engine/scene/node3d.h"
#include "game/effects/skill_effect_object.h"

namespace game {

class Rift : public EffectObject<eng::Node3D> {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/rift";
    static constexpr const char* RIFT_MODEL = "kenney_modular-cave-kit_1.0/Models/GLB format/corridor-wide.glb";
    /// The rock model's size across, up and along.
    static constexpr glm::vec3 MODEL_NATIVE{8.0f, 4.400535f, 8.234478f};
    static constexpr double STRIP_HEIGHT = 2.0;
    static constexpr double HIDE_AFTER = 0.4, GONE_AFTER = 0.45;
    /// More copies of the rock model than this are read as this many (a runaway length).
    static constexpr int MAX_COPIES = 64;
    explicit Rift(const eng::Dict& exports = eng::Dict());

    void shoot(const glm::vec3& dir, double phys, double magic, double dist, eng::Node* shooter, int64_t bounce_count,
               double bounce_decay, double bounce_range, uint32_t hit_mask = DEFAULT_HIT_MASK) override;
    ShotDefaults shot_defaults() const override { return {0.0}; }

    double length() const { return length_; }
    double width() const { return width_; }
    double duration() const { return duration_; }
    bool crumbled() const { return crumbled_; }
    /// The obstacle, null before `shoot`.
    eng::StaticBody3D* strip() const { return strip_.get(); }
    /// How many copies of the rock model the strip is made of (0: the dark slab stands in).
    int model_copies() const { return copies_; }

protected:
    void _physics_process(double delta) override;

private:
    void build_strip();
    void strike_strip();

    double length_ = 6.0, width_ = 1.0, duration_ = 10.0, stun_ = 0.0;
    double age_ = 0.0, crumble_age_ = 0.0;
    bool standing_ = false, crumbled_ = false;
    int copies_ = 0;
    eng::NodeRef<eng::StaticBody3D> strip_;
};

}  // namespace game
