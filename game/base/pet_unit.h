#pragma once
// What the player's pet roster asks of a pet body on the field: its state to fold back
// into its entry, and the entry to load when it is summoned. Pet bodies implement it;
// the roster reaches them by dynamic_cast.

#include <string>

#include "engine/core/var.h"

namespace eng {
class Node;
}

namespace game {

class PetUnit {
public:
    virtual ~PetUnit() = default;

    /// The pet's saved state: its unit state (name, teamed, level, exp, hp, mana, shield,
    /// shield_max, shield_timer, attack_speed, the variances, equip, equip_count, inventory,
    /// skills) plus type, uid, aptitude, skill_slots, skill_slot_locked, base_bonus,
    /// growth_bonus and synth_count.
    virtual eng::Dict save_pet_data() = 0;
    /// Loads a pet entry into the body (level, stats, gear, skills and vital values).
    virtual void load_pet_data(const eng::Dict& entry) = 0;
    /// The uid of the entry the body stands for.
    virtual std::string pet_uid() const = 0;
    /// The owner hit the unit; the pet may take it as its target.
    virtual void on_owner_attack_target(eng::Node* target) {}
    /// Another pet of the same owner lost `amount` hit points to the attacker.
    virtual void on_packmate_damaged(eng::Node* attacker, double amount) {}
    /// Sets the owner prefix of the name row again (the owner's name changed).
    virtual void _refresh_owner_prefix() {}
    /// Leaves the field at once, without a save or a report.
    virtual void dismiss() = 0;
};

}  // namespace game
