#pragma once
// Three instant melee strikes that share one form: in `shoot` the object finds one enemy
// near the caster, strikes it once (its own critical roll, `deal_damage`), shows a short
// flash and frees itself 0.3 s later.
//  - backstab (`scripts/backstab`): prefers the nearest enemy whose back is turned to
//    the caster and hits it for `back_multiplier`, else the nearest for `front_multiplier`;
//  - sap (`scripts/sap`, serving `mugging`): clubs the nearest enemy and stuns it;
//  - sneak attack (`scripts/sneak_attack`): blinks the caster behind the nearest enemy
//    in front of it (short of any wall), turns it to face the enemy, and strikes.
// Every search is a cylinder of the reach round the caster; distances are flat.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/scene/node3d.h"
#include "game/effects/skill_effect_object.h"

namespace eng {
class StandardMaterial;
}

namespace game {

class CloseStrike : public EffectObject<eng::Node3D> {
public:
    static constexpr double LINGER_SECONDS = 0.3;
    static constexpr double DEFAULT_REACH = 3.0;

    void shoot(const glm::vec3& dir, double phys, double magic, double dist, eng::Node* shooter, int64_t bounce_count,
               double bounce_decay, double bounce_range, uint32_t hit_mask = DEFAULT_HIT_MASK) override;
    ShotDefaults shot_defaults() const override { return {DEFAULT_REACH}; }

    /// The body struck, or null (none found, or gone since).
    eng::Node* victim() const { return victim_.get(); }
    double reach() const { return reach_; }

protected:
    CloseStrike(std::string name, std::string_view default_skill_id);
    void _physics_process(double delta) override;

    /// How far the strike reaches for this caster.
    virtual double reach_for(eng::Node* shooter, double dist) const;
    /// Finds and strikes; `entry` is the skill's entry.
    virtual void resolve(const eng::Dict& entry) = 0;

    /// The bodies within the reach round the caster that may be struck, each with its flat distance.
    struct Candidate {
        eng::Node3D* body;
        float dist;
    };
    std::vector<Candidate> candidates() const;
    /// How a flash fades: its opacity falls from `from_alpha` by `slope` a second, or (a
    /// slope of 0) from the colour's own to 0 over `fade` seconds; its flat scale grows
    /// from `start_scale` to `end_scale` over `grow` seconds.
    struct FlashFade {
        float from_alpha = 0.0f, slope = 0.0f;
        double fade = LINGER_SECONDS;
        float start_scale = 1.0f, end_scale = 1.0f;
        double grow = 0.0;
    };
    /// A glowing flash at a world point, a child of the object, fading as it ages.
    void add_flash(eng::MeshPtr mesh, glm::vec4 colour, glm::vec3 at, const FlashFade& fade);

    eng::NodeRef<> victim_;
    double reach_ = DEFAULT_REACH;

private:
    struct Flash {
        eng::NodeRef<eng::Node3D> node;
        std::shared_ptr<eng::StandardMaterial> material;
        float alpha;
        FlashFade fade;
    };
    std::vector<Flash> flashes_;
    double age_ = 0.0;
    bool resolved_ = false;
};

class Backstab : public CloseStrike {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/backstab";
    explicit Backstab(const eng::Dict& exports = eng::Dict());

    /// Whether the body's back faces `from` within the angle (degrees of the whole cone behind it).
    static bool is_behind_facing(const eng::Node3D* body, glm::vec3 from, double back_angle);
    /// The damage factor the strike used (1 until it struck).
    double factor() const { return factor_; }

protected:
    double reach_for(eng::Node* shooter, double dist) const override;
    void resolve(const eng::Dict& entry) override;

private:
    double factor_ = 1.0;
};

class Sap : public CloseStrike {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/sap";
    explicit Sap(const eng::Dict& exports = eng::Dict());

protected:
    void resolve(const eng::Dict& entry) override;
};

class SneakAttack : public CloseStrike {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/sneak_attack";
    static constexpr double DEFAULT_REACH = 5.0;
    /// How far behind its target the caster lands.
    static constexpr float BEHIND = 1.4f;
    explicit SneakAttack(const eng::Dict& exports = eng::Dict());
    ShotDefaults shot_defaults() const override { return {DEFAULT_REACH}; }

protected:
    void resolve(const eng::Dict& entry) override;
};

}  // namespace game
