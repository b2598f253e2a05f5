/*
 * Plays a siege out turn by turn over two vectors of Fighter built from the records and a separate
 * Fighter for the lord manor. Within a turn the strikes only add to pending, then the damage
 * lands, then deaths and experience are booked, then the phase and the pool of fighting citizens
 * are renewed, and last the end is tested. Later steps read what earlier ones wrote, so this order
 * matters. Fallen monsters are reported by position, fallen citizens by uid.
 */
#include "game/siege/siege_sim.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "game/combat/combat_rules.h"
#include "game/town/build_db.h"
#include "game/town/build_state.h"

namespace game::siege_sim {

namespace {

struct Fighter {
    // Index in the array handed in, which differs from the index in the Fighter vector once an
    // entry was skipped: with records at 0 and 2, the second fighter has position 2 and index 1.
    // The pools and last_hitter use the vector index.
    int64_t position = 0;
    std::string uid;
    double hp = 0.0;
    double max_hp = 1.0;
    double attack = 0.0;
    double defense = 0.0;
    double crit = 0.0;
    double crit_damage = combat_rules::BASE_CRIT_DAMAGE;
    double attack_speed = 0.0;
    bool is_guard = false;
    double kill_exp_value = 0.0;
    bool alive = false;
    bool counted = false;   // its fall is reported (or it started dead)
    double pending = 0.0;   // damage landing at the end of the turn
    int64_t last_hitter = -1;  // index into the citizens of this turn's last strike
};

/// A record's number, finite; `fallback` for a missing, odd or endless value.
double finite(const eng::Dict& d, const char* key, double fallback) {
    const eng::Var v = d.get(key);
    if (!v.is_num() || !std::isfinite(v.as_real())) return fallback;
    return v.as_real();
}

Fighter fighter_of(const eng::Dict& r, int64_t position) {
    Fighter f;
    f.position = position;
    f.uid = !eng::text(r, "uid").empty()    ? eng::text(r, "uid")
            : !eng::text(r, "type").empty() ? eng::text(r, "type")
                                            : "m_" + std::to_string(position);
    f.max_hp = std::max(1.0, finite(r, "max_hp", finite(r, "hp", 1.0)));
    f.hp = std::clamp(finite(r, "hp", f.max_hp), 0.0, f.max_hp);
    f.attack = std::max(0.0, finite(r, "attack", 0.0));
    f.defense = std::max(0.0, finite(r, "defense", 0.0));
    f.crit = std::max(0.0, finite(r, "crit", 0.0));
    f.crit_damage = r.has("crit_damage") ? finite(r, "crit_damage", 0.0) : combat_rules::BASE_CRIT_DAMAGE;
    f.attack_speed = finite(r, "attack_speed", 0.0);
    f.is_guard = eng::flag(r, "is_guard");
    f.kill_exp_value = std::max(0.0, finite(r, "kill_exp_value", finite(r, "kill_exp", 0.0)));
    f.alive = f.hp > 0.0;
    // A fighter that starts without hit points is marked as counted at once, so it appears in
    // neither list of the dead and yields no experience.
    f.counted = !f.alive;
    return f;
}

std::vector<Fighter> fighters_of(const eng::Array& records) {
    std::vector<Fighter> out;
    for (int64_t i = 0; i < records.size(); ++i)
        if (records[i].is_dict()) out.push_back(fighter_of(records[i].as_dict(), i));
    return out;
}

/// The living fighter with the fewest hit points among `candidates` (indexes into
/// `side`); values within 0.0001 count as equal and the lower position wins. -1 for none.
int64_t weakest(const std::vector<Fighter>& side, const std::vector<int64_t>& candidates) {
    int64_t best = -1;
    for (int64_t i : candidates) {
        const Fighter& f = side[size_t(i)];
        if (!f.alive) continue;
        if (best < 0) {
            best = i;
            continue;
        }
        const Fighter& b = side[size_t(best)];
        if (f.hp < b.hp - 0.0001 || (std::abs(f.hp - b.hp) <= 0.0001 && f.position < b.position)) best = i;
    }
    return best;
}

/// One turn's damage of a strike: the expected critical, the target's defence, the
/// strikes that fit into the turn.
double strike(const Fighter& a, const Fighter& target, double dt, double base_interval) {
    if (a.attack <= 0.0) return 0.0;
    // The critical enters as an average: attack 100 with crit 0.2 and crit_damage 0.5 counts as
    // 110.
    const double raw = a.attack * (1.0 + a.crit * a.crit_damage);
    const double mitigated = combat_rules::mitigate_damage(raw, target.defense);
    // The floor of -0.95 keeps 1 + speed positive for the division below. With a base interval of
    // 1 s, speed 0.25 gives 0.8 s, so a turn of 0.5 s carries 0.625 of a strike's damage.
    const double speed = std::max(-0.95, a.attack_speed);
    const double interval = std::max(0.05, base_interval / (1.0 + speed));
    return mitigated * dt / interval;
}

// Phase 1 fields the living guards alone, phase 2 every living citizen, guards included. The same
// pool decides who strikes and who can be struck, so civilians take no damage in phase 1.
std::vector<int64_t> active_pool(const std::vector<Fighter>& citizens, int phase) {
    std::vector<int64_t> pool;
    for (size_t i = 0; i < citizens.size(); ++i)
        if (citizens[i].alive && (phase == 2 || citizens[i].is_guard)) pool.push_back(int64_t(i));
    return pool;
}

}  // namespace

double base_attack_interval() { return std::max(0.05, DEFAULT_ATTACK_INTERVAL); }

eng::Dict simulate(const eng::Array& citizen_records, const eng::Array& monster_records, const eng::Dict& settings) {
    // Set-up.
    const double dt = finite(settings, "dt", SIM_DT);
    const int64_t max_turns = std::max<int64_t>(1, int64_t(finite(settings, "max_turns", double(SIM_MAX_TURNS))));
    const double assist_rate = finite(settings, "assist_exp_rate", ASSIST_EXP_RATE);
    const double interval = finite(settings, "attack_interval", base_attack_interval());
    const std::string_view manor = BuildState::CITY_HALL_TYPE;
    std::vector<Fighter> citizens = fighters_of(citizen_records);
    std::vector<Fighter> monsters = fighters_of(monster_records);
    Fighter hall;
    hall.position = -1;
    hall.uid = std::string(HALL_UID);
    hall.max_hp = hall.hp = std::max(0.0, finite(settings, "hall_hp", build_db::get_build_hp(manor)));
    hall.defense = std::max(0.0, finite(settings, "hall_defense", build_db::get_build_defense(manor)));
    hall.attack = 0.0;
    hall.crit_damage = 0.0;
    hall.alive = hall.hp > 0.0;

    eng::Array log;
    int phase = std::any_of(citizens.begin(), citizens.end(), [](const Fighter& f) { return f.alive && f.is_guard; }) ? 1 : 2;
    if (phase == 2) log.push_back("无守卫，直接进入全民皆兵阶段");
    int phase_reached = phase;
    int64_t phase1_turns = 0;
    std::vector<int64_t> pool = active_pool(citizens, phase);
    std::vector<int64_t> all_monsters(monsters.size());
    for (size_t i = 0; i < monsters.size(); ++i) all_monsters[i] = int64_t(i);

    eng::Array dead_citizens, dead_monsters;
    eng::Dict exp_gain;
    std::string reason = "timeout";
    int64_t turn = 0;
    bool ended = false;
    for (turn = 1; turn <= max_turns; ++turn) {
        // Targets are chosen from the hit points at the start of the turn; damage lands together.
        for (int64_t c : pool) {
            // Damage already pending is not looked at, so the whole pool strikes the same monster
            // and any surplus is lost: with monsters at 10 and 50 hit points, three guards dealing
            // 20 each fell the first and leave the second untouched. The last one in pool order to
            // deal damage becomes the hitter.
            const int64_t m = weakest(monsters, all_monsters);
            if (m < 0) break;
            const double dmg = strike(citizens[size_t(c)], monsters[size_t(m)], dt, interval);
            if (dmg > 0.0) {
                monsters[size_t(m)].pending += dmg;
                monsters[size_t(m)].last_hitter = c;
            }
        }
        for (Fighter& m : monsters) {
            if (!m.alive) continue;
            // A monster about to fall this turn still strikes, as alive changes only after both
            // sides have struck. The manor becomes a target only when the pool is empty, which
            // means no citizen is left.
            const int64_t c = weakest(citizens, pool);
            if (c >= 0) citizens[size_t(c)].pending += strike(m, citizens[size_t(c)], dt, interval);
            else if (hall.alive) hall.pending += strike(m, hall, dt, interval);
            else break;
        }

        for (std::vector<Fighter>* side : {&monsters, &citizens}) {
            for (Fighter& f : *side) {
                if (f.pending > 0.0) f.hp -= f.pending;
                f.pending = 0.0;
                if (f.alive && f.hp <= 0.0) {
                    f.hp = 0.0;
                    f.alive = false;
                }
            }
        }
        if (hall.alive) {
            hall.hp -= hall.pending;
            if (hall.hp <= 0.0) {
                hall.hp = 0.0;
                hall.alive = false;
            }
        }
        hall.pending = 0.0;

        for (Fighter& m : monsters) {
            if (m.alive || m.counted) continue;
            m.counted = true;
            dead_monsters.push_back(m.position);
            // The last hitter gets the full value even if it fell in the same turn; the other
            // living members of the pool get the assist share. A kill worth 100 at rate 0.3 gives
            // 100 and 30 each. The pool is still the one from the start of the turn, so civilians
            // earn nothing in phase 1.
            if (m.last_hitter >= 0) {
                const std::string& killer = citizens[size_t(m.last_hitter)].uid;
                exp_gain.set(killer, eng::num(exp_gain, killer, 0.0) + m.kill_exp_value);
            }
            for (int64_t c : pool) {
                const Fighter& f = citizens[size_t(c)];
                if (c == m.last_hitter || !f.alive || f.uid.empty()) continue;
                exp_gain.set(f.uid, eng::num(exp_gain, f.uid, 0.0) + assist_rate * m.kill_exp_value);
            }
            m.last_hitter = -1;
        }
        for (Fighter& m : monsters) m.last_hitter = -1;
        for (Fighter& c : citizens) {
            if (c.alive || c.counted) continue;
            c.counted = true;
            dead_citizens.push_back(c.uid);
        }

        // Tested after the losses are booked, so civilians first strike, and can first be struck,
        // in the turn after the last guard fell. phase1_turns stays 0 when the guards hold to the
        // end or there were none.
        if (phase == 1 && std::none_of(citizens.begin(), citizens.end(), [](const Fighter& f) { return f.alive && f.is_guard; })) {
            phase = phase_reached = 2;
            phase1_turns = turn;
            log.push_back(eng::format("守卫全部阵亡，平民拿起武器（第 %d 回合 / %.1f 秒）", turn, double(turn) * dt));
        }
        pool = active_pool(citizens, phase);

        // The monsters are tested before the manor, so if both fall in one turn the siege is won.
        // A wave without living monsters ends this way in turn 1.
        if (std::none_of(monsters.begin(), monsters.end(), [](const Fighter& f) { return f.alive; })) {
            reason = "monsters_wiped";
            ended = true;
            break;
        }
        if (!hall.alive) {
            reason = "hall_razed";
            ended = true;
            break;
        }
    }
    if (!ended) {
        // The loop leaves turn at max_turns + 1 when it runs out, so it is put back to the number
        // of turns fought.
        turn = max_turns;
        log.push_back("战斗超时，剩余怪物撤退（守方胜）");
    }
    log.push_back(eng::format("结束：%s，共 %d 回合，到达 Phase %d", reason, turn, phase_reached));

    eng::Array citizens_alive, monsters_alive, monsters_hp;
    eng::Dict citizens_hp;
    for (const Fighter& c : citizens) {
        if (c.alive) citizens_alive.push_back(c.uid);
        citizens_hp.set(c.uid, c.hp);
    }
    for (const Fighter& m : monsters) {
        if (m.alive) monsters_alive.push_back(m.position);
        monsters_hp.push_back(m.hp);
    }
    // A timeout counts as a victory: only a razed manor makes victory false.
    return eng::Dict{
        {"dead_citizens", dead_citizens},
        {"dead_monsters", dead_monsters},
        {"phase_reached", phase_reached},
        {"phase1_turns", phase1_turns},
        {"exp_gain", exp_gain},
        {"turns", turn},
        {"log", log},
        {"victory", reason != "hall_razed"},
        {"reason", reason},
        {"citizens_alive", citizens_alive},
        {"monsters_alive", monsters_alive},
        {"citizens_hp", citizens_hp},
        {"monsters_hp", monsters_hp},
        {"hall_hp", hall.hp},
    };
}

}  // namespace game::siege_sim
