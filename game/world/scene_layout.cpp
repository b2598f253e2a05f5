/*
 * Checks loaded outdoor scenes against the game's layout rules and adds one line of text per
 * problem, leaving the scenes unchanged. Shared helpers find a scene's portals, the box of a
 * portal, and the solid body at a point; the rules combine them with the table of portal links and
 * lists of scene names. Most rules see one scene, while the link rule sees the whole set, because
 * an arrival point lies in another scene than its portal. Rules lean on each other: one that needs
 * a missing part skips it quietly where a different rule reports that part. Nothing runs until the
 * rules are handed to the scene checker, which the last function does.
 */
#include "game/world/scene_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/common.hpp>

#include "engine/core/format.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/light3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/scene/marker3d.h"
#include "engine/scene/scene_files.h"
#include "game/world/announcement_board.h"
#include "game/world/cave_layout.h"
#include "game/world/forest_camp.h"
#include "game/world/registry_layout.h"
#include "game/world/scene_portal.h"

namespace game::scene_layout {

namespace {

// The target's arrival is checked within this.
constexpr float ARRIVAL_TOLERANCE = 0.01f;

// Scene paths carry no extension, so "scenes/GreenCity" becomes "scenes/GreenCity.json", the name
// that opens a problem line.
std::string file_of(const std::string& scene_path) { return scene_path + ".json"; }

// Cuts after the last slash: "scenes/GreenCity" gives "GreenCity". A path without a slash comes
// back whole, and one that ends in a slash gives an empty name.
std::string base_name(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string number_text(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}

// The first row of PORTAL_LINKS would have its arrival printed as "(34, 0.2, 42)".
std::string point_text(const glm::vec3& p) {
    return "(" + number_text(p.x) + ", " + number_text(p.y) + ", " + number_text(p.z) + ")";
}

// Visits the node itself and then everything below it, parents before children and siblings in
// order. The cast also accepts types derived from T, and the children of a match are still
// visited. The callback is handed down by reference, so what it captures or counts is shared over
// the whole walk; it has no way to end the walk early.
template <class T, class F>
void walk(const eng::Node& node, F&& fn) {
    if (auto* t = dynamic_cast<const T*>(&node)) fn(*t);
    for (const eng::Node* c : node.children()) walk<T>(*c, fn);
}

// Compares exactly and with the node's own local values, so the smallest offset counts as moved,
// and a moved parent does not.
bool untransformed(const eng::Node3D& n) {
    return n.position() == glm::vec3(0.0f) && n.rotation() == glm::vec3(0.0f) && n.scale() == glm::vec3(1.0f);
}

}  // namespace

// Each row reads: scene, portal name in it, target scene, arrival point in the target's
// coordinates, and whether that arrival is binding. Leaving GreenCity by PortalEast, for example,
// sets the player down at x -56 in GreenEastSuburb. The scene column has the bare root name, the
// target column the full "scenes/" path, since they are compared with different things. The array
// size has to follow the number of rows: too many rows do not compile, too few leave blank rows at
// the end.
const std::array<PortalLink, 117> PORTAL_LINKS = {{
    {"ForestCamp", "PortalNorth", "scenes/ForestDeep", {34.0f, 0.2f, 42.0f}, true},
    {"ForestCamp", "PortalEast", "scenes/ForestEdge", {-35.0f, 0.2f, -27.0f}, true},
    {"ForestCamp", "PortalWest", "scenes/GreenEmpty", {56.0f, 0.2f, 0.0f}, true},
    {"ForestEdge", "PortalBack", "scenes/ForestCamp", {63.5f, 0.2f, 0.0f}, true},
    {"ForestEdge", "PortalEast", "scenes/GreenOutskirts", {-56.0f, 0.2f, 0.0f}, true},
    {"ForestEdge", "PortalCave", "scenes/Cave01", {-16.638f, 0.2f, -28.0f}, true},
    {"ForestEdge", "PortalSouth", "scenes/GreenEmpty", {0.0f, 0.2f, -56.0f}, true},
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
    {"MapleSouthSuburb", "PortalWest", "scenes/MapleEmpty", {56.0f, 0.2f, 0.0f}, true},
    {"MapleCity", "PortalSouth", "scenes/MapleSouthSuburb", {0.0f, 0.2f, -56.0f}, true},
    {"MapleCity", "PortalNorth", "scenes/MapleNorthSuburb", {0.0f, 0.2f, 56.0f}, true},
    {"MapleCity", "PortalEast", "scenes/MapleEastSuburb", {-56.0f, 0.2f, 0.0f}, true},
    {"MapleCity", "PortalWest", "scenes/MapleWestSuburb", {56.0f, 0.2f, 0.0f}, true},
    {"MapleWestSuburb", "PortalEast", "scenes/MapleCity", {-56.0f, 0.2f, 0.0f}, true},
    {"MapleWestSuburb", "PortalWest", "scenes/RedMapleEdge", {56.0f, 0.2f, 0.0f}, true},
    {"MapleWestSuburb", "PortalSouth", "scenes/SandPath", {0.0f, 0.2f, 56.0f}, true},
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
    // The empty plots of the green and maple regions
    {"GreenEmpty", "PortalEast", "scenes/ForestCamp", {-63.5f, 0.2f, 0.0f}, true},
    {"GreenEmpty", "PortalNorth", "scenes/ForestEdge", {0.0f, 0.2f, 44.0f}, true},
    {"MapleEmpty", "PortalNorth", "scenes/MapleSouthSuburb", {-56.0f, 0.2f, 4.0f}, true},
    {"MapleEmpty", "PortalEast", "scenes/MapleSouthSuburb", {-56.0f, 0.2f, 0.0f}, true},
    // The sand path, the Gobi and the north waste
    {"GobiC", "PortalSouth", "scenes/GobiS", {0.0f, 0.2f, -56.0f}, true},
    {"GobiC", "PortalNorth", "scenes/GobiN", {0.0f, 0.2f, 56.0f}, true},
    {"GobiC", "PortalWest", "scenes/GobiW", {56.0f, 0.2f, 0.0f}, true},
    {"GobiC", "PortalEast", "scenes/GobiE", {-56.0f, 0.2f, 0.0f}, true},
    {"GobiE", "PortalSouth", "scenes/GobiSE", {0.0f, 0.2f, -56.0f}, true},
    {"GobiE", "PortalNorth", "scenes/GobiNE", {0.0f, 0.2f, 56.0f}, true},
    {"GobiE", "PortalWest", "scenes/GobiC", {56.0f, 0.2f, 0.0f}, true},
    {"GobiE", "PortalEast", "scenes/NorthWasteCityWestSuburb", {-56.0f, 0.2f, 0.0f}, true},
    {"GobiN", "PortalSouth", "scenes/GobiC", {0.0f, 0.2f, -56.0f}, true},
    {"GobiN", "PortalWest", "scenes/GobiNW", {56.0f, 0.2f, 0.0f}, true},
    {"GobiN", "PortalEast", "scenes/GobiNE", {-56.0f, 0.2f, 0.0f}, true},
    {"GobiNE", "PortalSouth", "scenes/GobiE", {0.0f, 0.2f, -56.0f}, true},
    {"GobiNE", "PortalWest", "scenes/GobiN", {56.0f, 0.2f, 0.0f}, true},
    {"GobiNW", "PortalSouth", "scenes/GobiW", {0.0f, 0.2f, -56.0f}, true},
    {"GobiNW", "PortalEast", "scenes/GobiN", {-56.0f, 0.2f, 0.0f}, true},
    {"GobiS", "PortalNorth", "scenes/GobiC", {0.0f, 0.2f, 56.0f}, true},
    {"GobiS", "PortalWest", "scenes/GobiSW", {56.0f, 0.2f, 0.0f}, true},
    {"GobiS", "PortalEast", "scenes/GobiSE", {-56.0f, 0.2f, 0.0f}, true},
    {"GobiSE", "PortalNorth", "scenes/GobiE", {0.0f, 0.2f, 56.0f}, true},
    {"GobiSE", "PortalWest", "scenes/GobiS", {56.0f, 0.2f, 0.0f}, true},
    {"GobiSW", "PortalSouth", "scenes/SandPath", {0.0f, 0.2f, -56.0f}, true},
    {"GobiSW", "PortalNorth", "scenes/GobiW", {0.0f, 0.2f, 56.0f}, true},
    {"GobiSW", "PortalEast", "scenes/GobiS", {-56.0f, 0.2f, 0.0f}, true},
    {"GobiW", "PortalSouth", "scenes/GobiSW", {0.0f, 0.2f, -56.0f}, true},
    {"GobiW", "PortalNorth", "scenes/GobiNW", {0.0f, 0.2f, 56.0f}, true},
    {"GobiW", "PortalEast", "scenes/GobiC", {-56.0f, 0.2f, 0.0f}, true},
    {"NorthWasteCity", "PortalWest", "scenes/NorthWasteCityWestSuburb", {56.0f, 0.2f, 0.0f}, true},
    {"NorthWasteCity", "PortalNorth", "scenes/NorthWasteCityNorthSuburb", {0.0f, 0.2f, 56.0f}, true},
    {"NorthWasteCity", "PortalEast", "scenes/NorthWasteCityEastSuburb", {-56.0f, 0.2f, 0.0f}, true},
    {"NorthWasteCity", "PortalSouth", "scenes/NorthWasteCitySouthSuburb", {0.0f, 0.2f, -56.0f}, true},
    {"NorthWasteCityEastSuburb", "PortalWest", "scenes/NorthWasteCity", {56.0f, 0.2f, 0.0f}, true},
    {"NorthWasteCityEastSuburb", "PortalNorth", "scenes/NorthWasteEmpty", {0.0f, 0.2f, 56.0f}, true},
    {"NorthWasteCityNorthSuburb", "PortalSouth", "scenes/NorthWasteCity", {0.0f, 0.2f, -56.0f}, true},
    {"NorthWasteCityNorthSuburb", "PortalNorth", "scenes/FrostPass", {0.0f, 0.2f, 56.0f}, true},
    {"NorthWasteCityNorthSuburb", "PortalEast", "scenes/NorthWasteEmpty", {-56.0f, 0.2f, 0.0f}, true},
    {"NorthWasteCitySouthSuburb", "PortalNorth", "scenes/NorthWasteCity", {0.0f, 0.2f, 56.0f}, true},
    {"NorthWasteCityWestSuburb", "PortalWest", "scenes/GobiE", {56.0f, 0.2f, 0.0f}, true},
    {"NorthWasteCityWestSuburb", "PortalEast", "scenes/NorthWasteCity", {-56.0f, 0.2f, 0.0f}, true},
    {"NorthWasteEmpty", "PortalSouth", "scenes/NorthWasteCityEastSuburb", {0.0f, 0.2f, -56.0f}, true},
    {"NorthWasteEmpty", "PortalWest", "scenes/NorthWasteCityNorthSuburb", {56.0f, 0.2f, 0.0f}, true},
    {"SandPath", "PortalSouth", "scenes/MapleWestSuburb", {0.0f, 0.2f, 56.0f}, true},
    {"SandPath", "PortalNorth", "scenes/GobiSW", {0.0f, 0.2f, 56.0f}, true},
    // The frost lands
    {"AuroraPlain", "PortalSouth", "scenes/IceCanyon", {0.0f, 0.2f, -56.0f}, true},
    {"AuroraPlain", "PortalNorth", "scenes/RimeValley", {0.0f, 0.2f, 56.0f}, true},
    {"BlizzardSteppe", "PortalEast", "scenes/GlacierRim", {-56.0f, 0.2f, 0.0f}, true},
    {"BlizzardSteppe", "PortalWest", "scenes/FrozenLake", {56.0f, 0.2f, 0.0f}, true},
    {"FrostCity", "PortalSouth", "scenes/RimeValley", {0.0f, 0.2f, -56.0f}, true},
    {"FrostCity", "PortalWest", "scenes/FrostEmpty", {56.0f, 0.2f, 0.0f}, true},
    {"FrostCity", "PortalNorth", "scenes/Permafrost", {0.0f, 0.2f, 56.0f}, true},
    {"FrostCity", "PortalEast", "scenes/FrostGorge", {-56.0f, 0.2f, 0.0f}, true},
    {"FrostEmpty", "PortalSouth", "scenes/FrostGlade", {0.0f, 0.2f, -56.0f}, true},
    {"FrostEmpty", "PortalEast", "scenes/FrostCity", {-56.0f, 0.2f, 0.0f}, true},
    {"FrostGlade", "PortalEast", "scenes/IceCanyon", {-56.0f, 0.2f, 0.0f}, true},
    {"FrostGlade", "PortalWest", "scenes/GlacierRim", {56.0f, 0.2f, 0.0f}, true},
    {"FrostGlade", "PortalNorth", "scenes/FrostEmpty", {0.0f, 0.2f, 56.0f}, true},
    {"FrostGorge", "PortalWest", "scenes/FrostCity", {56.0f, 0.2f, 0.0f}, true},
    {"FrostGorge", "PortalEast", "scenes/SnowRidge", {-56.0f, 0.2f, 0.0f}, true},
    {"FrostPass", "PortalSouth", "scenes/NorthWasteCityNorthSuburb", {0.0f, 0.2f, -56.0f}, true},
    {"FrostPass", "PortalNorth", "scenes/Snowfield", {0.0f, 0.2f, 56.0f}, true},
    {"FrostPeak", "PortalEast", "scenes/FrozenLake", {-56.0f, 0.2f, 0.0f}, true},
    {"FrozenLake", "PortalEast", "scenes/BlizzardSteppe", {-56.0f, 0.2f, 0.0f}, true},
    {"FrozenLake", "PortalWest", "scenes/FrostPeak", {56.0f, 0.2f, 0.0f}, true},
    {"GlacierRim", "PortalEast", "scenes/FrostGlade", {-56.0f, 0.2f, 0.0f}, true},
    {"GlacierRim", "PortalWest", "scenes/BlizzardSteppe", {56.0f, 0.2f, 0.0f}, true},
    {"IceCanyon", "PortalSouth", "scenes/Snowfield", {0.0f, 0.2f, -56.0f}, true},
    {"IceCanyon", "PortalNorth", "scenes/AuroraPlain", {0.0f, 0.2f, 56.0f}, true},
    {"IceCanyon", "PortalWest", "scenes/FrostGlade", {56.0f, 0.2f, 0.0f}, true},
    {"IceCave", "PortalWest", "scenes/SnowRidge", {56.0f, 0.2f, 0.0f}, true},
    {"Permafrost", "PortalSouth", "scenes/FrostCity", {0.0f, 0.2f, -56.0f}, true},
    {"RimeValley", "PortalSouth", "scenes/AuroraPlain", {0.0f, 0.2f, -56.0f}, true},
    {"RimeValley", "PortalNorth", "scenes/FrostCity", {0.0f, 0.2f, 56.0f}, true},
    {"SnowRidge", "PortalWest", "scenes/FrostGorge", {56.0f, 0.2f, 0.0f}, true},
    {"SnowRidge", "PortalEast", "scenes/IceCave", {-56.0f, 0.2f, 0.0f}, true},
    {"Snowfield", "PortalSouth", "scenes/FrostPass", {0.0f, 0.2f, -56.0f}, true},
    {"Snowfield", "PortalNorth", "scenes/IceCanyon", {0.0f, 0.2f, 56.0f}, true},
}};

// Scans the rows in order, so a second row for the same scene and portal would never be reached.
// The pointer leads into the static table and needs no freeing. Null means the table makes no
// demand on that portal, and check_links then tests only what holds for every portal.
const PortalLink* link_of(std::string_view scene, std::string_view portal) {
    for (const PortalLink& l : PORTAL_LINKS)
        if (l.scene == scene && l.portal == portal) return &l;
    return nullptr;
}

// The three binding lists nest: what binds_walls_and_stones accepts is also accepted by
// binds_narrow_portals, and what that accepts is accepted here. A scene under the strictest rules
// is therefore under the looser ones too. Adding a name to an inner list widens the outer ones
// with it.
bool is_region_scene(std::string_view scene) {
    static constexpr std::array<std::string_view, 7> GREEN = {"ForestCamp", "ForestDeep", "ForestEdge", "GreenOutskirts",
                                                              "GreenCity", "GreenEastSuburb", "GreenEmpty"};
    return std::find(GREEN.begin(), GREEN.end(), scene) != GREEN.end() || scene == "MapleEmpty" ||
           binds_walls_and_stones(scene) || is_far_scene(scene);
}

// Takes the bare name, as in root.name(). A path such as "scenes/FrostCity" would match nothing,
// and the rules for the scene would silently not run.
bool is_far_scene(std::string_view scene) {
    return std::find(NORTH_WASTE_REGION_SCENES.begin(), NORTH_WASTE_REGION_SCENES.end(), scene) != NORTH_WASTE_REGION_SCENES.end() ||
           std::find(FROST_REGION_SCENES.begin(), FROST_REGION_SCENES.end(), scene) != FROST_REGION_SCENES.end();
}

// GreenCity must have thin gates but is not held to the counts of path stones and the air walls.
bool binds_narrow_portals(std::string_view scene) { return scene == "GreenCity" || binds_walls_and_stones(scene); }

// The north waste and the frost lands are built like the maple region.
bool binds_walls_and_stones(std::string_view scene) {
    // GreenEastSuburb is also one of the green scenes, yet it follows the building rules of the
    // maple region.
    return scene == "GreenEastSuburb" || is_far_scene(scene) ||
           std::find(MAPLE_REGION_SCENES.begin(), MAPLE_REGION_SCENES.end(), scene) != MAPLE_REGION_SCENES.end();
}

// ---- geometry ------------------------------------------------------------------------------

bool is_outdoor_scene(const eng::Node& root) { return root.script_path == ForestCamp::SCRIPT_PATH; }

// Finds portals at any depth, not just under "Portals", in tree order, which is also the order of
// the problem lines. The pointers are borrowed from the tree and last only as long as it does.
std::vector<const ScenePortal*> portals_of(const eng::Node& root) {
    std::vector<const ScenePortal*> out;
    walk<ScenePortal>(root, [&](const ScenePortal& p) { out.push_back(&p); });
    return out;
}

// Gives the portal's one box, or null if there is no shape, more than one shape, or a shape of
// another type. Callers must handle null; check_structure is the rule that reports it for outdoor
// scenes.
const eng::CollisionShape3D* portal_box(const ScenePortal& portal) {
    const eng::CollisionShape3D* box = nullptr;
    for (const eng::Node* c : portal.children()) {
        // Children that are not collision shapes, such as meshes or labels, are passed over and do
        // not spoil the result.
        auto* shape = dynamic_cast<const eng::CollisionShape3D*>(c);
        if (!shape) continue;
        // Once a box is held, a second shape of whatever type ends the search with null, so the
        // answer does not depend on the order of the children.
        if (box || shape->shape().type != eng::ShapeType::Box) return nullptr;
        box = shape;
    }
    return box;
}

// Returns the path of the first body in tree order that covers the point, or an empty string when
// the point is free. Callers test for the empty string and use the path in their message.
std::string static_body_at(const eng::Node& root, const glm::vec3& point) {
    std::string found;
    walk<eng::StaticBody3D>(root, [&](const eng::StaticBody3D& body) {
        // The walk cannot be stopped, so after the first hit the remaining bodies return here at
        // once. "Ground" is left out because points on or near the floor would otherwise count as
        // blocked.
        if (!found.empty() || body.name() == "Ground") return;
        for (const eng::Node* c : body.children()) {
            auto* shape = dynamic_cast<const eng::CollisionShape3D*>(c);
            // The point is brought into the shape's own space before the test, so moved and turned
            // shapes are judged correctly. A disabled shape blocks nothing.
            if (shape && !shape->is_disabled() && shape->shape().contains(shape->to_local(point))) {
                found = path_in_scene(root, body);
                return;
            }
        }
    });
    return found;
}

// Judges only the footprint and ignores height, so a point at the feet, such as y 0.2, counts as
// inside even if the box begins above it. With a box 4 wide in x and 12 in z, the local point
// (1.9, -1.3, 5) is inside and (2, 0, 0) is outside, since the edge itself counts as outside.
bool outside_portal_from_above(const ScenePortal& portal, const glm::vec3& point) {
    const eng::CollisionShape3D* box = portal_box(portal);
    // Without a usable box there is no footprint to lie in, and the broken portal is left to
    // check_structure.
    if (!box) return true;
    const glm::vec3 local = box->to_local(point);
    const glm::vec3 half = box->shape().size * 0.5f;
    return std::abs(local.x) >= half.x || std::abs(local.z) >= half.z;
}

// Gives the centre of the box and one point towards each of its six faces, in world space. Point 0
// is the centre; axis x fills 1 and 2, y fills 3 and 4, z fills 5 and 6.
std::array<glm::vec3, 7> portal_probe_points(const ScenePortal& portal) {
    std::array<glm::vec3, 7> out{};
    const eng::CollisionShape3D* box = portal_box(portal);
    if (!box) {
        // All seven points are set to the portal's own position, so a caller can loop over them
        // without a special case.
        out.fill(portal.global_position());
        return out;
    }
    const glm::vec3 half = box->shape().size * 0.5f;
    out[0] = box->to_global(glm::vec3(0.0f));
    for (int axis = 0; axis < 3; ++axis) {
        glm::vec3 step(0.0f);
        // Stays a quarter metre inside the face, so a body that merely touches or slightly
        // overlaps the rim of the gate is not reported. A half size of 6 is probed at 5.75; one
        // below 0.25 gives 0, which puts both points at the centre rather than past it on the
        // wrong side.
        step[axis] = half[axis] < 0.25f ? 0.0f : half[axis] - 0.25f;
        out[size_t(1 + 2 * axis)] = box->to_global(step);
        out[size_t(2 + 2 * axis)] = box->to_global(-step);
    }
    return out;
}

// Climbs from the node to the root and puts each name in front, giving for example
// "Portals/PortalEast". The root's own name is left out, so the root itself yields an empty path.
// A node that is not under the root gets the names of all its ancestors.
std::string path_in_scene(const eng::Node& root, const eng::Node& node) {
    std::string path;
    for (const eng::Node* n = &node; n && n != &root; n = n->parent()) path = path.empty() ? n->name() : n->name() + "/" + path;
    return path;
}

// ---- the rules ---------------------------------------------------------------------------------

BorderGate border_gate(const glm::vec3& position, const glm::vec3& size) {
    // Tells which border a gate stands at from its box alone. A centre of (62, 1.5, 0) with a size
    // of (2, 3, 12) is thin along x and on the positive side, which gives "AirEast".
    BorderGate g;
    // The value indexes a vector directly: 0 is x and 2 is z. A box with a square footprint counts
    // as thin along z.
    g.thin = size.x < size.z ? 0 : 2;
    // A gate exactly on the middle line counts as positive. Positive x is east and positive z is
    // south, as the wall names below show.
    g.side = position[g.thin] >= 0.0f ? 1.0f : -1.0f;
    if (g.thin == 0) g.wall = g.side > 0 ? "AirEast" : "AirWest";
    else g.wall = g.side > 0 ? "AirSouth" : "AirNorth";
    return g;
}

// Looks for a space behind a gate that a player can walk into past the gate's end, between the box
// and the edge wall, without touching the portal. Such a space must be filled with bodies at both
// ends of the gate.
void check_gates_closed(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems) {
    if (!is_outdoor_scene(root)) return;
    const eng::Node* walls = root.find_child("Walls", false);
    // Without the holder there is no edge wall to measure against, so the rule has nothing to say.
    if (!walls) return;
    for (const ScenePortal* portal : portals_of(root)) {
        const eng::CollisionShape3D* box = portal_box(*portal);
        if (!box) continue;  // the structure rule says so
        const glm::vec3 centre = box->global_transform().origin;
        const glm::vec3 half = box->shape().size * 0.5f;
        const BorderGate gate = border_gate(centre, box->shape().size);
        const auto* wall = dynamic_cast<const eng::StaticBody3D*>(walls->find_child(gate.wall, false));
        const auto* wall_shape = wall ? dynamic_cast<const eng::CollisionShape3D*>(wall->find_child("Col", false)) : nullptr;
        if (!wall_shape) continue;  // the walls rule says so
        // The face of the wall that looks into the scene. An east wall centred at x 65 with a half
        // size of 1 has it at 64; a west wall at -65 has it at -64, because the side flips the
        // sign.
        const float wall_face = wall_shape->global_transform().origin[gate.thin] -
                                gate.side * wall_shape->shape().half_extents()[gate.thin];
        // Multiplying by the side makes the distance positive outward on either border, so the
        // code below needs no separate cases. With the wall face at 64 and the gate at 60, the
        // reach is 4.
        const float reach = gate.side * (wall_face - centre[gate.thin]);  // from the gate's middle to the wall
        // Measured from the outer face of the box: a reach of 4 and a half thickness of 1 leave a
        // gap of 3.
        const float gap = reach - half[gate.thin];
        // A gap up to BODY_GAP_MAX is too narrow to stand in, which includes a negative one where
        // the gate overlaps the wall. Beyond GATE_REACH the gate is not treated as standing at
        // that wall.
        if (gap <= BODY_GAP_MAX || gap > GATE_REACH) continue;

        // Just outside each end, from the gate's middle to the wall, at a walking body's height.
        const int along = 2 - gate.thin;
        // Both ends are tested on their own, so one portal can give up to two lines.
        for (const float end : {-1.0f, 1.0f}) {
            glm::vec3 p(centre.x, 1.0f, centre.z);
            // Half of BODY_GAP_MAX past the end of the box: close enough that a body beside the
            // gate must cover this point to close the way round.
            p[along] = centre[along] + end * (half[along] + BODY_GAP_MAX * 0.5f);
            // Samples every quarter metre outward; a reach of 4 gives t from 0 to 3.75. A step of
            // 0.25 is exact in floating point, so the samples do not drift.
            for (float t = 0.0f; t < reach; t += 0.25f) {
                p[gate.thin] = centre[gate.thin] + gate.side * t;
                // Each sample must lie in some body. The first free one is reported and ends the
                // loop, so a wide opening does not fill the list with near copies of one line.
                if (!static_body_at(root, p).empty()) continue;
                problems.push_back(file_of(scene_path) + ": portal \"" + path_in_scene(root, *portal) +
                                   "\": a walking body goes round its end at " + point_text(p) + " to the " +
                                   number_text(gap) + " m between it and the edge wall \"" + std::string(gate.wall) +
                                   "\" and stands there without firing it");
                break;
            }
        }
    }
}

// Checks the parts that the other rules and the game's code look up by name, type or place. Other
// rules skip a portal without a proper box because this one names it, so loosening a check here
// can hide a scene's fault from all of them.
void check_structure(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems) {
    if (!is_outdoor_scene(root)) return;
    const std::string file = file_of(scene_path);
    auto report = [&](const std::string& what) { problems.push_back(file + ": " + what); };

    // The root's name is the scene's id: titles, spawns and saves key on it.
    if (root.name() != base_name(scene_path))
        report("the root is named \"" + root.name() + "\", not as its file (\"" + base_name(scene_path) + "\")");
    if (!dynamic_cast<const eng::Marker3D*>(root.find_child(ForestCamp::PLAYER_SPAWN, false)))
        report("no position marker \"PlayerSpawn\" directly under the root");

    // Null must be tested before the position of the box is read, which is why the two box checks
    // form one chain.
    for (const ScenePortal* portal : portals_of(root)) {
        const std::string where = "portal \"" + path_in_scene(root, *portal) + "\": ";
        const eng::CollisionShape3D* box = portal_box(*portal);
        if (!box) report(where + "has not exactly one collision shape, a box");
        else if (box->position() != glm::vec3(0.0f) || box->rotation() != glm::vec3(0.0f))
            report(where + "its box is not centred on the portal");
        // Uses the height in the world, so a raised parent counts as well. The message spells the
        // height out and has to change together with PORTAL_HEIGHT.
        if (std::abs(portal->global_position().y - PORTAL_HEIGHT) > 0.001f)
            report(where + "stands at height " + number_text(portal->global_position().y) + ", not 1.5");
    }

    // Obstacles block movement and the camera on layer 1, and the fader finds their models under them.
    walk<eng::StaticBody3D>(root, [&](const eng::StaticBody3D& body) {
        if (body.name() == "Ground") return;
        const std::string where = "body \"" + path_in_scene(root, body) + "\": ";
        // Layer 1 is the lowest bit of the mask. A body may lie on further layers too, as long as
        // this bit is set.
        if (!(body.collision_layer() & 1u)) report(where + "is not on physics layer 1");
        bool has_col = false;
        for (const eng::Node* c : body.children()) {
            auto* shape = dynamic_cast<const eng::CollisionShape3D*>(c);
            if (!shape) continue;
            // One shape with that name is enough, whatever the others are called.
            // check_gates_closed looks up the shape of an edge wall by the same name.
            has_col = has_col || shape->name() == "Col";
            if (shape->shape().type == eng::ShapeType::Capsule) report(where + "has a capsule shape (boxes, cylinders and spheres only)");
        }
        if (!has_col) report(where + "has no collision shape named \"Col\"");
    });

    // The spawners read each body's place within its group as its place in the scene.
    for (std::string_view group_name : OBSTACLE_GROUPS) {
        const eng::Node* group = root.find_child(group_name, false);
        // A scene need not have every group; only those present are checked.
        if (!group) continue;
        const std::string where = "group \"" + std::string(group_name) + "\": ";
        // If the group were shifted by 5 in x, a body at local x 10 would stand at 15 while being
        // read as 10. A plain node without a transform cannot shift its children and passes.
        if (auto* g3 = dynamic_cast<const eng::Node3D*>(group); g3 && !untransformed(*g3))
            report(where + "is moved, turned or scaled; it must stand untransformed at the origin");
        walk<eng::StaticBody3D>(*group, [&](const eng::StaticBody3D& body) {
            // The walk begins at the group itself, so a group that is a body has to be exempted
            // here. A body nested deeper would have a place relative to something other than the
            // group.
            if (body.parent() != group && &body != group)
                report(where + "body \"" + path_in_scene(root, body) + "\" is not a direct child of the group");
        });
    }
}

// Makes sure no body stands in a gate where it would keep the player from reaching it. Membership
// goes by the root's name, not the file's; a mismatch between the two is reported by
// check_structure.
void check_portals_clear(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems) {
    if (!is_outdoor_scene(root) || !is_region_scene(root.name())) return;
    for (const ScenePortal* portal : portals_of(root)) {
        // The first blocked point settles it, so a portal gives at most one line. A portal without
        // a proper box is still tested, at its own position.
        for (const glm::vec3& p : portal_probe_points(*portal)) {
            const std::string body = static_body_at(root, p);
            if (body.empty()) continue;
            problems.push_back(file_of(scene_path) + ": portal \"" + path_in_scene(root, *portal) + "\": its box point " +
                               point_text(p) + " lies in the body \"" + body + "\"");
            break;
        }
    }
}

// Looks at the direct children of "Portals" only. A missing holder passes here; for scenes with
// walls and stones, check_decor_stones_walls reports that no portal was found.
void check_narrow_portals(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems) {
    if (!is_outdoor_scene(root) || !binds_narrow_portals(root.name())) return;
    const eng::Node* portals = root.find_child("Portals", false);
    if (!portals) return;
    for (const eng::Node* c : portals->children()) {
        auto* area = dynamic_cast<const eng::Area3D*>(c);
        if (!area) continue;
        // An area that is no portal leaves this null, gets no box, and is reported as not being a
        // gate. Other nodes, such as path stones, were skipped above.
        const auto* portal = dynamic_cast<const ScenePortal*>(area);
        const eng::CollisionShape3D* box = portal ? portal_box(*portal) : nullptr;
        const glm::vec3 half = box ? box->shape().size * 0.5f : glm::vec3(0.0f);
        // Taking the smaller and larger of x and z lets one test serve gates on all four borders.
        // Height plays no part.
        const float thin = std::min(half.x, half.z), longer = std::max(half.x, half.z);
        // The constants are half sizes while the message gives full ones. A box of 2 by 16 has
        // halves 1 and 8 and is compared by those. The test for null comes first because the
        // halves are only zeros without a box.
        if (!box || thin > NARROW_HALF_MAX || longer < NARROW_HALF_LONG_MIN)
            problems.push_back(file_of(scene_path) + ": portal \"Portals/" + area->name() +
                               "\": not a thin gate (a box at most 4 thick and at least 12 long across the way out)");
    }
}

// Three separate checks on the holders "Decor", "Portals" and "Walls"; a fault in one does not
// keep the next from running.
void check_decor_stones_walls(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems) {
    if (!is_outdoor_scene(root) || !binds_walls_and_stones(root.name())) return;
    const std::string file = file_of(scene_path);

    // Only direct children are measured, by their local height. A scene without decor passes.
    if (const eng::Node* decor = root.find_child("Decor", false))
        for (const eng::Node* c : decor->children())
            if (auto* n = dynamic_cast<const eng::Node3D*>(c); n && n->position().y < DECOR_LIFT)
                problems.push_back(file + ": decor \"Decor/" + n->name() + "\" lies lower than 0.01 and flickers against the ground");

    const eng::Node* portals = root.find_child("Portals", false);
    int gates = 0, stones = 0;
    if (portals)
        for (const eng::Node* c : portals->children()) {
            // The condition adds 0 or 1. Both the type and the name must fit, while stones are
            // counted by name alone.
            gates += dynamic_cast<const eng::Area3D*>(c) && c->name().starts_with("Portal");
            stones += c->name().starts_with("stones_");
        }
    // Has to come before the stone count: with no gates and no stones, 0 would equal 3 times 0 and
    // the scene would pass. Two gates need exactly six stones, so surplus ones are reported as
    // well as missing ones. Only the total is compared, not which gate a stone belongs to.
    if (gates == 0) problems.push_back(file + ": \"Portals\" holds no portal");
    else if (stones != 3 * gates)
        problems.push_back(file + eng::format(": \"Portals\" holds %d path stones for %d portals (three each)", stones, gates));

    const eng::Node* walls = root.find_child("Walls", false);
    // If the holder itself is missing, every wall is listed one by one. check_gates_closed relies
    // on these lines when it skips a gate whose wall it cannot find.
    for (std::string_view wall : AIR_WALLS)
        if (!walls || !dynamic_cast<const eng::StaticBody3D*>(walls->find_child(wall, false)))
            problems.push_back(file + ": no air wall \"Walls/" + std::string(wall) + "\"");
}

namespace {

// Keeps only the last part of the path, so that a folder with "tree" in its name does not turn
// each model in it into a tree.
std::string model_file(const std::string& model) {
    const size_t slash = model.find_last_of('/');
    return slash == std::string::npos ? model : model.substr(slash + 1);
}

/// Every model placed under `n`, with where it stands.
void models_under(const eng::Node& n, std::vector<std::pair<std::string, glm::vec3>>& out) {
    // World positions are taken, so a model under a moved group is placed where it is seen. The
    // search goes on below a model, and a model nested in another is listed separately.
    if (!n.scene_file_path.empty() && eng::scene_files::is_model_path(n.scene_file_path))
        if (auto* n3 = dynamic_cast<const eng::Node3D*>(&n)) out.emplace_back(model_file(n.scene_file_path), n3->global_position());
    for (const eng::Node* c : n.children()) models_under(*c, out);
}

}  // namespace

// These tests look for a piece of text anywhere in the file name. Autumn trees are trees too,
// since "tree-autumn" contains "tree", so green trees are those that pass this test and fail the
// next.
bool is_tree_model(std::string_view file) { return file.find("tree") != std::string_view::npos; }
bool is_autumn_tree_model(std::string_view file) { return file.find("tree-autumn") != std::string_view::npos; }
bool is_house_model(std::string_view file) { return file.find("building-type") != std::string_view::npos; }
// Requires a house first, so the yellow count can never exceed the house count. check_looks
// depends on that when it compares the two for equality.
bool is_yellow_house_model(std::string_view file) { return is_house_model(file) && file.find("-yellow") != std::string_view::npos; }

// Counts the models of a scene once and then applies the demands tied to its name. The name is the
// root's, so a scene none of the lists mention passes without a line.
void check_looks(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems) {
    if (!is_outdoor_scene(root)) return;
    const std::string file = file_of(scene_path);
    const std::string& scene = root.name();
    auto report = [&](const std::string& what) { problems.push_back(file + ": " + what); };
    std::vector<std::pair<std::string, glm::vec3>> models;
    models_under(root, models);
    int autumn = 0, green = 0, autumn_north = 0, green_north = 0, houses = 0, yellow = 0;
    for (const auto& [m, at] : models) {
        if (is_tree_model(m)) {
            // Picks one of two counters, so each tree is counted as either autumn or green and
            // never as both.
            const bool fall = is_autumn_tree_model(m);
            (fall ? autumn : green) += 1;
            // North is towards negative z. A tree exactly on the line is not part of the north
            // edge, and those that are still count in the totals for the scene.
            if (at.z < EDGE_OF_AUTUMN_Z) (fall ? autumn_north : green_north) += 1;
        }
        if (is_house_model(m)) houses += 1, yellow += is_yellow_house_model(m);
    }

    if (scene == "GreenEastSuburb") {
        // Both conditions must hold: 12 autumn against 12 green trees fails because a tie is not a
        // majority, while 12 against 5 passes if 12 reaches the minimum.
        if (autumn_north < MIN_TREES_OF_A_LOOK || autumn_north <= green_north)
            report(eng::format("the north edge (z below -12) holds %d autumn and %d green trees: autumn must outnumber green, "
                               "at least 10",
                               autumn_north, green_north));
        // Counts the green trees of the whole scene, the north edge included.
        if (green < MIN_TREES_OF_A_LOOK) report(eng::format("%d green trees in all, fewer than 10", green));
    }
    // A single green tree is enough to fail, however many autumn trees there are.
    if (std::find(MAPLE_REGION_SCENES.begin(), MAPLE_REGION_SCENES.end(), scene) != MAPLE_REGION_SCENES.end() &&
        (green > 0 || autumn < MIN_MAPLE_TREES))
        report(eng::format("%d autumn and %d green trees: a maple scene has only autumn trees, at least 20", autumn, green));
    // The least count doubles as a switch: 0 for all other scenes turns the check off. In
    // MapleCity, 12 houses with 11 yellow fail, and so do 9 out of 9, since 10 are needed; in
    // MapleSouthSuburb 2 out of 2 pass.
    if (const int least = scene == "MapleCity" ? 10 : scene == "MapleSouthSuburb" ? 2 : 0; least && (houses != yellow || yellow < least))
        report(eng::format("%d houses, %d of them yellow-roofed: all must be, at least %d", houses, yellow, least));
    if (scene == "MapleCity") {
        auto* homes = root.find_child("Homes", false);
        if (!homes || !dynamic_cast<const eng::StaticBody3D*>(homes->find_child("CityLordHall", false)))
            report("no city lord's hall \"Homes/CityLordHall\"");
    }
    // A missing board, a node of the wrong type and a wrong region all give the same line.
    for (const CityBoard& b : CITY_BOARDS) {
        if (scene != b.scene) continue;
        auto* board = dynamic_cast<const AnnouncementBoard*>(root.find_child("AnnouncementBoard", false));
        if (!board || board->region_id != b.region)
            report("no notice board \"AnnouncementBoard\" with region_id \"" + std::string(b.region) + "\"");
    }
    // A missing spawn marker is not mentioned here, because check_structure already reports it.
    if (std::find(EMPTY_PLOTS.begin(), EMPTY_PLOTS.end(), scene) != EMPTY_PLOTS.end())
        if (auto* spawn = dynamic_cast<const eng::Marker3D*>(root.find_child(ForestCamp::PLAYER_SPAWN, false));
            spawn && spawn->position() != glm::vec3(0.0f))
            report("PlayerSpawn stands at " + point_text(spawn->position()) + ", not at the origin where the demon lord comes down");
    for (const ForestCamp::Resident& r : ForestCamp::RESIDENTS) {
        if (scene != r.scene) continue;
        // Tested one metre above the post, at the height of a standing body, so low things at the
        // feet do not count. The message prints the post itself, not the raised point.
        const glm::vec3 post = r.pos + glm::vec3(0.0f, 1.0f, 0.0f);
        if (std::string body = static_body_at(root, post); !body.empty())
            report("the post of \"" + std::string(r.type) + "\" " + point_text(r.pos) + " lies in the body \"" + body + "\"");
    }
}

// Checks the arrival points of the city teleport, which are constants in code and not nodes of the
// scene, so moving a portal or a building can break them unnoticed otherwise.
void check_teleport_points(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems) {
    if (!is_outdoor_scene(root)) return;
    for (const TeleportPoint& t : CITY_TELEPORT_POINTS) {
        if (root.name() != t.scene) continue;
        const std::string where = file_of(scene_path) + ": the city teleport's point " + point_text(t.point);
        const ScenePortal* nearest = nullptr;
        float best = 0.0f;
        for (const ScenePortal* p : portals_of(root)) {
            if (!outside_portal_from_above(*p, t.point))
                problems.push_back(where + " lies inside the portal \"" + path_in_scene(root, *p) + "\"");
            const float d = glm::distance(p->global_position(), t.point);
            // The null test makes the first portal win whatever the start value of the distance.
            // On a tie the earlier one in the tree stays.
            if (!nearest || d < best) nearest = p, best = d;
        }
        if (std::string body = static_body_at(root, t.point); !body.empty())
            problems.push_back(where + " lies in the body \"" + body + "\"");
        // With no portal in the scene there is nothing to compare. Otherwise the nearest must be
        // the one the point is meant to stand beside, measured to the portal's centre.
        if (nearest && nearest->name() != t.beside)
            problems.push_back(where + " lies nearer the portal \"" + path_in_scene(root, *nearest) + "\" than \"" +
                               std::string(t.beside) + "\"");
    }
}

// Follows each portal into its target scene and tests the arrival there. It has to be a rule over
// the set, as a rule for one scene cannot see the scene on the other side.
void check_links(const scene_check::SceneSet& scenes, std::vector<std::string>& problems) {
    for (const auto& [path, root] : scenes) {
        // A file that did not load has no tree to search. It stays in the set under its path, so
        // portals leading to it still find their target.
        if (!root) continue;
        for (const ScenePortal* portal : portals_of(*root)) {
            const std::string where = file_of(path) + ": portal \"" + path_in_scene(*root, *portal) + "\": ";
            const PortalLink* link = link_of(root->name(), portal->name());

            // The target exists, and is the one the links give.
            auto target = scenes.find(portal->target_scene);
            // Without a target there is no scene to test the arrival in, so the remaining checks
            // are skipped for this portal.
            if (portal->target_scene.empty() || target == scenes.end()) {
                problems.push_back(where + "target_scene \"" + portal->target_scene + "\" names no scene file");
                continue;
            }
            // An empty target in the table leaves the choice to the scene file. After a mismatch
            // the checks go on, against the scene that the portal really names.
            if (link && !link->target.empty() && link->target != portal->target_scene)
                problems.push_back(where + "leads to " + portal->target_scene + ", not to " + std::string(link->target));
            // The tolerance absorbs rounding in the stored numbers. A row without a fixed arrival
            // lets the scene choose its own point.
            if (link && link->fixed_arrival && glm::distance(portal->arrival, link->arrival) > ARRIVAL_TOLERANCE)
                problems.push_back(where + "arrival " + point_text(portal->arrival) + " is not the linked " + point_text(link->arrival));

            const eng::Node* into = target->second;
            // Caves keep the outdoor arrival rules: an arrival in a door would send the player back.
            if (!into || !(is_outdoor_scene(*into) || cave_layout::is_cave_scene(*into))) continue;
            // The exact origin stands for "not set", so no portal can use it as a real arrival in
            // these scenes.
            if (portal->arrival == glm::vec3(0.0f)) {
                problems.push_back(where + "has no arrival point");
                continue;
            }
            // Set down inside a gate, the player would be sent straight back.
            const std::vector<const ScenePortal*> there = portals_of(*into);
            // All portals of the target are tested, not just the one leading back, since any of
            // them would carry the player off again.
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
                // Looks for a portal in the target that leads back to this scene. Targets and keys
                // of the set both have the "scenes/" form, so they compare directly.
                has_pair = has_pair || other->target_scene == path;
                const float d = glm::distance(other->global_position(), portal->arrival);
                if (!nearest || d < best) nearest = other, best = d;
            }
            // A one-way portal has no partner and is not held to this. Where there is a partner,
            // the list was not empty and nearest is set. Arriving from GreenCity at x -56 in
            // GreenEastSuburb, the nearest portal must be one that leads to GreenCity; if several
            // do, any of them will serve.
            if (has_pair && nearest->target_scene != path)
                problems.push_back(where + "arrival " + point_text(portal->arrival) + " lies nearer the portal \"" +
                                   path_in_scene(*into, *nearest) + "\" of " + portal->target_scene +
                                   " than the one leading back");
        }
    }
}

// Gives how far the ground must go on so that fog hides its rim. Light left after a distance d is
// e to the power of -density * d; solved for the share FOG_LEFT_AT_RIM and rounded up to whole
// metres. If that share were 0.02 and the density 0.05, ln(50) / 0.05 is 78.2, so 79, unless
// GROUND_REACH_MAX is smaller.
float ground_reach(float fog_density) {
    // Written as a negation so that zero, negative and NaN densities all end here and never reach
    // the division. Without fog nothing hides the rim, so the full reach is asked for.
    if (!(fog_density > 0.0f)) return GROUND_REACH_MAX;
    return std::min(GROUND_REACH_MAX, std::ceil(std::log(1.0f / FOG_LEFT_AT_RIM) / fog_density));
}

// Compares two rectangles seen from above, one around the ground planes and one around what stands
// in the scene, and wants the first to go past the second far enough on each side.
void check_ground_reach(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems) {
    if (!is_outdoor_scene(root)) return;
    const auto* env = dynamic_cast<const eng::WorldEnvironment*>(root.find_child("WorldEnvironment", false));
    // A missing environment and fog that is switched off both count as a density of zero, which
    // demands the greatest reach.
    const float reach = ground_reach(env && env->environment.fog_enabled ? env->environment.fog_density : 0.0f);

    // Seen from above: the ground shown, and what stands in the scene (bodies by their shapes, portals).
    glm::vec2 shown_lo(INFINITY), shown_hi(-INFINITY), stand_lo(INFINITY), stand_hi(-INFINITY);
    // The rectangles start inverted, low at plus and high at minus infinity, so the first thing
    // added sets both corners. In these two-part vectors y holds the world's z.
    for (std::string_view holder : {std::string_view("Ground"), GROUND_APRON})
        if (const eng::Node* n = root.find_child(holder, false))
            walk<eng::MeshInstance3D>(*n, [&](const eng::MeshInstance3D& mesh) {
                const auto* plane = dynamic_cast<const eng::PlaneMesh*>(mesh.mesh.get());
                // Only plane meshes count as ground; other meshes under the holders do not widen
                // it.
                if (!plane) return;
                const glm::vec2 c(mesh.global_position().x, mesh.global_position().z);
                shown_lo = glm::min(shown_lo, c - plane->size() * 0.5f);
                shown_hi = glm::max(shown_hi, c + plane->size() * 0.5f);
            });
    walk<eng::StaticBody3D>(root, [&](const eng::StaticBody3D& body) {
        // The ground body must not count as something that stands there, or the ground would have
        // to reach past itself.
        if (body.name() == "Ground") return;
        for (const eng::Node* c : body.children())
            if (auto* shape = dynamic_cast<const eng::CollisionShape3D*>(c)) {
                const glm::vec3 at = shape->global_position(), half = shape->shape().half_extents();
                stand_lo = glm::min(stand_lo, glm::vec2(at.x - half.x, at.z - half.z));
                stand_hi = glm::max(stand_hi, glm::vec2(at.x + half.x, at.z + half.z));
            }
    });
    // Portals enter by their centre alone, without the size of their box.
    for (const ScenePortal* portal : portals_of(root)) {
        const glm::vec2 at(portal->global_position().x, portal->global_position().z);
        stand_lo = glm::min(stand_lo, at), stand_hi = glm::max(stand_hi, at);
    }
    // The rectangle is still inverted only if nothing was added, and infinite corners would make
    // the distances below meaningless.
    if (stand_lo.x > stand_hi.x) return;  // nothing stands there
    if (shown_lo.x > shown_hi.x) {
        problems.push_back(file_of(scene_path) + ": no ground plane under \"Ground\" or \"" + std::string(GROUND_APRON) +
                           "\": the sky shows under everything");
        return;
    }
    // Each value is positive when the ground goes on past the outermost thing. Ground from x -120
    // and a westernmost wall at -65 give -65 - (-120) = 55 in the west. Something standing beyond
    // the ground makes it negative.
    const struct {
        const char* side;
        float past;
    } sides[] = {{"west", stand_lo.x - shown_lo.x}, {"east", shown_hi.x - stand_hi.x},
                 {"north", stand_lo.y - shown_lo.y}, {"south", shown_hi.y - stand_hi.y}};
    // Each side is judged alone, so a scene can get up to four lines. The slack of 0.01 keeps
    // rounding from failing ground that is laid out to exactly the needed reach.
    for (const auto& s : sides)
        if (!(s.past >= reach - 0.01f))
            problems.push_back(file_of(scene_path) + ": the ground shows " + number_text(s.past) + " m past what stands at its " +
                               s.side + " edge; the fog hides the sky under its rim only from " + number_text(reach) + " m (\"" +
                               std::string(GROUND_APRON) + "\")");
}

// Adds all the rules in one call, those for caves and the registry included. Call it once: each
// call adds the rules again, and problems would be listed twice unless reset() comes between.
void register_rules() {
    scene_check::add_rule(check_structure);
    scene_check::add_rule(check_ground_reach);
    scene_check::add_rule(check_portals_clear);
    scene_check::add_rule(check_narrow_portals);
    scene_check::add_rule(check_decor_stones_walls);
    scene_check::add_rule(check_looks);
    scene_check::add_rule(check_teleport_points);
    scene_check::add_rule(check_gates_closed);
    // Goes in as a set rule because it needs all loaded scenes at once; check_loaded runs it after
    // the rules for single scenes.
    scene_check::add_set_rule(check_links);
    cave_layout::register_rules();
    registry_layout::register_rules();
}

}  // namespace game::scene_layout
