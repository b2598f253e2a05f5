#pragma once
// What passive skills do at fixed moments of a fight: on a basic hit (a heavier blow
// with a stun, mana destruction, a burn, a thunder strike, a sunder of the target's
// health), on a cast (a mana refund, a free repeat of the same skill), in the damage
// intake (reductions, magic immunity), on poisoning (chance, immunity), on entering the
// scene (a twin) and on a kill (loot straight to the killer's side). Each call reads the
// unit's passive list afresh; only entries that exist and are passive count.
//
// Basic hits: roll the critical hit, then `roll_proc` (multiply by `mult` on a proc),
// deal the damage, run the poison roll when it cost hit points, then `on_basic_hit`
// whatever it cost. Casts that are not free repeats: `on_skill_cast`, then `roll_combo`.

#include <cstdint>
#include <string_view>

#include "engine/core/var.h"

namespace eng {
class Node;
}

namespace game::passive_skills {

/// Most passive damage reduction a unit can have.
constexpr double DAMAGE_REDUCE_CAP = 0.95;
/// The id that marks the god hand.
constexpr std::string_view GOD_HAND_ID = "god_hand";

/// A heavier blow: whether it procs, its damage factor and the stun it gave.
struct ProcRoll {
    bool proc = false;
    double mult = 1.0;
    double stun = 0.0;
};
struct ManaDestroy {
    double chance = 0.0;
    double amount = 0.0;
};
struct ThunderConfig {
    double chance = 0.0;
    double magic_percent = 0.0;
    double stun = 0.0;
};
struct BurnConfig {
    double chance = 0.0;
    double duration = 0.0;
    double dps = 0.0;
    int64_t max_stacks = 0;
};
struct ManaRefund {
    double chance = 0.0;
    double percent = 0.0;
};
struct SunderConfig {
    double chance = 0.0;
    double percent = 0.0;
};
struct DamageReduce {
    double phys = 0.0;
    double magic = 0.0;
};

/// The attacker's proc passives roll one by one in list order; the first that hits gives
/// its multiplier and stun, and the target is stunned before the damage is dealt.
ProcRoll roll_proc(eng::Node* attacker, eng::Node* target);
/// Every basic-hit trigger: mana destruction, then burn, thunder and sunder, each with
/// its own roll. Returns the mana destroyed.
double on_basic_hit(eng::Node* attacker, eng::Node* target);
/// The burn, thunder and sunder triggers of a basic hit.
void on_basic_hit_extra(eng::Node* attacker, eng::Node* target);
/// The mana refund of a cast; returns the mana restored.
double on_skill_cast(eng::Node* caster);
/// Whether the cast repeats for free 0.4 s later (one roll).
bool roll_combo(eng::Node* caster);

/// Chances add up (held to 0..1); the other numbers are the largest among the passives
/// that hold the gate (the chance key).
ManaDestroy basic_mana_destroy(const eng::Node* unit);
ThunderConfig basic_thunder(const eng::Node* unit);
/// Burns on basic hits (gate `basic_burn_chance`) and on fire-skill damage (gate
/// `burn_chance`) share the burn keys.
BurnConfig basic_burn(const eng::Node* unit);
BurnConfig burn_config(const eng::Node* unit);
ManaRefund cast_mana_refund(const eng::Node* unit);
/// The sum of every passive's `cast_combo_chance`, held to 0..1.
double cast_combo(const eng::Node* unit);
SunderConfig basic_sunder(const eng::Node* unit);
/// The sum of the attacker's `poison_chance`, held to 0..1.
double poison_chance(const eng::Node* attacker);
/// The skill's entry from the skill table (empty when unknown).
eng::Dict skill_entry_of(std::string_view skill_id);

/// True when any passive of the unit holds the flag.
bool is_poison_immune(const eng::Node* unit);
bool is_magic_immune(const eng::Node* unit);
bool has_twin_birth(const eng::Node* unit);
/// Whether "god_hand" stands in the unit's passive list.
bool has_god_hand(const eng::Node* unit);
/// Who receives the loot of the attacker's kills: a pet's owner, else the attacker
/// itself; none without the god hand.
eng::Node* god_hand_beneficiary(eng::Node* attacker);

/// The `dmg_reduce_phys` / `dmg_reduce_magic` of the passives' stats, summed and capped
/// at DAMAGE_REDUCE_CAP after each addition.
DamageReduce damage_reduce(const eng::Node* unit);
double passive_dmg_reduce_phys(const eng::Node* unit);
double passive_dmg_reduce_magic(const eng::Node* unit);

}  // namespace game::passive_skills
