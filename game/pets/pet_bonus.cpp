// Synthesis gains on a pet body: a gain taken while the pet fights, and the bonus maps
// laid over the birth stats each time they are written from the raw values, so every
// bonus counts exactly once.

#include <algorithm>
#include <cmath>

#include "game/combat/level_system.h"
#include "game/pets/pet.h"
#include "game/pets/pet_db.h"

namespace game {

namespace {

bool is_birth_stat(std::string_view key) {
    return std::find(level_system::BIRTH_STAT_KEYS.begin(), level_system::BIRTH_STAT_KEYS.end(), key) !=
           level_system::BIRTH_STAT_KEYS.end();
}

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

// Seven stats live in members of their own and the rest in _base_stats, where a missing key counts
// as 0. Both apply paths read here before writing through _write_base_stat, so a gain adds to the
// current raw value.
double Pet::_raw_base_plus(std::string_view key) const {
    if (key == "hp") return max_hp;
    if (key == "mana") return max_mana;
    if (key == "attack") return attack_damage;
    if (key == "speed") return _move_speed;
    if (key == "mana_regen") return mana_regen;
    if (key == "hp_regen") return hp_regen;
    if (key == "attack_speed") return attack_speed;
    return eng::num(_base_stats, eng::Var(key), 0.0);
}

// An override wins over growth_for, so a gain stored back into growth_override starts from the
// growth in force. With 2.0 from growth_for, a gain of 0.5 makes the first override 2.5.
double Pet::_growth_override_value(std::string_view key) const {
    const eng::Var k(key);
    if (growth_override.has(k)) return eng::num(growth_override, k, 0.0);
    return eng::num(level_system::growth_for("npc", growth_override), k, 0.0);
}

void Pet::apply_base_bonus_delta(const std::string& key, double amount) {
    amount = finite_or_zero(amount);
    if (key.empty() || amount == 0.0) return;
    if (pet_db::is_synth_growth_key(key)) {
        apply_growth_bonus_delta(pet_db::strip_growth_suffix(key), amount);
        return;
    }
    if (key == "aptitude") {
        // llround takes halves away from zero: 60 with 2.5 gives 63, while 60 with 0.4 stays 60.
        // Aptitude is not recorded in _base_bonus.
        aptitude = std::clamp<int64_t>(int64_t(std::llround(double(aptitude) + amount)), 1, 100);
        return;
    }
    _base_bonus.set(key, eng::num(_base_bonus, eng::Var(key), 0.0) + amount);
    if (key == "hp") {
        max_hp = std::max(1.0, max_hp + amount);
        // max_hp changes first, so the cap is taken with the gain already in place.
        _hp = std::min(_hp + amount, _total_max_hp());
        _update_hp_label();
    } else if (key == "mana") {
        max_mana = std::max(0.0, max_mana + amount);
        _mana = std::min(_mana + amount, _total_max_mana());
    } else if (is_birth_stat(key)) {
        _write_base_stat(key, std::max(key == "speed" ? 0.1 : 0.0, _raw_base_plus(key) + amount));
    }
}

void Pet::apply_growth_bonus_delta(const std::string& key, double amount) {
    amount = finite_or_zero(amount);
    if (key.empty() || amount == 0.0) return;
    _birth_growth_bonus.set(key, eng::num(_birth_growth_bonus, eng::Var(key), 0.0) + amount);
    growth_override.set(key, std::max(0.0, _growth_override_value(key) + amount));
    _refresh_growth();
    // Current hp or mana rises by the gain once per level: +2 hp growth at level 10 heals 20, up
    // to the new maximum.
    const double steps = double(std::max<int64_t>(1, level));
    if (key == "hp") _hp = std::min(_total_max_hp(), _hp + amount * steps);
    if (key == "mana") _mana = std::min(_total_max_mana(), _mana + amount * steps);
    _update_hp_label();
}

void Pet::_apply_base_bonus_dict(const eng::Var& bonus) {
    if (!bonus.is_dict()) return;
    // The deep copy keeps later gains out of the caller's dictionary.
    const eng::Dict copy = bonus.as_dict().duplicate(true);
    _base_bonus = copy;
    // These are additions to the live values, so raw stats must be rewritten before each run: a
    // bonus of 20 on 100 hp applied twice would give 140.
    for (std::string_view key : level_system::BIRTH_STAT_KEYS) {
        const eng::Var k(key);
        if (!copy.has(k)) continue;
        const double value = finite_or_zero(eng::num(copy, k, 0.0));
        if (key == "hp") max_hp = std::max(1.0, max_hp + value);
        else if (key == "mana") max_mana = std::max(0.0, max_mana + value);
        else _write_base_stat(key, _raw_base_plus(key) + value);
    }
}

void Pet::_apply_growth_bonus_dict(const eng::Var& bonus) {
    // An empty dictionary leaves _birth_growth_bonus as it was, whereas an empty base bonus clears
    // _base_bonus.
    if (!bonus.is_dict() || bonus.as_dict().empty()) return;
    const eng::Dict copy = bonus.as_dict().duplicate(true);
    _birth_growth_bonus = copy;
    for (const auto& [key, value] : copy) {
        if (!key.is_text() || !value.is_num()) continue;
        growth_override.set(key, std::max(0.0, _growth_override_value(key.text_ref()) + finite_or_zero(value.as_real())));
    }
}

}  // namespace game
