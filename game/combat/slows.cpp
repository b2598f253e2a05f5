/*
 * Slows live in a table keyed by unit id, outside the units: apply_slow writes a record, the speed
 * functions look it up on each call, and _tick_slows ends it through clear_slow. Record and mark
 * come and go together, except in _reset_slows, which empties only the table.
 */
#include "game/combat/slows.h"

#include <algorithm>
#include <cmath>

#include "game/base/combat_unit.h"
#include "game/base/unit_table.h"
#include "game/combat/poison.h"
#include "game/combat/skill_visuals.h"

namespace game::skill_effects {

namespace {

struct SlowRecord {
    double left = 0.0;
    double atk = 1.0;
    double move = 1.0;
};

UnitTable<SlowRecord> g_slows;

const SlowRecord* slow_of(const eng::Node* unit) { return unit ? g_slows.find(unit->id()) : nullptr; }

// NaN would pass through std::clamp, so it becomes 1.0 first; 0.0 gives 0.05.
double held(double mult) { return std::isnan(mult) ? 1.0 : std::clamp(mult, SLOW_MULT_MIN, 1.0); }

}  // namespace

void apply_slow(eng::Node* unit, double duration, double atk_mult, double move_mult) {
    // Negated so a NaN duration is refused too; it would never count down to 0.
    if (!unit || !(duration > 0.0)) return;
    g_slows[unit->id()] = SlowRecord{duration, held(atk_mult), held(move_mult)};
    _slow_mark(unit);
}

void clear_slow(eng::Node* unit) {
    if (!unit || !g_slows.erase(unit->id())) return;
    _clear_slow_mark(unit);
}

double attack_speed_mult(const eng::Node* unit) {
    const SlowRecord* s = slow_of(unit);
    return s ? s->atk : 1.0;
}

double move_speed_mult(const eng::Node* unit) {
    const SlowRecord* s = slow_of(unit);
    return s ? s->move : 1.0;
}

double slow_left(const eng::Node* unit) {
    const SlowRecord* s = slow_of(unit);
    return s ? s->left : 0.0;
}

double effective_move_speed(const eng::Node* unit) {
    const CombatUnit* u = combat_unit_of(unit);
    if (!u) return 0.0;
    // Capping follows the multiplier: 20 at 0.5 gives 10, not 6.
    const double raw = (u->move_speed() + u->_total_stat("speed") - poison::speed_slow(unit)) * move_speed_mult(unit);
    return std::min(std::max(0.0, raw), MOVE_SPEED_CAP);
}

double total_attack_speed(const eng::Node* unit) {
    const CombatUnit* u = combat_unit_of(unit);
    // A non-combat unit counts as stat 0, so unslowed it gets 1.0.
    const double stat = u ? u->_total_stat("attack_speed") : 0.0;
    return std::max(ATTACK_SPEED_FLOOR, (1.0 + stat) * attack_speed_mult(unit));
}

void _tick_slows(eng::Node* unit, double delta) {
    SlowRecord* s = unit ? g_slows.find(unit->id()) : nullptr;
    if (!s) return;
    s->left -= delta;
    // This erases the record, so s must not be used afterwards.
    if (s->left <= 0.0) clear_slow(unit);
}

void _reset_slows() { g_slows.clear(); }

}  // namespace game::skill_effects
