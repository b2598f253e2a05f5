/*
 * Decides which units may be hit and delivers the hits. is_enemy_of weighs citizens, group names,
 * party and threat, and is_targetable narrows its answer to living units out of stealth. The shape
 * queries only collect bodies and do not judge hostility, so that choice is left to the caller.
 * Damage passes through hit_skill, which deal_damage wraps to add the poison and burn follow-ups.
 * Nothing is remembered between calls except the room of one scratch list per thread.
 */
#include "game/combat/skill_fx.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/core/format.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/node3d.h"
#include "game/combat/burn.h"
#include "game/combat/poison.h"
#include "game/combat/skill_targeting.h"

namespace game::skill_fx {

namespace {

/// A node with its unit role, found once: the hostility rule is asked for every pair of
/// units many times a frame, and finding the role is the costly part of it.
struct Unit {
    const eng::Node* node = nullptr;
    // Null for a node that is no combat unit; the helpers below test it before use. Both pointers
    // are borrowed for the length of a call.
    const CombatUnit* role = nullptr;
};

Unit as_unit(const eng::Node* node) { return {node, combat_unit_of(node)}; }

/// The owner of a unit, or null when it has none (or owns itself).
const eng::Node* owner_of(const Unit& u) {
    const eng::Node* owner = u.role ? u.role->owner_unit() : nullptr;
    // A unit that names itself as owner counts as unowned, so it is treated as its own lead.
    return owner == u.node ? nullptr : owner;
}

/// The unit, its owner and the lead's active pets, each once (at most five).
struct Party {
    // add ignores whoever comes after the fifth place, so the unit and its lead have to be entered
    // before the pets.
    std::array<Unit, 5> members;
    int count = 0;

    void add(const Unit& u) {
        if (!u.node || count == int(members.size())) return;
        // Repeats are normal here: an unowned unit is its own lead, and a pet turns up again among
        // its owner's active pets.
        for (int i = 0; i < count; ++i)
            if (members[size_t(i)].node == u.node) return;
        members[size_t(count++)] = u;
    }
    bool holds(const eng::Node* node) const {
        for (int i = 0; i < count; ++i)
            if (members[size_t(i)].node == node) return true;
        return false;
    }
};

// Climbs one step of ownership only. For a pet P whose owner O has the active pets P and Q, the
// party is P, O, Q.
Party party_of(const Unit& u) {
    Party party;
    if (!u.node) return party;
    party.add(u);
    const eng::Node* owner = owner_of(u);
    const Unit lead = owner ? as_unit(owner) : u;
    party.add(lead);
    if (lead.role)
        for (eng::Node* pet : lead.role->active_pets())
            if (pet) party.add(as_unit(pet));
    return party;
}

/// Whether `a` holds threat on `b` or has it as its target.
bool has_aggro(const Unit& a, const Unit& b) {
    // Looks in one direction only, from a to b; engaged asks both ways. A dead b is not fought any
    // more, even if a still has threat on it.
    if (!a.node || !b.node || !a.role) return false;
    if (b.role && b.role->is_dead()) return false;
    return a.role->get_threat_score(b.node) > 0.0 || a.role->get_target() == b.node;
}

// One fighting member is enough to engage the whole party. The other side is taken as a single
// unit, without its own party.
bool engaged(const Party& party, const Unit& other) {
    for (int i = 0; i < party.count; ++i) {
        const Unit& member = party.members[size_t(i)];
        if (has_aggro(member, other) || has_aggro(other, member)) return true;
    }
    return false;
}

// Tries the unit's own faction first, then the owner's group, then a name made from the owner's
// id, and last the scene groups. Two pets of a groupless owner with id 12 both get "own_12" and so
// count as one group.
std::string own_group(const Unit& u, int depth) {
    if (!u.node) return {};
    if (u.role) {
        std::string explicit_group = u.role->faction_group();
        if (!explicit_group.empty()) return explicit_group;
    }
    // The depth limit ends the recursion when ownership runs in a circle, such as two units owning
    // each other.
    if (depth < OWN_GROUP_MAX_DEPTH) {
        if (const eng::Node* owner = owner_of(u)) {
            std::string group = own_group(as_unit(owner), depth + 1);
            if (!group.empty()) return group;
            return eng::format("own_%d", int64_t(owner->id()));
        }
    }
    // Tested before "player", so a node in both scene groups counts as "npc".
    if (u.node->is_in_group("npc")) return "npc";
    if (u.node->is_in_group("player")) return "player";
    return {};
}

bool player_side(const Unit& u) {
    if (!u.node) return false;
    if (u.node->is_in_group("player")) return true;
    const eng::Node* owner = owner_of(u);
    return owner && owner->is_in_group("player");
}

}  // namespace

bool is_enemy_of(const eng::Node* unit, const eng::Node* other) {
    if (!other || other == unit) return false;
    // Without a unit to judge from, every other node counts as an enemy.
    if (!unit) return true;

    const Unit u = as_unit(unit);
    const Unit o = as_unit(other);
    // Citizens and the player's side spare each other in both directions. This must come before
    // the group comparison, which would call them enemies for having different groups.
    if (o.role && o.role->is_citizen() && player_side(u)) return false;
    if (u.role && u.role->is_citizen() && player_side(o)) return false;
    // Only the asking unit's rule is consulted, so the answer can differ when the two are swapped.
    if (u.role && !u.role->is_auto_target_allowed(other)) return false;

    const std::string a = own_group(u, 0);
    const std::string b = own_group(o, 0);
    // An unknown group is hostile, as is a different one. Only units sharing a group go on to the
    // party and threat tests: two "npc" units are at peace until the first one's party and the
    // second are engaged.
    if (a.empty() || b.empty() || a != b) return true;
    const Party party = party_of(u);
    // Party comes before threat, so members stay friends even if one has the other as its target.
    if (party.holds(other)) return false;
    return engaged(party, o);
}

std::vector<eng::Node*> party_members(const eng::Node* unit) {
    // The order is the unit itself, its lead if that is another unit, then the lead's pets. A null
    // unit gives an empty list.
    const Party party = party_of(as_unit(unit));
    std::vector<eng::Node*> out;
    for (int i = 0; i < party.count; ++i) out.push_back(const_cast<eng::Node*>(party.members[size_t(i)].node));
    return out;
}

bool is_party_member(const eng::Node* a, const eng::Node* b) {
    if (!a || !b) return false;
    if (a == b) return true;
    return party_of(as_unit(a)).holds(b);
}

bool is_engaged(const eng::Node* unit, const eng::Node* other) {
    if (!unit || !other || unit == other) return false;
    return engaged(party_of(as_unit(unit)), as_unit(other));
}

std::string _own_group(const eng::Node* node, int depth) { return own_group(as_unit(node), depth); }

bool _is_player_side(const eng::Node* u) { return player_side(as_unit(u)); }

bool is_unit_body(const eng::Node* node) { return combat_unit_of(node) != nullptr; }

bool is_targetable(const eng::Node* unit, const eng::Node* other) {
    if (!is_enemy_of(unit, other)) return false;
    const CombatUnit* o = combat_unit_of(other);
    // is_enemy_of can call a node without a unit role hostile; here such a node is ruled out.
    if (!o || o->is_stealthed()) return false;
    // The one death test: a character corpse that still stands is no target either, so
    // it cannot soak up a projectile meant for the living.
    return !o->is_dead();
}

glm::vec3 unit_forward(const eng::Node* node) {
    const glm::vec3 fallback(0.0f, 0.0f, 1.0f);
    if (!node) return fallback;
    const CombatUnit* u = combat_unit_of(node);
    // The facing model is preferred over the body, whose own basis serves only when there is no
    // model.
    const eng::Node3D* basis_node = u ? u->facing_model() : nullptr;
    if (!basis_node) basis_node = dynamic_cast<const eng::Node3D*>(node);
    if (!basis_node) return fallback;
    glm::vec3 z = basis_node->global_basis()[2];
    z.y = 0.0f;
    const float len2 = z.x * z.x + z.z * z.z;
    // Falls back when too little of the axis is left after flattening. An unscaled axis tilted 60
    // degrees from the horizontal keeps a squared length of 0.25 and gives +Z; one tilted 30
    // degrees keeps 0.75 and is normalised.
    return len2 > 0.5f ? z / std::sqrt(len2) : fallback;
}

float hit_y_offset(float flight_y) { return HIT_Y_CENTER - flight_y; }

std::vector<eng::Node*> query_units(const eng::Node* from, const eng::Shape& shape, const eng::Transform3D& xform,
                                    uint32_t mask, int max_hits) {
    std::vector<eng::Node*> out;
    query_units_into(out, from, shape, xform, mask, max_hits);
    return out;
}

void query_units_into(std::vector<eng::Node*>& out, const eng::Node* from, const eng::Shape& shape,
                      const eng::Transform3D& xform, uint32_t mask, int max_hits) {
    // Cleared before the world is looked up, so a caller's reused list does not show old hits when
    // there is no world.
    out.clear();
    eng::PhysicsWorld* world = eng::PhysicsWorld::of(from);
    if (!world) return;
    eng::ShapeQuery q;
    q.shape = shape;
    q.transform = xform;
    q.filter.mask = mask;
    q.filter.bodies = true;
    q.filter.areas = false;
    // The limit applies to the world's answer before repeats are removed, so the caller may get
    // fewer units than this.
    q.max_results = max_hits;
    // The world's answer goes through a kept list too (nothing runs between filling and reading it).
    static thread_local std::vector<eng::CollisionObject3D*> bodies = [] {
        std::vector<eng::CollisionObject3D*> room;
        room.reserve(64);  // a crowd's worth, so the first big area hit finds it grown
        return room;
    }();
    world->intersect_shape(q, bodies);
    // A body reported more than once is kept once, otherwise a caller looping over the list would
    // hit it repeatedly.
    for (eng::CollisionObject3D* body : bodies)
        if (std::find(out.begin(), out.end(), body) == out.end()) out.push_back(body);
    // Drops the pointers so none outlives its body in the static list; the vector keeps its
    // capacity.
    bodies.clear();
}

double hit_skill(eng::Node* target, double phys, double magic, eng::Node* shooter, bool is_crit,
                 std::string_view skill_id) {
    if (!target) return 0.0;
    double lost = 0.0;
    // The skill id is passed on only to a target that declares it takes one; the others get an
    // empty text.
    if (CombatUnit* t = combat_unit_of(target))
        lost = t->take_skill_damage(phys, magic, shooter, is_crit, t->declares_skill_id() ? skill_id : std::string_view());
    // Runs even when the hit took nothing, so pets join in on a target that lost no health.
    notify_pet_assist(shooter, target);
    return lost;
}

double deal_damage(eng::Node* target, double phys, double magic, eng::Node* shooter, bool is_crit,
                   std::string_view skill_id) {
    const double lost = hit_skill(target, phys, magic, shooter, is_crit, skill_id);
    // The follow-ups need a hit that really took something. Poison is then handed the phys that
    // was asked for, not the amount lost.
    if (lost > 0.0) {
        poison::on_physical_damage(shooter, target, phys);
        burn::on_fire_damage(shooter, target, skill_id);
    }
    return lost;
}

void notify_pet_assist(eng::Node* shooter, eng::Node* target) {
    if (!shooter || !target || shooter == target || !is_unit_body(target)) return;
    if (CombatUnit* s = combat_unit_of(shooter)) s->notify_pets_attack_target(target);
}

CritRoll roll_crit(eng::Node* shooter, double base_mult, eng::Node* target) {
    if (CombatUnit* s = combat_unit_of(shooter)) return s->roll_crit_damage(base_mult, target);
    // A shooter without a unit role cannot crit, and the multiplier comes back unchanged.
    return {base_mult, false};
}

double flat_dist(const eng::Node* a, const eng::Node* b) {
    const auto* pa = dynamic_cast<const eng::Node3D*>(a);
    const auto* pb = dynamic_cast<const eng::Node3D*>(b);
    // Infinity makes a test of the form "distance <= range" fail when either node has no position.
    if (!pa || !pb) return std::numeric_limits<double>::infinity();
    const glm::vec3 d = pa->global_position() - pb->global_position();
    // Height is left out: an offset of (3, 5, 4) gives 5.
    return std::sqrt(double(d.x) * d.x + double(d.z) * d.z);
}

glm::vec3 clamp_displacement(const eng::Node* unit, const glm::vec3& to,
                             const std::vector<const eng::CollisionObject3D*>& extra_exclude) {
    const auto* body = dynamic_cast<const eng::Node3D*>(unit);
    if (!body) return to;
    const glm::vec3 from = body->global_position();
    const glm::vec3 move = to - from;
    const float dist = glm::length(move);
    // Also keeps the division by dist further down away from zero.
    if (dist < 0.001f) return to;
    eng::PhysicsWorld* world = eng::PhysicsWorld::of(unit);
    if (!world) return to;

    eng::RayQuery ray;
    // Both ends are raised by the same height, so the ray runs parallel to the move and its hit
    // distance can be used along the move itself.
    ray.from = from + glm::vec3(0.0f, DISPLACE_RAY_Y, 0.0f);
    ray.to = to + glm::vec3(0.0f, DISPLACE_RAY_Y, 0.0f);
    ray.filter.mask = OBSTACLE_LAYER;
    ray.filter.bodies = true;
    ray.filter.areas = false;
    // The unit's own body is excluded so that it cannot block its own move.
    if (const auto* own = dynamic_cast<const eng::CollisionObject3D*>(unit)) ray.filter.exclude.push_back(own);
    for (const eng::CollisionObject3D* other : extra_exclude)
        if (other && std::find(ray.filter.exclude.begin(), ray.filter.exclude.end(), other) == ray.filter.exclude.end())
            ray.filter.exclude.push_back(other);

    const std::optional<eng::RayHit> hit = world->cast_ray(ray);
    if (!hit) return to;
    // Stops short of the obstacle by the margin: with one 3 units along a move of 5, the unit
    // travels 3 less the margin. If the obstacle is within the margin, it stays where it is.
    const float allow = hit->distance - DISPLACE_MARGIN;
    if (allow <= 0.0f) return from;
    return from + (move / dist) * std::min(allow, dist);
}

}  // namespace game::skill_fx
