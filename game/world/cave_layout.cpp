/*
 * Holds the network of cave doors, turns it into generator plans and checks finished cave scenes
 * against many of the same constants. expand_plan() goes through DOORS for each cave, asks
 * door_point() for the place on the wall and door_arrival() for the landing spot, and adds
 * signposts, wall faces and, for two-level caves, the tree from upper_level(). check_cave() goes
 * the other way: it reads a built scene and appends a line to the problem list for each rule
 * broken, with check_upper() taking the platform and the ramp.
 */
#include "game/world/cave_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/format.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/scene/marker3d.h"
#include "game/world/cave_scene.h"
#include "game/world/forest_camp.h"
#include "game/world/portal_registry.h"
#include "game/world/scene_check.h"
#include "game/world/scene_layout.h"
#include "game/world/scene_portal.h"
#include "game/world/signpost.h"

namespace game::cave_layout {

// Levels rise away from the first cave; the boss cave 13 lies at the far end, behind 8.
const std::array<Door, 47> DOORS = {{
    {1, 'N', 0},   {1, 'E', 12},  {1, 'S', 14},
    {2, 'N', 5},   {2, 'E', 6},
    {3, 'N', 12},  {3, 'E', 5},   {3, 'S', 16},
    {4, 'N', 9},   {4, 'E', 11},
    {5, 'N', 3},   {5, 'E', 2},   {5, 'S', 6},
    {6, 'N', 5},   {6, 'E', 2},
    {7, 'N', 16},  {7, 'E', 18},
    {8, 'N', 10},  {8, 'E', 17},  {8, 'S', 19},  {8, 'W', 13},
    {9, 'N', 14},  {9, 'E', 4},
    {10, 'N', 20}, {10, 'E', 8},
    {11, 'N', 4},
    {12, 'N', 1},  {12, 'E', 14}, {12, 'S', 3},  {12, 'W', 20},
    {13, 'N', 8},
    {14, 'N', 1},  {14, 'E', 12}, {14, 'S', 9},  {14, 'W', 15},
    {15, 'N', 14},
    {16, 'N', 3},  {16, 'E', 7},
    {17, 'N', 20}, {17, 'E', 8},  {17, 'S', 19},
    {18, 'N', 7},
    {19, 'N', 17}, {19, 'E', 8},
    {20, 'N', 12}, {20, 'E', 10}, {20, 'S', 17},
}};

namespace {

constexpr std::string_view SIDES = "NESW";

eng::Array arr(std::initializer_list<double> values) {
    eng::Array a;
    for (double v : values) a.push_back(v);
    return a;
}

eng::Array arr3(const glm::vec3& v) { return arr({v.x, v.y, v.z}); }

double r3(double v) { return std::round(v * 1000.0) / 1000.0; }

eng::Dict named(const std::string& name, const std::string& kind) {
    eng::Dict n;
    n.set("name", name);
    n.set("kind", kind);
    return n;
}

// The push goes through the local kids and nothing is set back on the parent, so this relies on
// copies of an eng::Array sharing one storage. The empty array has to be in the parent before it
// is fetched.
void add(eng::Dict& parent, const eng::Dict& child) {
    if (!parent.has("children")) parent.set("children", eng::Array());
    eng::Array kids = parent.get("children").as_array();
    kids.push_back(child);
}

eng::Dict box_mesh(const std::string& name, const glm::vec3& size, const std::array<double, 3>& colour, const glm::vec3& at) {
    eng::Dict m = named(name, "MeshInstance3D");
    if (at != glm::vec3(0.0f)) m.set("position", arr3(at));
    eng::Dict props, mesh, material;
    mesh.set("type", "box");
    mesh.set("size", arr3(size));
    props.set("mesh", mesh);
    material.set("albedo_color", arr({colour[0], colour[1], colour[2]}));
    material.set("roughness", 1.0);
    props.set("material", material);
    m.set("properties", props);
    return m;
}

// Shape and mesh get the same offset from the body, so what is seen and what is solid coincide.
// The offset lets the body's origin lie on a surface: a plate at y 3 with shape_at.y -0.2 and
// thickness 0.4 fills 2.6 to 3.0.
eng::Dict solid_box(const std::string& name, const glm::vec3& at, const glm::vec3& size, const glm::vec3& shape_at,
                    const std::array<double, 3>& colour) {
    eng::Dict body = named(name, "StaticBody3D");
    body.set("position", arr3(at));
    eng::Dict props;
    props.set("layer", int64_t(1));
    props.set("mask", int64_t(0));
    body.set("properties", props);
    eng::Dict col = named("Col", "CollisionShape3D");
    if (shape_at != glm::vec3(0.0f)) col.set("position", arr3(shape_at));
    eng::Dict cp, shape;
    shape.set("type", "box");
    shape.set("size", arr3(size));
    cp.set("shape", shape);
    col.set("properties", cp);
    add(body, col);
    add(body, box_mesh("Mesh", size, colour, shape_at));
    return body;
}

constexpr std::array<double, 3> STONE{0.42, 0.38, 0.33};
constexpr std::array<double, 3> PLANK{0.46, 0.34, 0.22};

// The platform's plate centres: a block of the zone's 4-m grid with a few holes to drop through.
constexpr std::array<float, 6> PLATE_X = {4, 8, 12, 16, 20, 24};
constexpr std::array<float, 5> PLATE_Z = {-8, -4, 0, 4, 8};
// Each pair must match an x of PLATE_X and a z of PLATE_Z, or it removes nothing. The grid has 6 ×
// 5 = 30 places, so three holes leave 27 plates.
constexpr std::array<std::array<float, 2>, 3> PLATE_HOLES = {{{16, -4}, {20, 4}, {8, 8}}};
// The ramp climbs east from the floor in the stair box to the platform's west edge.
constexpr float RAMP_FROM_X = -7.0f, RAMP_WIDTH = 4.0f, RAMP_THICK = 0.4f;

eng::Dict upper_level() {
    eng::Dict upper = named("Upper", "Node3D");
    // The first plates' west edge: 4 - 4 / 2 = 2, so the ramp's upper line runs from (-7, 0) to
    // (2, 3).
    const float to_x = PLATE_X.front() - PLATE_SIDE / 2;
    const glm::vec2 low(RAMP_FROM_X, 0.0f), high(to_x, PLATFORM_TOP);
    const glm::vec2 along = glm::normalize(high - low), normal(-along.y, along.x);
    // low and high lie on the walking surface, but a box is placed by its centre, so the midpoint
    // (-2.5, 1.5) moves half the thickness down along the normal, to about (-2.437, 1.310).
    // Without this the ramp's top would stand 0.2 above its line and miss the platform's edge.
    const glm::vec2 centre = (low + high) / 2.0f - normal * (RAMP_THICK / 2);
    const float length = glm::distance(low, high);
    eng::Dict ramp = solid_box("StairRamp", {r3(centre.x), r3(centre.y), 0.0f}, {r3(length), RAMP_THICK, RAMP_WIDTH},
                               glm::vec3(0.0f), STONE);
    ramp.set("rotation", arr({0.0, 0.0, r3(std::atan2(along.y, along.x) * 180.0 / 3.14159265358979323846)}));
    add(upper, ramp);

    eng::Dict floor = named("MezzFloor", "Node3D");
    int n = 0;
    for (float z : PLATE_Z)
        for (float x : PLATE_X) {
            // Exact comparison is enough, as both tables hold whole numbers that a float stores
            // without error. Skipped places do not advance n, so the names run without gaps from
            // Plate_01 to Plate_27.
            if (std::any_of(PLATE_HOLES.begin(), PLATE_HOLES.end(), [&](const auto& h) { return h[0] == x && h[1] == z; }))
                continue;
            char name[16];
            std::snprintf(name, sizeof name, "Plate_%02d", ++n);
            add(floor, solid_box(name, {x, PLATFORM_TOP, z}, {PLATE_SIDE, RAMP_THICK, PLATE_SIDE}, {0.0f, -RAMP_THICK / 2, 0.0f},
                                 PLANK));
        }
    add(upper, floor);

    // Stone steps along the ramp, for the eye.
    for (int i = 1; i <= 3; ++i) {
        // Quarters of the way up, with both ends left out: the second step is at t = 0.5, (-2.5,
        // 1.5), and its origin goes 0.5 lower, to y 1.0.
        const float t = float(i) / 4.0f;
        const glm::vec2 at = low + (high - low) * t;
        eng::Dict step;
        step.set("name", "StairSeg_" + std::to_string(i));
        step.set("instance", "kenney_mini-dungeon/Models/GLB format/stairs.glb");
        step.set("position", arr({r3(at.x), r3(at.y - 0.5), 0.0}));
        step.set("rotation", arr({0.0, -90.0, 0.0}));
        step.set("scale", arr({2.0, 1.0, 2.0}));
        add(upper, step);
    }
    return upper;
}

eng::Dict walls_faces() {
    eng::Dict faces = named("WallFaces", "Node3D");
    // A face is 1 thick and centred at 32 + 0.5, so its inner side lies exactly at ROOM_HALF,
    // where the doors stand. The span of 66 reaches the outer sides at ±33 and so closes the
    // corners. These are meshes only, without collision shapes.
    const float h = 7.0f, out = ROOM_HALF + 0.5f, span = 2 * ROOM_HALF + 2;
    add(faces, box_mesh("FaceNorth", {span, h, 1}, STONE, {0, h / 2, -out}));
    add(faces, box_mesh("FaceSouth", {span, h, 1}, STONE, {0, h / 2, out}));
    add(faces, box_mesh("FaceWest", {1, h, span}, STONE, {-out, h / 2, 0}));
    add(faces, box_mesh("FaceEast", {1, h, span}, STONE, {out, h / 2, 0}));
    return faces;
}

// Inward of a wall point, and along the wall (the signpost's place beside its door).
glm::vec2 inward_dir(char side) {
    // The vectors are (x, z) and north is towards -z, so inward from the north wall is (0, 1).
    // Anything but N, S or E is taken for west.
    switch (side) {
    case 'N': return {0, 1};
    case 'S': return {0, -1};
    case 'E': return {-1, 0};
    default: return {1, 0};
    }
}

}  // namespace

std::string cave_id(int index) {
    char buf[16];
    // Two digits give the six characters that cave_index_of() insists on: 7 becomes "Cave07" and
    // reads back as 7.
    std::snprintf(buf, sizeof buf, "Cave%02d", index);
    return buf;
}
std::string cave_path(int index) { return "scenes/" + cave_id(index); }
std::string cave_title(int index) { return std::string(CAVE_WORD) + " " + std::to_string(index); }

int cave_index_of(std::string_view name) {
    if (name.size() != 6 || !name.starts_with("Cave") || !std::isdigit(name[4]) || !std::isdigit(name[5])) return 0;
    const int index = (name[4] - '0') * 10 + (name[5] - '0');
    // "Cave00" and "Cave21" have the right form but fail here, and give the same 0 as a malformed
    // name; no cave has that index.
    return index >= 1 && index <= CAVE_COUNT ? index : 0;
}

bool is_two_level(int index) { return std::find(TWO_LEVEL_CAVES.begin(), TWO_LEVEL_CAVES.end(), index) != TWO_LEVEL_CAVES.end(); }

std::string portal_name(char side) { return std::string("Portal_") + side; }
std::string sign_name(char side) { return std::string("Sign_") + side; }

// The wall is worked out from the coordinates: |z| of exactly 32 means north or south by its sign,
// anything else east or west by the sign of x. (0, -32) is thus 'N' and (32, 8) is 'E'. The
// comparison is exact, so registry points have to be written at ROOM_HALF itself, and a corner
// counts as east or west. A side or a cave that is not found gives the zero vector.
glm::vec3 door_point(int cave, char side) {
    const std::string path = cave_path(cave);
    for (const portal_registry::Row& row : portal_registry::REGISTRY) {
        if (row.scene != path) continue;
        for (int i = 0; i < row.count; ++i) {
            const auto& [x, z] = row.points[size_t(i)];
            const char at = std::abs(z) == ROOM_HALF && std::abs(x) != ROOM_HALF ? (z < 0 ? 'N' : 'S') : (x > 0 ? 'E' : 'W');
            if (at == side) return {x, portal_registry::POINT_HEIGHT, z};
        }
    }
    return glm::vec3(0.0f);
}

// The larger of |x| and |z| tells which wall the door is on, and copysign turns the step towards
// the middle from either side: (32, 1.5, 8) gives (28, 0.2, 8), and (8, 1.5, -32) gives (8, 0.2,
// -28).
glm::vec3 inward_of(const glm::vec3& door) {
    glm::vec3 p(door.x, ARRIVAL_HEIGHT, door.z);
    if (std::abs(door.x) >= std::abs(door.z)) p.x -= std::copysign(ARRIVAL_INWARD, door.x);
    else p.z -= std::copysign(ARRIVAL_INWARD, door.z);
    return p;
}

std::string door_target(const Door& door) { return door.to == 0 ? std::string(EXIT_SCENE) : cave_path(door.to); }

// The landing spot is derived from the door that leads back: for {1, 'E', 12} that is {12, 'N',
// 1}, so it lies 4 in from cave 12's north wall. The first match is taken, which is enough while a
// pair of caves shares a single passage. A door without a return gives the zero vector.
glm::vec3 door_arrival(const Door& door) {
    if (door.to == 0) return EXIT_ARRIVAL;
    for (const Door& back : DOORS)
        if (back.cave == door.to && back.to == door.cave) return inward_of(door_point(back.cave, back.side));
    return glm::vec3(0.0f);
}

bool is_cave_scene(const eng::Node& root) { return root.script_path == CaveScene::SCRIPT_PATH; }

// ---- the rules ---------------------------------------------------------------------------------

namespace {

template <class T, class F>
void walk(const eng::Node& node, F&& fn) {
    if (auto* t = dynamic_cast<const T*>(&node)) fn(*t);
    for (const eng::Node* c : node.children()) walk<T>(*c, fn);
}

const eng::CollisionShape3D* col_of(const eng::Node& body) {
    return dynamic_cast<const eng::CollisionShape3D*>(body.find_child("Col", false));
}

std::string text_of(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}

void check_upper(const CaveScene& cave, const std::function<void(const std::string&)>& report) {
    const eng::Node* upper = cave.find_child("Upper", false);
    if (!upper) return report("a two-level cave without \"Upper\"");
    const float reach = float(cave.room_half) - CaveScene::PLATFORM_WALL_GAP;
    // Plates.
    const eng::Node* floor = upper->find_child("MezzFloor", false);
    int plates = 0;
    // Starts far off, so that std::min takes the first plate's edge. With no usable plate it stays
    // there, and the ramp's end is then reported as well.
    float west_edge = 1e9f;
    if (floor) walk<eng::StaticBody3D>(*floor, [&](const eng::StaticBody3D& plate) {
        const eng::CollisionShape3D* col = col_of(plate);
        const std::string where = "plate \"" + plate.name() + "\": ";
        // The return leaves this plate only: it is not counted and does not move west_edge, and
        // the walk goes on.
        if (!col || col->shape().type != eng::ShapeType::Box) return report(where + "has no box \"Col\"");
        ++plates;
        const glm::vec3 size = col->shape().size;
        const glm::vec3 centre = col->to_global(glm::vec3(0.0f));
        if (std::abs(size.x - PLATE_SIDE) > 0.02f || std::abs(size.z - PLATE_SIDE) > 0.02f)
            report(where + "is " + text_of(size.x) + " × " + text_of(size.z) + ", not 4 × 4");
        if (size.y > PLATE_THICK_MAX) report(where + "is thicker than 0.5");
        if (std::abs(centre.y + size.y / 2 - PLATFORM_TOP) > 0.05f) report(where + "its top is not at height 3");
        const float x0 = centre.x - size.x / 2, x1 = centre.x + size.x / 2, z0 = centre.z - size.z / 2, z1 = centre.z + size.z / 2;
        if (x0 < CaveScene::PLATFORM_X0 - 0.05f || x1 > reach + 0.05f || z0 < -reach - 0.05f || z1 > reach + 0.05f)
            report(where + "lies outside the platform zone");
        west_edge = std::min(west_edge, x0);
    });
    if (plates < 2) report("\"Upper/MezzFloor\" has fewer than two plates");
    // Counts the 4 m places of the zone by their centres. With one plate to a place, as many
    // plates as places means that no gap is left.
    int cells = 0;
    for (float x = 4.0f; x <= reach + 0.01f; x += PLATE_SIDE)
        for (float z = -reach + 2.0f; z <= reach + 0.01f; z += PLATE_SIDE) ++cells;
    if (plates >= cells) report("the platform has no hole to drop through");
    // The ramp.
    const eng::Node* ramp = upper->find_child("StairRamp", false);
    const eng::CollisionShape3D* col = ramp ? col_of(*ramp) : nullptr;
    if (!col || col->shape().type != eng::ShapeType::Box) report("\"Upper/StairRamp\" has no box \"Col\"");
    else {
        const glm::vec3 h = col->shape().size * 0.5f;
        if (2 * h.y > PLATE_THICK_MAX) report("the ramp is thicker than 0.5");
        // Local x runs along the ramp, so the ends of its top are (±h.x, h.y). The one with the
        // greater world x is the upper end, whichever way round the box was turned. For the
        // generated ramp it lands at about (2, 3), against a west edge of 2; the 0.05 leaves room
        // for the plan's rounding.
        glm::vec3 top = col->to_global({h.x, h.y, 0.0f});
        if (const glm::vec3 other = col->to_global({-h.x, h.y, 0.0f}); other.x > top.x) top = other;
        if (std::abs(top.x - west_edge) > 0.05f || std::abs(top.y - PLATFORM_TOP) > 0.05f)
            report("the ramp's upper end (" + text_of(top.x) + ", " + text_of(top.y) + ") does not meet the platform's edge");
    }
    int segs = 0;
    for (const eng::Node* c : upper->children()) {
        if (c->name().starts_with("Rail")) report("\"Upper/" + c->name() + "\": a railing keeps the player from jumping down");
        if (c->name().starts_with("StairSeg")) ++segs;
    }
    if (segs < 2) report("fewer than two \"StairSeg\" pieces");
}

}  // namespace

void check_cave(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems) {
    auto* cave = dynamic_cast<const CaveScene*>(&root);
    // Any other kind of scene passes without a report; both the class and the script path must fit
    // before the rules apply.
    if (!cave || !is_cave_scene(root)) return;
    const std::string file = scene_path + ".json";
    auto report = [&](const std::string& what) { problems.push_back(file + ": " + what); };
    const std::string base = scene_path.substr(scene_path.find_last_of('/') + 1);
    if (root.name() != base) report("the root is named \"" + root.name() + "\", not as its file");
    const int index = cave_index_of(base);
    if (cave->room_half != ROOM_HALF) report("room_half is " + text_of(float(cave->room_half)) + ", not 32");
    if (cave->cave_index != index) report("cave_index is " + std::to_string(cave->cave_index) + ", not " + std::to_string(index));
    if (cave->mezzanine != is_two_level(index)) report(cave->mezzanine ? "a one-level cave sets mezzanine" : "a two-level cave lacks mezzanine");
    if (cave->mezzanine) check_upper(*cave, report);

    // in_kept_clear_zone() also answers true in the circle round the middle, where the spawn may
    // stand, so the hypot test lets that circle through. The stair box is tested on its own, in
    // one-level caves too, so that this exception does not reach it.
    auto* spawn = dynamic_cast<const eng::Marker3D*>(root.find_child(ForestCamp::PLAYER_SPAWN, false));
    if (!spawn) report("no position marker \"PlayerSpawn\" directly under the root");
    else if (glm::vec3 p = spawn->global_position();
             (p.x >= CaveScene::STAIR_X0 && p.x <= CaveScene::STAIR_X1 && p.z >= CaveScene::STAIR_Z0 && p.z <= CaveScene::STAIR_Z1) ||
             (cave->mezzanine && cave->in_kept_clear_zone(p.x, p.z) && std::hypot(p.x, p.z) >= CaveScene::CENTRE_CLEAR))
        report("the spawn marker lies in the stair box or the platform zone");

    const eng::Node* portals = root.find_child("Portals", false);
    if (!portals) return report("no \"Portals\"");
    int doors = 0, signs = 0;
    for (const ScenePortal* portal : scene_layout::portals_of(root)) {
        ++doors;
        const glm::vec3 p = portal->global_position();
        if (!portal->name().starts_with("Portal_")) report("portal \"" + portal->name() + "\" is not named Portal_…");
        if (std::abs(std::abs(p.x) - ROOM_HALF) > 0.001f && std::abs(std::abs(p.z) - ROOM_HALF) > 0.001f)
            report("portal \"" + portal->name() + "\" does not stand on a wall");
        if (std::abs(p.y - scene_layout::PORTAL_HEIGHT) > 0.001f) report("portal \"" + portal->name() + "\" is not at height 1.5");
    }
    for (const eng::Node* c : portals->children()) {
        auto* sign = dynamic_cast<const SignpostHint*>(c);
        if (!sign || !c->name().starts_with("Sign_")) continue;
        ++signs;
        if (!sign->hint_text.starts_with(SIGN_HINT_START)) report("signpost \"" + c->name() + "\" does not begin with 前方是");
        if (!c->find_child("Area", false)) report("signpost \"" + c->name() + "\" has no \"Area\"");
    }
    // With no portals one signpost is still expected, so a cave lacking both is reported too.
    if (signs != std::max(doors, 1)) report(std::to_string(signs) + " signposts for " + std::to_string(doors) + " portals");
}

// ---- plans -------------------------------------------------------------------------------------

std::vector<eng::Dict> expand_plan(const eng::Dict& cave_plan) {
    std::vector<eng::Dict> out;
    const int seed = int(eng::num(cave_plan, "seed", 1.0));
    for (int index = 1; index <= CAVE_COUNT; ++index) {
        // A deep copy for each cave, so that what is added below stays out of the template and of
        // the next cave's plan.
        eng::Dict plan = eng::dict_of(cave_plan, "template").duplicate(true);
        plan.set("scene", cave_id(index));
        plan.set("seed", int64_t(seed + index));
        plan.set("driver", CaveScene::SCRIPT_PATH);
        eng::Dict exports;
        exports.set("title", cave_title(index));
        exports.set("room_half", double(ROOM_HALF));
        exports.set("cave_index", int64_t(index));
        if (is_two_level(index)) exports.set("mezzanine", true);
        plan.set("exports", exports);

        eng::Array portals, pieces = eng::array_of(plan, "pieces").duplicate(true);
        eng::Array keep = eng::array_of(plan, "keep_clear").duplicate(true);
        for (const Door& door : DOORS) {
            if (door.cave != index) continue;
            const glm::vec3 at = door_point(index, door.side);
            const bool across_x = door.side == 'E' || door.side == 'W';
            eng::Dict p;
            p.set("name", portal_name(door.side));
            p.set("position", arr3(at));
            // The box is 1.6 deep through the wall and 6 wide along it, so east and west doors
            // have their thin side in x.
            p.set("box", across_x ? arr({1.6, 3, 6}) : arr({6, 3, 1.6}));
            p.set("target", door_target(door));
            p.set("arrival", arr3(door_arrival(door)));
            const std::string there = door.to == 0 ? std::string(ForestCamp::title_for_scene("ForestEdge")) : cave_title(door.to);
            p.set("hint", std::string(SIGN_HINT_START) + there);
            p.set("stones", false);
            p.set("lane", 8.0);
            portals.push_back(p);

            // The signpost stands beside its door, a little in from the wall, pointing out.
            const glm::vec2 in = inward_dir(door.side), along(-in.y, in.x);
            // For a north door at x 0, in is (0, 1) and along is (-1, 0), so the sign goes to
            // (-4.5, -29). Near a corner that side can run too close to the next wall: from x -26
            // it would be at -30.5, past the limit of 29, so the test below moves it to the door's
            // other side, at -21.5.
            glm::vec2 s = glm::vec2(at.x, at.z) + in * 3.0f + along * 4.5f;
            if (std::max(std::abs(s.x), std::abs(s.y)) > ROOM_HALF - 3.0f + 0.01f && std::min(std::abs(s.x), std::abs(s.y)) > ROOM_HALF - 4.0f)
                s = glm::vec2(at.x, at.z) + in * 3.0f - along * 4.5f;
            eng::Dict sign;
            sign.set("name", sign_name(door.side));
            sign.set("position", arr({r3(s.x), 0.0, r3(s.y)}));
            sign.set("point", arr({-in.x, -in.y}));
            sign.set("hint", std::string(SIGN_HINT_START) + there);
            eng::Dict piece;
            piece.set("group", "Portals");
            piece.set("signpost", sign);
            pieces.push_back(piece);
        }
        eng::Dict faces;
        faces.set("group", "Walls");
        faces.set("node", walls_faces());
        pieces.push_back(faces);
        if (is_two_level(index)) {
            eng::Dict piece;
            piece.set("node", upper_level());
            pieces.push_back(piece);
            eng::Dict zone;
            // The rectangle is x, z, width and depth: the platform zone with a margin of 1 all
            // round. The corner moves out by 1, so each size grows by 2.
            zone.set("rect", arr({CaveScene::PLATFORM_X0 - 1, -(ROOM_HALF - CaveScene::PLATFORM_WALL_GAP) - 1,
                                  ROOM_HALF - CaveScene::PLATFORM_WALL_GAP - CaveScene::PLATFORM_X0 + 2,
                                  2 * (ROOM_HALF - CaveScene::PLATFORM_WALL_GAP) + 2}));
            keep.push_back(zone);
        }
        plan.set("portals", portals);
        plan.set("pieces", pieces);
        plan.set("keep_clear", keep);
        out.push_back(plan);
    }
    return out;
}

// check_cave() joins the scene checker's rules only through this call.
void register_rules() { scene_check::add_rule(check_cave); }

}  // namespace game::cave_layout
