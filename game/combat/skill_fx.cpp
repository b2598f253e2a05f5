#include "game/combat/skill_fx.h"

#include <algorithm>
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

const CombatUnit* unit_of(const eng::Node* node) { return combat_unit_of(node); }

/// The owner of a unit, or null when it has none (or owns itself).
const eng::Node* owner_of(const eng::Node* node) {
    const CombatUnit* u = unit_of(node);
    const eng::Node* owner = u ? u->owner_unit() : nullptr;
    return owner == node ? nullptr : owner;
}

/// Whether `a` holds threat on `b` or has it as its target.
bool has_aggro(const eng::Node* a, const eng::Node* b) {
    if (!a || !b || skill_effects::is_dead(b)) return false;
    const CombatUnit* u = unit_of(a);
    if (!u) return false;
    return u->get_threat_score(b) > 0.0 || u->get_target() == b;
}

}  // namespace

bool is_enemy_of(const eng::Node* unit, const eng::Node* other) {
    if (!other || other == unit) return false;
    if (!unit) return true;

    const CombatUnit* ou = unit_of(other);
    const CombatUnit* uu = unit_of(unit);
    if (ou && ou->is_citizen() && _is_player_side(unit)) return false;
    if (uu && uu->is_citizen() && _is_player_side(other)) return false;
    if (uu && !uu->is_auto_target_allowed(other)) return false;

    const std::string a = _own_group(unit);
    const std::string b = _own_group(other);
    if (a.empty() || b.empty() || a != b) return true;
    if (is_party_member(unit, other)) return false;
    return is_engaged(unit, other);
}

std::vector<eng::Node*> party_members(const eng::Node* unit) {
    std::vector<eng::Node*> out;
    if (!unit) return out;
    auto add = [&out](const eng::Node* n) {
        if (n && std::find(out.begin(), out.end(), n) == out.end()) out.push_back(const_cast<eng::Node*>(n));
    };
    add(unit);
    const eng::Node* owner = owner_of(unit);
    add(owner);
    const eng::Node* lead = owner ? owner : unit;
    if (const CombatUnit* l = unit_of(lead))
        for (eng::Node* pet : l->active_pets()) add(pet);
    return out;
}

bool is_party_member(const eng::Node* a, const eng::Node* b) {
    if (!a || !b) return false;
    if (a == b) return true;
    const std::vector<eng::Node*> party = party_members(a);
    return std::find(party.begin(), party.end(), b) != party.end();
}

bool is_engaged(const eng::Node* unit, const eng::Node* other) {
    if (!unit || !other || unit == other) return false;
    for (const eng::Node* member : party_members(unit))
        if (has_aggro(member, other) || has_aggro(other, member)) return true;
    return false;
}

std::string _own_group(const eng::Node* node, int depth) {
    if (!node) return {};
    const CombatUnit* u = unit_of(node);
    if (u) {
        std::string explicit_group = u->faction_group();
        if (!explicit_group.empty()) return explicit_group;
    }
    if (depth < OWN_GROUP_MAX_DEPTH) {
        if (const eng::Node* owner = owner_of(node)) {
            std::string group = _own_group(owner, depth + 1);
            if (!group.empty()) return group;
            return eng::format("own_%d", int64_t(owner->id()));
        }
    }
    if (node->is_in_group("npc")) return "npc";
    if (node->is_in_group("player")) return "player";
    return {};
}

bool _is_player_side(const eng::Node* u) {
    if (!u) return false;
    if (u->is_in_group("player")) return true;
    const eng::Node* owner = owner_of(u);
    return owner && owner->is_in_group("player");
}

bool is_unit_body(const eng::Node* node) { return unit_of(node) != nullptr; }

bool is_targetable(const eng::Node* unit, const eng::Node* other) {
    if (!is_enemy_of(unit, other)) return false;
    const CombatUnit* o = unit_of(other);
    if (o && o->is_stealthed()) return false;
    // The one death test: a character corpse that still stands is no target either, so
    // it cannot soak up a projectile meant for the living.
    if (skill_effects::is_dead(other)) return false;
    return is_unit_body(other);
}

glm::vec3 unit_forward(const eng::Node* node) {
    const glm::vec3 fallback(0.0f, 0.0f, 1.0f);
    if (!node) return fallback;
    const CombatUnit* u = unit_of(node);
    const eng::Node3D* basis_node = u ? u->facing_model() : nullptr;
    if (!basis_node) basis_node = dynamic_cast<const eng::Node3D*>(node);
    if (!basis_node) return fallback;
    glm::vec3 z = basis_node->global_basis()[2];
    z.y = 0.0f;
    const float len2 = z.x * z.x + z.z * z.z;
    return len2 > 0.5f ? z / std::sqrt(len2) : fallback;
}

float hit_y_offset(float flight_y) { return HIT_Y_CENTER - flight_y; }

std::vector<eng::Node*> query_units(const eng::Node* from, const eng::Shape& shape, const eng::Transform3D& xform,
                                    uint32_t mask, int max_hits) {
    std::vector<eng::Node*> out;
    eng::PhysicsWorld* world = eng::PhysicsWorld::of(from);
    if (!world) return out;
    eng::ShapeQuery q;
    q.shape = shape;
    q.transform = xform;
    q.filter.mask = mask;
    q.filter.bodies = true;
    q.filter.areas = false;
    q.max_results = max_hits;
    for (eng::CollisionObject3D* body : world->intersect_shape(q))
        if (std::find(out.begin(), out.end(), body) == out.end()) out.push_back(body);
    return out;
}

double hit_skill(eng::Node* target, double phys, double magic, eng::Node* shooter, bool is_crit,
                 std::string_view skill_id) {
    if (!target) return 0.0;
    double lost = 0.0;
    if (CombatUnit* t = combat_unit_of(target))
        lost = t->take_skill_damage(phys, magic, shooter, is_crit, t->declares_skill_id() ? skill_id : std::string_view());
    notify_pet_assist(shooter, target);
    return lost;
}

double deal_damage(eng::Node* target, double phys, double magic, eng::Node* shooter, bool is_crit,
                   std::string_view skill_id) {
    const double lost = hit_skill(target, phys, magic, shooter, is_crit, skill_id);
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
    return {base_mult, false};
}

double flat_dist(const eng::Node* a, const eng::Node* b) {
    const auto* pa = dynamic_cast<const eng::Node3D*>(a);
    const auto* pb = dynamic_cast<const eng::Node3D*>(b);
    if (!pa || !pb) return std::numeric_limits<double>::infinity();
    const glm::vec3 d = pa->global_position() - pb->global_position();
    return std::sqrt(double(d.x) * d.x + double(d.z) * d.z);
}

glm::vec3 clamp_displacement(const eng::Node* unit, const glm::vec3& to,
                             const std::vector<const eng::CollisionObject3D*>& extra_exclude) {
    const auto* body = dynamic_cast<const eng::Node3D*>(unit);
    if (!body) return to;
    const glm::vec3 from = body->global_position();
    const glm::vec3 move = to - from;
    const float dist = glm::length(move);
    if (dist < 0.001f) return to;
    eng::PhysicsWorld* world = eng::PhysicsWorld::of(unit);
    if (!world) return to;

    eng::RayQuery ray;
    ray.from = from + glm::vec3(0.0f, DISPLACE_RAY_Y, 0.0f);
    ray.to = to + glm::vec3(0.0f, DISPLACE_RAY_Y, 0.0f);
    ray.filter.mask = OBSTACLE_LAYER;
    ray.filter.bodies = true;
    ray.filter.areas = false;
    if (const auto* own = dynamic_cast<const eng::CollisionObject3D*>(unit)) ray.filter.exclude.push_back(own);
    for (const eng::CollisionObject3D* other : extra_exclude)
        if (other && std::find(ray.filter.exclude.begin(), ray.filter.exclude.end(), other) == ray.filter.exclude.end())
            ray.filter.exclude.push_back(other);

    const std::optional<eng::RayHit> hit = world->cast_ray(ray);
    if (!hit) return to;
    const float allow = hit->distance - DISPLACE_MARGIN;
    if (allow <= 0.0f) return from;
    return from + (move / dist) * std::min(allow, dist);
}

}  // namespace game::skill_fx
