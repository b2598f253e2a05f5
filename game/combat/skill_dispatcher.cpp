/*
 * Carries a skill out on units straight from its entry. apply reads the entry, works out the
 * duration factor, bundles both into a Cast and hands that to the KINDS row whose name equals the
 * entry's `buff` text. The answer of that row is final: the heal is reached only when no row
 * matches, so a `stat_mod` that answers false is not tried as a heal. Nothing is kept here between
 * casts; the effects are written through the functions the rows call.
 */
#include "game/combat/skill_dispatcher.h"

#include <algorithm>

#include "engine/core/text_reading.h"
#include "game/base/combat_unit.h"
#include "game/combat/buff_skills.h"
#include "game/combat/control_effects.h"
#include "game/combat/drain_channel.h"
#include "game/combat/element_system.h"
#include "game/combat/healing.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_effects.h"
#include "game/combat/skill_targeting.h"
#include "game/combat/skill_visuals.h"
#include "game/combat/slows.h"
#include "game/combat/transfer_skills.h"

namespace game::skill_effects {

namespace {

/// What a kind is handed: the caster, the entry, the skill id and the duration factor.
struct Cast {
    eng::Node* caster;
    // Borrowed, like skill_id: a Cast must not outlive the apply call whose local entry it refers
    // to, so a kind that needs data later has to copy it.
    const eng::Dict& entry;
    std::string_view skill_id;
    double factor;

    // For durations. The floor turns a negative result into 0, so no kind starts a timer below 0.
    double scaled(const char* key, double fallback) const { return std::max(0.0, _eff_dur(entry, key, fallback, factor)); }
    // For everything the duration factor must not touch. The value comes back without limits, so a
    // kind that needs a range clamps it itself, as slow and weaken do.
    double num(const char* key, double fallback) const { return eng::num_named(entry, key, fallback); }
};

bool berserk(const Cast& c) {
    // Written directly, replacing what was left: a second berserk sets the new duration.
    _set_timer(c.caster, BERSERK_KEY, c.scaled("berserk_duration", 0.0));
    // Both bonuses are overwritten along with the timer: a recast whose entry lacks them writes 0
    // and does not keep the earlier values.
    set_value_slot(c.caster, BERSERK_CRIT_KEY, c.num("crit_bonus", 0.0));
    set_value_slot(c.caster, BERSERK_CRIT_DMG_KEY, c.num("crit_damage_bonus", 0.0));
    return true;
}

bool invincible(const Cast& c) {
    _set_timer(c.caster, INVINCIBLE_KEY, c.scaled("invincible_duration", 0.0));
    _refresh_invincible_visual(c.caster);
    return true;
}

bool stat_mod(const Cast& c) {
    const eng::Dict mul = eng::dict_of(c.entry, "self_mod");
    const eng::Dict add = eng::dict_of(c.entry, "self_add");
    // One filled map is enough. With neither there is nothing to apply, and the false travels
    // through apply to the caster.
    if (mul.empty() && add.empty()) return false;
    apply_stat_mod(c.caster, mul, add, c.scaled("mod_duration", 0.0));
    return true;
}

bool slow(const Cast& c) {
    // The entry gives the share taken away, the slow wants the factor that remains: 0.3 becomes
    // 0.7. The clamp keeps the factor between 0.05 and 1, so an entry of 1.2 still leaves 5 % of
    // the speed and a negative one cannot speed the target up.
    const double move = 1.0 - std::clamp(c.num("slow_move_percent", 0.3), 0.0, 0.95);
    const double atk = 1.0 - std::clamp(c.num("slow_attack_percent", 0.3), 0.0, 0.95);
    const double duration = c.scaled("slow_duration", 10.0);
    // apply_slow takes the attack factor before the move factor; both are doubles, so swapping
    // them would compile unnoticed.
    for (eng::Node* target : skill_targets(c.caster, c.entry)) apply_slow(target, duration, atk, move);
    // Shown once around the caster, even when no target was found.
    _pulse(c.caster, c.num("cone_distance", 5.0), _SLOW_COLOR);
    return true;
}

bool refresh(const Cast& c) {
    // The skill's own id is passed as the one to keep. The cast was paid before this runs, so
    // without it a refresh would wipe its own cooldown and could be cast again at once.
    _refresh_cooldowns(c.caster, c.skill_id);
    _pulse(c.caster, REFRESH_PULSE_RADIUS, REFRESH_COLOR);
    return true;
}

struct KindRow {
    std::string_view kind;
    // A plain function pointer, so the lambdas in the table must stay without captures; whatever a
    // kind needs has to come through the Cast.
    bool (*carry_out)(const Cast&);
};

/// The kinds in the order they are tested; all but `stat_mod` count as cast whatever they found.
constexpr KindRow KINDS[] = {
    {"berserk", berserk},
    {"invincible", invincible},
    {"blink", [](const Cast& c) { _blink(c.caster, c.num("blink_distance", 0.0)); return true; }},
    {"taunt", [](const Cast& c) { _taunt(c.caster, c.num("taunt_radius", 4.0), c.num("taunt_max_hp_percent", 1.0)); return true; }},
    {"weaken", [](const Cast& c) {
            // The factor is floored at 0 but has no upper limit.
            _weaken(c.caster, c.num("cast_range", 3.0), c.scaled("weaken_duration", 10.0),
                    std::max(0.0, c.num("weaken_mult", 0.5)));
            return true;
        }},
    {"ally_shield", [](const Cast& c) {
            _ally_shield(c.caster, c.num("shield_radius", 4.0), c.num("shield_magic_percent", 0.0),
                         c.scaled("shield_duration", 0.0));
            return true;
        }},
    {"mana_shield", [](const Cast& c) { _mana_shield(c.caster, c.entry, c.factor); return true; }},
    {"stat_mod", stat_mod},
    {"unload", [](const Cast& c) { _unload(c.caster, c.entry, c.factor); return true; }},
    {"forbid_heal", [](const Cast& c) { _forbid_heal(c.caster, c.entry, c.factor); return true; }},
    {"forbid_heal_area", [](const Cast& c) { _forbid_heal_area(c.caster, c.entry, c.factor); return true; }},
    {"cleanse", [](const Cast& c) { _cleanse(c.caster, c.entry); return true; }},
    {"mana_gift", [](const Cast& c) { _mana_gift(c.caster, c.entry); return true; }},
    {"transfusion", [](const Cast& c) { _transfusion(c.caster, c.entry); return true; }},
    {"self_destruct", [](const Cast& c) { _self_destruct(c.caster, c.entry); return true; }},
    {"mana_burn", [](const Cast& c) { _mana_burn(c.caster, c.entry); return true; }},
    {"execute", [](const Cast& c) { _execute(c.caster, c.entry); return true; }},
    {"silence", [](const Cast& c) { _silence(c.caster, c.entry, c.factor); return true; }},
    {"life_drain", [](const Cast& c) { _life_drain(c.caster, c.entry); return true; }},
    {"mana_drain", [](const Cast& c) { _mana_drain(c.caster, c.entry); return true; }},
    {"lost", [](const Cast& c) { _lost(c.caster, c.entry, c.factor); return true; }},
    {"slow", slow},
    {"refresh", refresh},
};

}  // namespace

bool apply(eng::Node* caster, std::string_view skill_id) {
    const eng::Dict entry = skill_db::get_skill_entry(skill_id);
    // Tested before the Cast is built, so the kinds can use the caster without asking for null
    // again.
    if (entry.empty() || !caster) return false;
    const Cast cast{caster, entry, skill_id, duration_factor(caster, entry)};

    const eng::TextReading buff = eng::text_in_place(entry, "buff");
    // An entry without a matching kind falls through to the heal below.
    for (const KindRow& row : KINDS)
        if (buff == row.kind) return row.carry_out(cast);

    const double magic_pct = eng::num(entry, "heal_percent", 0.0);
    const double max_pct = eng::num(entry, "heal_max_percent", 0.0);
    // Either share alone makes the entry a heal; both are handed on, so an entry may combine them.
    if (magic_pct > 0.0 || max_pct > 0.0) {
        _heal_area(caster, heal_radius(entry), magic_pct, max_pct, eng::flag_true_only(entry, "heal_lowest"), skill_id);
        return true;
    }
    return false;
}

double duration_factor(const eng::Node* caster, const eng::Dict& entry) {
    // A skill with an output of its own keeps its time: its elements need not be listed.
    if (_skill_has_output(entry)) return 1.0;
    const std::vector<std::string> elements = element_system::skill_elements(entry);
    // Without elements there is nothing to look up, and the duration stays as written in the
    // entry.
    if (elements.empty()) return 1.0;
    return element_system::duration_multiplier(caster, elements);
}

void _refresh_cooldowns(eng::Node* caster, std::string_view keep) {
    // A node that is not a combat unit has no cooldowns to clear and is passed over.
    if (CombatUnit* u = combat_unit_of(caster)) u->clear_skill_cooldowns(keep);
}

}  // namespace game::skill_effects
