#pragma once
// What the save file and the run state ask of a character body that may be one of
// a kind: a unique character keeps its state across scenes and dies for good.
// Bodies of the `npc` group implement it; callers reach it by dynamic_cast.

#include <string>

#include "engine/core/var.h"

namespace game {

class UniqueUnit {
public:
    virtual ~UniqueUnit() = default;

    /// Whether this body's type is a unique character.
    virtual bool is_unique() const = 0;
    /// The body's character type id; citizens' ids begin with "citizen_".
    virtual std::string self_type_id() const = 0;
    /// The unit state: name, teamed, level, exp, hp, mana, shield, shield_max,
    /// shield_timer, attack_speed, stat_variance, growth_variance, equip, equip_count,
    /// inventory (a deep copy) and skills.
    virtual eng::Dict save_unit_state() = 0;
    /// Puts a saved unit state back on the body; a body that cannot answers nothing.
    virtual void apply_unit_state(const eng::Dict& state) {}
};

}  // namespace game
