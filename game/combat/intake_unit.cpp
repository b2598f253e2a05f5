/*
 * Hands damage and drains to the shared damage_intake together with the unit itself, and switches
 * the two status icons; no damage rule lives here.
 */
#include "game/combat/intake_unit.h"

#include "engine/render/sprite3d.h"
#include "game/combat/damage_intake.h"

namespace game {

// Does nothing while the body has no such icon, and the request is not remembered for an icon made
// later.
void IntakeUnit::set_unload_icon_visible(bool visible) {
    if (eng::Sprite3D* icon = _taiji_icon.get()) icon->set_visible(visible);
}

void IntakeUnit::set_mana_shield_icon_visible(bool visible) {
    if (eng::Sprite3D* icon = _mana_shield_icon.get()) icon->set_visible(visible);
}

double IntakeUnit::take_damage(double amount, eng::Node* attacker, bool is_crit, std::string_view skill_id) {
    return damage_intake::take_damage(*this, amount, attacker, is_crit, skill_id);
}

double IntakeUnit::take_skill_damage(double phys, double magic, eng::Node* attacker, bool is_crit,
                                     std::string_view skill_id) {
    return damage_intake::take_skill_damage(*this, phys, magic, attacker, is_crit, skill_id);
}

// Poison and burn take the same path and differ only in the kind passed along.
void IntakeUnit::_poison_drain(double amount) { damage_intake::drain(*this, amount, damage_intake::Drain::Poison); }

void IntakeUnit::_burn_drain(double amount) { damage_intake::drain(*this, amount, damage_intake::Drain::Burn); }

}  // namespace game
