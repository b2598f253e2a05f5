#pragma once
// Every gain of hit points the skill engine gives goes through `heal_unit`: heal skills,
// regeneration, the emergency heal, transfusion, drains, lifesteal of characters and
// pets, and the bow sets' holy pulse.

#include <string_view>

#include "engine/core/var.h"

namespace eng {
class Node;
}

namespace game::skill_effects {

/// Heals the unit by the amount; returns the hit points actually added (0 when none).
/// With a skill id the caster's light amplification raises a light skill's heal. Under
/// forbid heal nothing is healed and "禁疗" shows. The heal is capped at what the unit
/// misses. A throttled heal (regeneration's) joins the unit's merged number of the
/// second; any other shows its own number at once.
/// @note A missing or dead unit, or an amount of 0 or less, gives 0 and shows nothing.
double heal_unit(eng::Node* unit, double amount, bool throttled = false, eng::Node* caster = nullptr,
                 std::string_view skill_id = {});

/// Whether some ally of the unit within the radius (the unit included) misses more than
/// 0.01 of its maximum hit points: a computer-controlled caster heals only then.
bool heal_needed(const eng::Node* unit, double radius);
/// The entry's `heal_radius`, else its older `heal_area_radius`, else 4.0.
double heal_radius(const eng::Dict& entry);
/// The heal skill: the allies within the radius (the caster first), or only the one with
/// the lowest share of its hit points, each healed by its own `_heal_amount`; the ground
/// pulse around the caster and a column on each healed ally (on every ally of a group heal).
/// @note Nothing at all, not even the pulse, when no ally is in range.
void _heal_area(eng::Node* caster, double radius, double magic_pct, double max_pct, bool only_lowest,
                std::string_view skill_id = {});
/// The caster's magic attack × magic_pct plus the target's maximum × max_pct (each only
/// when its share is above 0), before the light factor and the cap.
double _heal_amount(const eng::Node* caster, const eng::Node* target, double magic_pct, double max_pct);
/// Raw writes for transfers, drains, executions and revives: floored at 0, not capped,
/// no number, no death; the display refreshes.
void _set_unit_hp(eng::Node* unit, double value);
void _set_unit_mana(eng::Node* unit, double value);

}  // namespace game::skill_effects
