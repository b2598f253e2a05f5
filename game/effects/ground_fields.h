#pragma once
// Ground fields: a square on the ground that acts on every enemy inside at a fixed period
// for a set time, the first tick on the first step, then fades.
//  - the fire field (`scripts/fire_field`) lies `dist` ahead and hands each enemy the
//    cast's magic amount per tick, never critical (the fire trigger may ignite it);
//  - the poison mist (`scripts/poison_mist`) lies at its placement distance plus the
//    caster's `range` stat and poisons each enemy by chance per tick; it never costs hit
//    points itself.
// The square is aligned with the world axes whatever the cast direction; a zero cast
// direction puts it at the caster's feet.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/scene/node3d.h"
#include "game/effects/lasting_effects.h"
#include "game/effects/skill_effect_object.h"

namespace eng {
class StandardMaterial;
}

namespace game {

class GroundField : public EffectObject<eng::Node3D> {
public:
    static constexpr double DEFAULT_SIZE = 5.0;
    static constexpr double MIN_TICK = 0.2;
    static constexpr double FADE_TIME = 0.6;

    void shoot(const glm::vec3& dir, double phys, double magic, double dist, eng::Node* shooter, int64_t bounce_count,
               double bounce_decay, double bounce_range, uint32_t hit_mask = DEFAULT_HIT_MASK) override;

    glm::vec3 center() const { return center_; }
    double size() const { return size_; }
    double duration() const { return duration_; }
    double tick() const { return clock_.period(); }
    int ticks() const { return ticks_; }
    bool ending() const { return fade_.running(); }
    /// The seed of the look's generator for a field centred there.
    static uint64_t look_seed(glm::vec3 centre);

protected:
    GroundField(std::string name, std::string_view default_skill_id, double default_duration);
    void _physics_process(double delta) override;

    /// How far ahead the centre lies.
    virtual double centre_distance(const eng::Dict& entry, double dist) const = 0;
    /// Reads the member's own keys.
    virtual void read_keys(const eng::Dict& entry) {}
    /// One tick on one enemy inside.
    virtual void act_on(eng::Node* body) = 0;
    virtual void build_look() = 0;
    virtual void animate(double age) = 0;

    glm::vec3 center_{0.0f};
    double size_ = DEFAULT_SIZE;
    double duration_;
    double age_ = 0.0;
    lasting_effects::TickClock clock_{1.0};
    lasting_effects::Fade fade_;
    std::shared_ptr<eng::StandardMaterial> ground_;

private:
    void run_tick();
    int ticks_ = 0;
    std::vector<eng::Node*> found_;  ///< the bodies of the latest tick
    bool shot_ = false;
};

class FireField : public GroundField {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/fire_field";
    static constexpr int FLAME_COUNT = 8;
    explicit FireField(const eng::Dict& exports = eng::Dict());
    ShotDefaults shot_defaults() const override { return {5.0}; }

    int flame_count() const { return int(flames_.size()); }

protected:
    double centre_distance(const eng::Dict& entry, double dist) const override { return dist; }
    void act_on(eng::Node* body) override;
    void build_look() override;
    void animate(double age) override;

private:
    struct Flame {
        eng::NodeRef<eng::Node3D> node;
        float phase = 0.0f;
        glm::vec3 size{1.0f};  ///< the flame's bottom radius, height, bottom radius: its scale at rest
    };
    std::vector<Flame> flames_;
};

class PoisonMist : public GroundField {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/poison_mist";
    static constexpr double DEFAULT_PLACE = 6.0;
    explicit PoisonMist(const eng::Dict& exports = eng::Dict());
    ShotDefaults shot_defaults() const override { return {0.0}; }

    double chance() const { return chance_; }

protected:
    double centre_distance(const eng::Dict& entry, double dist) const override;
    void read_keys(const eng::Dict& entry) override;
    void act_on(eng::Node* body) override;
    void build_look() override;
    void animate(double age) override;

private:
    double chance_ = 0.3;
};

}  // namespace game
