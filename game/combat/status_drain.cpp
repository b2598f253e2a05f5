/*
 * Credits the threat, gathers the number, takes the loss by kind and shows the sum once enough
 * draining time has built up.
 */
#include "game/combat/status_drain.h"

#include "game/base/combat_unit.h"
#include "game/combat/combat_rules.h"

namespace game::status_drain {

void drain(eng::Node* unit, double amount, eng::Node* source, double delta, Kind kind, Number& number) {
    CombatUnit* u = combat_unit_of(unit);
    if (!u || !(amount > 0.0)) return;
    if (source) combat_rules::register_external_threat(source, unit, amount);
    number.sum += amount;
    number.timer += delta;
    const bool due = number.timer >= NUMBER_INTERVAL - 1e-9;
    const double shown = number.sum;
    // Cleared before the loss, which may kill the unit and clear its status; only the copies `due`
    // and `shown` are used afterwards.
    if (due) number = Number{};

    if (kind == Kind::Burn)
        u->_burn_drain(amount);
    else
        u->_poison_drain(amount);
    if (!due) return;
    if (kind == Kind::Burn)
        u->_spawn_burn_text(shown);
    else
        u->_spawn_poison_text(shown);
}

}  // namespace game::status_drain
