#pragma once
// What a caster asks of the effect object a damaging skill spawns (a fireball, a meteor,
// a wall): the caster sets `skill_id` first, from which the object reads the rest of its
// tuning in the skill table, then `shoot`s it. The object deals its damage through the
// shared hit rules with the shooter as attacker and asks the shooter's critical roll.
// Every effect object of the skill table implements this role; a caster finds it on the
// node it made by dynamic_cast.

#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

namespace eng {
class Node;
}

namespace game {

class SkillEffectObject {
public:
    /// The hit mask an object uses unless the caster names one: practice targets and characters.
    static constexpr uint32_t DEFAULT_HIT_MASK = 6;

    virtual ~SkillEffectObject() = default;

    /// The skill the object stands for; set before `shoot`.
    std::string skill_id;

    /// Launches the object along the flat unit direction; `range` is its reach or distance.
    virtual void shoot(const glm::vec3& dir, double phys, double magic, double range, eng::Node* shooter,
                       int64_t bounce_count, double bounce_decay, double bounce_range,
                       uint32_t hit_mask = DEFAULT_HIT_MASK) = 0;
};

}  // namespace game
