/*
 * Tests the scene layout rules by building small scenes as JSON documents, spoiling one thing in
 * each and looking for an expected text in the problems reported. A document starts from a
 * template or a Look, is edited as nested Dict and Array values, then printed and read back by the
 * scene loader, so the rules see real nodes. The edits rely on Dict and Array sharing their
 * contents when copied: setting a key on a child returned by value changes the document. One table
 * runs the registered rules over two linked scenes; the other tests call single scene_layout
 * functions.
 */
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <memory>

#include "engine/core/json.h"
#include "engine/scene/scene_files.h"
#include "game/game_setup.h"
#include "game/world/scene_check.h"
#include "game/world/scene_layout.h"
#include "game/world/scene_portal.h"

namespace game::testing {
namespace {

using eng::Array;
using eng::Dict;

// Two outdoor scenes joined by a pair of portals, each arrival 4 inward of the paired gate.
// Every case below breaks one thing of it; unbroken, it has no problem.
// Its fog hides the ground from 79 m, and the ground's plane reaches that far past everything.
constexpr const char* SCENE = R"({"format": 1, "root": {"name": "NAME", "kind": "Node3D", "script": "scripts/forest_camp", "children": [
  {"name": "WorldEnvironment", "kind": "WorldEnvironment", "properties": {"fog_enabled": true, "fog_density": 0.05}},
  {"name": "Ground", "kind": "StaticBody3D", "children": [
    {"name": "Col", "kind": "CollisionShape3D", "position": [0, -0.5, 0], "properties": {"shape": {"type": "box", "size": [140, 1, 140]}}},
    {"name": "Mesh", "kind": "MeshInstance3D", "properties": {"mesh": {"type": "plane", "size": [300, 300]}}}]},
  {"name": "PlayerSpawn", "kind": "Marker3D", "position": [0, 0, 4]},
  {"name": "Portals", "kind": "Node3D", "children": [
    {"name": "GATE", "kind": "Area3D", "script": "scripts/scene_portal", "position": [GX, 1.5, 0],
     "exports": {"target_scene": "TARGET", "arrival": [AX, 0.2, 0]},
     "children": [{"name": "Shape", "kind": "CollisionShape3D", "properties": {"shape": {"type": "box", "size": [1.8, 3, 12]}}}]}]},
  {"name": "Trees", "kind": "Node3D", "children": [
    {"name": "Tree_001", "kind": "StaticBody3D", "position": [10, 0, 10], "children": [
      {"name": "Col", "kind": "CollisionShape3D", "position": [0, 1.5, 0], "properties": {"shape": {"type": "cylinder", "radius": 0.4, "height": 3}}}]}]}
]}})";

// Each placeholder is replaced where it first occurs, so it must stand once in the template and no
// value put in earlier may contain a later one; the mixed-case names used here do not collide with
// the upper-case keys. A placeholder that is gone makes replace throw. Numbers go in as text, 60
// as "60.000000", which JSON reads as a number. Each call parses a new document, so a case can
// spoil it freely.
Dict scene_doc(const std::string& name, const std::string& gate, float gate_x, const std::string& target, float arrival_x) {
    std::string t = SCENE;
    auto put = [&](const std::string& key, const std::string& value) { t.replace(t.find(key), key.size(), value); };
    put("NAME", name);
    put("GATE", gate);
    put("GX", std::to_string(gate_x));
    put("TARGET", target);
    put("AX", std::to_string(arrival_x));
    return eng::json::parse(t).value.as_dict();
}

Dict child(const Dict& node, const std::string& name) {
    for (const eng::Var& c : node.get("children").as_array())
        if (eng::text(c.as_dict(), "name") == name) return c.as_dict();
    // ADD_FAILURE records the error without stopping, so an empty Dict follows, and edits made to
    // it reach no document.
    ADD_FAILURE() << "no child " << name;
    return Dict();
}
Dict root_of(const Dict& doc) { return doc.get("root").as_dict(); }
// Takes the first child of Portals. Path stones and extra portals are appended, so index 0 stays
// the template's gate.
Dict portal_of(const Dict& doc) { return child(root_of(doc), "Portals").get("children").as_array()[0].as_dict(); }
Array kids(const Dict& node) { return node.get("children").as_array(); }

Dict parse_node(const char* json) { return eng::json::parse(json).value.as_dict(); }

// A tree body standing on the ground: its cylinder is 3 high and centred at 1.5, so it fills
// heights 0 to 3. The probe points and arrivals tested here are within that span, so x, z and the
// radius alone decide whether one is inside.
Dict tree_at(float x, float z, float radius = 0.4f) {
    Dict tree = parse_node(R"({"name": "Tree_900", "kind": "StaticBody3D", "children": [
        {"name": "Col", "kind": "CollisionShape3D", "position": [0, 1.5, 0], "properties": {"shape": {"type": "cylinder", "radius": 0.4, "height": 3}}}]})");
    tree.set("position", Array{x, 0.0, z});
    kids(tree)[0].as_dict().get("properties").as_dict().get("shape").as_dict().set("radius", radius);
    return tree;
}

// The unit box in the JSON only makes a place for the size. The default box is a thin gate along
// z, like the template's; a caller swaps x and z for a gate along x.
Dict extra_portal(const std::string& name, float x, float z, const std::string& target, const glm::vec3& arrival,
                  const glm::vec3& box = {1.8f, 3.0f, 12.0f}) {
    Dict p = parse_node(R"({"name": "P", "kind": "Area3D", "script": "scripts/scene_portal",
        "children": [{"name": "Shape", "kind": "CollisionShape3D", "properties": {"shape": {"type": "box", "size": [1, 1, 1]}}}]})");
    p.set("name", name);
    p.set("position", Array{x, 1.5, z});
    Dict e;
    e.set("target_scene", target);
    e.set("arrival", Array{arrival.x, arrival.y, arrival.z});
    p.set("exports", e);
    kids(p)[0].as_dict().get("properties").as_dict().get("shape").as_dict().set("size", Array{box.x, box.y, box.z});
    return p;
}

struct Case {
    const char* what;
    const char* a_name;  // the first scene's root (the rules that bind by name see it)
    std::function<void(Dict& a, Dict& b)> break_it;
    const char* problem;  // a line holding this text is expected; empty: none at all
    // Only the case about linked arrivals overrides these two, because that rule knows its gate
    // and city by name.
    const char* a_gate = "PortalGate";
    const char* b_name = "Beta";
};

// What the maple-region rules ask besides: three path stones for the gate and four air walls.
void complete_for_maple(Dict& a) {
    // This is a handle on the document's own array. After the loop the gate is at index 0 and the
    // stones at 1 to 3, which is why a case drops the last stone with remove_at(3).
    Array portals = kids(child(root_of(a), "Portals"));
    for (int i = 1; i <= 3; ++i) {
        Dict stone;
        stone.set("name", "stones_" + std::to_string(i));
        stone.set("kind", "Node3D");
        portals.push_back(stone);
    }
    Dict walls = parse_node(R"({"name": "Walls", "kind": "Node3D", "children": []})");
    // The order matters to the cases: the walls take indexes 0 to 3 of Walls, with AirEast last,
    // and the two wings follow at 4 and 5. North is negative z. Height 3 is half of the box's 6,
    // so each wall stands on the ground.
    for (const auto& [name, x, z] : {std::tuple{"AirNorth", 0, -69}, {"AirSouth", 0, 69}, {"AirWest", -69, 0}, {"AirEast", 69, 0}}) {
        Dict wall = parse_node(R"({"name": "W", "kind": "StaticBody3D", "children": [
            {"name": "Col", "kind": "CollisionShape3D", "properties": {"shape": {"type": "box", "size": [1, 6, 1]}}}]})");
        wall.set("name", name);
        wall.set("position", Array{x, 3, z});
        kids(walls).push_back(wall);
    }
    // The gate at x 60 stops 7.6 short of the east wall: a wing at each end closes that room.
    for (const auto& [name, z] : {std::tuple{"PortalGateWingA", -6.5}, {"PortalGateWingB", 6.5}}) {
        // The gate's east face is at 60 + 0.9 = 60.9 and the wall's near face at 69 - 0.5 = 68.5,
        // hence 7.6. A wing 8.5 long centred at 64.25 runs from 60 to 68.5 and so touches the
        // wall. Being 1 thick at z 6.5, it starts at 6, right where the 12 long gate ends.
        Dict wing = parse_node(R"({"name": "W", "kind": "StaticBody3D", "children": [
            {"name": "Col", "kind": "CollisionShape3D", "properties": {"shape": {"type": "box", "size": [8.5, 6, 1]}}}]})");
        wing.set("name", name);
        // The offset goes on Col while the body stays at the origin, so a case that shortens a
        // wing has to move Col as well.
        kids(wing)[0].as_dict().set("position", Array{64.25, 3, z});
        kids(walls).push_back(wing);
    }
    kids(root_of(a)).push_back(walls);
    // Autumn trees, and nothing but, twenty of them.
    Dict grove = parse_node(R"({"name": "Grove", "kind": "Node3D", "children": []})");
    // Twenty is the fewest the maple look accepts. They stand at x -40 to 36 on z -40, far from
    // the gate at x 60.
    for (int i = 0; i < 20; ++i) {
        Dict tree;
        tree.set("name", "Autumn_" + std::to_string(i));
        tree.set("instance", "kenney_survival-kit/Models/GLB format/tree-autumn.glb");
        tree.set("position", Array{-40.0 + 4.0 * i, 0.0, -40.0});
        kids(grove).push_back(tree);
    }
    kids(root_of(a)).push_back(grove);
}

// Gives each test its own registration of the layout rules. The script types are registered before
// a scene is loaded, since the fixtures name scripts such as scripts/scene_portal, and reset comes
// before register_rules so that rules from another test do not add to these.
class SceneLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        game_setup::register_scene_types();
        scene_check::reset();
        scene_layout::register_rules();
    }
    void TearDown() override { scene_check::reset(); }

    std::vector<std::string> check(const Dict& a_doc, const std::string& a_path, const Dict& b_doc, const std::string& b_path) {
        // Owns the loaded scenes. The set holds bare pointers to them, so they have to live until
        // check_loaded has returned.
        std::vector<std::unique_ptr<eng::Node>> kept;
        scene_check::SceneSet set;
        std::vector<std::string> problems;
        for (const auto& [doc, path] : {std::pair{a_doc, a_path}, std::pair{b_doc, b_path}}) {
            std::string error;
            kept.push_back(eng::scene_files::load_text(eng::json::print(doc), path, &error));
            EXPECT_TRUE(kept.back()) << error;
            // The key has no .json ending, the same form a portal's target_scene has, so the two
            // scenes can be matched up as each other's targets.
            set[path] = kept.back().get();
        }
        scene_check::check_loaded(set, problems);
        // The fixtures borrow real scenes' names with gates of their own; the portal
        // registry's rule, which holds the real scenes' doors, has its own test.
        std::erase_if(problems, [](const std::string& p) {
            // The filter goes by wording. If either message is rephrased, its lines come through,
            // and cases expecting no problem or exactly one can fail.
            return p.find("portal registry's") != std::string::npos || p.find("random teleport's") != std::string::npos;
        });
        return problems;
    }
};

TEST_F(SceneLayoutTest, EachRuleFindsTheOneThingItsFixtureBreaks) {
    // How some numbers come about: the gate is 12 long, so its outer probe point lies 6 - 0.25 =
    // 5.75 from the centre, and a tree at z 5.6 is 0.15 from it, within its radius of 0.4. The
    // arrival at -59.5 is inside the paired gate, which spans -60.9 to -59.1. The ground plane is
    // 300 wide, so moved to x -80 its east rim is at 70, only 10 past the gate at 60.
    const Case cases[] = {
        {"a clean pair", "Alpha", [](Dict&, Dict&) {}, ""},
        {"a clean pair in the maple region", "MapleEastSuburb", [](Dict&, Dict&) {}, ""},
        {"root not named as its file", "Alpha", [](Dict& a, Dict&) { root_of(a).set("name", "Other"); },
         "scenes/Alpha.json: the root is named \"Other\", not as its file"},
        {"no spawn marker", "Alpha",
         [](Dict& a, Dict&) { child(root_of(a), "PlayerSpawn").set("name", "Spawn"); }, "no position marker \"PlayerSpawn\""},
        {"the spawn marker one level down", "Alpha",
         [](Dict& a, Dict&) {
             child(root_of(a), "PlayerSpawn").set("name", "Spawn");
             kids(root_of(a)).push_back(
                 parse_node(R"({"name": "Markers", "kind": "Node3D", "children": [{"name": "PlayerSpawn", "kind": "Marker3D"}]})"));
         },
         "no position marker \"PlayerSpawn\" directly under the root"},
        {"a portal with a sphere", "Alpha",
         [](Dict& a, Dict&) {
             kids(portal_of(a))[0].as_dict().get("properties").as_dict().set("shape", parse_node(R"({"type": "sphere", "radius": 2})"));
         },
         "portal \"Portals/PortalGate\": has not exactly one collision shape, a box"},
        {"a portal at the wrong height", "Alpha", [](Dict& a, Dict&) { portal_of(a).set("position", Array{60.0, 1.0, 0.0}); },
         "portal \"Portals/PortalGate\": stands at height 1, not 1.5"},
        {"an obstacle off layer 1", "Alpha",
         [](Dict& a, Dict&) { kids(child(root_of(a), "Trees"))[0].as_dict().set("properties", parse_node(R"({"layer": 2})")); },
         "body \"Trees/Tree_001\": is not on physics layer 1"},
        {"an obstacle whose shape is not Col", "Alpha",
         [](Dict& a, Dict&) { kids(kids(child(root_of(a), "Trees"))[0].as_dict())[0].as_dict().set("name", "Shape"); },
         "body \"Trees/Tree_001\": has no collision shape named \"Col\""},
        {"a moved obstacle group", "Alpha", [](Dict& a, Dict&) { child(root_of(a), "Trees").set("position", Array{0.0, 0.0, 5.0}); },
         "group \"Trees\": is moved, turned or scaled"},
        {"a body nested in its group", "Alpha",
         [](Dict& a, Dict&) {
             Dict sub = parse_node(R"({"name": "Grove", "kind": "Node3D"})");
             sub.set("children", Array{tree_at(20, 20)});
             kids(child(root_of(a), "Trees")).push_back(sub);
         },
         "group \"Trees\": body \"Trees/Grove/Tree_900\" is not a direct child of the group"},
        {"a tree in a region scene's gate", "ForestEdge",
         [](Dict& a, Dict&) { kids(child(root_of(a), "Trees")).push_back(tree_at(60.0f, 5.6f)); },
         "portal \"Portals/PortalGate\": its box point (60, 1.5, 5.75) lies in the body \"Trees/Tree_900\""},
        {"a tree in a gate of a scene no region holds", "Alpha",
         [](Dict& a, Dict&) { kids(child(root_of(a), "Trees")).push_back(tree_at(60.0f, 5.6f)); }, ""},
        {"a square gate in a maple scene", "MapleEastSuburb",
         [](Dict& a, Dict&) {
             kids(portal_of(a))[0].as_dict().get("properties").as_dict().set("shape", parse_node(R"({"type": "box", "size": [4, 3, 4]})"));
         },
         "portal \"Portals/PortalGate\": not a thin gate"},
        {"decor lying on the ground", "MapleEastSuburb",
         [](Dict& a, Dict&) {
             // Stone lies at exactly 0.01 and must pass, so the one problem is Leaf's.
             kids(root_of(a)).push_back(parse_node(R"({"name": "Decor", "kind": "Node3D", "children": [
                 {"name": "Leaf", "kind": "Node3D", "position": [3, 0.005, 3]}, {"name": "Stone", "kind": "Node3D", "position": [4, 0.01, 3]}]})"));
         },
         "decor \"Decor/Leaf\" lies lower than 0.01"},
        {"two path stones for one gate", "MapleEastSuburb",
         [](Dict& a, Dict&) { kids(child(root_of(a), "Portals")).remove_at(3); },
         "\"Portals\" holds 2 path stones for 1 portals (three each)"},
        {"no air wall in the east", "MapleEastSuburb",
         [](Dict& a, Dict&) { kids(child(root_of(a), "Walls")).remove_at(3); }, "no air wall \"Walls/AirEast\""},
        {"a gate open at its north end", "MapleEastSuburb",
         [](Dict& a, Dict&) { kids(child(root_of(a), "Walls")).remove_at(4); },
         "portal \"Portals/PortalGate\": a walking body goes round its end at (60, 1, -6.25) to the 7.6 m between it and "
         "the edge wall \"AirEast\""},
        {"a wing that stops short of the edge wall", "MapleEastSuburb",
         [](Dict& a, Dict&) {
             Dict wing = kids(child(root_of(a), "Walls"))[5].as_dict();
             Dict col = kids(wing)[0].as_dict();
             // At 7 long and centred at 63.5, the wing ends at x 67 and leaves 1.5 open before the
             // wall's face at 68.5. The reported point, 67.25, is a quarter past that end.
             col.get("properties").as_dict().get("shape").as_dict().set("size", Array{7.0, 6, 1});
             col.set("position", Array{63.5, 3, 6.5});
         },
         "a walking body goes round its end at (67.25, 1, 6.25)"},
        {"the ground ending short of the gate", "Alpha",
         [](Dict& a, Dict&) { kids(child(root_of(a), "Ground"))[1].as_dict().set("position", Array{-80.0, 0.0, 0.0}); },
         "scenes/Alpha.json: the ground shows 10 m past what stands at its east edge; the fog hides the sky under its rim only from 79 m"},
        {"no ground plane at all", "Alpha", [](Dict& a, Dict&) { kids(child(root_of(a), "Ground")).remove_at(1); },
         "scenes/Alpha.json: no ground plane under \"Ground\" or \"GroundApron\""},
        {"a target with no file", "Alpha",
         [](Dict& a, Dict&) { portal_of(a).get("exports").as_dict().set("target_scene", "scenes/Nowhere"); },
         "portal \"Portals/PortalGate\": target_scene \"scenes/Nowhere\" names no scene file"},
        {"an arrival the links do not give", "GreenOutskirts",
         [](Dict& a, Dict&) { portal_of(a).get("exports").as_dict().set("arrival", Array{-58.0, 0.2, 0.0}); },
         "portal \"Portals/PortalEast\": arrival (-58, 0.2, 0) is not the linked (-62, 0.2, 0)", "PortalEast", "GreenCity"},
        {"an arrival inside the paired gate", "Alpha",
         [](Dict& a, Dict&) { portal_of(a).get("exports").as_dict().set("arrival", Array{-59.5, 0.2, 0.0}); },
         "arrival (-59.5, 0.2, 0) lies inside the portal \"Portals/PortalWest\" of scenes/Beta"},
        {"an arrival in a tree of the target", "Alpha",
         [](Dict&, Dict& b) { kids(child(root_of(b), "Trees")).push_back(tree_at(-56.0f, 0.3f)); },
         "arrival (-56, 0.2, 0) lies in the body \"Trees/Tree_900\" of scenes/Beta"},
        {"an arrival nearer another gate of the target", "Alpha",
         [](Dict&, Dict& b) {
             // The arrival from the first scene is (-56, 0.2, 0). This gate spans z 2.6 to 4.4, so
             // the arrival is outside it, but its centre is about 3.6 away seen from above,
             // against 4 for the gate leading back.
             kids(child(root_of(b), "Portals")).push_back(extra_portal("PortalSouth", -55.0f, 3.5f, "scenes/Beta", {0, 0.2f, 40}, {12, 3, 1.8f}));
         },
         "lies nearer the portal \"Portals/PortalSouth\" of scenes/Beta than the one leading back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string a_path = std::string("scenes/") + c.a_name, b_path = std::string("scenes/") + c.b_name;
        // The gates stand at x 60 and -60 and the arrivals at -56 and 56, so a player lands 4
        // inward of the gate that leads back. For GreenCity the linked arrival is -62, on the
        // outer side of its gate.
        Dict a = scene_doc(c.a_name, c.a_gate, 60.0f, b_path, c.b_name == std::string("GreenCity") ? -62.0f : -56.0f);
        Dict b = scene_doc(c.b_name, "PortalWest", -60.0f, a_path, 56.0f);
        // Completing comes before break_it, because the cases remove stones, walls and wings by
        // their index.
        if (c.a_name == std::string("MapleEastSuburb")) complete_for_maple(a);
        if (c.b_name == std::string("GreenCity")) {
            // The city also gets the green region's notice board, so that its look adds no second
            // problem to the one under test.
            Dict board = parse_node(R"({"name": "AnnouncementBoard", "kind": "Node3D", "script": "scripts/announcement_board",
                "exports": {"region_id": "green"}})");
            kids(root_of(b)).push_back(board);
        }
        c.break_it(a, b);
        const std::vector<std::string> problems = check(a, a_path, b, b_path);
        if (std::string(c.problem).empty()) {
            EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
            continue;
        }
        // Exactly one: a break that trips a second rule fails as well. ASSERT leaves the whole
        // test, so later cases do not run once this has failed, and the index below is sure to be
        // valid.
        ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "none" : problems.front() + (problems.size() > 1 ? " | " + problems[1] : ""));
        EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    }
}

// One scene with the models and pieces a look is judged by.
struct Look {
    int autumn_north = 0, green_north = 0, green_south = 0;  // trees north and south of z -12
    int yellow_houses = 0, other_houses = 0;
    bool hall = false;
    std::string board_region;  // empty: no board
    glm::vec3 spawn{0.0f};
    // An x of 1000 stands for no body; look_scene adds one only when x is below 999.
    glm::vec3 body_at{1000.0f};  // a box body standing here
};

// Turns a Look into a scene document in which the model's file name alone tells autumn from green
// and yellow roofs from others. It makes no ground or portals, so the result suits check_looks and
// not the full set of rules.
Dict look_scene(const std::string& name, const Look& l) {
    Dict root = parse_node(R"({"kind": "Node3D", "script": "scripts/forest_camp", "children": [
        {"name": "PlayerSpawn", "kind": "Marker3D"}, {"name": "Homes", "kind": "Node3D", "children": []},
        {"name": "Decor", "kind": "Node3D", "children": []}]})");
    root.set("name", name);
    child(root, "PlayerSpawn").set("position", Array{l.spawn.x, l.spawn.y, l.spawn.z});
    Array decor = kids(child(root, "Decor")), homes = kids(child(root, "Homes"));
    int n = 0;
    auto model = [&](Array& into, const std::string& file, float x, float z) {
        Dict m;
        m.set("name", "M" + std::to_string(++n));
        m.set("instance", "kit/Models/GLB format/" + file);
        m.set("position", Array{x, 0.01, z});
        into.push_back(m);
    };
    // Each row runs along x, 1 apart, at its own z. -30 and -20 are north of the dividing line at
    // -12, and 20 is south of it.
    for (int i = 0; i < l.autumn_north; ++i) model(decor, "tree-autumn.glb", float(i), -30.0f);
    for (int i = 0; i < l.green_north; ++i) model(decor, "tree.glb", float(i), -20.0f);
    for (int i = 0; i < l.green_south; ++i) model(decor, "tree-tall.glb", float(i), 20.0f);
    for (int i = 0; i < l.yellow_houses; ++i) model(decor, "building-type-a-yellow.glb", float(i), 30.0f);
    for (int i = 0; i < l.other_houses; ++i) model(decor, "building-type-b.glb", float(i), 40.0f);
    // The box is 2 by 4 by 2 and its Col is unshifted, so the given point is the box's centre and
    // a post at the same point lies inside it.
    auto box_body = [](const std::string& body_name, const glm::vec3& at) {
        Dict b = parse_node(R"({"kind": "StaticBody3D", "children": [
            {"name": "Col", "kind": "CollisionShape3D", "properties": {"shape": {"type": "box", "size": [2, 4, 2]}}}]})");
        b.set("name", body_name);
        b.set("position", Array{at.x, at.y, at.z});
        return b;
    };
    if (l.hall) homes.push_back(box_body("CityLordHall", {0, 0, -20}));
    if (l.body_at.x < 999.0f) homes.push_back(box_body("Crate", l.body_at));
    if (!l.board_region.empty()) {
        Dict board = parse_node(R"({"name": "AnnouncementBoard", "kind": "Node3D", "script": "scripts/announcement_board"})");
        board.set("exports", Dict{{"region_id", l.board_region}});
        root.get("children").as_array().push_back(board);
    }
    Dict doc;
    doc.set("root", root);
    return doc;
}

TEST_F(SceneLayoutTest, EachLookRuleTellsTheSceneWhatItLacks) {
    // Exactly the least the maple city may have: 20 autumn trees and 10 houses, all yellow-roofed,
    // with the hall and the board. The spoiled maple city cases spell out the same look with one
    // thing added, changed or left out.
    const Look maple_city{.autumn_north = 20, .yellow_houses = 10, .hall = true, .board_region = "maple"};
    struct Case {
        const char* what;
        const char* scene;
        // The figures sit close to the limits: 12 autumn against 12 green in the north is refused
        // because autumn has to be the greater number, and 5 green in the north with 4 in the
        // south make 9, one below the 10 wanted in all.
        Look look;
        const char* problem;  // empty: the look is right
    } cases[] = {
        {"the autumn edge as asked", "GreenEastSuburb", {.autumn_north = 12, .green_north = 5, .green_south = 5}, ""},
        {"nine autumn trees in the north", "GreenEastSuburb", {.autumn_north = 9, .green_north = 5, .green_south = 5},
         "9 autumn and 5 green trees: autumn must outnumber green"},
        {"as many green as autumn in the north", "GreenEastSuburb", {.autumn_north = 12, .green_north = 12},
         "12 autumn and 12 green trees: autumn must outnumber green"},
        {"nine green trees in all", "GreenEastSuburb", {.autumn_north = 12, .green_north = 5, .green_south = 4},
         "9 green trees in all, fewer than 10"},
        {"a maple scene of autumn trees", "RedMapleEdge", {.autumn_north = 20}, ""},
        {"one green tree among the maples", "RedMapleEdge", {.autumn_north = 25, .green_south = 1},
         "25 autumn and 1 green trees: a maple scene has only autumn trees"},
        {"nineteen maples", "MaplePath", {.autumn_north = 19}, "19 autumn and 0 green trees"},
        {"the maple city as asked", "MapleCity", maple_city, ""},
        {"a red roof in the maple city", "MapleCity", {.autumn_north = 20, .yellow_houses = 10, .other_houses = 1, .hall = true, .board_region = "maple"},
         "11 houses, 10 of them yellow-roofed: all must be, at least 10"},
        {"the south suburb with one house", "MapleSouthSuburb", {.autumn_north = 20, .yellow_houses = 1},
         "1 houses, 1 of them yellow-roofed: all must be, at least 2"},
        {"the maple city without its hall", "MapleCity", {.autumn_north = 20, .yellow_houses = 10, .board_region = "maple"},
         "no city lord's hall \"Homes/CityLordHall\""},
        {"the maple city's board of another region", "MapleCity", {.autumn_north = 20, .yellow_houses = 10, .hall = true, .board_region = "green"},
         "no notice board \"AnnouncementBoard\" with region_id \"maple\""},
        {"the north-waste city without a board", "NorthWasteCity", {}, "with region_id \"northwaste\""},
        {"an empty plot's spawn at the origin", "FrostEmpty", {}, ""},
        {"an empty plot's spawn off the origin", "NorthWasteEmpty", {.spawn = {0, 0, 4}},
         "PlayerSpawn stands at (0, 0, 4), not at the origin"},
        {"a crate on the frost lord's post", "FrostCity", {.body_at = {-40, 0, 50}},
         "the post of \"frost_city_lord\" (-40, 0, 50) lies in the body \"Homes/Crate\""},
        {"a crate beside the north-waste lord", "NorthWasteCity", {.board_region = "northwaste", .body_at = {43, 0, -30}}, ""},
        {"a scene no look binds", "GobiC", {.green_north = 3, .other_houses = 2}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const std::string path = std::string("scenes/") + c.scene;
        std::unique_ptr<eng::Node> scene = eng::scene_files::load_text(eng::json::print(look_scene(c.scene, c.look)), path, &error);
        ASSERT_TRUE(scene) << error;
        std::vector<std::string> problems;
        scene_layout::check_looks(*scene, path, problems);
        if (std::string(c.problem).empty()) {
            EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
            continue;
        }
        ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "none" : problems.front() + (problems.size() > 1 ? " | " + problems[1] : ""));
        EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
        EXPECT_EQ(problems[0].rfind(path + ".json: ", 0), 0u) << "names the scene file";
    }
}

// The green city's landing is (-62, 0.2, 0). The tree's axis passes 0.2 from it, inside the radius
// 0.4, and the extra gate, 12 by 8 around x -62 and z 3, covers z -1 to 7 and so the landing too.
TEST_F(SceneLayoutTest, TheCityTeleportLandsOutsideTheGatesInNoBodyBesideItsGate) {
    struct Case {
        const char* what;
        const char* scene;
        std::function<void(Dict&)> edit;
        const char* problem;
    } cases[] = {
        {"the green city as it is", "GreenCity", [](Dict&) {}, ""},
        {"a crate on the landing", "GreenCity", [](Dict& root) { kids(child(root, "Trees")).push_back(tree_at(-62.0f, 0.2f)); },
         "the city teleport's point (-62, 0.2, 0) lies in the body \"Trees/Tree_900\""},
        {"a gate over the landing", "GreenCity",
         [](Dict& root) { kids(child(root, "Portals")).push_back(extra_portal("PortalSide", -62.0f, 3.0f, "scenes/Beta", {0, 0.2f, 9}, {12, 3, 8})); },
         "lies inside the portal \"Portals/PortalSide\""},
        {"the maple city's landing beside the wrong gate", "MapleCity", [](Dict&) {},
         "the city teleport's point (0, 0.2, 52) lies nearer the portal \"Portals/PortalGate\" than \"PortalSouth\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = std::string("scenes/") + c.scene;
        // The gate's name decides the last case: the maple city's landing belongs to PortalSouth,
        // and the scene has only PortalGate. scenes/Beta is not loaded here, as the check is given
        // this one scene.
        Dict doc = scene_doc(c.scene, c.scene == std::string("GreenCity") ? "PortalWest" : "PortalGate", -68.0f, "scenes/Beta", 0.0f);
        Dict root = root_of(doc);
        c.edit(root);
        std::string error;
        std::unique_ptr<eng::Node> scene = eng::scene_files::load_text(eng::json::print(doc), path, &error);
        ASSERT_TRUE(scene) << error;
        std::vector<std::string> problems;
        scene_layout::check_teleport_points(*scene, path, problems);
        if (std::string(c.problem).empty()) {
            EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
            continue;
        }
        // Other problems may follow here; only the first is compared, unlike in the tables above.
        ASSERT_FALSE(problems.empty());
        EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    }
}

TEST_F(SceneLayoutTest, ANarrowGateIsThinAcrossTheGroundAndLongAlongIt) {
    struct Box {
        glm::vec3 size;
        // 12 by 1.8 passes whichever way it is turned. 4.2 is too thick even at 12 long, a square
        // of 4 has no long side, and 4 by 11.9 fails a tenth short of a length that passes.
        bool narrow;
    } boxes[] = {{{12, 3, 1.8f}, true}, {{16, 3, 1.8f}, true}, {{1.8f, 3, 12}, true}, {{4, 3, 4}, false}, {{4.2f, 3, 12}, false},
                 {{4, 3, 11.9f}, false}};
    for (const Box& box : boxes) {
        Dict a = scene_doc("GreenCity", "PortalEast", 60.0f, "scenes/Beta", -56.0f);
        kids(portal_of(a))[0].as_dict().get("properties").as_dict().get("shape").as_dict().set(
            "size", Array{box.size.x, box.size.y, box.size.z});
        std::vector<std::string> problems;
        std::unique_ptr<eng::Node> scene = eng::scene_files::load_text(eng::json::print(a), "scenes/GreenCity");
        ASSERT_TRUE(scene);
        scene_layout::check_narrow_portals(*scene, "scenes/GreenCity", problems);
        EXPECT_EQ(problems.empty(), box.narrow) << box.size.x << " × " << box.size.z;
    }
}

TEST_F(SceneLayoutTest, TheGatesSevenProbePointsSitHalfSizeLessAQuarterFromItsCentre) {
    std::unique_ptr<eng::Node> scene =
        eng::scene_files::load_text(eng::json::print(scene_doc("Alpha", "PortalEast", 0.0f, "scenes/Beta", 5.0f)), "scenes/Alpha");
    ASSERT_TRUE(scene);
    // The cast gives null unless the loader built the node as a ScenePortal, so the assertion
    // below also covers the registration of the script.
    auto* portal = dynamic_cast<ScenePortal*>(scene->get_node("Portals/PortalEast"));
    ASSERT_TRUE(portal);
    // The fixture's gate is 1.8 × 3 × 12 at (0, 1.5, 0).
    const std::array<glm::vec3, 7> points = scene_layout::portal_probe_points(*portal);
    // The order is centre, +x, -x, +y, -y, +z, -z. Half sizes 0.9, 1.5 and 6 less 0.25 give 0.65,
    // 1.25 and 5.75; with the centre at height 1.5, the middle one gives 2.75 and 0.25.
    const glm::vec3 expected[] = {{0, 1.5f, 0}, {0.65f, 1.5f, 0}, {-0.65f, 1.5f, 0}, {0, 2.75f, 0},
                                  {0, 0.25f, 0}, {0, 1.5f, 5.75f}, {0, 1.5f, -5.75f}};
    for (size_t i = 0; i < 7; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(points[i][k], expected[i][k], 1e-4f) << "point " << i;
    // Seen from above, 2 from the centre across a gate 0.9 half-thick is outside it; 0.5 is inside.
    EXPECT_TRUE(scene_layout::outside_portal_from_above(*portal, {2.0f, 0.2f, 0.0f}));
    EXPECT_FALSE(scene_layout::outside_portal_from_above(*portal, {0.5f, 0.2f, 3.0f}));
    // z 6 is exactly the half length, so a point on the edge counts as outside.
    EXPECT_TRUE(scene_layout::outside_portal_from_above(*portal, {0.5f, 0.2f, 6.0f})) << "the end of the gate";
}

}  // namespace
}  // namespace game::testing
