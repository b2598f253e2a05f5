/*
 * Turns a unit's passive entries into chance effects on basic hits and skill casts, and into the
 * immunities and damage reductions other rules ask for. Each query borrows a list, fills it afresh
 * through passive_entries and folds it into a small record, so a changed passive list counts at
 * the next call. The event functions then draw against the record's chance and hand the result to
 * the burn, skill effect or combat unit code. Apart from the random stream, the calls here share
 * only the pool of borrowed lists.
 */
#include "game/combat/passive_triggers.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/scratch_lists.h"
#include "game/base/combat_unit.h"
#include "game/combat/burn.h"
#include "game/combat/passive_skills.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_targeting.h"
#include "game/combat/skill_visuals.h"
#include "game/combat/transfer_skills.h"

namespace game::passive_skills {

namespace {

constexpr double MANA_BURN_FLASH_RADIUS = 1.0;

/// The unit's passive entries in a borrowed list: a hit reads them several times, and the
/// list's storage is kept between hits.
eng::ScratchLists<eng::Dict> g_entry_lists;
// The entries are valid only while the lease is held: callers keep it in a local, or use it within
// one full expression as gather(*entries_of(unit), ...) does.
eng::ScratchLists<eng::Dict>::Lease entries_of(const eng::Node* unit) {
    eng::ScratchLists<eng::Dict>::Lease lease = g_entry_lists.lease();
    passive_entries(unit, *lease);
    return lease;
}

// NaN is caught first because std::clamp would let it through.
double chance_of(double sum) { return std::isnan(sum) ? 0.0 : std::clamp(sum, 0.0, 1.0); }

/// The gated record: the sum of the gate's positive values, held to 0..1 after each
/// addition, and for every other key the largest value among the passives that hold the
/// gate (a passive without the gate adds nothing to them).
double gather(const std::vector<eng::Dict>& entries, const char* gate,
              std::initializer_list<std::pair<const char*, double*>> largest) {
    double chance = 0.0;
    for (const eng::Dict& entry : entries) {
        const double g = eng::num_named(entry, gate, 0.0);
        // Written as a negation so that a NaN gate is skipped along with zero and negative ones.
        if (!(g > 0.0)) continue;
        chance = chance_of(chance + g);
        // The largest values may come from different passives: gates 0.1 and 0.2 with
        // sunder_percent 0.05 and 0.03 give chance 0.3 and percent 0.05. A NaN value loses the
        // comparison and leaves the output alone.
        for (const auto& [key, out] : largest) *out = std::max(*out, eng::num_named(entry, key, 0.0));
    }
    return chance;
}

bool any_flag(const eng::Node* unit, const char* key) {
    const auto entries = entries_of(unit);
    for (const eng::Dict& entry : *entries)
        if (eng::flag_named(entry, key)) return true;
    return false;
}

// The comparison is strict, so a draw of exactly 0 does not pass a chance of 0.
bool draw_below(double chance) { return eng::random::randf() < chance; }

}  // namespace

// Passives are not summed here: each draws on its own in list order and the first success ends the
// loop. With chances 0.2 and 0.5 the second is reached 80 % of the time, so it wins 40 % of hits.
// The stun is already applied on return, while the multiplier is left to the caller.
ProcRoll roll_proc(eng::Node* attacker, eng::Node* target) {
    ProcRoll roll;
    const auto entries = entries_of(attacker);
    for (const eng::Dict& entry : *entries) {
        const double chance = eng::num(entry, "proc_chance", 0.0);
        if (!(chance > 0.0)) continue;
        if (!draw_below(chance)) continue;
        roll.proc = true;
        roll.mult = eng::num(entry, "proc_multiplier", 1.0);
        roll.stun = eng::num(entry, "proc_stun", 0.0);
        break;
    }
    if (roll.proc && roll.stun > 0.0)
        if (CombatUnit* t = combat_unit_of(target)) t->apply_stun(roll.stun);
    return roll;
}

// Returns the mana drained, 0 when the draw fails. It runs on_basic_hit_extra itself, whatever the
// mana draw gave, so calling both for one hit would roll the extras twice.
double on_basic_hit(eng::Node* attacker, eng::Node* target) {
    if (!attacker || !target) return 0.0;

    double destroyed = 0.0;
    const ManaDestroy mana = basic_mana_destroy(attacker);
    if (mana.chance > 0.0 && mana.amount > 0.0 && draw_below(mana.chance)) {
        destroyed = skill_effects::drain_mana(target, mana.amount);
        if (destroyed > 0.0)
            skill_effects::_body_flash(target, skill_effects::MANA_BURN_FX_GROUP, skill_effects::_MANA_COLOR,
                                       MANA_BURN_FLASH_RADIUS);
    }

    on_basic_hit_extra(attacker, target);
    return destroyed;
}

// The three effects draw independently, so one hit can set off all of them.
void on_basic_hit_extra(eng::Node* attacker, eng::Node* target) {
    if (!attacker || !target) return;

    const BurnConfig fire = basic_burn(attacker);
    // A basic-hit burn has no source: its ticks credit no threat.
    if (fire.chance > 0.0 && draw_below(fire.chance)) burn::apply(target, fire.dps, fire.duration, fire.max_stacks);

    const ThunderConfig thunder = basic_thunder(attacker);
    if (thunder.chance > 0.0 && draw_below(thunder.chance))
        skill_effects::thunder_call(attacker, target, thunder.magic_percent, thunder.stun);

    // Sunder takes a share of the hp left after the calls above, not of the maximum: 200 hp at
    // percent 0.05 passes 10 to _burn_drain.
    const SunderConfig sunder = basic_sunder(attacker);
    if (sunder.chance > 0.0 && draw_below(sunder.chance))
        if (CombatUnit* t = combat_unit_of(target)) t->_burn_drain(t->hp() * sunder.percent);
}

// The refund is a share of maximum mana: 300 at percent 0.1 asks for 30. The result is what
// restore_mana reports.
double on_skill_cast(eng::Node* caster) {
    const ManaRefund refund = cast_mana_refund(caster);
    if (!(refund.chance > 0.0) || !(refund.percent > 0.0)) return 0.0;
    if (!draw_below(refund.chance)) return 0.0;
    const double restored = skill_effects::restore_mana(caster, skill_effects::_max_mana_of(caster) * refund.percent);
    if (restored > 0.0) skill_effects::_mana_float(caster, restored);
    return restored;
}

bool roll_combo(eng::Node* caster) { return draw_below(cast_combo(caster)); }

ManaDestroy basic_mana_destroy(const eng::Node* unit) {
    ManaDestroy r;
    r.chance = gather(*entries_of(unit), "basic_mana_destroy_chance", {{"mana_destroy_amount", &r.amount}});
    return r;
}

ThunderConfig basic_thunder(const eng::Node* unit) {
    ThunderConfig r;
    r.chance = gather(*entries_of(unit), "basic_thunder_chance",
                      {{"thunder_magic_percent", &r.magic_percent}, {"thunder_stun", &r.stun}});
    return r;
}

namespace {

// Both burn gates read the same burn_* keys, but a passive counts only under the gate it holds.
BurnConfig burn_by(const eng::Node* unit, const char* gate) {
    BurnConfig r;
    double stacks = 0.0;
    r.chance = gather(*entries_of(unit), gate,
                      {{"burn_duration", &r.duration}, {"burn_dps", &r.dps}, {"burn_max_stacks", &stacks}});
    // gather writes doubles, so the stacks are made whole here: 2.7 gives 2. The upper bound keeps
    // the conversion within int64_t.
    r.max_stacks = int64_t(std::clamp(std::floor(stacks), 0.0, 1e6));
    return r;
}

}  // namespace

BurnConfig basic_burn(const eng::Node* unit) { return burn_by(unit, "basic_burn_chance"); }
BurnConfig burn_config(const eng::Node* unit) { return burn_by(unit, "burn_chance"); }

ManaRefund cast_mana_refund(const eng::Node* unit) {
    ManaRefund r;
    r.chance = gather(*entries_of(unit), "cast_mana_refund_chance", {{"cast_mana_refund_percent", &r.percent}});
    return r;
}

// Unlike gather, this lets negative chances count, and it clamps after each addition, so order
// matters: 0.8, 0.5, -0.3 gives 0.7.
double cast_combo(const eng::Node* unit) {
    double chance = 0.0;
    const auto entries = entries_of(unit);
    for (const eng::Dict& entry : *entries) chance = chance_of(chance + eng::num(entry, "cast_combo_chance", 0.0));
    return chance;
}

SunderConfig basic_sunder(const eng::Node* unit) {
    SunderConfig r;
    r.chance = gather(*entries_of(unit), "basic_sunder_chance", {{"sunder_percent", &r.percent}});
    return r;
}

// Clamped only once, after the whole sum: 0.8, 0.5, -0.3 gives 1.0 in any order.
double poison_chance(const eng::Node* attacker) {
    double sum = 0.0;
    const auto entries = entries_of(attacker);
    for (const eng::Dict& entry : *entries) sum += eng::num(entry, "poison_chance", 0.0);
    return chance_of(sum);
}

eng::Dict skill_entry_of(std::string_view skill_id) { return skill_db::get_skill_entry(skill_id); }

bool is_poison_immune(const eng::Node* unit) { return any_flag(unit, "poison_immune"); }
bool is_magic_immune(const eng::Node* unit) { return any_flag(unit, "magic_immune"); }
bool has_twin_birth(const eng::Node* unit) { return any_flag(unit, "twin_birth"); }

// Matches the id in the raw list, so neither a skill entry nor its passive flag is consulted.
bool has_god_hand(const eng::Node* unit) {
    for (const eng::Var& id : active_skills(unit))
        if (id.is_text() && id.text_ref() == GOD_HAND_ID) return true;
    return false;
}

// The skill is looked for on the attacker itself, so an owner's copy does nothing for a pet's
// kills.
eng::Node* god_hand_beneficiary(eng::Node* attacker) {
    if (!attacker || !has_god_hand(attacker)) return nullptr;
    // A pet sends its kills' loot to its owner. A pet whose owner is gone gives itself,
    // which only the player's backpack would take, so the loot falls to the ground.
    const CombatUnit* u = combat_unit_of(attacker);
    eng::Node* owner = u ? u->get_pet_owner() : nullptr;
    return owner ? owner : attacker;
}

// Reads the nested passive_stats, not the entry itself. The cap holds after each addition, so a
// negative value listed later still lowers a capped sum.
DamageReduce damage_reduce(const eng::Node* unit) {
    DamageReduce r;
    const auto entries = entries_of(unit);
    for (const eng::Dict& entry : *entries) {
        const eng::Dict stats = eng::dict_of(entry, "passive_stats");
        r.phys = std::min(DAMAGE_REDUCE_CAP, r.phys + eng::num(stats, "dmg_reduce_phys", 0.0));
        r.magic = std::min(DAMAGE_REDUCE_CAP, r.magic + eng::num(stats, "dmg_reduce_magic", 0.0));
    }
    return r;
}

double passive_dmg_reduce_phys(const eng::Node* unit) { return std::min(DAMAGE_REDUCE_CAP, damage_reduce(unit).phys); }
double passive_dmg_reduce_magic(const eng::Node* unit) { return std::min(DAMAGE_REDUCE_CAP, damage_reduce(unit).magic); }

}  // namespace game::passive_skills
