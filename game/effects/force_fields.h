#pragma once
// Fields that move units by force. Walls (anything on the obstacle layer, ice walls
// included) stop every move; units never do. Only walking bodies are moved: buildings
// and the practice target take the damage and stay put.
//  - the black hole (`scripts/black_hole`, also the black bow set's `bow_black_hole`)
//    hangs still at its placement distance ahead of the caster, drags every enemy
//    within its pull radius toward its centre (to 0.9 m of it) and damages them every
//    tick, the first on the first step; then it fades;
//  - the repel wave (`scripts/repel_wave`) grows from the caster to its full radius; every
//    enemy it reaches takes magic damage once and is thrown to 0.5 m beyond that radius.
//    The wave lies at the caster's own height, so it reaches units on raised ground.

#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/scene/node3d.h"
#include "game/effects/lasting_effects.h"
#include "game/effects/skill_effect_object.h"

namespace eng {
class StandardMaterial;
}

namespace game {

class BlackHole : public EffectObject<eng::Node3D> {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/black_hole";
    static constexpr float HOVER_Y = 1.1f;
    static constexpr double STOP_DIST = 0.9;
    static constexpr double SCAN_INTERVAL = 0.2;
    static constexpr double FADE_TIME = 0.5;
    static constexpr double DEFAULT_PLACE = 5.0;

    explicit BlackHole(const eng::Dict& exports = eng::Dict());
    void shoot(const glm::vec3& dir, double phys, double magic, double dist, eng::Node* shooter, int64_t bounce_count,
               double bounce_decay, double bounce_range, uint32_t hit_mask = DEFAULT_HIT_MASK) override;
    ShotDefaults shot_defaults() const override { return {DEFAULT_PLACE}; }

    /// The core's centre, HOVER_Y above the caster's ground.
    glm::vec3 center() const { return center_; }
    double radius() const { return radius_; }
    double pull_radius() const { return pull_; }
    double pull_speed() const { return pull_speed_; }
    double duration() const { return duration_; }
    double tick() const { return clock_.period(); }
    /// The units the last scan caught that are still held.
    std::vector<eng::Node*> victims() const;
    bool ending() const { return fade_.running(); }

protected:
    void _physics_process(double delta) override;

private:
    void scan();
    void drag(double delta);
    void damage_tick();
    void build_look();

    double radius_ = 1.5, pull_ = 4.0, pull_speed_ = 3.0, duration_ = 10.0;
    glm::vec3 center_{0.0f};
    double age_ = 0.0, scan_acc_ = 0.0;
    lasting_effects::TickClock clock_{1.0};
    std::vector<eng::NodeRef<>> victims_;
    struct Disc {
        eng::NodeRef<eng::Node3D> node;
        float spin = 1.0f;
    };
    std::vector<Disc> discs_;
    std::shared_ptr<eng::StandardMaterial> ground_;
    lasting_effects::Fade fade_;
    bool shot_ = false;
};

class RepelWave : public EffectObject<eng::Node3D> {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/repel_wave";
    static constexpr double MIN_EXPAND = 0.2;
    /// How far beyond the full radius a pushed unit lands.
    static constexpr float THROW_MARGIN = 0.5f;

    explicit RepelWave(const eng::Dict& exports = eng::Dict());
    void shoot(const glm::vec3& dir, double phys, double magic, double dist, eng::Node* shooter, int64_t bounce_count,
               double bounce_decay, double bounce_range, uint32_t hit_mask = DEFAULT_HIT_MASK) override;
    ShotDefaults shot_defaults() const override { return {0.0}; }

    glm::vec3 center() const { return center_; }
    double radius() const { return radius_; }
    double expand_time() const { return expand_; }
    int struck() const { return int(hit_.size()); }

protected:
    void _physics_process(double delta) override;

private:
    void repel(eng::Node* body) const;

    double radius_ = 6.0, expand_ = 0.6, age_ = 0.0;
    glm::vec3 center_{0.0f};
    std::unordered_set<eng::NodeId> hit_;
    std::shared_ptr<eng::StandardMaterial> ring_;
    bool shot_ = false;
};

}  // namespace game
