/*
 * Compares unit bodies in the horizontal plane, either moving two overlapping ones apart or
 * reporting the gap between them. Both radii come from scaled_radius, which turns unusable values
 * into 0, and the push and the gap each test for that 0 before using a radius. Nothing is kept
 * between calls: each works from the nodes' current positions.
 */
#include "game/npc/unit_push.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/physics/character_body_3d.h"
#include "game/base/combat_unit.h"
#include "game/combat/skill_fx.h"

namespace game::unit_push {

namespace {

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

/// One of the unit's radii times the body node's own horizontal scale, never negative.
double scaled_radius(const eng::Node* unit, double (CombatUnit::*radius)() const) {
    const CombatUnit* role = combat_unit_of(unit);
    const auto* body = dynamic_cast<const eng::Node3D*>(unit);
    if (!role || !body) return FALLBACK_R;
    // The absolute value lets a mirrored body keep its size: a radius of 0.4 at x scale -2 gives
    // 0.8.
    const double r = (role->*radius)() * std::abs(double(body->scale().x));
    return std::isfinite(r) && r > 0.0 ? r : 0.0;
}

}  // namespace

double radius_of(const eng::Node* unit) { return scaled_radius(unit, &CombatUnit::push_radius); }

double reach_radius_of(const eng::Node* unit) { return scaled_radius(unit, &CombatUnit::reach_radius); }

void separate_from_player(eng::Node* unit, eng::Node* player) {
    auto* u = dynamic_cast<eng::Node3D*>(unit);
    auto* p = dynamic_cast<eng::Node3D*>(player);
    if (!u || !p || u == p) return;
    if (const CombatUnit* role = combat_unit_of(player); role && role->is_dead()) return;
    const double ru = radius_of(unit), rp = radius_of(player);
    if (ru <= 0.0 || rp <= 0.0) return;

    // Both positions are read before either body moves, so the two goals come from the same state.
    const glm::vec3 up = u->global_position(), pp = p->global_position();
    const glm::vec3 d = flat(up - pp);
    const double dist = glm::length(d);
    const double rr = ru + rp + MARGIN;
    if (dist >= rr) return;
    // Bodies on the same spot part along +x.
    const glm::vec3 dir = dist < 0.0001 ? glm::vec3(1.0f, 0.0f, 0.0f) : d / float(dist);

    double player_speed = 0.0;
    if (const auto* walker = dynamic_cast<const eng::CharacterBody3D*>(player))
        player_speed = glm::length(flat(walker->velocity));
    // A player that is no CharacterBody3D has speed 0 here and so counts as standing.
    const double share = player_speed > STILL_SPEED ? NPC_RATIO : 1.0;

    // With radii 0.4 and 0.5, rr is 0.92; at a distance of 0.72 the step is 0.2, split 0.14 and
    // 0.06 when the player moves.
    const double step = std::min(rr - dist, OVERLAP_CAP);
    const glm::vec3 unit_goal = up + dir * float(step * share);
    const glm::vec3 player_goal = pp - dir * float(step * (1.0 - share));
    // The clamp keeps each body out of the walls; the goals keep their own heights.
    u->set_global_position(skill_fx::clamp_displacement(unit, unit_goal));
    if (share < 1.0) p->set_global_position(skill_fx::clamp_displacement(player, player_goal));
}

double reach_gap(const eng::Node* a, const eng::Node* b) {
    const auto* na = dynamic_cast<const eng::Node3D*>(a);
    const auto* nb = dynamic_cast<const eng::Node3D*>(b);
    if (!na || !nb) return std::numeric_limits<double>::infinity();
    const double dist = glm::length(flat(na->global_position() - nb->global_position()));
    const double ra = reach_radius_of(a), rb = reach_radius_of(b);
    if (ra <= 0.0 || rb <= 0.0) return dist;
    // Centres 2 apart with radii 0.5 and 0.4 leave a gap of 1.1; overlapping surfaces give 0
    // rather than a negative gap.
    return std::max(0.0, dist - ra - rb);
}

}  // namespace game::unit_push
