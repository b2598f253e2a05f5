#include "game/combat/healing.h"

#include <algorithm>

#include "game/base/combat_unit.h"
#include "game/base/floating_text.h"
#include "game/combat/control_effects.h"
#include "game/combat/element_system.h"
#include "game/combat/skill_targeting.h"
#include "game/combat/skill_visuals.h"

namespace game::skill_effects {

double heal_unit(eng::Node* unit, double amount, bool throttled, eng::Node* caster, std::string_view skill_id) {
    CombatUnit* u = combat_unit_of(unit);
    if (!u || !(amount > 0.0)) return 0.0;
    if (is_dead(unit)) return 0.0;

    if (!skill_id.empty())
        amount *= element_system::heal_multiplier(caster, element_system::elements_of_skill(skill_id));

    if (is_forbid_heal(unit)) {
        blocked_heal_text(unit);
        return 0.0;
    }

    const double max_hp = u->_total_max_hp();
    const double heal = std::min(amount, std::max(0.0, max_hp - u->hp()));
    if (!(heal > 0.0)) return 0.0;
    u->set_hp(u->hp() + heal);

    if (throttled)
        floating_text::regen(unit, "hp", heal);
    else
        u->_spawn_heal_text(heal);
    u->_update_hud();
    return heal;
}

}  // namespace game::skill_effects
