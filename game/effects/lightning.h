#pragma once
// The lightning chain (`scripts/lightning`, serving `lightning_chain`): an instant
// chain. In `shoot` it strikes the first enemy on the cast line, then jumps from victim
// to victim, each time to the nearest enemy within the bounce range not yet struck, the
// damage shrinking by the decay factor per jump. A flickering bolt is drawn along the
// whole path and the object is gone 0.4 s later. Friends on the line neither stop nor
// take the strike.

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/random.h"
#include "engine/scene/node3d.h"
#include "game/effects/skill_effect_object.h"

namespace eng {
class StandardMaterial;
}

namespace game {

class Lightning : public EffectObject<eng::Node3D> {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/lightning";
    static constexpr double DEFAULT_MAX_DISTANCE = 6.0;
    static constexpr int64_t DEFAULT_BOUNCE_COUNT = 2;
    static constexpr double DEFAULT_BOUNCE_DECAY = 0.7;
    static constexpr double DEFAULT_BOUNCE_RANGE = 5.0;
    /// Most bodies one search of the chain reports.
    static constexpr int QUERY_MAX = 16;

    explicit Lightning(const eng::Dict& exports = eng::Dict());

    // Settings.
    double max_distance = DEFAULT_MAX_DISTANCE;
    int64_t bounce_count = DEFAULT_BOUNCE_COUNT;
    double bounce_decay = DEFAULT_BOUNCE_DECAY;
    double bounce_range = DEFAULT_BOUNCE_RANGE;
    double hit_width = 0.5;
    double lifetime = 0.4;
    float bolt_width = 0.16f;
    float jag_amplitude = 0.45f;

    void shoot(const glm::vec3& dir, double phys, double magic, double max_dist, eng::Node* shooter, int64_t bounce_cnt,
               double bounce_dcy, double bounce_rng, uint32_t hit_mask = DEFAULT_HIT_MASK) override;
    ShotDefaults shot_defaults() const override {
        return {DEFAULT_MAX_DISTANCE, DEFAULT_BOUNCE_COUNT, DEFAULT_BOUNCE_DECAY, DEFAULT_BOUNCE_RANGE};
    }

    /// The bodies struck, in order.
    std::vector<eng::Node*> struck() const;
    /// How many bolt segments were drawn.
    int bolt_count() const { return int(bolts_.size()); }

protected:
    void _physics_process(double delta) override;
    void _process(double delta) override;

private:
    bool valid_target(eng::Node* body) const;
    eng::Node* first_victim(glm::vec3 from, glm::vec3 to, glm::vec3* hit_point) const;
    eng::Node* next_victim(eng::Node* last) const;
    void damage(eng::Node* victim, double phys, double magic);
    void draw_bolt(glm::vec3 from, glm::vec3 to);

    glm::vec3 dir_{0.0f, 0.0f, 1.0f};
    std::vector<eng::NodeRef<>> struck_;
    double age_ = 0.0;
    struct Bolt {
        std::shared_ptr<eng::StandardMaterial> outer, core;
    };
    std::vector<Bolt> bolts_;
    eng::Rng rng_;
};

}  // namespace game
