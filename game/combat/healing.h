#pragma once
// Every gain of hit points the skill engine gives goes through `heal_unit`: heal skills,
// regeneration, the emergency heal, transfusion, drains, lifesteal of characters and
// pets, and the bow sets' holy pulse.

#include <string_view>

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

}  // namespace game::skill_effects
