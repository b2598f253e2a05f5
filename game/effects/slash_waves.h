#pragma once
// Slash waves: crescent cuts in front of the caster that come in timed waves, each wave
// (1 + `wave_increment`) times stronger than the one before.
//  - the arc slash (`scripts/arc_slash`) strikes a fixed box from the caster's spot to
//    the reach ahead once per wave, and only bodies truly in front and within the width;
//  - the arc wave (`scripts/arc_wave`, serving `triple_slash`) sends every wave out as a
//    travelling blade (`ArcWaveBlade`) that strikes each body it passes once.
// Both fix the origin and the direction at the cast; the first wave comes in the first
// physics step after it.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/physics/area_3d.h"
#include "engine/scene/node3d.h"
#include "game/effects/skill_effect_object.h"

namespace eng {
class StandardMaterial;
}

namespace game {

/// The keys both read, with their defaults.
struct WaveKeys {
    static constexpr double DEFAULT_WIDTH = 2.0;
    static constexpr double DEFAULT_INTERVAL = 0.25;
    /// More waves than this are read as this many (a runaway value in the table).
    static constexpr int64_t MAX_WAVES = 100;
    double width = DEFAULT_WIDTH;
    double interval = DEFAULT_INTERVAL;
    int64_t count = 1;
    double increment = 0.0;

    static WaveKeys read(const eng::Dict& entry);
    /// Wave i's damage factor.
    double mult(int64_t i) const;
};

class SlashWaves : public EffectObject<eng::Node3D> {
public:
    static constexpr double DEFAULT_RANGE = 3.0;

    void shoot(const glm::vec3& dir, double phys, double magic, double dist, eng::Node* shooter, int64_t bounce_count,
               double bounce_decay, double bounce_range, uint32_t hit_mask = DEFAULT_HIT_MASK) override;
    ShotDefaults shot_defaults() const override { return {DEFAULT_RANGE}; }

    double range() const { return range_; }
    const WaveKeys& keys() const { return keys_; }
    glm::vec3 forward() const { return forward_; }
    glm::vec3 wave_origin() const { return origin_; }

protected:
    SlashWaves(std::string name, std::string_view default_skill_id);
    /// What the object does at the end of `shoot`.
    virtual void begin() = 0;

    double range_ = DEFAULT_RANGE;
    WaveKeys keys_;
    glm::vec3 origin_{0.0f};
    glm::vec3 forward_{0.0f, 0.0f, 1.0f};
    double age_ = 0.0;
    bool shot_ = false;
};

class ArcSlash : public SlashWaves {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/arc_slash";
    /// Seconds a crescent takes to fade; the object goes this long after its last wave.
    static constexpr double CRESCENT_FADE = 0.45;
    explicit ArcSlash(const eng::Dict& exports = eng::Dict());

    struct Wave {
        double at = 0.0;
        double mult = 1.0;
        bool done = false;
    };
    const std::vector<Wave>& waves() const { return waves_; }

protected:
    void begin() override;
    void _physics_process(double delta) override;

private:
    void resolve(const Wave& wave);
    void draw_crescent(int index);

    std::vector<Wave> waves_;
    size_t next_ = 0;
    struct Crescent {
        eng::NodeRef<eng::Node3D> node;
        std::shared_ptr<eng::StandardMaterial> material;
        double age = 0.0;
    };
    std::vector<Crescent> crescents_;
};

/// One travelling blade of an arc wave.
class ArcWaveBlade : public eng::Area3D {
public:
    ArcWaveBlade();

    double speed = 12.0;
    double max_dist = 3.0;
    double mult = 1.0;
    double phys = 0.0;
    double magic = 0.0;
    eng::NodeRef<> shooter;
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    uint32_t hit_mask = SkillEffectObject::DEFAULT_HIT_MASK;
    double blade_width = WaveKeys::DEFAULT_WIDTH;
    std::string skill_id;

    double travelled() const { return travelled_; }
    void _on_body_entered(eng::CollisionObject3D* body);

protected:
    void _ready() override;
    void _physics_process(double delta) override;

private:
    double travelled_ = 0.0;
    bool spent_ = false;
    std::vector<eng::NodeId> struck_;
};

class ArcWave : public SlashWaves {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/arc_wave";
    explicit ArcWave(const eng::Dict& exports = eng::Dict());

    /// Metres a second of every blade.
    double wave_speed = 12.0;

    int blades_spawned() const { return spawned_; }

protected:
    void begin() override {}
    void _physics_process(double delta) override;

private:
    void spawn_blade(int index);
    int spawned_ = 0;
};

}  // namespace game
