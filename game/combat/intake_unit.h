#pragma once
// What the player and character bodies hold alike as combat units: the hit points, mana
// and stun and shield timers the rules write straight into them, the icons of a running
// unload and mana shield, and the damage operations, which both run through the one shared
// intake (damage_intake) and shape through its hooks.

#include <string_view>

#include "engine/core/node.h"
#include "game/base/combat_unit.h"

namespace eng {
class Sprite3D;
}

namespace game {

class IntakeUnit : public CombatUnit {
public:
    explicit IntakeUnit(double hp = 0.0, double mana = 0.0) : _hp(hp), _mana(mana) {}

    double hp() const override { return _hp; }
    void set_hp(double value) override { _hp = value; }
    double mana() const override { return _mana; }
    void set_mana(double value) override { _mana = value; }
    double stun_timer() const override { return _stun_timer; }
    void set_stun_timer(double seconds) override { _stun_timer = seconds; }
    void set_shield_timer(double seconds) override { _shield_timer = seconds; }
    void set_unload_icon_visible(bool visible) override;
    void set_mana_shield_icon_visible(bool visible) override;

    double take_damage(double amount, eng::Node* attacker = nullptr, bool is_crit = false,
                       std::string_view skill_id = {}) override;
    double take_skill_damage(double phys, double magic, eng::Node* attacker = nullptr, bool is_crit = false,
                             std::string_view skill_id = {}) override;
    void _poison_drain(double amount) override;
    void _burn_drain(double amount) override;

    double _hp;
    double _mana;
    double _stun_timer = 0.0;
    double _shield_timer = 0.0;
    /// Made by the body over its model; null until then.
    eng::NodeRef<eng::Sprite3D> _mana_shield_icon, _taiji_icon;
};

}  // namespace game
