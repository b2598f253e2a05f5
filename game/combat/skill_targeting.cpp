/*
 * Answers whom a skill reaches by filtering a grid lookup. The radius searches gather a rough
 * candidate list from the tree's UnitGrid, then keep the units that pass the death test, the exact
 * flat distance and, where one applies, the hostility or friendliness rule. The target-mode
 * functions read a skill's entry and choose one of those searches; the support pre-check runs them
 * too, after or beside tests of what the caster or the target has left. Overloads that take a list
 * append to it and do not clear it. The only state kept here is the pool of borrowed lists.
 */
#include "game/combat/skill_targeting.h"

#include <algorithm>
#include <cmath>
#include "engine/core/scene_tree.h"
#include "engine/core/text_reading.h"
#include "engine/core/scratch_lists.h"
#include "engine/scene/node3d.h"
#include "game/base/combat_unit.h"
#include "game/base/unit_grid.h"
#include "game/combat/control_effects.h"
#include "game/combat/skill_fx.h"

namespace game::skill_effects {

namespace {

// Null for a missing node and for one that is no Node3D. Being inside the tree is not tested here.
const eng::Node3D* placed(const eng::Node* n) { return dynamic_cast<const eng::Node3D*>(n); }

/// Lists the searches below borrow, kept across calls.
eng::ScratchLists<eng::Node*> g_unit_lists;

/// The members of "player" then "npc", each once, that have a place in the world and may
/// stand within `radius` of `around` (a few just beyond it may come too), in that order.
eng::ScratchLists<eng::Node*>::Lease units_near(const eng::Node* around, double radius) {
    // Stays empty when the unit is missing, outside a tree or without a position, so callers loop
    // over nothing instead of testing for failure.
    auto list = g_unit_lists.lease();
    eng::SceneTree* tree = around ? around->tree() : nullptr;
    if (const eng::Node3D* at = placed(around); tree && at) UnitGrid::of(*tree).gather(at->global_position(), radius, *list);
    return list;
}

// The exact test after the grid's rough gathering. A missing unit is infinitely far, so it fails
// for every finite radius.
bool within(const eng::Node* a, const eng::Node* b, double radius) { return skill_fx::flat_dist(a, b) <= radius; }

/// The flat direction from `from` to `to` and its length.
glm::vec3 flat_offset(const eng::Node* from, const eng::Node* to) {
    // Both casts are used unchecked, so both nodes must be placed. The callers pass a caster and
    // units that enemies_in_radius found for it, and that search finds nobody for a caster without
    // a place.
    glm::vec3 d = placed(to)->global_position() - placed(from)->global_position();
    d.y = 0.0f;
    return d;
}

// Shared body of the hit point and mana searches; `mana` picks which pair of readings is compared.
std::vector<eng::Node*> allies_missing(const eng::Node* caster, double radius, bool exclude_caster, bool mana) {
    std::vector<eng::Node*> out;
    for (eng::Node* ally : allies_in_radius(caster, radius)) {
        if (exclude_caster && ally == caster) continue;
        const double max = mana ? _max_mana_of(ally) : _max_hp_of(ally);
        const double now = mana ? _unit_mana(ally) : _unit_hp(ally);
        // A unit with no maximum is left out, and the 0.01 slack ignores tiny remainders: with a
        // maximum of 100, a unit at 99.995 counts as full and one at 99.9 is listed.
        if (max > 0.0 && now < max - 0.01) out.push_back(ally);
    }
    return out;
}

}  // namespace

bool is_dead(const eng::Node* unit) {
    if (!unit) return true;
    // A node that is no combat unit has no death to report and counts as alive.
    const CombatUnit* u = combat_unit_of(unit);
    return u && u->is_dead();
}

void enemies_in_radius(const eng::Node* unit, double radius, std::vector<eng::Node*>& out) {
    if (!placed(unit) || !unit->is_inside_tree()) return;
    // The scan may return the unit itself; is_enemy_of refuses that pair, so no separate test is
    // needed.
    const auto near = units_near(unit, radius);
    for (eng::Node* other : *near)
        if (!is_dead(other) && within(unit, other, radius) && skill_fx::is_enemy_of(unit, other)) out.push_back(other);
}

std::vector<eng::Node*> enemies_in_radius(const eng::Node* unit, double radius) {
    std::vector<eng::Node*> out;
    enemies_in_radius(unit, radius, out);
    return out;
}

bool any_enemy_in_radius(const eng::Node* unit, double radius) {
    // units_near borrows a second list while this one is still held, so the pool must be able to
    // lend several at once.
    const auto found = g_unit_lists.lease();
    enemies_in_radius(unit, radius, *found);
    return !found->empty();
}

std::vector<eng::Node*> allies_in_radius(const eng::Node* unit, double radius) {
    std::vector<eng::Node*> out;
    allies_in_radius(unit, radius, out);
    return out;
}

void allies_in_radius(const eng::Node* unit, double radius, std::vector<eng::Node*>& out) {
    if (!placed(unit)) return;
    // `c` is the candidate and `unit` the caster. The party rule behind is_friendly_to is not
    // symmetric, so swapping them can change the answer.
    auto add = [&](eng::Node* c) {
        if (!is_dead(c) && within(unit, c, radius) && is_friendly_to(c, unit)) out.push_back(c);
    };
    // Added ahead of the scan so that the caster leads the list even when it is in neither group.
    // It passes the same tests, so a dead caster is not listed, and the loop below skips it to
    // avoid a second entry.
    add(const_cast<eng::Node*>(unit));
    const auto near = units_near(unit, radius);
    for (eng::Node* n : *near)
        if (n != unit) add(n);
}

std::vector<eng::Node*> units_in_radius(const eng::Node* unit, double radius) {
    std::vector<eng::Node*> out;
    if (!placed(unit)) return out;
    const auto near = units_near(unit, radius);
    for (eng::Node* other : *near)
        if (other != unit && !is_dead(other) && within(unit, other, radius)) out.push_back(other);
    return out;
}

bool is_friendly_to(const eng::Node* candidate, const eng::Node* caster) {
    if (!placed(candidate) || is_dead(candidate)) return false;
    if (candidate == caster) return true;
    // Asked from the candidate's side: a clone's party holds its caster, but the caster's party
    // does not hold the clone. Coming before the engagement test, it keeps party members friendly
    // even while one holds threat on the other.
    if (skill_fx::is_party_member(candidate, caster)) return true;
    if (skill_fx::is_engaged(caster, candidate)) return false;
    return true;
}

eng::Node* nearest_frontal_enemy(const eng::Node* unit, double reach) {
    const glm::vec3 facing = skill_fx::unit_forward(unit);
    eng::Node* best = nullptr;
    double best_dist = 0.0;
    const auto enemies = g_unit_lists.lease();
    enemies_in_radius(unit, reach, *enemies);
    for (eng::Node* enemy : *enemies) {
        const glm::vec3 d = flat_offset(unit, enemy);
        const double dist = std::sqrt(double(d.x) * d.x + double(d.z) * d.z);
        // A negative dot product means more than 90 degrees off the facing. With facing (0, 0, 1),
        // an enemy at offset (3, 0, -1) gives -1 and is skipped, while one at (3, 0, 0) gives 0
        // and stays. Within 0.01 the direction means nothing, so such a unit counts as in front.
        if (dist > 0.01 && glm::dot(d, facing) < 0.0f) continue;
        if (!best || dist < best_dist) {
            best = enemy;
            best_dist = dist;
        }
    }
    return best;
}

double melee_reach_of(const eng::Node* unit) {
    const CombatUnit* u = combat_unit_of(unit);
    const double reach = u ? u->attack_range() + u->_total_stat("melee_range") : 0.0;
    // With 1.0 as the first argument, std::max also yields 1.0 for a NaN reach, because the
    // comparison is false.
    return std::max(1.0, reach);
}

double cast_reach(const eng::Node* caster, const eng::Dict& entry) {
    const double range = eng::num(entry, "cast_range", 0.0);
    // A zero, negative or NaN range falls back to the melee reach.
    return range > 0.0 ? range : melee_reach_of(caster);
}

double mode_radius(const eng::Dict& entry) {
    const eng::TextReading mode = eng::text_in_place(entry, "target_mode", MODE_ENEMY);
    if (mode == MODE_SELF_ENEMIES) return eng::num(entry, "forbid_heal_radius", 4.0);
    if (mode == MODE_SELF_ALLIES || mode == MODE_SELF_ALLY_LOWEST) {
        // The first key present decides, whatever the buff: cleanse_radius 5 together with
        // mana_gift_radius 7 gives 5.
        for (const char* key : {"cleanse_radius", "mana_gift_radius"})
            if (entry.has(key)) return eng::num(entry, key, 4.0);
        return eng::num(entry, "transfusion_radius", 4.0);
    }
    if (mode == MODE_SELF_UNITS) return eng::num(entry, "self_destruct_radius", 8.0);
    if (mode == MODE_CONE) return eng::num(entry, "cone_distance", 5.0);
    return 0.0;
}

std::vector<eng::Node*> skill_targets(const eng::Node* caster, const eng::Dict& entry) {
    std::vector<eng::Node*> out;
    skill_targets(caster, entry, out);
    return out;
}

void skill_targets(const eng::Node* caster, const eng::Dict& entry, std::vector<eng::Node*>& out) {
    if (!caster) return;
    auto add = [&](const std::vector<eng::Node*>& found) { out.insert(out.end(), found.begin(), found.end()); };
    const eng::TextReading mode = eng::text_in_place(entry, "target_mode", MODE_ENEMY);
    if (mode == MODE_ENEMY) {
        if (eng::Node* target = _enemy_target(caster, entry)) out.push_back(target);
        return;
    }
    if (mode == MODE_CONE) return _cone_enemies(caster, entry, out);
    if (mode == MODE_SELF_ENEMIES) return enemies_in_radius(caster, eng::num(entry, "forbid_heal_radius", 4.0), out);
    if (mode == MODE_SELF_ALLIES) return add(_allies_with_debuff(caster, eng::num(entry, "cleanse_radius", 4.0)));
    if (mode == MODE_SELF_ALLY_LOWEST) {
        // The buff chooses the search in this mode, and an unknown buff yields nobody. Gift and
        // transfusion leave the caster out, cleansing includes it. The whole list is returned, not
        // just its lowest member.
        const std::string buff = eng::text(entry, "buff");
        if (buff == "cleanse") return add(_allies_with_debuff(caster, eng::num(entry, "cleanse_radius", 4.0)));
        if (buff == "mana_gift") return add(_allies_missing_mana(caster, eng::num(entry, "mana_gift_radius", 4.0), true));
        if (buff == "transfusion") return add(_allies_missing_hp(caster, eng::num(entry, "transfusion_radius", 4.0), true));
        return;
    }
    if (mode == MODE_SELF_UNITS) return add(units_in_radius(caster, eng::num(entry, "self_destruct_radius", 8.0)));
}

bool has_skill_target(const eng::Node* caster, const eng::Dict& entry) {
    // These buffs need more than a unit in range, so they are judged before the general search at
    // the end.
    const eng::TextReading buff = eng::text_in_place(entry, "buff");
    if (buff == "mana_gift") return _unit_mana(caster) > 0.0 && !skill_targets(caster, entry).empty();
    if (buff == "transfusion") return _unit_hp(caster) > 1.0 && !skill_targets(caster, entry).empty();
    if (buff == "self_destruct") {
        const double max = _max_hp_of(caster);
        // With the default limit, 30 of 100 hit points is 0.3, above 0.25, so the answer is no; 25
        // of 100 goes on to look for units. A caster with no maximum skips this test.
        if (max > 0.0 && _unit_hp(caster) / max > eng::num(entry, "ai_hp_below", 0.25)) return false;
        return !units_in_radius(caster, eng::num(entry, "self_destruct_radius", 8.0)).empty();
    }
    if (buff == "execute") {
        const eng::Node* t = _enemy_target(caster, entry);
        const double max = _max_hp_of(t);
        // Only the nearest frontal enemy is judged: when it is too healthy the answer is no, even
        // if a weaker one stands farther off.
        return t && max > 0.0 && _unit_hp(t) / max <= eng::num(entry, "execute_hp_max", 0.3);
    }
    if (buff == "mana_burn" || buff == "mana_drain") {
        const eng::Node* t = _enemy_target(caster, entry);
        return t && _unit_mana(t) > 0.0;
    }
    if (buff == "life_drain") {
        const eng::Node* t = _enemy_target(caster, entry);
        return t && _unit_hp(t) > 0.0;
    }
    auto found = g_unit_lists.lease();
    skill_targets(caster, entry, *found);
    return !found->empty();
}

eng::Node* _enemy_target(const eng::Node* caster, const eng::Dict& entry) {
    // The floor widens tiny ranges: a cast_range of 0.2 searches 0.5.
    return nearest_frontal_enemy(caster, std::max(0.5, cast_reach(caster, entry)));
}

std::vector<eng::Node*> _cone_enemies(const eng::Node* caster, const eng::Dict& entry) {
    std::vector<eng::Node*> out;
    _cone_enemies(caster, entry, out);
    return out;
}

void _cone_enemies(const eng::Node* caster, const eng::Dict& entry, std::vector<eng::Node*>& out) {
    const double distance = std::max(0.5, eng::num(entry, "cone_distance", 5.0));
    double angle = eng::num(entry, "cone_angle", 120.0);
    // std::clamp would let NaN through, so that case is replaced first.
    angle = std::isnan(angle) ? 120.0 : std::clamp(angle, 1.0, 360.0);
    auto enemies = g_unit_lists.lease();
    enemies_in_radius(caster, distance, *enemies);
    if (angle >= 360.0) {
        out.insert(out.end(), enemies->begin(), enemies->end());
        return;
    }
    const glm::vec3 facing = skill_fx::unit_forward(caster);
    // Angles are compared by cosine, which relies on a facing of length 1. For 120 degrees the
    // limit is cos 60 = 0.5: an enemy 45 degrees off (0.71) is in, one 70 degrees off (0.34) is
    // out. Above 180 degrees the limit turns negative and admits units partly behind.
    const double min_cos = std::cos(angle * 0.5 * M_PI / 180.0);
    for (eng::Node* enemy : *enemies) {
        const glm::vec3 d = flat_offset(caster, enemy);
        const double len = std::sqrt(double(d.x) * d.x + double(d.z) * d.z);
        // The distance test comes first, so a unit on the same spot is taken without dividing by
        // zero.
        if (len <= 0.01 || double(glm::dot(d, facing)) / len >= min_cos) out.push_back(enemy);
    }
}

std::vector<eng::Node*> _allies_missing_hp(const eng::Node* caster, double radius, bool exclude_caster) {
    return allies_missing(caster, radius, exclude_caster, false);
}

std::vector<eng::Node*> _allies_missing_mana(const eng::Node* caster, double radius, bool exclude_caster) {
    return allies_missing(caster, radius, exclude_caster, true);
}

std::vector<eng::Node*> _allies_with_debuff(const eng::Node* caster, double radius) {
    std::vector<eng::Node*> out;
    for (eng::Node* ally : allies_in_radius(caster, radius))
        if (has_debuff(ally)) out.push_back(ally);
    return out;
}

eng::Node* _lowest_hp_unit(const std::vector<eng::Node*>& units) {
    eng::Node* best = nullptr;
    double best_fraction = 2.0;
    for (eng::Node* u : units) {
        if (is_dead(u)) continue;
        const double max = _max_hp_of(u);
        // Written as a negation so that a NaN maximum is skipped too.
        if (!(max > 0.0)) continue;
        // Shares decide, not points: 50 of 200 (0.25) is chosen before 30 of 100 (0.3).
        const double fraction = _unit_hp(u) / max;
        if (fraction < best_fraction) {
            best = u;
            best_fraction = fraction;
        }
    }
    return best;
}

eng::Node* _lowest_mana_unit(const std::vector<eng::Node*>& units) {
    eng::Node* best = nullptr;
    double best_mana = 0.0;
    for (eng::Node* u : units) {
        if (is_dead(u)) continue;
        const double mana = _unit_mana(u);
        // The first living unit is taken whatever its mana. After that points decide, not shares:
        // 10 of 20 is chosen before 50 of 500.
        if (!best || mana < best_mana) {
            best = u;
            best_mana = mana;
        }
    }
    return best;
}

double _unit_hp(const eng::Node* unit) {
    const CombatUnit* u = combat_unit_of(unit);
    return u ? u->hp() : 0.0;
}

double _unit_mana(const eng::Node* unit) {
    const CombatUnit* u = combat_unit_of(unit);
    return u ? u->mana() : 0.0;
}

double _max_hp_of(const eng::Node* unit) {
    const CombatUnit* u = combat_unit_of(unit);
    return u ? u->_total_max_hp() : 0.0;
}

double _max_mana_of(const eng::Node* unit) {
    const CombatUnit* u = combat_unit_of(unit);
    return u ? u->_total_max_mana() : 0.0;
}

double _stat(const eng::Node* unit, std::string_view key) {
    const CombatUnit* u = combat_unit_of(unit);
    return u ? u->_total_stat(key) : 0.0;
}

std::optional<glm::vec3> _unit_ground_pos(const eng::Node* unit) {
    const eng::Node3D* p = placed(unit);
    if (!p) return std::nullopt;
    // The node's own position, height included; nothing is projected onto the ground.
    return p->global_position();
}

}  // namespace game::skill_effects
