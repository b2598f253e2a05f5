// The player's buildings from a character's side: a building close in front of it on the
// way to its target is struck until the way is open, a character without a target seeks
// out the nearest building in sight, and a town guard hurries to a building under attack.
// Citizens, the apprentice knight and the player's side never break buildings.

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/core/scratch_lists.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/physics_world.h"
#include "game/combat/skill_fx.h"
#include "game/npc/npc.h"
#include "game/town_bodies/building_body.h"

namespace game {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr const char* BUILD_GROUP = "build";
/// The probe runs this high above the feet, and starts this far behind the body.
constexpr float PROBE_HEIGHT = 1.0f;
constexpr float PROBE_BACK = 0.6f;
constexpr float PROBE_MIN_FLAT = 0.5f;
constexpr int PROBE_CASTS = 4;
constexpr float PROBE_STEP_PAST = 0.02f;
constexpr uint32_t OBSTACLE_LAYER = 1;

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

double flat_distance(const glm::vec3& a, const glm::vec3& b) { return glm::length(flat(a - b)); }

bool in_build_group(const eng::Node* node) { return node && node->is_in_group(BUILD_GROUP); }

// Every chasing character probes for buildings each step: the probes' lists are kept.
eng::ScratchLists<const eng::CollisionObject3D*> g_exclude_lists;
eng::ScratchLists<eng::Node*> g_node_lists;

// A building counts while it has hit points left (one without the field always counts).
bool standing(const eng::Node* node) {
    const CombatUnit* u = combat_unit_of(node);
    return !u || u->hp() > 0.0 || !dynamic_cast<const BuildingBody*>(node);
}

}  // namespace

bool Npc::_allows_build_break() const {
    if (_is_citizen || _self_type_id == "apprentice_knight") return false;
    return !skill_fx::_is_player_side(this);
}

eng::Node* Npc::_ray_build_hit(const glm::vec3& to, double max_gap, const std::vector<eng::Node*>& extra_exclude) {
    _last_build_hit_pos = glm::vec3(0.0f);
    eng::PhysicsWorld* world = eng::PhysicsWorld::of(this);
    if (!world) return nullptr;

    const glm::vec3 me = global_position();
    const glm::vec3 start = me + glm::vec3(0.0f, PROBE_HEIGHT, 0.0f);
    const glm::vec3 flat_dir = flat(to - start);
    if (glm::length(flat_dir) < PROBE_MIN_FLAT) return nullptr;
    const glm::vec3 dir = glm::normalize(to - start);
    const glm::vec3 moved_start = start - glm::normalize(flat_dir) * PROBE_BACK;

    eng::RayQuery q{moved_start, to, {}};
    q.filter.mask = OBSTACLE_LAYER;
    auto kept = g_exclude_lists.lease();
    q.filter.exclude.swap(*kept);
    struct GiveBack {
        std::vector<const eng::CollisionObject3D*>& used;
        std::vector<const eng::CollisionObject3D*>& kept;
        ~GiveBack() {
            used.clear();
            used.swap(kept);
        }
    } give_back{q.filter.exclude, *kept};
    q.filter.exclude.push_back(this);
    for (eng::Node* n : extra_exclude)
        if (auto* c = dynamic_cast<const eng::CollisionObject3D*>(n)) q.filter.exclude.push_back(c);

    for (int cast = 0; cast < PROBE_CASTS; ++cast) {
        const std::optional<eng::RayHit> hit = world->cast_ray(q);
        if (!hit) return nullptr;
        if (in_build_group(hit->collider)) {
            _last_build_hit_pos = hit->point;
            // The gap is measured from the body itself, not from the moved start.
            const double gap = flat_distance(me, hit->point) - reach_radius();
            return gap <= max_gap ? hit->collider : nullptr;
        }
        // A rock or a wall that is no building: look past it, a little beyond the hit.
        q.filter.exclude.push_back(hit->collider);
        q.from = hit->point + dir * PROBE_STEP_PAST;
        if (glm::dot(to - q.from, to - moved_start) <= 0.0f) return nullptr;
    }
    return nullptr;
}

eng::Node* Npc::_blocking_build(eng::Node* unit, double max_gap) {
    if (!_allows_build_break()) return nullptr;
    auto* t = dynamic_cast<eng::Node3D*>(unit);
    if (!t || t->is_queued_for_deletion()) return nullptr;
    auto exclude = g_node_lists.lease();
    if (dynamic_cast<eng::CollisionObject3D*>(unit)) exclude->push_back(unit);
    return _ray_build_hit(t->global_position() + glm::vec3(0.0f, PROBE_HEIGHT, 0.0f), max_gap, *exclude);
}

void Npc::_refresh_build_target() {
    _build_target.reset();
    _build_gap = INF;
    if (!_allows_build_break() || !is_inside_tree()) return;

    const double radius = std::min(detection_radius, BUILD_SEEK_RADIUS);
    const glm::vec3 me = global_position();
    eng::Node3D* nearest = nullptr;
    double best = INF;
    auto buildings = g_node_lists.lease();
    tree()->get_nodes_in_group(BUILD_GROUP, *buildings);
    for (eng::Node* node : *buildings) {
        auto* b = dynamic_cast<eng::Node3D*>(node);
        if (!b || b->is_queued_for_deletion() || !standing(b)) continue;
        const double d = flat_distance(b->global_position(), me);
        if (d < radius && d < best) {
            best = d;
            nearest = b;
        }
    }
    if (!nearest) return;

    // Level at the body's own height: the ray may meet another building in front.
    const glm::vec3 aim(nearest->global_position().x, me.y + PROBE_HEIGHT, nearest->global_position().z);
    eng::Node* met = _ray_build_hit(aim, INF, {});
    if (!met) return;
    _build_target = met;
    _build_gap = std::max(0.0, flat_distance(me, _last_build_hit_pos) - reach_radius());
}

eng::Node* Npc::_current_build_target() {
    _refresh_build_target();
    eng::Node* b = _build_target.get();
    return b && _build_gap <= BUILD_SEEK_HIT_GAP ? b : nullptr;
}

eng::Node* Npc::_nearest_attacked_building(double max_dist) const {
    if (!is_inside_tree()) return nullptr;
    max_dist = std::max(0.0, max_dist);
    const glm::vec3 me = global_position();
    eng::Node* nearest = nullptr;
    double best = INF;
    auto buildings = g_node_lists.lease();
    tree()->get_nodes_in_group(BUILD_GROUP, *buildings);
    for (eng::Node* node : *buildings) {
        auto* b = dynamic_cast<eng::Node3D*>(node);
        if (!b || b->is_queued_for_deletion() || !standing(b)) continue;
        const auto* building = dynamic_cast<const BuildingBody*>(b);
        if (!building || !building->is_under_attack(BUILD_DEFEND_MEMORY)) continue;
        const double d = flat_distance(b->global_position(), me);
        if (d < max_dist && d < best) {
            best = d;
            nearest = b;
        }
    }
    return nearest;
}

bool Npc::_guard_defend_building() {
    if (!_is_guard || _target_valid(_target.get()) || _build_target.get()) return false;
    auto* building = dynamic_cast<eng::Node3D*>(_nearest_attacked_building(BUILD_DEFEND_RANGE));
    if (!building) return false;
    _state = S::INVESTIGATE;
    _investigate_target = building->global_position();
    return true;
}

}  // namespace game
