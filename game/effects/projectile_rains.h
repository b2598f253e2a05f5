#pragma once
// Rains: effect objects that keep striking an area for several seconds.
//  - the sword rain (`scripts/sword_rain`, serving `ten_thousand_swords`) sends volleys
//    of the entry's sword model across a band around the caster along its facing; each
//    sword strikes every enemy it passes once. It ends at once when the caster dies or
//    is gone, swords and all; a rain without a sword model launches nothing and only
//    lives out its time.
//  - the arrow rain (`scripts/rocket_rain`, serving `bow_orange_rain`) covers a square
//    around where it was put with falling orange arrows and, every tick (the first on
//    the first step), strikes and may ignite every enemy inside; then it fades.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/node3d.h"
#include "game/effects/lasting_effects.h"
#include "game/effects/skill_effect_object.h"

namespace eng {
class StandardMaterial;
}

namespace game {

class SwordRain : public EffectObject<eng::Node3D> {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/sword_rain";
    static constexpr double SWORD_SPEED = 16.0;
    static constexpr double SWORD_MAX_DIST = 26.0;
    static constexpr float SWORD_SCALE = 0.5f;
    static constexpr float SWORD_LIFT = 1.1f;
    static constexpr float STRIKE_RADIUS = 1.0f;

    explicit SwordRain(const eng::Dict& exports = eng::Dict());
    void shoot(const glm::vec3& dir, double phys, double magic, double dist, eng::Node* shooter, int64_t bounce_count,
               double bounce_decay, double bounce_range, uint32_t hit_mask = DEFAULT_HIT_MASK) override;
    ShotDefaults shot_defaults() const override { return {4.0}; }

    struct Keys {
        double half = 4.0, interval = 0.5, duration = 10.0;
        int64_t min = 3, max = 6;
        std::string model;
    };
    struct Sword {
        eng::NodeRef<eng::Node3D> node;
        glm::vec3 dir{0.0f};
        double traveled = 0.0;
        std::vector<eng::NodeId> hit_ids;
    };
    const Keys& keys() const { return keys_; }
    glm::vec3 facing() const { return facing_; }
    glm::vec3 center() const { return center_; }
    const std::vector<Sword>& swords() const { return swords_; }
    /// Where the blade of a live sword points in the world.
    glm::vec3 tip_direction(const Sword& sword) const;
    int volleys() const { return volleys_; }

protected:
    void _physics_process(double delta) override;

private:
    void launch_volley();
    void move_swords(double delta);

    Keys keys_;
    glm::vec3 facing_{0.0f, 0.0f, 1.0f};
    glm::vec3 center_{0.0f};
    glm::vec3 tip_local_{0.0f, 1.0f, 0.0f};
    double age_ = 0.0, since_volley_ = 0.0;
    int volleys_ = 0;
    bool shot_ = false;
    std::vector<Sword> swords_;
};

class RocketRain : public EffectObject<eng::Node3D> {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/rocket_rain";
    static constexpr double FALL_H = 6.0;
    static constexpr double FALL_SPEED = 7.0;
    static constexpr double FADE_TIME = 0.6;
    static constexpr int ARROW_COUNT = 10;
    static constexpr int STUB_COUNT = 5;

    explicit RocketRain(const eng::Dict& exports = eng::Dict());
    void shoot(const glm::vec3& dir, double phys, double magic, double dist, eng::Node* shooter, int64_t bounce_count,
               double bounce_decay, double bounce_range, uint32_t hit_mask = DEFAULT_HIT_MASK) override;
    ShotDefaults shot_defaults() const override { return {0.0}; }

    glm::vec3 center() const { return center_; }
    double size() const { return size_; }
    double duration() const { return duration_; }
    double tick() const { return clock_.period(); }
    double burn_chance() const { return burn_chance_; }
    int ticks() const { return ticks_; }
    bool ending() const { return fade_.running(); }
    /// The seed of the look's generator for a rain centred there.
    static uint64_t look_seed(glm::vec3 centre);

protected:
    void _physics_process(double delta) override;

private:
    void strike_area();
    void build_look();

    struct FallingArrow {
        eng::NodeRef<eng::Node3D> node;
        float base = 0.3f, phase = 0.0f;
    };
    glm::vec3 center_{0.0f};
    double size_ = 5.0, duration_ = 5.0, burn_chance_ = 0.0, age_ = 0.0;
    lasting_effects::TickClock clock_{1.0};
    int ticks_ = 0;
    bool shot_ = false;
    std::vector<FallingArrow> arrows_;
    std::shared_ptr<eng::StandardMaterial> ground_;
    lasting_effects::Fade fade_;
};

}  // namespace game
