// The character body's stat totals: every stat is read through `_total_stat`, the sum of
// its sources times the running buffs; the derived totals build on it.

#include <algorithm>

#include "game/codex/codex_state.h"
#include "game/combat/combat_rules.h"
#include "game/combat/passive_skills.h"
#include "game/combat/skill_effects.h"
#include "game/npc/npc.h"

namespace game {

double Npc::_total_stat(std::string_view key) const {
    // A demon lord shrugs off thorns whatever its sources say.
    if (key == "thorns_resist" && _self_type_id.ends_with(codex_state::DEMON_LORD_SUFFIX))
        return combat_rules::THORNS_RESIST_MAX;
    const eng::Var k(key);
    if (_is_clone) return eng::num(_clone_stat, k, 0.0);

    double total = eng::num(_growth_stats, k, 0.0) + eng::num(_base_stats, k, 0.0);
    for (const eng::Dict* slot : {&_equip_right_stats, &_equip_left_stats, &_equip_hat_stats, &_equip_boots_stats,
                                  &_equip_armor_stats, &_equip_accessory_stats})
        total += eng::num(*slot, k, 0.0);
    total += eng::num(_set_bonus_stats_cache, k, 0.0);
    total += eng::num(passive_skills::self_stats_cached(this), k, 0.0);
    total += passive_skills::aura_stat(this, k, 0.0);
    if (key == "attack_speed") total += attack_speed;
    return total * skill_effects::stat_mult(this, key) + skill_effects::stat_add(this, key);
}

double Npc::_final_attack() const {
    if (_is_clone) return eng::num(_clone_stat, "attack", 0.0);
    return attack_damage * skill_effects::stat_mult(this, "attack") + _total_stat("attack");
}

namespace {

// A set's percentage joins the passive factor instead of compounding with it: the summed
// sources become sources × buff × (passive factor + percentage).
double with_set_percent(const Npc& npc, std::string_view stat, std::string_view percent_key) {
    const double total = npc._total_stat(stat);
    if (npc._is_clone) return total;
    const double percent = eng::num(npc._set_bonus_stats_cache, eng::Var(percent_key), 0.0);
    const double mult = passive_skills::self_mult_of(&npc, stat);
    return mult > 0.0 ? total * (1.0 + percent / mult) : total;
}

}  // namespace

double Npc::_total_defense() const { return with_set_percent(*this, "defense", "defense_pct"); }
double Npc::_total_magic_resist() const { return with_set_percent(*this, "magic_resist", "magic_resist_pct"); }
double Npc::_total_attack() const { return with_set_percent(*this, "attack", "attack_pct"); }

double Npc::_total_max_hp() const {
    if (_is_clone) return eng::num(_clone_stat, "max_hp", 1.0);
    return (max_hp + _total_stat("hp")) *
           (passive_skills::self_mult_of(this, "max_hp") + eng::num(_set_bonus_stats_cache, "hp_pct", 0.0));
}

double Npc::_total_max_mana() const {
    if (_is_clone) return eng::num(_clone_stat, "max_mana", 0.0);
    return (max_mana + _total_stat("mana")) * passive_skills::self_mult_of(this, "max_mana");
}

double Npc::_total_mana_regen() const { return std::max(0.0, mana_regen + _total_stat("mana_regen")); }
double Npc::_total_hp_regen() const { return std::max(0.0, hp_regen + _total_stat("hp_regen")); }

}  // namespace game
