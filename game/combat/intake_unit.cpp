#include "game/combat/intake_unit.h"

#include "game/combat/damage_intake.h"

namespace game {

double IntakeUnit::take_damage(double amount, eng::Node* attacker, bool is_crit, std::string_view skill_id) {
    return damage_intake::take_damage(*this, amount, attacker, is_crit, skill_id);
}

double IntakeUnit::take_skill_damage(double phys, double magic, eng::Node* attacker, bool is_crit,
                                     std::string_view skill_id) {
    return damage_intake::take_skill_damage(*this, phys, magic, attacker, is_crit, skill_id);
}

void IntakeUnit::_poison_drain(double amount) { damage_intake::drain(*this, amount, damage_intake::Drain::Poison); }

void IntakeUnit::_burn_drain(double amount) { damage_intake::drain(*this, amount, damage_intake::Drain::Burn); }

}  // namespace game
