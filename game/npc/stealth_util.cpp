/*
 * Answers whether a unit is hidden; without a combat unit, it is not.
 */
#include "game/npc/stealth_util.h"

#include "game/base/combat_unit.h"

namespace game::stealth_util {

bool is_stealthed(const eng::Node* unit) {
    const CombatUnit* u = combat_unit_of(unit);
    return u && u->is_stealthed();
}

}  // namespace game::stealth_util
