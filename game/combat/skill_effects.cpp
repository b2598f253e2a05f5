/*
 * Holds four tables keyed by node id: named timers, the stat modifier, the emergency pause and the
 * gathered fraction of regeneration. Casts write into them through calls such as apply_timer and
 * apply_stat_mod, while stat totals read the modifier back through stat_mult and stat_add. The
 * per-frame tick ages the first three and takes off the marks tied to whatever ended;
 * tick_hp_regen works apart from it on the fourth. The tables are shared by the whole program, so
 * reset has to empty them together with the control, slow and revive state.
 */
#include "game/combat/skill_effects.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "game/base/combat_unit.h"
#include "game/base/floating_text.h"
#include "game/base/unit_table.h"
#include "game/combat/control_effects.h"
#include "game/combat/healing.h"
#include "game/combat/passive_skills.h"
#include "game/combat/revive.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_targeting.h"
#include "game/combat/skill_visuals.h"
#include "game/combat/slows.h"

namespace game::skill_effects {

namespace {

using TimerRecord = std::unordered_map<std::string, double>;

/// A modifier's numbers by stat name, refilled in place: the rows and their names keep their
/// room from one cast to the next, and from one unit to the next once the record is kept.
class StatNumbers {
public:
    StatNumbers() { rows_.reserve(ROOM); }
    void fill(const eng::Dict& d) {
        used_ = 0;
        for (const auto& [k, v] : d) {
            // A text key is used by reference. Any other key is rendered into scratch_, which must
            // outlive this reference and is overwritten by the next such key; the row keeps its
            // own copy of the name.
            const std::string& name = k.is_text() ? k.text_ref() : (scratch_ = k.as_text());
            Row* row = find(name);
            if (!row) {
                // Rows past used_ are leftovers of an earlier fill and are taken over before the
                // vector grows. After a fill of five names and then one of two, five rows exist
                // but only the first two count.
                if (used_ == rows_.size()) rows_.emplace_back();
                row = &rows_[used_++];
                row->first.assign(name);
            }
            row->second = v.as_real();  // a name given again takes the later number
        }
    }
    double get(std::string_view name, double fallback) const {
        const Row* row = const_cast<StatNumbers*>(this)->find(name);
        return row ? row->second : fallback;
    }
    void clear() { used_ = 0; }
    auto begin() const { return rows_.begin(); }
    // Stops at used_ rather than at the end of the vector, so a loop over the numbers does not
    // meet stale rows.
    auto end() const { return rows_.begin() + std::ptrdiff_t(used_); }

private:
    using Row = std::pair<std::string, double>;
    static constexpr size_t ROOM = 8;
    Row* find(std::string_view name) {
        for (size_t i = 0; i < used_; ++i)
            if (rows_[i].first == name) return &rows_[i];
        return nullptr;
    }
    std::vector<Row> rows_;
    size_t used_ = 0;
    std::string scratch_;
};

struct StatMod {
    double left = 0.0;
    StatNumbers mul;
    StatNumbers add;
    // Applies to every stat, including those that mul does not name.
    double all = 1.0;
};

/// A modifier record given back to its table keeps its rows for the next unit.
void reset_record(StatMod& mod) {
    mod.left = 0.0;
    mod.mul.clear();
    mod.add.clear();
    mod.all = 1.0;
}

/// Modifier records made with the program for a crowd under buffs and curses at once.
constexpr size_t STAT_MOD_RECORDS = 32;

UnitTable<TimerRecord> g_buffs;
UnitTable<StatMod> g_mods = [] {
    UnitTable<StatMod> made;
    made.reserve(STAT_MOD_RECORDS);
    return made;
}();
// Seconds of pause left. An entry stays at 0 once the pause is over, which reads the same as
// having no entry.
UnitTable<double> g_emergency_cd;
// Regenerated hit points not yet healed; after a payout in tick_hp_regen less than one point
// remains.
UnitTable<double> g_hp_regen_acc;

double lookup(const std::unordered_map<std::string, double>& m, std::string_view key, double fallback) {
    auto it = m.find(std::string(key));
    return it == m.end() ? fallback : it->second;
}

void tick_stat_mod(eng::Node* unit, double delta) {
    StatMod* mod = g_mods.find(unit->id());
    if (!mod) return;
    mod->left -= delta;
    if (mod->left > 0.0) return;
    // The erase ends the life of the record behind mod, so only the unit is used after it.
    g_mods.erase(unit->id());
    _clear_weaken_mark(unit);
}

void tick_emergency(eng::Node* unit, double delta) {
    if (double* cd = g_emergency_cd.find(unit->id()); cd && *cd > 0.0) {
        // No check in a frame in which the pause was running.
        *cd = std::max(0.0, *cd - delta);
        return;
    }
    CombatUnit* u = combat_unit_of(unit);
    if (!u || is_dead(unit)) return;
    const std::optional<EmergencyConfig> config = emergency_config(unit);
    if (!config) return;
    const double max_hp = u->_total_max_hp();
    // Written as a negation so that a NaN maximum is refused along with zero and negative ones.
    if (!(max_hp > 0.0)) return;
    // With a maximum of 200, a threshold of 0.3 and a heal share of 0.25, the heal fires below 60
    // hit points and asks for 50. At exactly 60 it does not fire.
    if (u->hp() >= max_hp * config->threshold) return;
    const double amount = max_hp * config->heal;
    if (!(amount > 0.0)) return;
    // Under forbid heal nothing is healed, no pause starts, and the check repeats next frame.
    if (heal_unit(unit, amount) > 0.0) {
        g_emergency_cd[unit->id()] = config->cd;
        _emergency_flash(unit);
    }
}

void tick_timers(eng::Node* unit, double delta) {
    TimerRecord* rec = g_buffs.find(unit->id());
    if (!rec) return;
    // Expired keys are collected first and erased afterwards, because erasing inside the loop
    // would invalidate the iterator it stands on.
    std::vector<std::string> expired;
    bool countdown_left = false;
    for (auto& [key, value] : *rec) {
        // A value slot neither runs down nor counts as a running countdown, so slots alone cannot
        // keep the record.
        if (is_value_slot(key)) continue;
        value -= delta;
        if (value <= 0.0)
            expired.push_back(key);
        else
            countdown_left = true;
    }
    for (const std::string& key : expired) {
        // The key goes before its mark is taken off, so get_timer already answers 0 while the mark
        // is being removed.
        rec->erase(key);
        if (key == INVINCIBLE_KEY)
            _remove_invincible_visual(unit);
        else if (key == LOST_KEY)
            _clear_lost_mark(unit);
        else if (key == UNLOAD_KEY)
            _drop_unload_shares(unit);
    }
    // Also drops a record that clear_timer has left empty.
    if (!countdown_left) g_buffs.erase(unit->id());
}

}  // namespace

// ---- named timers ---------------------------------------------------------------------

double get_timer(const eng::Node* unit, std::string_view key) {
    const TimerRecord* rec = unit ? g_buffs.find(unit->id()) : nullptr;
    return rec ? lookup(*rec, key, 0.0) : 0.0;
}

void apply_timer(eng::Node* unit, std::string_view key, double duration) {
    if (!unit || !(duration > 0.0)) return;
    // A new key starts at 0, so the larger value is then the duration. With 3 seconds left, a
    // duration of 2 changes nothing and one of 5 gives 5.
    double& left = g_buffs[unit->id()][std::string(key)];
    left = std::max(left, duration);
}

void clear_timer(eng::Node* unit, std::string_view key) {
    if (!unit) return;
    if (TimerRecord* rec = g_buffs.find(unit->id())) rec->erase(std::string(key));
}

void _set_timer(eng::Node* unit, std::string_view key, double seconds) {
    if (unit) g_buffs[unit->id()][std::string(key)] = seconds;
}

void set_value_slot(eng::Node* unit, std::string_view key, double value) {
    // Any other key is refused, since tick_timers would count its value down as if it were
    // seconds.
    if (!unit || !is_value_slot(key)) return;
    g_buffs[unit->id()][std::string(key)] = value;
}

// The underscore is part of the test: "berserk_crit" is a slot, plain "crit" is not. A countdown
// whose name had one of these endings would not run out, because tick_timers skips it.
bool is_value_slot(std::string_view key) { return key.ends_with("_crit") || key.ends_with("_crit_dmg"); }

bool is_invincible(const eng::Node* unit) { return get_timer(unit, INVINCIBLE_KEY) > 0.0; }

// ---- the stat modifier ------------------------------------------------------------------

void apply_stat_mod(eng::Node* unit, const eng::Dict& mul, const eng::Dict& add, double duration, double all) {
    if (!unit) return;
    // An existing record is reused, and all four of its fields are written below, so nothing of
    // the previous modifier shows through.
    StatMod& mod = g_mods[unit->id()];
    mod.left = std::max(0.0, duration);
    mod.mul.fill(mul);
    mod.add.fill(add);
    mod.all = all;
}

// A modifier with attack 1.2 and 0.9 on every stat, beside a passive factor of 1.1, gives 1.2 *
// 0.9 * 1.1 = 1.188 for attack. A stat the modifier does not name still gets 0.9 * 1.1.
double stat_mult(const eng::Node* unit, std::string_view key) {
    if (!unit) return 1.0;
    double factor = 1.0;
    if (const StatMod* mod = g_mods.find(unit->id())) factor *= mod->mul.get(key, 1.0) * mod->all;
    return factor * passive_skills::self_mult_of(unit, key);
}

double stat_add(const eng::Node* unit, std::string_view key) {
    const StatMod* mod = unit ? g_mods.find(unit->id()) : nullptr;
    return mod ? mod->add.get(key, 0.0) : 0.0;
}

double stat_mod_left(const eng::Node* unit) {
    const StatMod* mod = unit ? g_mods.find(unit->id()) : nullptr;
    return mod ? mod->left : 0.0;
}

bool _is_negative_mod(const eng::Node* unit) {
    const StatMod* mod = unit ? g_mods.find(unit->id()) : nullptr;
    if (!mod) return false;
    // Decides at once, even when a single stat is raised as well.
    if (mod->all < 1.0) return true;
    bool down = false;
    for (const auto& [k, v] : mod->mul) {
        // One raised stat settles the answer: attack 0.7 with speed 1.2 is mixed and gives false.
        // A modifier that changes nothing leaves down unset and gives false too.
        if (v > 1.0) return false;
        down = down || v < 1.0;
    }
    for (const auto& [k, v] : mod->add) {
        if (v > 0.0) return false;
        down = down || v < 0.0;
    }
    return down;
}

void clear_stat_mod(eng::Node* unit) {
    // The weakening mark is touched only when a modifier was really removed.
    if (!unit || !g_mods.erase(unit->id())) return;
    _clear_weaken_mark(unit);
}

// ---- the per-frame tick -------------------------------------------------------------------

void tick(eng::Node* unit, double delta) {
    if (!unit) return;
    // Goes first, so a modifier that ends in this frame no longer answers through stat_mult and
    // stat_add when the emergency check asks for the maximum.
    tick_stat_mod(unit, delta);
    tick_emergency(unit, delta);
    _tick_slows(unit, delta);
    _tick_revive_cooldown(unit, delta);
    tick_timers(unit, delta);
}

// ---- the emergency heal -------------------------------------------------------------------

std::optional<EmergencyConfig> emergency_config(const eng::Node* unit) {
    const CombatUnit* u = combat_unit_of(unit);
    if (!u) return std::nullopt;
    for (const eng::Var& id : u->skill_repo()) {
        const eng::Dict entry = id.is_text() ? skill_db::get_skill_entry(id.text_ref()) : skill_db::get_skill_entry(id.as_text());
        if (!eng::flag_true_only(entry, "passive")) continue;
        const double threshold = eng::num(entry, "emergency_threshold", 0.0);
        if (!(threshold > 0.0)) continue;
        // The first match ends the search whatever its other numbers are. If its heal share is 0,
        // tick_emergency heals nothing and later passives are not considered.
        return EmergencyConfig{threshold, eng::num(entry, "emergency_heal_percent", 0.0),
                               eng::num(entry, "emergency_cooldown", 0.0)};
    }
    return std::nullopt;
}

double emergency_cooldown_left(const eng::Node* unit) {
    const double* cd = unit ? g_emergency_cd.find(unit->id()) : nullptr;
    return cd ? *cd : 0.0;
}

// ---- regeneration -------------------------------------------------------------------------

void count_down(eng::Dict& cooldowns, double delta) {
    // The work is split in two: this pass only overwrites values under existing keys, and the loop
    // after it removes entries. With a delta of 0.5, entries of 0.5 and 2 become 0 and 1.5, and
    // the first is then dropped.
    bool ran_out = false;
    for (const auto& [id, value] : cooldowns) {
        const double left = (value.is_num() ? value.as_real() : 0.0) - delta;
        ran_out = ran_out || left <= 0.0;
        *cooldowns.find(id) = left;
    }
    // Erasing upsets the iteration in progress, so each round removes one entry and starts over,
    // until a round finds nothing to remove.
    while (ran_out) {
        ran_out = false;
        for (const auto& [id, value] : cooldowns)
            if (value.as_real() <= 0.0) {
                const eng::Var done = id;  // the key outlives its entry
                cooldowns.erase(done);
                ran_out = true;
                break;
            }
    }
}

void count_down_kept(eng::Dict& cooldowns, double delta) {
    for (const auto& [id, value] : cooldowns) {
        const double left = value.is_num() ? value.as_real() : 0.0;
        // An entry already at 0 is not written again. A value that is no number is read as 0 and
        // replaced by a numeric 0.
        if (left > 0.0 || !value.is_num()) *cooldowns.find(id) = std::max(0.0, left - delta);
    }
}

void tick_hp_regen(eng::Node* unit, double delta) {
    CombatUnit* u = combat_unit_of(unit);
    if (!u || is_dead(unit)) return;
    // Stands before the early returns below, so a living unit is pumped even at full health or
    // without regeneration.
    floating_text::pump(unit, "hp");

    const double rate = u->_total_hp_regen();
    if (!(rate > 0.0)) return;
    double& acc = g_hp_regen_acc[unit->id()];
    const double max_hp = u->_total_max_hp();
    if (!(max_hp > 0.0) || u->hp() >= max_hp) {
        // The fraction is dropped at full health, so it cannot speed up the first point after the
        // next wound.
        acc = 0.0;
        return;
    }
    acc += rate * delta;
    if (acc >= 1.0) {
        // At a rate of 12.5 and a delta of 0.1, 1.25 points gather in a frame: 1 is healed and
        // 0.25 is carried on.
        const double points = std::floor(acc);
        acc -= points;
        // Refused under forbid heal: those points are lost.
        heal_unit(unit, points, true);
    }
}

// ---- rules of entries -----------------------------------------------------------------------

bool _skill_has_output(const eng::Dict& entry) {
    // Read as text: several keys are past a string's inline room, and every cast asks.
    for (std::string_view key : {"phys_percent", "magic_percent", "heal_percent", "heal_max_percent", "shield_percent",
                                 "shield_magic_percent", "drain_hp_percent", "drain_mana_percent"})
        if (eng::num_named(entry, key, 0.0) > 0.0) return true;
    return false;
}

double _eff_dur(const eng::Dict& entry, std::string_view key, double fallback, double factor) {
    return eng::num_named(entry, key, fallback) * factor;
}

void reset() {
    g_buffs.clear();
    g_mods.clear();
    g_emergency_cd.clear();
    g_hp_regen_acc.clear();
    _reset_control_effects();
    _reset_slows();
    _reset_revive();
}

}  // namespace game::skill_effects
