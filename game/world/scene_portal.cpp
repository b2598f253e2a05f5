#include "game/world/scene_portal.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/resource_loader.h"
#include "engine/physics/physics_world.h"
#include "game/base/save_system.h"
#include "game/store_platform/cloud_save.h"
#include "game/world/forest_camp.h"
#include "game/world/scene_bodies.h"
#include "game/world/teleport_manager.h"

namespace game {

namespace {

std::string g_pending_cell;
bool g_has_pending_arrival = false;
glm::vec3 g_pending_arrival{0.0f};
int64_t g_arrival_suppress_ms = 0;
// The cell a firing portal replaced, until its scene change is through.
std::optional<std::string> g_cell_before_change;

glm::vec3 vec3_export(const eng::Dict& exports, const char* key, glm::vec3 fallback) {
    eng::Array a = eng::array_of(exports, key);
    if (a.size() != 3) return fallback;
    return {float(a[0].as_real()), float(a[1].as_real()), float(a[2].as_real())};
}

}  // namespace

ScenePortal::ScenePortal(const eng::Dict& exports) : eng::Area3D("ScenePortal") {
    target_scene = eng::text(exports, "target_scene");
    hint = eng::text(exports, "hint");
    target_cell = eng::text(exports, "target_cell");
    arrival = vec3_export(exports, "arrival", arrival);
    mirror_axis = eng::text(exports, "mirror_axis");
    arrive_in = float(eng::num(exports, "arrive_in", arrive_in));
    along_clamp = float(eng::num(exports, "along_clamp", along_clamp));
}

void ScenePortal::_ready() {
    // The file's mask covers the player's layer; characters are watched too, to be removed.
    set_collision_mask(collision_mask() | NPC_LAYER);
    body_entered.connect([this](eng::CollisionObject3D* body) { _on_body_entered(body); }, this);
}

void ScenePortal::_on_body_entered(eng::CollisionObject3D* body) {
    if (!body) return;
    const bool is_player = body->is_in_group("player");

    // 1. Characters are removed silently, also after the portal has fired.
    if (!is_player && scene_bodies::answers_despawn(body)) {
        scene_bodies::despawn(body);
        return;
    }
    // 2. Bodies that are neither are ignored.
    if (_fired || !is_player) return;
    // 3. Right after a teleport that set an arrival the player may stand in a gate.
    if (eng::clock::ticks_msec() < scene_portal::arrival_suppress_ms()) return;
    // 4, 5. A gate that leads nowhere stays ready and says so at every contact.
    if (target_scene.empty()) {
        eng::log::warning(eng::format("Portal %s: 未配置 target_scene（%s）", name(), hint));
        return;
    }
    if (!teleport_manager::is_scene_target(target_scene)) {
        eng::log::warning(eng::format("Portal %s: 目标场景不存在 %s", name(), target_scene));
        return;
    }
    // A change already under way owns the save and the arrival: a second gate touched
    // meanwhile would put that change's player at this gate's point.
    if (teleport_manager::is_busy()) return;

    // 6.
    _fired = true;

    // 7, 8. The cell being left: the deep forest's own when the scene is a cell.
    eng::SceneTree* t = tree();
    eng::Node* scene = t ? t->current_scene() : nullptr;
    std::string current_cell = scene_portal::pending_cell();
    if (auto* driver = dynamic_cast<ForestCamp*>(scene); driver && !driver->cell_id.empty()) current_cell = driver->cell_id;
    scene_portal::replace_pending_cell_for_change(target_cell);

    // 9. The arrival point, from where the player crossed.
    const glm::vec3 p = body->global_position();
    if (mirror_axis == "x") {
        scene_portal::set_pending_arrival({arrive_in, p.y, std::clamp(p.z, -along_clamp, along_clamp)});
        scene_portal::set_has_pending_arrival(true);
    } else if (mirror_axis == "z") {
        scene_portal::set_pending_arrival({std::clamp(p.x, -along_clamp, along_clamp), p.y, arrive_in});
        scene_portal::set_has_pending_arrival(true);
    } else if (arrival != glm::vec3(0.0f)) {
        scene_portal::set_pending_arrival(arrival);
        scene_portal::set_has_pending_arrival(true);
    } else {
        scene_portal::set_has_pending_arrival(false);
    }

    // 10. The save names the scene being left and puts the player just outside this gate;
    // a failed save still leaves, and still asks for the upload.
    if (scene) {
        save_system::save(scene, body, current_cell, _save_pos_clear_of_gate(*body));
        cloud_save::upload_all_guarded(t);
    }

    // 11. Never inside the physics callback that reported the contact.
    if (t) teleport_manager::teleport_deferred(*t, target_scene);
}

glm::vec3 ScenePortal::_save_pos_clear_of_gate(const eng::Node3D& body) const {
    glm::vec3 away = body.global_position() - global_position();
    away.y = 0.0f;
    if (away.x * away.x + away.z * away.z < 0.01f) away = {0.0f, 0.0f, 1.0f};
    else away = glm::normalize(away);

    glm::vec3 pos = body.global_position();
    const eng::PhysicsWorld* world = eng::PhysicsWorld::of(this);
    for (int i = 0; i < 16; ++i) {
        pos += away * 0.5f;
        eng::PointQuery q;
        q.point = pos;
        q.bodies = false;
        q.areas = true;
        q.max_results = 32;
        std::vector<eng::CollisionObject3D*> inside = world ? world->intersect_point(q) : std::vector<eng::CollisionObject3D*>{};
        if (std::find(inside.begin(), inside.end(), this) == inside.end()) return pos + away * 0.75f;
    }
    return pos;
}

namespace scene_portal {

const std::string& pending_cell() { return g_pending_cell; }
void set_pending_cell(std::string cell) { g_pending_cell = std::move(cell); }
bool has_pending_arrival() { return g_has_pending_arrival; }
void set_has_pending_arrival(bool waiting) { g_has_pending_arrival = waiting; }
glm::vec3 pending_arrival() { return g_pending_arrival; }
void set_pending_arrival(const glm::vec3& point) { g_pending_arrival = point; }
int64_t arrival_suppress_ms() { return g_arrival_suppress_ms; }
void suppress_arrival(int64_t duration_ms) { g_arrival_suppress_ms = eng::clock::ticks_msec() + duration_ms; }

void _nearest_portal(eng::Node* node, const glm::vec3& position, std::pair<ScenePortal*, float>& best) {
    if (auto* portal = dynamic_cast<ScenePortal*>(node)) {
        const float d = glm::distance(portal->global_position(), position);
        if (!best.first || d < best.second) best = {portal, d};
    }
    for (eng::Node* child : node->children()) _nearest_portal(child, position, best);
}

void apply_arrival_facing(eng::Node* player, eng::Node* scene_root) {
    auto* body = dynamic_cast<eng::Node3D*>(player);
    if (!body || !scene_root) return;
    std::pair<ScenePortal*, float> best{nullptr, 0.0f};
    _nearest_portal(scene_root, body->global_position(), best);
    if (!best.first) return;
    glm::vec3 away = body->global_position() - best.first->global_position();
    away.y = 0.0f;
    if (away.x * away.x + away.z * away.z < 0.0001f) return;
    scene_bodies::set_facing_yaw(player, std::atan2(-away.x, -away.z));
}

void replace_pending_cell_for_change(std::string cell) {
    if (!g_cell_before_change) g_cell_before_change = g_pending_cell;
    g_pending_cell = std::move(cell);
}

void undo_pending_change() {
    g_has_pending_arrival = false;
    if (g_cell_before_change) g_pending_cell = *g_cell_before_change;
    g_cell_before_change.reset();
}

void commit_pending_change() { g_cell_before_change.reset(); }

void reset() {
    g_pending_cell.clear();
    g_has_pending_arrival = false;
    g_pending_arrival = glm::vec3(0.0f);
    g_arrival_suppress_ms = 0;
    g_cell_before_change.reset();
}

}  // namespace scene_portal

}  // namespace game
