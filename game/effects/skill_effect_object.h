#pragma once
// The effect object a damaging skill leaves in the world (a fireball, a chain of
// lightning, a falling rock, a square of spikes): the caster works out the budgets and
// the reach, makes the object by the skill's `projectile_script` (a key of the effect
// registry, effect_registry.h), sets `skill_id`, and calls `shoot` once. From then on the
// object lives on its own: it finds its victims, hands them the damage through the
// shared hit rules (skill_fx) with the shooter as attacker, and removes itself.
//
// What every object shares:
//  - victims: `is_targetable(shooter, body)`, so friends, the stealthed, the dead and
//    bodies that take no damage are passed over without using the object up; an object
//    whose shooter is gone is hostile to every fighting body;
//  - one critical roll per victim, the factor applied to both budgets;
//  - every hit goes through `hit_skill` or `deal_damage`, never a direct write;
//  - reach: the caster's `range` stat arrives inside `dist`; an object placed at a
//    configured distance adds only the bonus, max(0, dist − entry range);
//  - the skill entry is read once, in `shoot`; a missing key takes the object's default;
//  - every object joins GROUP and frees itself when its work is done.

#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/var.h"
#include "engine/scene/transform3d.h"
#include "game/base/combat_unit.h"

namespace eng {
class Node3D;
}

namespace game {

/// What a script takes for the arguments a creator leaves out.
struct ShotDefaults {
    double dist = 0.0;
    int64_t bounce_count = 0;
    double bounce_decay = 1.0;
    double bounce_range = 0.0;
};

class SkillEffectObject {
public:
    /// The hit mask an object keeps unless the caster names one: the practice target and characters.
    static constexpr uint32_t DEFAULT_HIT_MASK = 6;
    /// Every effect object is in this group while it exists (scenes count them).
    static constexpr const char* GROUP = "skill_effect";

    virtual ~SkillEffectObject() = default;

    /// The skill the object stands for; the caster sets it before `shoot`. It selects the
    /// entry the object reads its keys from and travels with every hit.
    std::string skill_id;

    /// The one call of every caster: `dir` is the flat direction of the cast, `phys` and
    /// `magic` the budgets before critical hits, `dist` the reach (travel, landing distance
    /// or radius) already widened by the `range` stat. Only the lightning chain uses the
    /// bounce arguments. The player passes no hit mask (6), characters 7.
    virtual void shoot(const glm::vec3& dir, double phys, double magic, double dist, eng::Node* shooter,
                       int64_t bounce_count, double bounce_decay, double bounce_range,
                       uint32_t hit_mask = DEFAULT_HIT_MASK) = 0;
    /// The reach and bounces of this script when a creator gives none.
    virtual ShotDefaults shot_defaults() const { return {}; }
    /// The object as a placed node (null for an object that is no 3D node).
    virtual eng::Node3D* effect_node();

    /// `shoot` with the script's own reach and bounces and the hit mask 6.
    void shoot_with_defaults(const glm::vec3& dir, double phys = 0.0, double magic = 0.0, eng::Node* shooter = nullptr);
};

/// How an effect hands a hit over.
enum class Delivery {
    Hit,   ///< hit_skill only: no poison or burn roll of its own
    Deal,  ///< deal_damage: the poison and fire triggers follow a hit that cost hit points
};

namespace effect_shot {

/// `dir` flattened and made unit length; +z when it has no flat part.
glm::vec3 flat_dir(const glm::vec3& dir);
/// Where an effect measures from: the shooter's position while it exists, else the effect's own.
glm::vec3 origin_of(const eng::Node3D* effect, const eng::Node* shooter);
/// A placement at `origin` whose +z runs along the flat `forward` and whose +y is up.
eng::Transform3D flat_frame(const glm::vec3& origin, const glm::vec3& forward);
/// One victim's strike: its own critical roll with `base` as the factor, both budgets
/// times the rolled factor, handed over as `how`; returns the hit points it lost.
double strike(eng::Node* victim, double phys, double magic, eng::Node* shooter, double base, std::string_view skill_id,
              Delivery how);
/// The distance an area lands at: `field_distance`, else the entry's `range`, else
/// `fallback`, plus max(0, dist − the entry's `range`), never below 0. The `range` stat
/// so moves an area outward without enlarging it.
double placement_distance(const eng::Dict& entry, double dist, double fallback);
/// Shakes the camera of the current scene when its driver can (camera_shake.h).
void shake_camera(const eng::Node* effect, double strength, double duration);
/// Turns a unit to face a flat direction by the bodies' facing rule: its facing model
/// takes the yaw of the direction plus the unit's model offset; a body without a model
/// turns its own +z along the direction.
void face_toward(eng::Node3D* unit, const glm::vec3& direction);

}  // namespace effect_shot

/// The state and the chores every effect object shares, on top of its node kind
/// (a plain 3D node or an overlap area).
template <class NodeKind>
class EffectObject : public NodeKind, public SkillEffectObject {
public:
    eng::Node3D* effect_node() override { return this; }
    /// The shooter while it exists.
    eng::Node* shooter() const { return shooter_.get(); }
    uint32_t hit_mask() const { return mask_; }
    double phys_dmg() const { return phys_; }
    double magic_dmg() const { return magic_; }
    /// Whether the object has finished and is on its way out.
    bool finished() const { return finished_; }

protected:
    EffectObject(std::string name, std::string_view default_skill_id) : NodeKind(std::move(name)) {
        skill_id = std::string(default_skill_id);
        this->add_to_group(GROUP);
    }

    /// Keeps what `shoot` was given that every object carries.
    void keep_shot(double phys, double magic, eng::Node* shooter, uint32_t hit_mask) {
        phys_ = phys;
        magic_ = magic;
        shooter_ = eng::NodeRef<>(shooter);
        mask_ = hit_mask;
    }
    /// The entry of `skill_id` (empty for an id the table lacks).
    eng::Dict entry() const;
    /// The shooter's position while it exists, else the object's own.
    glm::vec3 origin() const { return effect_shot::origin_of(this, shooter()); }
    double strike(eng::Node* victim, double base, Delivery how, double phys, double magic) const {
        return effect_shot::strike(victim, phys, magic, shooter(), base, skill_id, how);
    }
    /// Stops the object's steps and frees it at the end of the frame.
    void finish() {
        if (finished_) return;
        finished_ = true;
        this->set_physics_process(false);
        this->set_process(false);
        this->queue_free();
    }

    double phys_ = 0.0;
    double magic_ = 0.0;
    uint32_t mask_ = DEFAULT_HIT_MASK;
    eng::NodeRef<> shooter_;
    bool finished_ = false;
};

/// The entry lookup lives in the .cpp so the header does not pull in the skill table.
eng::Dict effect_entry(std::string_view skill_id);

template <class NodeKind>
eng::Dict EffectObject<NodeKind>::entry() const {
    return effect_entry(skill_id);
}

}  // namespace game
