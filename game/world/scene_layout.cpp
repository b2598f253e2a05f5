#include "game/world/scene_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/format.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/scene/marker3d.h"
#include "game/world/forest_camp.h"
#include "game/world/scene_portal.h"

namespace game::scene_layout {

namespace {

constexpr glm::vec3 OPEN{0.0f};

// The target's arrival is checked within this.
constexpr float ARRIVAL_TOLERANCE = 0.01f;

std::string file_of(const std::string& scene_path) { return scene_path + ".json"; }

std::string base_name(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string number_text(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}

std::string point_text(const glm::vec3& p) {
    return "(" + number_text(p.x) + ", " + number_text(p.y) + ", " + number_text(p.z) + ")";
}

template <class T, class F>
void walk(const eng::Node& node, F&& fn) {
    if (auto* t = dynamic_cast<const T*>(&node)) fn(*t);
    for (const eng::Node* c : node.children()) walk<T>(*c, fn);
}

bool untransformed(const eng::Node3D& n) {
    return n.position() == glm::vec3(0.0f) && n.rotation() == glm::vec3(0.0f) && n.scale() == glm::vec3(1.0f);
}

}  // namespace

const std::array<PortalLink, 38> PORTAL_LINKS = {{
    {"ForestCamp", "PortalNorth", "scenes/ForestDeep", OPEN, false},
    {"ForestCamp", "PortalEast", "scenes/ForestEdge", {-35.0f, 0.2f, -27.0f}, true},
    {"ForestCamp", "PortalWest", "", OPEN, false},
    {"ForestEdge", "PortalBack", "scenes/ForestCamp", {63.5f, 0.2f, 0.0f}, true},
    {"ForestEdge", "PortalEast", "scenes/GreenOutskirts", {-56.0f, 0.2f, 0.0f}, true},
    {"ForestEdge", "PortalCave", "", OPEN, false},
    {"ForestEdge", "PortalSouth", "", OPEN, false},
    {"GreenOutskirts", "PortalWest", "scenes/ForestEdge", {43.0f, 0.2f, 0.0f}, true},
    {"GreenOutskirts", "PortalEast", "scenes/GreenCity", {-62.0f, 0.2f, 0.0f}, true},
    {"GreenCity", "PortalWest", "scenes/GreenOutskirts", {56.0f, 0.2f, 0.0f}, true},
    {"GreenCity", "PortalEast", "scenes/GreenEastSuburb", {-56.0f, 0.2f, 0.0f}, true},
    {"GreenEastSuburb", "PortalWest", "scenes/GreenCity", {62.0f, 0.2f, 0.0f}, true},
    {"GreenEastSuburb", "PortalNorth", "scenes/MaplePath", {0.0f, 0.2f, 74.0f}, true},
    {"MaplePath", "PortalSouth", "scenes/GreenEastSuburb", {0.0f, 0.2f, -56.0f}, true},
    {"MaplePath", "PortalNorth", "scenes/MapleSouthSuburb", {0.0f, 0.2f, 56.0f}, true},
    {"MapleSouthSuburb", "PortalSouth", "scenes/MaplePath", {0.0f, 0.2f, -70.0f}, true},
    {"MapleSouthSuburb", "PortalNorth", "scenes/MapleCity", {0.0f, 0.2f, 56.0f}, true},
    {"MapleSouthSuburb", "PortalWest", "", OPEN, false},
    {"MapleCity", "PortalSouth", "scenes/MapleSouthSuburb", {0.0f, 0.2f, -56.0f}, true},
    {"MapleCity", "PortalNorth", "scenes/MapleNorthSuburb", {0.0f, 0.2f, 56.0f}, true},
    {"MapleCity", "PortalEast", "scenes/MapleEastSuburb", {-56.0f, 0.2f, 0.0f}, true},
    {"MapleCity", "PortalWest", "scenes/MapleWestSuburb", {56.0f, 0.2f, 0.0f}, true},
    {"MapleWestSuburb", "PortalEast", "scenes/MapleCity", {-56.0f, 0.2f, 0.0f}, true},
    {"MapleWestSuburb", "PortalWest", "scenes/RedMapleEdge", OPEN, false},
    {"MapleWestSuburb", "PortalSouth", "", OPEN, false},
    {"MapleEastSuburb", "PortalWest", "scenes/MapleCity", {56.0f, 0.2f, 0.0f}, true},
    {"MapleNorthSuburb", "PortalSouth", "scenes/MapleCity", {0.0f, 0.2f, -56.0f}, true},
    {"RedMapleEdge", "PortalEast", "scenes/MapleWestSuburb", {-56.0f, 0.2f, 0.0f}, true},
    {"RedMapleEdge", "PortalWest", "scenes/RedMapleForestEast", {56.0f, 0.2f, 0.0f}, true},
    {"RedMapleForestEast", "PortalEast", "scenes/RedMapleEdge", {-56.0f, 0.2f, 0.0f}, true},
    {"RedMapleForestEast", "PortalWest", "scenes/RedMapleForestCenter", {56.0f, 0.2f, 0.0f}, true},
    {"RedMapleForestSouth", "PortalNorth", "scenes/RedMapleForestCenter", {0.0f, 0.2f, 56.0f}, true},
    {"RedMapleForestWest", "PortalEast", "scenes/RedMapleForestCenter", {-56.0f, 0.2f, 0.0f}, true},
    {"RedMapleForestNorth", "PortalSouth", "scenes/RedMapleForestCenter", {0.0f, 0.2f, -56.0f}, true},
    {"RedMapleForestCenter", "PortalEast", "scenes/RedMapleForestEast", {-56.0f, 0.2f, 0.0f}, true},
    {"RedMapleForestCenter", "PortalSouth", "scenes/RedMapleForestSouth", {0.0f, 0.2f, -56.0f}, true},
    {"RedMapleForestCenter", "PortalWest", "scenes/RedMapleForestWest", {56.0f, 0.2f, 0.0f}, true},
    {"RedMapleForestCenter", "PortalNorth", "scenes/RedMapleForestNorth", {0.0f, 0.2f, 56.0f}, true},
}};

const PortalLink* link_of(std::string_view scene, std::string_view portal) {
    for (const PortalLink& l : PORTAL_LINKS)
        if (l.scene == scene && l.portal == portal) return &l;
    return nullptr;
}

bool is_region_scene(std::string_view scene) {
    static constexpr std::array<std::string_view, 7> GREEN = {"ForestCamp", "ForestDeep", "ForestEdge", "GreenOutskirts",
                                                              "GreenCity", "GreenEastSuburb", "GreenEmpty"};
    return std::find(GREEN.begin(), GREEN.end(), scene) != GREEN.end() || scene == "MapleEmpty" ||
           binds_walls_and_stones(scene);
}

bool binds_narrow_portals(std::string_view scene) { return scene == "GreenCity" || binds_walls_and_stones(scene); }

bool binds_walls_and_stones(std::string_view scene) {
    return scene == "GreenEastSuburb" ||
           std::find(MAPLE_REGION_SCENES.begin(), MAPLE_REGION_SCENES.end(), scene) != MAPLE_REGION_SCENES.end();
}

// ---- geometry ------------------------------------------------------------------------------

bool is_outdoor_scene(const eng::Node& root) { return root.script_path == ForestCamp::SCRIPT_PATH; }

std::vector<const ScenePortal*> portals_of(const eng::Node& root) {
    std::vector<const ScenePortal*> out;
    walk<ScenePortal>(root, [&](const ScenePortal& p) { out.push_back(&p); });
    return out;
}

const eng::CollisionShape3D* portal_box(const ScenePortal& portal) {
    const eng::CollisionShape3D* box = nullptr;
    for (const eng::Node* c : portal.children()) {
        auto* shape = dynamic_cast<const eng::CollisionShape3D*>(c);
        if (!shape) continue;
        if (box || shape->shape().type != eng::ShapeType::Box) return nullptr;
        box = shape;
    }
    return box;
}

std::string static_body_at(const eng::Node& root, const glm::vec3& point) {
    std::string found;
    walk<eng::StaticBody3D>(root, [&](const eng::StaticBody3D& body) {
        if (!found.empty() || body.name() == "Ground") return;
        for (const eng::Node* c : body.children()) {
            auto* shape = dynamic_cast<const eng::CollisionShape3D*>(c);
            if (shape && !shape->is_disabled() && shape->shape().contains(shape->to_local(point))) {
                found = path_in_scene(root, body);
                return;
            }
        }
    });
    return found;
}

bool outside_portal_from_above(const ScenePortal& portal, const glm::vec3& point) {
    const eng::CollisionShape3D* box = portal_box(portal);
    if (!box) return true;
    const glm::vec3 local = box->to_local(point);
    const glm::vec3 half = box->shape().size * 0.5f;
    return std::abs(local.x) >= half.x || std::abs(local.z) >= half.z;
}

std::array<glm::vec3, 7> portal_probe_points(const ScenePortal& portal) {
    std::array<glm::vec3, 7> out{};
    const eng::CollisionShape3D* box = portal_box(portal);
    if (!box) {
        out.fill(portal.global_position());
        return out;
    }
    const glm::vec3 half = box->shape().size * 0.5f;
    out[0] = box->to_global(glm::vec3(0.0f));
    for (int axis = 0; axis < 3; ++axis) {
        glm::vec3 step(0.0f);
        step[axis] = half[axis] < 0.25f ? 0.0f : half[axis] - 0.25f;
        out[size_t(1 + 2 * axis)] = box->to_global(step);
        out[size_t(2 + 2 * axis)] = box->to_global(-step);
    }
    return out;
}

std::string path_in_scene(const eng::Node& root, const eng::Node& node) {
    std::string path;
    for (const eng::Node* n = &node; n && n != &root; n = n->parent()) path = path.empty() ? n->name() : n->name() + "/" + path;
    return path;
}

// ---- the rules ---------------------------------------------------------------------------------

void check_structure(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems) {
    if (!is_outdoor_scene(root)) return;
    const std::string file = file_of(scene_path);
    auto report = [&](const std::string& what) { problems.push_back(file + ": " + what); };

    // The root's name is the scene's id: titles, spawns and saves key on it.
    if (root.name() != base_name(scene_path))
        report("the root is named \"" + root.name() + "\", not as its file (\"" + base_name(scene_path) + "\")");
    if (!dynamic_cast<const eng::Marker3D*>(root.find_child(ForestCamp::PLAYER_SPAWN, false)))
        report("no position marker \"PlayerSpawn\" directly under the root");

    for (const ScenePortal* portal : portals_of(root)) {
        const std::string where = "portal \"" + path_in_scene(root, *portal) + "\": ";
        const eng::CollisionShape3D* box = portal_box(*portal);
        if (!box) report(where + "has not exactly one collision shape, a box");
        else if (box->position() != glm::vec3(0.0f) || box->rotation() != glm::vec3(0.0f))
            report(where + "its box is not centred on the portal");
        if (std::abs(portal->global_position().y - PORTAL_HEIGHT) > 0.001f)
            report(where + "stands at height " + number_text(portal->global_position().y) + ", not 1.5");
    }

    // Obstacles block movement and the camera on layer 1, and the fader finds their models under them.
    walk<eng::StaticBody3D>(root, [&](const eng::StaticBody3D& body) {
        if (body.name() == "Ground") return;
        const std::string where = "body \"" + path_in_scene(root, body) + "\": ";
        if (!(body.collision_layer() & 1u)) report(where + "is not on physics layer 1");
        bool has_col = false;
        for (const eng::Node* c : body.children()) {
            auto* shape = dynamic_cast<const eng::CollisionShape3D*>(c);
            if (!shape) continue;
            has_col = has_col || shape->name() == "Col";
            if (shape->shape().type == eng::ShapeType::Capsule) report(where + "has a capsule shape (boxes, cylinders and spheres only)");
        }
        if (!has_col) report(where + "has no collision shape named \"Col\"");
    });

    // The spawners read each body's place within its group as its place in the scene.
    for (std::string_view group_name : OBSTACLE_GROUPS) {
        const eng::Node* group = root.find_child(group_name, false);
        if (!group) continue;
        const std::string where = "group \"" + std::string(group_name) + "\": ";
        if (auto* g3 = dynamic_cast<const eng::Node3D*>(group); g3 && !untransformed(*g3))
            report(where + "is moved, turned or scaled; it must stand untransformed at the origin");
        walk<eng::StaticBody3D>(*group, [&](const eng::StaticBody3D& body) {
            if (body.parent() != group && &body != group)
                report(where + "body \"" + path_in_scene(root, body) + "\" is not a direct child of the group");
        });
    }
}

void check_portals_clear(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems) {
    if (!is_outdoor_scene(root) || !is_region_scene(root.name())) return;
    for (const ScenePortal* portal : portals_of(root)) {
        for (const glm::vec3& p : portal_probe_points(*portal)) {
            const std::string body = static_body_at(root, p);
            if (body.empty()) continue;
            problems.push_back(file_of(scene_path) + ": portal \"" + path_in_scene(root, *portal) + "\": its box point " +
                               point_text(p) + " lies in the body \"" + body + "\"");
            break;
        }
    }
}

void check_narrow_portals(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems) {
    if (!is_outdoor_scene(root) || !binds_narrow_portals(root.name())) return;
    const eng::Node* portals = root.find_child("Portals", false);
    if (!portals) return;
    for (const eng::Node* c : portals->children()) {
        auto* area = dynamic_cast<const eng::Area3D*>(c);
        if (!area) continue;
        const auto* portal = dynamic_cast<const ScenePortal*>(area);
        const eng::CollisionShape3D* box = portal ? portal_box(*portal) : nullptr;
        const glm::vec3 half = box ? box->shape().size * 0.5f : glm::vec3(0.0f);
        const float thin = std::min(half.x, half.z), longer = std::max(half.x, half.z);
        if (!box || thin > NARROW_HALF_MAX || longer < NARROW_HALF_LONG_MIN)
            problems.push_back(file_of(scene_path) + ": portal \"Portals/" + area->name() +
                               "\": not a thin gate (a box at most 4 thick and at least 12 long across the way out)");
    }
}

void check_decor_stones_walls(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems) {
    if (!is_outdoor_scene(root) || !binds_walls_and_stones(root.name())) return;
    const std::string file = file_of(scene_path);

    if (const eng::Node* decor = root.find_child("Decor", false))
        for (const eng::Node* c : decor->children())
            if (auto* n = dynamic_cast<const eng::Node3D*>(c); n && n->position().y < DECOR_LIFT)
                problems.push_back(file + ": decor \"Decor/" + n->name() + "\" lies lower than 0.01 and flickers against the ground");

    const eng::Node* portals = root.find_child("Portals", false);
    int gates = 0, stones = 0;
    if (portals)
        for (const eng::Node* c : portals->children()) {
            gates += dynamic_cast<const eng::Area3D*>(c) && c->name().starts_with("Portal");
            stones += c->name().starts_with("stones_");
        }
    if (gates == 0) problems.push_back(file + ": \"Portals\" holds no portal");
    else if (stones != 3 * gates)
        problems.push_back(file + eng::format(": \"Portals\" holds %d path stones for %d portals (three each)", stones, gates));

    const eng::Node* walls = root.find_child("Walls", false);
    for (std::string_view wall : AIR_WALLS)
        if (!walls || !dynamic_cast<const eng::StaticBody3D*>(walls->find_child(wall, false)))
            problems.push_back(file + ": no air wall \"Walls/" + std::string(wall) + "\"");
}

void check_links(const scene_check::SceneSet& scenes, std::vector<std::string>& problems) {
    for (const auto& [path, root] : scenes) {
        if (!root) continue;
        for (const ScenePortal* portal : portals_of(*root)) {
            const std::string where = file_of(path) + ": portal \"" + path_in_scene(*root, *portal) + "\": ";
            const PortalLink* link = link_of(root->name(), portal->name());

            // The target exists, and is the one the links give.
            auto target = scenes.find(portal->target_scene);
            if (portal->target_scene.empty() || target == scenes.end()) {
                problems.push_back(where + "target_scene \"" + portal->target_scene + "\" names no scene file");
                continue;
            }
            if (link && !link->target.empty() && link->target != portal->target_scene)
                problems.push_back(where + "leads to " + portal->target_scene + ", not to " + std::string(link->target));
            if (link && link->fixed_arrival && glm::distance(portal->arrival, link->arrival) > ARRIVAL_TOLERANCE)
                problems.push_back(where + "arrival " + point_text(portal->arrival) + " is not the linked " + point_text(link->arrival));

            const eng::Node* into = target->second;
            if (!into || !is_outdoor_scene(*into)) continue;
            if (portal->arrival == glm::vec3(0.0f)) {
                problems.push_back(where + "has no arrival point");
                continue;
            }
            // Set down inside a gate, the player would be sent straight back.
            const std::vector<const ScenePortal*> there = portals_of(*into);
            for (const ScenePortal* other : there)
                if (!outside_portal_from_above(*other, portal->arrival))
                    problems.push_back(where + "arrival " + point_text(portal->arrival) + " lies inside the portal \"" +
                                       path_in_scene(*into, *other) + "\" of " + portal->target_scene);
            if (std::string body = static_body_at(*into, portal->arrival); !body.empty())
                problems.push_back(where + "arrival " + point_text(portal->arrival) + " lies in the body \"" + body + "\" of " +
                                   portal->target_scene);
            // Turned away from the nearest gate, the player must face into the scene.
            const ScenePortal* nearest = nullptr;
            float best = 0.0f;
            bool has_pair = false;
            for (const ScenePortal* other : there) {
                has_pair = has_pair || other->target_scene == path;
                const float d = glm::distance(other->global_position(), portal->arrival);
                if (!nearest || d < best) nearest = other, best = d;
            }
            if (has_pair && nearest->target_scene != path)
                problems.push_back(where + "arrival " + point_text(portal->arrival) + " lies nearer the portal \"" +
                                   path_in_scene(*into, *nearest) + "\" of " + portal->target_scene +
                                   " than the one leading back");
        }
    }
}

void register_rules() {
    scene_check::add_rule(check_structure);
    scene_check::add_rule(check_portals_clear);
    scene_check::add_rule(check_narrow_portals);
    scene_check::add_rule(check_decor_stones_walls);
    scene_check::add_set_rule(check_links);
}

}  // namespace game::scene_layout
