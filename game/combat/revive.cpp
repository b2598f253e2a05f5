/*
 * Brings a fallen unit back at the cost of mana and a pause kept per node id. try_revive asks the
 * pause, the config, the maximum and the mana in turn and writes nothing until all four pass, so a
 * refusal leaves the unit unchanged. It does not ask the current hit points: calling it at the
 * right moment is the caller's part. A stored pause counts down only in _tick_revive_cooldown.
 */
#include "game/combat/revive.h"

#include <algorithm>

#include "game/base/combat_unit.h"
#include "game/base/unit_table.h"
#include "game/combat/healing.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_targeting.h"
#include "game/combat/skill_visuals.h"

namespace game::skill_effects {

namespace {

UnitTable<double> g_revive_cd;

}  // namespace

std::optional<ReviveConfig> revive_config(const eng::Node* unit) {
    const CombatUnit* u = combat_unit_of(unit);
    if (!u) return std::nullopt;
    for (const eng::Var& id : u->skill_repo()) {
        if (!id.is_text()) continue;
        const eng::Dict entry = skill_db::get_skill_entry(id.text_ref());
        if (entry.empty() || !eng::flag_true_only(entry, "passive")) continue;
        const double pct = eng::num(entry, "revive_hp_percent", 0.0);
        // The negated test also skips a NaN share, which a plain comparison with 0 or less would
        // let through.
        if (!(pct > 0.0)) continue;
        return ReviveConfig{pct, eng::num(entry, "revive_mana_cost", 0.0), eng::num(entry, "revive_cooldown", 0.0)};
    }
    return std::nullopt;
}

// With a maximum of 200 and a share of 0.3 the unit returns with 60; with 50 and 0.01 the 0.5 is
// raised to 1.
bool try_revive(eng::Node* unit) {
    if (!combat_unit_of(unit)) return false;
    if (revive_cooldown_left(unit) > 0.0) return false;
    const std::optional<ReviveConfig> config = revive_config(unit);
    if (!config) return false;
    const double max_hp = _max_hp_of(unit);
    if (!(max_hp > 0.0)) return false;
    const double mana = _unit_mana(unit);
    // Mana equal to the cost is enough: 30 against 30 passes and leaves 0.
    if (!(mana >= config->mana)) return false;

    if (config->mana > 0.0) _set_unit_mana(unit, mana - config->mana);
    g_revive_cd[unit->id()] = std::max(0.0, config->cd);
    // Never above the maximum, however large the share the entry gives.
    _set_unit_hp(unit, std::min(max_hp, std::max(1.0, max_hp * config->pct)));
    revive_flash(unit);
    return true;
}

double revive_cooldown_left(const eng::Node* unit) {
    const double* cd = unit ? g_revive_cd.find(unit->id()) : nullptr;
    return cd ? *cd : 0.0;
}

void _tick_revive_cooldown(eng::Node* unit, double delta) {
    double* cd = unit ? g_revive_cd.find(unit->id()) : nullptr;
    if (cd) *cd = std::max(0.0, *cd - delta);
}

void _reset_revive() { g_revive_cd.clear(); }

}  // namespace game::skill_effects
