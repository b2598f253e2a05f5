#pragma once
// Strike squares: a square on the ground ahead of the caster struck once, inside `shoot`,
// so the hit has landed before the cast returns: every enemy inside is stunned and then
// takes the cast's damage; the object then plays its look and frees itself.
//  - the spike field (`scripts/spike_field`): a grid of spikes rises and sinks (1.2 s);
//  - the thunder field (`scripts/thunder_field`, serving `thunder_strike`): nine jagged
//    bolts strike the square from 9 m up (0.9 s).
// The square lies at its placement distance plus the caster's `range` stat; the stat
// moves it outward and never enlarges it. The random look comes from a generator seeded
// by the square's centre, so the same spot always shows the same picture.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/random.h"
#include "engine/scene/node3d.h"
#include "game/effects/skill_effect_object.h"

namespace eng {
class StandardMaterial;
}

namespace game {

class StrikeSquare : public EffectObject<eng::Node3D> {
public:
    static constexpr double DEFAULT_SIZE = 5.0;
    static constexpr double DEFAULT_STUN = 1.0;
    static constexpr double DEFAULT_PLACE = 6.0;

    void shoot(const glm::vec3& dir, double phys, double magic, double dist, eng::Node* shooter, int64_t bounce_count,
               double bounce_decay, double bounce_range, uint32_t hit_mask = DEFAULT_HIT_MASK) override;
    ShotDefaults shot_defaults() const override { return {6.0}; }

    glm::vec3 center() const { return center_; }
    double size() const { return size_; }
    double stun() const { return stun_; }

    /// The seed of the look's generator for a square centred there.
    static uint64_t look_seed(glm::vec3 centre);

protected:
    StrikeSquare(std::string name, std::string_view default_skill_id, double lifetime);
    void _physics_process(double delta) override;

    virtual void build_look() = 0;
    virtual void animate(double age) = 0;

    glm::vec3 center_{0.0f};
    double size_ = DEFAULT_SIZE;
    double stun_ = DEFAULT_STUN;
    double age_ = 0.0;

private:
    void strike_square();
    double lifetime_;
    bool shot_ = false;
};

class SpikeField : public StrikeSquare {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/spike_field";
    static constexpr double LIFE = 1.2;
    explicit SpikeField(const eng::Dict& exports = eng::Dict());

    int spike_count() const { return int(spikes_.size()); }
    /// Each spike's base radius and height, as drawn.
    struct Spike {
        eng::NodeRef<eng::Node3D> node;
        float radius, height;
    };
    const std::vector<Spike>& spikes() const { return spikes_; }

protected:
    void build_look() override;
    void animate(double age) override;

private:
    std::vector<Spike> spikes_;
    std::shared_ptr<eng::StandardMaterial> ground_;
};

class ThunderField : public StrikeSquare {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/thunder_field";
    static constexpr int BOLT_COUNT = 9;
    static constexpr float BOLT_TOP_Y = 9.0f;
    static constexpr float BOLT_WIDTH = 0.18f;
    static constexpr double GROW_TIME = 0.18;
    static constexpr double LIFE = 0.9;
    explicit ThunderField(const eng::Dict& exports = eng::Dict());

    int bolt_count() const { return int(bolts_.size()); }
    /// Where each bolt meets the ground, relative to the centre.
    std::vector<glm::vec3> bolt_feet() const;

protected:
    void build_look() override;
    void animate(double age) override;

private:
    struct Bolt {
        eng::NodeRef<eng::Node3D> node;
        std::shared_ptr<eng::StandardMaterial> outer, core;
    };
    std::vector<Bolt> bolts_;
    std::shared_ptr<eng::StandardMaterial> ground_;
};

}  // namespace game
