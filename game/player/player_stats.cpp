// The player's stat totals: every number that makes the hero strong or weak is summed
// here from the base stats, growth, the six equipment slots, the set bonus, passives and
// auras, then scaled by the timed and passive factors of the skill engine.

#include <algorithm>

#include "game/combat/buff_skills.h"
#include "game/combat/combat_rules.h"
#include "game/combat/passive_skills.h"
#include "game/combat/skill_effects.h"
#include "game/items/set_db.h"
#include "game/player/player.h"

namespace game {

namespace {

/// total × (1 + pct / m) when m > 0: the set's percentage adds to the passive factor
/// that the total already carries instead of compounding with it.
double with_set_percent(double total, double pct, double m) { return m > 0.0 ? total * (1.0 + pct / m) : total; }

}  // namespace

double Player::_total_stat(std::string_view key) const {
    const eng::Var k(key);
    double sum = 0.0;
    if (key == "attack") sum += base_attack;
    if (key == "melee_range") sum += melee_range;
    sum += eng::num(_base_stats, k);
    sum += eng::num(_growth_stats, k);
    if (equip_right != W::NONE) sum += eng::num(equip_right_stats, k);
    if (equip_left != W::NONE) sum += eng::num(equip_left_stats, k);
    for (const eng::Dict* worn : {&equip_boots_stats, &equip_hat_stats, &equip_armor_stats, &equip_accessory_stats})
        if (!worn->empty()) sum += eng::num(*worn, k);
    sum += eng::num(_set_bonus_stats(), k);
    sum += eng::num(passive_skills::self_stats_cached(this), k);
    sum += passive_skills::aura_stat(this, k);
    if (key == "attack_speed") sum += attack_speed;
    return sum * skill_effects::stat_mult(this, key) + skill_effects::stat_add(this, key);
}

double Player::_total_max_hp() const {
    const double pct = eng::num(_set_bonus_stats(), "hp_pct");
    return (max_hp + _total_stat("hp")) * (passive_skills::self_mult_of(this, "max_hp") + pct);
}

double Player::_total_max_mana() const {
    return (max_mana + _total_stat("mana")) * passive_skills::self_mult_of(this, "max_mana");
}

double Player::_total_defense() const {
    return with_set_percent(_total_stat("defense"), eng::num(_set_bonus_stats(), "defense_pct"),
                            passive_skills::self_mult_of(this, "defense"));
}

double Player::_total_magic_resist() const {
    return with_set_percent(_total_stat("magic_resist"), eng::num(_set_bonus_stats(), "magic_resist_pct"),
                            passive_skills::self_mult_of(this, "magic_resist"));
}

double Player::_total_attack() const {
    return with_set_percent(_total_stat("attack"), eng::num(_set_bonus_stats(), "attack_pct"),
                            passive_skills::self_mult_of(this, "attack"));
}

double Player::_total_mana_regen() const { return std::max(0.0, _total_stat("mana_regen")); }

double Player::_total_hp_regen() const { return std::max(0.0, _total_stat("hp_regen")); }

double Player::_total_crit_chance() const {
    return std::max(0.0, combat_rules::BASE_CRIT_CHANCE + _total_stat("crit") +
                             skill_effects::crit_chance_bonus(this));
}

double Player::_total_crit_bonus() const {
    return std::max(0.0, combat_rules::BASE_CRIT_DAMAGE + _total_stat("crit_damage") +
                             skill_effects::crit_damage_bonus(this));
}

double Player::_total_crit_multiplier() const { return 1.0 + _total_crit_bonus(); }

double Player::get_crit_resist() const { return std::max(0.0, _total_stat("crit_resist")); }

double Player::get_crit_reduce() const { return std::max(0.0, _total_stat("crit_reduce")); }

double Player::get_thorns_resist() const {
    return std::clamp(_total_stat("thorns_resist"), 0.0, combat_rules::THORNS_RESIST_MAX);
}

CritRoll Player::roll_crit_damage(double base, eng::Node* target) {
    return combat_rules::resolve_crit(base, _total_crit_chance(), _total_crit_bonus(), target);
}

// ---- equipment sets -----------------------------------------------------------------------------

std::vector<std::string> Player::get_equipped_types() const {
    std::vector<std::string> types;
    for (const eng::Dict* slot : {&equip_right_stats, &equip_left_stats, &equip_boots_stats, &equip_hat_stats,
                                  &equip_armor_stats, &equip_accessory_stats})
        if (!slot->empty()) types.push_back(eng::text(*slot, "type"));
    return types;
}

int64_t Player::get_set_count(std::string_view set_id) const {
    if (set_id.empty()) return 0;
    std::vector<std::string> worn = get_equipped_types();
    std::erase(worn, std::string());
    return set_db::count_worn_pieces(set_id, worn);
}

bool Player::_refresh_set_bonus() {
    eng::Dict counts;
    eng::Dict active;
    bool changed = false;
    for (const auto& [id, entry] : set_db::load_set_config()) {
        const std::string set_id = id.as_text();
        const int64_t count = get_set_count(set_id);
        const int64_t tier = set_db::get_set_active_bonus(set_id, count);
        // A set the last recount did not see counts as changed, so the first recount reports one.
        if (tier != eng::whole(_set_active, id, -1)) changed = true;
        counts.set(id, count);
        active.set(id, tier);
    }
    _set_counts = counts;
    _set_active = active;
    set_bonus_cached_ = false;
    return changed;
}

int64_t Player::get_set_active(std::string_view set_id) const {
    if (const eng::Var* tier = _set_active.find(eng::Var(set_id))) return tier->as_int();
    return set_db::get_set_active_bonus(set_id, get_set_count(set_id));
}

int64_t Player::get_set_piece_count(std::string_view set_id) const {
    if (const eng::Var* count = _set_counts.find(eng::Var(set_id))) return count->as_int();
    return get_set_count(set_id);
}

eng::Dict Player::_set_bonus_stats() const {
    // The tiers change only at a recount, so their merge is made once per recount: every stat
    // total of every frame reads it.
    if (set_bonus_cached_) return set_bonus_cache_;
    eng::Dict merged;
    for (const auto& [id, entry] : set_db::load_set_config()) {
        const std::string set_id = id.as_text();
        const int64_t tier = get_set_active(set_id);
        if (tier < 1) continue;
        for (const auto& [key, value] : set_db::get_set_bonus_stats_upto(set_id, tier))
            merged.set(key, eng::num(merged, key) + value.as_real());
    }
    // Before the first recount the tiers are counted from the gear as it is, every time.
    if (!_set_active.empty()) {
        set_bonus_cache_ = merged;
        set_bonus_cached_ = true;
    }
    return merged;
}

}  // namespace game
