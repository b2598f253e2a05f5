/*
 * Writes small JSON scenes into a temporary data root and builds node trees from them, checking
 * what a good file yields and the message a bad one is refused with. A scene is either loaded in
 * one go, or packed into documents first and instantiated from those later; the scene tree and the
 * background loader reach the same code once install or register_scene_format has been called. The
 * data root, the script registry and the model instancer are set through free functions and
 * outlive a test object, so the fixture sets them before each test. Many checks compare message
 * text, so rewording an error in the loader shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <sys/stat.h>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/io/resource_loader.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/character_body_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_node_kinds.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/static_body_3d.h"
#include "engine/scene/marker3d.h"
#include "engine/scene/scene_files.h"
#include "engine/scene/script_registry.h"

namespace eng {
namespace {

// A script class as the game registers them: made from the file's exports.
class Portal : public Area3D {
public:
    // The fallback radius of 1.0 differs from the 1.5 in the portal's file, so a test that reads
    // 1.5 knows the export came through the file and not from the default.
    explicit Portal(const Dict& exports) : target(text(exports, "target")), radius(num(exports, "radius", 1.0)) {}
    std::string target;
    double radius;
};

// Each test gets its own data root, so scenes written by one test, several of them under the same
// names, are not found by the next.
class SceneFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This runs before every test of the fixture in one process, so registering the node kinds
        // has to stand being repeated.
        register_physics_node_kinds();
        scene_files::set_model_instancer(nullptr);  // model files stay placeholders here; the renderer's tests build them
        // The export list is what exports in a file are checked against: a name not in it, or a
        // value of another type, refuses the scene before a Portal is of any use. TearDown takes
        // the script out again, so each test registers it anew.
        scripts::register_class<Portal>("scripts/portal", {{"target", scripts::ExportType::Text}, {"radius", scripts::ExportType::Number}});
        // An empty name means no directory was made. Going on would build paths such as
        // "/scenes/parts" at the top of the file system, so the assertion ends SetUp here, and
        // GoogleTest then skips the test body.
        root_dir = paths::make_temp_dir("scene_files_test");
        ASSERT_FALSE(root_dir.empty());
        files::make_dirs(root_dir + "/scenes/parts");
        paths::set_data_root(root_dir);
    }
    void TearDown() override {
        paths::set_data_root("");
        scripts::unregister_script("scripts/portal");
    }
    // Takes the scene path as the loader does, without the extension, and adds ".json" itself.
    // Calling it again with the same path replaces the file, which several tests use to try one
    // path with different contents. It returns void because ASSERT_TRUE can only be used in such a
    // function.
    void write(const std::string& scene, const std::string& json) {
        ASSERT_TRUE(files::write_atomic(root_dir + "/" + scene + ".json", json));
    }
    std::string root_dir;
};

// Used on its own and as the file behind the camp's Gate. Its target is one the camp overrides and
// its radius one the camp leaves alone, so both halves of merging exports can be told apart.
const char* PORTAL = R"({"format": 1, "root": {
  "name": "Portal", "kind": "Area3D", "script": "scripts/portal",
  "exports": {"target": "scenes/Nowhere", "radius": 1.5},
  "properties": {"layer": 0, "mask": 1},
  "children": [{"name": "Shape", "kind": "CollisionShape3D", "position": [0, 1, 0],
                "properties": {"shape": {"type": "cylinder", "radius": 1.5, "height": 2}}}]}})";

// Each child covers a separate part of the format: a model instance under a scaled body, a scene
// instance with one export overridden, a hidden character with an unnamed shape, groups, and meta
// data. The ground box is 1 high and centred at -0.5, so its top lies at y = 0.
const char* CAMP = R"({"format": 1, "root": {
  "name": "Camp", "kind": "Node3D",
  "children": [
    {"name": "Spawn", "kind": "Marker3D", "position": [0, 0.1, 8]},
    {"name": "Ground", "kind": "StaticBody3D",
     "children": [{"name": "Shape", "kind": "CollisionShape3D", "position": [0, -0.5, 0],
                   "properties": {"shape": {"type": "box", "size": [40, 1, 40]}}}]},
    {"name": "Rock", "kind": "StaticBody3D", "position": [5, 0, 0], "rotation": [0, 90, 0], "scale": [2, 2, 2],
     "properties": {"layer": 1, "mask": 0},
     "children": [
       {"name": "Shape", "kind": "CollisionShape3D", "position": [0, 0.5, 0],
        "properties": {"shape": {"type": "sphere", "radius": 0.5}, "disabled": false}},
       {"name": "Model", "instance": "models/rock.glb"}]},
    {"name": "Gate", "instance": "scenes/parts/Portal", "position": [0, 0, -14],
     "exports": {"target": "scenes/ForestCamp"}},
    {"name": "Guard", "kind": "CharacterBody3D", "visible": false,
     "properties": {"layer": 4, "mask": 1, "floor_max_angle": 30, "gravity": 0},
     "children": [{"kind": "CollisionShape3D", "position": [0, 0.5, 0],
                   "properties": {"shape": {"type": "capsule", "radius": 0.35, "height": 1.0}}}]},
    {"name": "Sun", "kind": "Node3D", "rotation": [-50, 30, 0], "groups": ["sun_light"]},
    {"name": "WellZone", "kind": "Marker3D", "groups": ["drop_avoid"], "meta": {"drop_avoid_half": [2, 2]}}
  ]}})";

// The owner_scene rule: a file's root has 0 when loaded by itself, and every node listed in the
// file carries that root's id. An instance's root belongs to the file that placed it, while the
// nodes inside it belong to the instance's root. Gate therefore points at the camp, and Gate's
// Shape points at Gate.
TEST_F(SceneFilesTest, ASceneFileBuildsTheWholeTreeWithItsBookkeeping) {
    write("scenes/parts/Portal", PORTAL);
    write("scenes/Camp", CAMP);
    std::string error;
    std::unique_ptr<Node> camp = scene_files::load("scenes/Camp", &error);
    ASSERT_TRUE(camp) << error;
    EXPECT_EQ(camp->scene_file_path, "scenes/Camp");
    EXPECT_EQ(camp->owner_scene, 0u);

    auto* spawn = dynamic_cast<Marker3D*>(camp->get_node("Spawn"));
    ASSERT_TRUE(spawn);
    EXPECT_EQ(spawn->position(), glm::vec3(0, 0.1f, 8));
    EXPECT_EQ(spawn->owner_scene, camp->id());

    auto* rock = dynamic_cast<StaticBody3D*>(camp->get_node("Rock"));
    ASSERT_TRUE(rock);
    // Files give angles in degrees and nodes hold radians: 90 becomes pi / 2 here, and the guard's
    // floor_max_angle of 30 is converted the same way.
    EXPECT_NEAR(rock->rotation().y, 3.14159265f / 2, 1e-6f);
    EXPECT_EQ(rock->scale(), glm::vec3(2));
    EXPECT_EQ(rock->collision_mask(), 0u);
    auto* rock_shape = dynamic_cast<CollisionShape3D*>(rock->get_node("Shape"));
    ASSERT_TRUE(rock_shape);
    EXPECT_EQ(rock_shape->shape().type, ShapeType::Sphere);
    Node* model = rock->get_node("Model");
    ASSERT_TRUE(dynamic_cast<Node3D*>(model));
    // The flag and the path are set even on a placeholder, so code that tells models from scenes
    // works with no instancer set. A model's path keeps its extension, unlike a scene's.
    EXPECT_TRUE(model->from_model);
    EXPECT_EQ(model->scene_file_path, "models/rock.glb");
    EXPECT_EQ(model->owner_scene, camp->id());

    auto* gate = dynamic_cast<Portal*>(camp->get_node("Gate"));
    ASSERT_TRUE(gate);
    EXPECT_EQ(gate->target, "scenes/ForestCamp");  // the instance's export wins
    EXPECT_EQ(gate->radius, 1.5);                  // the scene's own export stays
    EXPECT_EQ(gate->script_path, "scripts/portal");
    EXPECT_EQ(gate->scene_file_path, "scenes/parts/Portal");
    EXPECT_FALSE(gate->from_model);
    EXPECT_EQ(gate->owner_scene, camp->id());
    EXPECT_EQ(gate->position(), glm::vec3(0, 0, -14));
    // The layer comes from the portal's own file. The camp's entry gives only a position and an
    // export, and placing an instance must not reset the properties it does not mention.
    EXPECT_EQ(gate->collision_layer(), 0u);
    EXPECT_EQ(gate->get_node("Shape")->owner_scene, gate->id());  // owned by its own file's root

    auto* guard = dynamic_cast<CharacterBody3D*>(camp->get_node("Guard"));
    ASSERT_TRUE(guard);
    EXPECT_FALSE(guard->is_visible());
    EXPECT_EQ(guard->collision_layer(), 4u);
    EXPECT_NEAR(guard->floor_max_angle, 30.0f * 3.14159265f / 180, 1e-6f);
    EXPECT_FLOAT_EQ(guard->capsule_radius(), 0.35f);
    EXPECT_TRUE(guard->get_node("CollisionShape3D"));  // unnamed: named after its kind

    Node* sun = camp->get_node("Sun");
    ASSERT_TRUE(sun);
    EXPECT_TRUE(sun->is_in_group("sun_light"));
    EXPECT_EQ(camp->get_node("WellZone")->get_meta("drop_avoid_half"), Var(Array{2, 2}));

    // In a tree, the file's collision is real.
    SceneTree tree;
    scene_files::install(tree);
    // The tree takes ownership of the nodes, but they stay where they are in memory, so the rock
    // pointer taken earlier can still be compared with the collider below.
    tree.change_scene_to_node(std::move(camp), "scenes/Camp");
    tree.step(0.0);
    // The ray goes straight down through x = 5, where both the rock and the ground lie. The
    // ground's top is at y = 0, so a hit at y = 2 shows that the rock was met first and that its
    // scale reached the physics shape. The rock's quarter turn is about y and its shape is offset
    // along y, so the turn does not move it.
    auto hit = tree.service<PhysicsWorld>().cast_ray({{5, 5, 0}, {5, -5, 0}});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, rock);
    EXPECT_NEAR(hit->point.y, 2.0f, 1e-3f);  // sphere 0.5 at 0.5 up, all scaled by 2
}

TEST_F(SceneFilesTest, TheTreeOpensScenesThroughTheInstalledLoader) {
    write("scenes/parts/Portal", PORTAL);
    SceneTree tree;
    scene_files::install(tree);
    EXPECT_TRUE(tree.change_scene_to_file("scenes/parts/Portal"));
    // The change is followed by a step before current_scene is read; zero seconds keeps any
    // simulated time out of the result.
    tree.step(0.0);
    ASSERT_TRUE(tree.current_scene());
    EXPECT_EQ(tree.current_scene()->name(), "Portal");

    // A refused file leaves the open scene as it was and says where the fault is.
    write("scenes/Broken", R"({"root": {"name": "B", "kind": "Node3D", "children": [{"name": "S", "kind": "Sphere"}]}})");
    const std::pair<const char*, const char*> refused[] = {
        {"scenes/Missing", "scenes/Missing.json: file not found"},
        {"scenes/Broken", "scenes/Broken.json: node \"B/S\": unknown kind \"Sphere\""},
    };
    for (const auto& [path, reason] : refused) {
        // The capture has to exist before the change is asked for, as the reason is only logged,
        // not returned. A new one for each path keeps the first refusal's message from satisfying
        // the second check.
        log::Capture log;
        EXPECT_FALSE(tree.change_scene_to_file(path));
        tree.step(0.0);
        ASSERT_TRUE(tree.current_scene());
        EXPECT_EQ(tree.current_scene()->name(), "Portal");
        // The one child is the portal's Shape: the open scene must keep its nodes as well as its
        // name, so a refused change may not begin by emptying the tree.
        EXPECT_EQ(tree.current_scene()->child_count(), 1);
        EXPECT_TRUE(log.contains(reason, log::Level::Error)) << path;
    }
}

// One malformed scene and a piece of the message it must give. The piece is searched for, not
// compared whole, so a row may leave out the node's name or the parser's own details.
struct BadCase {
    const char* what;
    const char* json;
    const char* error;  // expected in the message, after the file's name
};

// Every row is written as scenes/Bad, which is why the last one, instancing scenes/Bad, is a
// cycle. The row with both an instance and a kind names the same scene but must fail on the kind,
// so that check comes before the instance is followed. Sizes are checked against each other too: a
// capsule of radius 0.5 needs a height of at least 1.0, and 0.6 is refused. 1e300 is valid JSON
// but does not fit a float, so it counts as no number.
const BadCase BAD_CASES[] = {
    {"not JSON", R"({"root": {"kind": "Node3D",)", "scenes/Bad.json: not valid JSON"},
    {"no root", R"({"format": 1})", "scenes/Bad.json: no \"root\" node object"},
    {"newer format", R"({"format": 2, "root": {"kind": "Node"}})", "unsupported format 2"},
    {"wrong kind", R"({"root": {"name": "R", "kind": "Node3D", "children": [{"name": "Tree", "kind": "Treee"}]}})",
     "node \"R/Tree\": unknown kind \"Treee\""},
    {"no kind", R"({"root": {"name": "R"}})", "node \"R\": no \"kind\""},
    {"unknown key", R"({"root": {"name": "R", "kind": "Node3D", "positon": [0, 0, 0]}})", "node \"R\": unknown key \"positon\""},
    {"missing shape size",
     R"({"root": {"name": "R", "kind": "StaticBody3D", "children": [{"name": "S", "kind": "CollisionShape3D", "properties": {"shape": {"type": "box"}}}]}})",
     "node \"R/S\": the box shape has no \"size\""},
    {"missing shape", R"({"root": {"name": "S", "kind": "CollisionShape3D"}})", "node \"S\": \"shape\" is missing"},
    {"negative radius",
     R"({"root": {"name": "S", "kind": "CollisionShape3D", "properties": {"shape": {"type": "sphere", "radius": -1}}}})",
     "size that is not positive"},
    {"capsule shorter than its caps",
     R"({"root": {"name": "S", "kind": "CollisionShape3D", "properties": {"shape": {"type": "capsule", "radius": 0.5, "height": 0.6}}}})",
     "shorter than its two caps"},
    {"bad number in a position", R"({"root": {"name": "R", "kind": "Node3D", "position": [1, "a", 3]}})",
     "node \"R\": \"position\" is not three numbers"},
    {"two numbers for a rotation", R"({"root": {"name": "R", "kind": "Node3D", "rotation": [1, 2]}})", "\"rotation\" is not three numbers"},
    {"huge number", R"({"root": {"name": "R", "kind": "Node3D", "position": [1e300, 0, 0]}})", "\"position\" is not three numbers"},
    {"fractional layer", R"({"root": {"name": "R", "kind": "StaticBody3D", "properties": {"layer": 1.5}}})",
     "\"layer\" is not a whole number"},
    {"negative mask", R"({"root": {"name": "R", "kind": "Area3D", "properties": {"mask": -1}}})", "\"mask\" is not a whole number"},
    {"unknown property", R"({"root": {"name": "R", "kind": "StaticBody3D", "properties": {"friction": 1}}})",
     "unknown property \"friction\""},
    {"position on a plain node", R"({"root": {"name": "R", "kind": "Node", "position": [0, 0, 0]}})", "no place in 3D"},
    {"unknown script", R"({"root": {"name": "R", "kind": "Area3D", "script": "scripts/nope"}})", "unknown script \"scripts/nope\""},
    {"script of another kind", R"({"root": {"name": "R", "kind": "StaticBody3D", "script": "scripts/portal"}})",
     "script \"scripts/portal\" is not a StaticBody3D"},
    {"misspelt export", R"({"root": {"name": "R", "kind": "Area3D", "script": "scripts/portal", "exports": {"targte": "scenes/A"}}})",
     "node \"R\": script \"scripts/portal\": no export \"targte\""},
    {"export of the wrong type", R"({"root": {"name": "R", "kind": "Area3D", "script": "scripts/portal", "exports": {"radius": "wide"}}})",
     "script \"scripts/portal\": export \"radius\" is not a number: wide"},
    {"instance override of the wrong type",
     R"({"root": {"name": "R", "kind": "Node3D", "children": [{"name": "G", "instance": "scenes/parts/Portal", "exports": {"target": 3}}]}})",
     "node \"R/G\": scenes/parts/Portal.json: node \"Portal\": script \"scripts/portal\": export \"target\" is not a text: 3"},
    {"exports without a script", R"({"root": {"name": "R", "kind": "Node3D", "exports": {"a": 1}}})", "without a script"},
    {"duplicate names",
     R"({"root": {"name": "R", "kind": "Node3D", "children": [{"name": "A", "kind": "Node"}, {"name": "A", "kind": "Node3D"}]}})",
     "two children named \"A\""},
    {"bad name", R"({"root": {"name": "a/b", "kind": "Node"}})", "the name is not a non-empty text"},
    {"missing instance", R"({"root": {"name": "R", "kind": "Node3D", "children": [{"name": "P", "instance": "scenes/Nope"}]}})",
     "node \"R/P\": scenes/Nope.json: file not found"},
    {"instance climbing out", R"({"root": {"name": "R", "kind": "Node3D", "children": [{"name": "P", "instance": "scenes/../../etc/passwd"}]}})",
     "neither a scene path"},
    {"instance with a kind", R"({"root": {"name": "R", "kind": "Node3D", "children": [{"name": "P", "instance": "scenes/Bad", "kind": "Node"}]}})",
     "takes no \"kind\""},
    {"instances itself", R"({"root": {"name": "R", "kind": "Node3D", "children": [{"name": "Me", "instance": "scenes/Bad"}]}})",
     "instances itself through scenes/Bad -> scenes/Bad"},
};

TEST_F(SceneFilesTest, BrokenFilesAreRefusedWithTheFileAndNodeNamed) {
    // Needed by the row whose instance overrides an export with the wrong type: the portal itself
    // must load, so that the override is the only fault.
    write("scenes/parts/Portal", PORTAL);
    for (const BadCase& c : BAD_CASES) {
        // The same path gets new contents for each row, so load has to read the file afresh each
        // time; a result remembered by path would give the previous row's error.
        write("scenes/Bad", c.json);
        std::string error;
        EXPECT_FALSE(scene_files::load("scenes/Bad", &error)) << c.what;
        EXPECT_NE(error.find("scenes/Bad.json"), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(scene_files::load("scenes/Absent", &error));
    EXPECT_EQ(error, "scenes/Absent.json: file not found");
    // A FIFO where a scene file should be is refused at once instead of waiting for a writer.
    ASSERT_EQ(::mkfifo((root_dir + "/scenes/Pipe.json").c_str(), 0600), 0);
    // The same error string is passed to several failing loads and then compared whole, so a
    // failure must replace the text and not append to it.
    EXPECT_FALSE(scene_files::load("scenes/Pipe", &error));
    EXPECT_EQ(error, "scenes/Pipe.json: not a regular file that can be read");
    EXPECT_FALSE(scene_files::load("/etc/passwd", &error));
    EXPECT_FALSE(scene_files::load("scenes/../x", &error));
}

// Each file adds its own name and node path in front of the inner message. Read from left to
// right, it leads from the scene that was opened, through the node O/In that placed the instance,
// to the node B/S at fault.
TEST_F(SceneFilesTest, AFaultDeepInAnInstanceNamesBothFiles) {
    write("scenes/parts/Broken", R"({"root": {"name": "B", "kind": "Node3D", "children": [{"name": "S", "kind": "Sphere"}]}})");
    write("scenes/Outer", R"({"root": {"name": "O", "kind": "Node3D", "children": [{"name": "In", "instance": "scenes/parts/Broken"}]}})");
    std::string error;
    EXPECT_FALSE(scene_files::load("scenes/Outer", &error));
    EXPECT_EQ(error, "scenes/Outer.json: node \"O/In\": scenes/parts/Broken.json: node \"B/S\": unknown kind \"Sphere\"");
}

TEST_F(SceneFilesTest, InstancesThatFanOutAreRefusedBeforeTheyExhaustMemory) {
    // Each level instances the one below ten times: 10^6 nodes at the bottom.
    write("scenes/FanL6", R"({"root": {"name": "Leaf", "kind": "Node3D"}})");
    // Seven small files are enough: FanL0 to FanL5 hold ten instances each and FanL6 is a single
    // node, which makes 1,111,111 nodes in full. No file instances itself, so the cycle check does
    // not stop this; only a count kept across the whole load does.
    for (int level = 5; level >= 0; --level) {
        std::string kids;
        for (int i = 0; i < 10; ++i)
            kids += std::string(i ? "," : "") + "{\"name\": \"C" + std::to_string(i) + "\", \"instance\": \"scenes/FanL" +
                    std::to_string(level + 1) + "\"}";
        write("scenes/FanL" + std::to_string(level), R"({"root": {"name": "N", "kind": "Node3D", "children": [)" + kids + "]}}");
    }
    std::string error;
    EXPECT_FALSE(scene_files::load("scenes/FanL0", &error));
    EXPECT_NE(error.find("more than 100000 nodes"), std::string::npos) << error;
}

// Packing gathers the scene and the scenes it instances, so that building needs no files. The
// camp's models/rock.glb is not among the documents, which leaves two.
TEST_F(SceneFilesTest, APackedSceneBuildsTheSameTreeWithoutTheDisk) {
    write("scenes/parts/Portal", PORTAL);
    write("scenes/Camp", CAMP);
    std::string error;
    std::shared_ptr<scene_files::PackedScene> packed = scene_files::pack("scenes/Camp", &error);
    ASSERT_TRUE(packed) << error;
    ASSERT_EQ(packed->documents.size(), 2u) << "the camp and the portal it instances, each once";
    EXPECT_EQ(packed->documents[1].path, "scenes/parts/Portal");

    // Gone from the disk: the build reads nothing.
    ASSERT_TRUE(files::remove(root_dir + "/scenes/Camp.json"));
    // Asserting the removal matters: were a file still there, a build that went back to the disk
    // would pass unnoticed.
    ASSERT_TRUE(files::remove(root_dir + "/scenes/parts/Portal.json"));
    std::unique_ptr<Node> camp = scene_files::instantiate(*packed, &error);
    ASSERT_TRUE(camp) << error;
    EXPECT_EQ(camp->scene_file_path, "scenes/Camp");
    auto* gate = dynamic_cast<Portal*>(camp->get_node("Gate"));
    ASSERT_TRUE(gate);
    EXPECT_EQ(gate->target, "scenes/ForestCamp") << "the instance's override";
    EXPECT_EQ(gate->radius, 1.5);
    EXPECT_EQ(gate->scene_file_path, "scenes/parts/Portal");
    // A packed scene builds again and again, each time a new tree.
    std::unique_ptr<Node> again = scene_files::instantiate(*packed, &error);
    ASSERT_TRUE(again);
    EXPECT_NE(again->id(), camp->id());
}

// Packing fails only for the scene's own file. Trouble in an instanced file is kept until
// instantiate, where the node that placed it is known and can be named, so a non-null pack does
// not promise that the build will succeed.
TEST_F(SceneFilesTest, APackedSceneWithABrokenInstancedFileFailsAtTheBuildNamingIt) {
    write("scenes/parts/Broken", "{");
    write("scenes/Outer", R"({"root": {"name": "O", "kind": "Node3D", "children": [
        {"name": "In", "instance": "scenes/parts/Broken"}, {"name": "Lost", "instance": "scenes/parts/Lost"}]}})");
    std::string error;
    std::shared_ptr<scene_files::PackedScene> packed = scene_files::pack("scenes/Outer", &error);
    ASSERT_TRUE(packed) << "the scene's own file is fine: " << error;
    EXPECT_FALSE(scene_files::instantiate(*packed, &error));
    // rfind with position 0 finds the text only at the very start, so this is a starts-with check
    // that leaves the JSON parser's own words after it open. The child In comes before Lost, and
    // its fault is the one reported.
    EXPECT_EQ(error.rfind("scenes/Outer.json: node \"O/In\": scenes/parts/Broken.json: not valid JSON", 0), 0u) << error;

    // With the broken instance gone from the scene, the build gets as far as the missing one.
    write("scenes/Outer", R"({"root": {"name": "O", "kind": "Node3D", "children": [{"name": "Lost", "instance": "scenes/parts/Lost"}]}})");
    packed = scene_files::pack("scenes/Outer", &error);
    ASSERT_TRUE(packed);
    EXPECT_FALSE(scene_files::instantiate(*packed, &error));
    EXPECT_EQ(error, "scenes/Outer.json: node \"O/Lost\": scenes/parts/Lost.json: file not found");

    write("scenes/Outer", "[1, 2");
    EXPECT_FALSE(scene_files::pack("scenes/Outer", &error));
    EXPECT_EQ(error.rfind("scenes/Outer.json: not valid JSON", 0), 0u) << error;
    EXPECT_FALSE(scene_files::pack("scenes/Absent", &error));
    EXPECT_EQ(error, "scenes/Absent.json: file not found");
}

TEST_F(SceneFilesTest, ABackgroundLoadOfASceneGivesAPackedSceneAndOtherJsonStaysBytes) {
    write("scenes/parts/Portal", PORTAL);
    write("scenes/Camp", CAMP);
    write("scenes/Broken", "{\"root\": ");
    ASSERT_TRUE(files::write_atomic(root_dir + "/data.json", "{\"a\": 1}"));
    ResourceLoader loader(root_dir, 2);
    scene_files::register_scene_format(loader);
    scene_files::register_scene_format(loader);  // once is enough; a second call adds nothing

    // The hint asks for a packed scene under a path with no extension. The plain load of data.json
    // further down gives no hint and must still come back as a FileResource, so registering the
    // scene format may not claim every JSON file.
    ASSERT_TRUE(loader.load_threaded_request("scenes/Camp", scene_files::PACKED_SCENE_HINT));
    ResourcePtr res = loader.load_threaded_get("scenes/Camp");
    auto packed = std::dynamic_pointer_cast<scene_files::PackedScene>(res);
    ASSERT_TRUE(packed);
    EXPECT_EQ(loader.load_threaded_get_status("scenes/Camp"), LoadStatus::Loaded);
    EXPECT_TRUE(loader.is_cached("scenes/Camp")) << "a second change to the scene needs no load";
    EXPECT_TRUE(scene_files::instantiate(*packed));

    ASSERT_TRUE(loader.load_threaded_request("scenes/Broken", scene_files::PACKED_SCENE_HINT));
    // The result is not used, but fetching it first means the load is over when the status and the
    // error are read; asked right after the request, the status could still be that of a load
    // under way.
    loader.load_threaded_get("scenes/Broken");
    EXPECT_EQ(loader.load_threaded_get_status("scenes/Broken"), LoadStatus::Failed);
    EXPECT_NE(loader.load_error("scenes/Broken").find("scenes/Broken.json: not valid JSON"), std::string::npos)
        << loader.load_error("scenes/Broken");

    EXPECT_TRUE(std::dynamic_pointer_cast<FileResource>(loader.load("data.json")));
}

namespace {

// A scene whose root holds `count` instances of `child`.
std::string instancing(const std::string& child, int count) {
    // The children are numbered I0, I1 and so on because two children of one node may not share a
    // name. The child path goes into the JSON as it is, so it must hold no quotes or backslashes.
    std::string kids;
    for (int i = 0; i < count; ++i)
        kids += std::string(i ? "," : "") + "{\"name\": \"I" + std::to_string(i) + "\", \"instance\": \"" + child + "\"}";
    return R"({"root": {"name": "N", "kind": "Node3D", "children": [)" + kids + "]}}";
}

}  // namespace

TEST_F(SceneFilesTest, EachFileIsParsedOncePerLoadHoweverOftenItIsInstanced) {
    // 250 instances of a file that holds 250 instances of a leaf: 62,751 nodes from three files.
    write("scenes/Leaf", R"({"root": {"name": "Leaf", "kind": "Node3D", "meta": {"tag": "rock"}}})");
    write("scenes/Row", instancing("scenes/Leaf", 250));
    write("scenes/Field", instancing("scenes/Row", 250));
    std::string error;
    scene_files::LoadCost cost;
    std::unique_ptr<Node> field = scene_files::load("scenes/Field", &error, &cost);
    ASSERT_TRUE(field) << error;
    // Leaf is placed 62,500 times but counted as one file: the parsed document is reused for every
    // instance, while the node count goes up for each copy and stays under the limit of 100,000.
    EXPECT_EQ(cost.files, 3);
    EXPECT_EQ(cost.nodes, 1 + 250 + 250 * 250);
    // The last instance in the last row, so the build is checked to its very end. The instance's
    // name replaces the root's own name, Leaf, in the path, and the meta data arrives in every
    // copy's own node.
    Node* leaf = field->get_node("I249/I249");
    ASSERT_TRUE(leaf);
    EXPECT_EQ(leaf->get_meta("tag"), Var("rock"));
    EXPECT_EQ(leaf->scene_file_path, "scenes/Leaf");
    EXPECT_LT(cost.bytes, scene_files::MAX_SCENE_BYTES / 4) << "a large plain scene stays far inside the budget";
}

TEST_F(SceneFilesTest, ALoadThatWouldCopyPastTheByteBudgetIsRefused) {
    // A quarter-MiB meta value is fine once, but 300 instances would copy 75 MiB of it.
    write("scenes/Heavy", R"({"root": {"name": "Heavy", "kind": "Node3D", "meta": {"notes": ")" + std::string(256 << 10, 'n') + R"("}}})");
    std::string error;
    // Loaded alone, the heavy file passes, so the refusal below comes from the number of copies
    // and not from the size of one value.
    ASSERT_TRUE(scene_files::load("scenes/Heavy", &error)) << error;
    write("scenes/Crowd", instancing("scenes/Heavy", 300));
    scene_files::LoadCost cost;
    EXPECT_FALSE(scene_files::load("scenes/Crowd", &error, &cost));
    EXPECT_NE(error.find("scenes/Heavy.json: node \"Heavy\": the scene reads and copies more than 64 MiB"), std::string::npos) << error;
    // 64 MiB holds 256 values of a quarter MiB, so the load has to stop near the 256th copy. The
    // cost is filled in for a refused load too, and that shows the budget is checked along the way
    // and not at the end.
    EXPECT_LT(cost.nodes, 300) << "refused before every copy was made";

    // One file larger than the budget is refused before it is parsed.
    write("scenes/Huge", R"({"root": {"name": "H", "kind": "Node3D", "meta": {"x": ")" + std::string(65 << 20, 'x') + R"("}}})");
    EXPECT_FALSE(scene_files::load("scenes/Huge", &error, &cost));
    EXPECT_EQ(error, "scenes/Huge.json: the scene reads and copies more than 64 MiB");
    // The same cost object was used for the load before, so a zero also shows that each load
    // starts its counts again. A file refused for its size does not count as parsed.
    EXPECT_EQ(cost.files, 0);
}

// Scene paths start with "scenes/" and have no extension, while model paths end in ".glb" and may
// lie in other folders. Neither may climb out with "..", as both are joined to the data root.
TEST(ScenePaths, OnlyCleanRelativePathsAreScenesOrModels) {
    EXPECT_TRUE(scene_files::is_scene_path("scenes/GreenCity"));
    EXPECT_TRUE(scene_files::is_scene_path("scenes/caves/Cave3"));
    // Each text breaks one rule, such as an empty part, a "." or ".." part, a leading slash, a
    // backslash or another top folder.
    for (const char* bad : {"scenes/", "scenes//X", "scenes/../X", "/scenes/X", "data/x", "scenes/./X", "scenes\\X", ""})
        EXPECT_FALSE(scene_files::is_scene_path(bad)) << bad;
    using namespace std::string_literals;
    // The s suffix keeps the zero byte and what follows it in the string; a plain literal would
    // end at "scenes/Camp" and test nothing. Such a path must be refused because C file calls stop
    // at the zero byte and would open a different name from the one that was checked.
    EXPECT_FALSE(scene_files::is_scene_path("scenes/Camp\0/../../x"s));
    EXPECT_FALSE(scene_files::is_model_path("rock.glb\0.txt"s));
    EXPECT_TRUE(scene_files::is_model_path("kenney/Models/rock.glb"));
    EXPECT_FALSE(scene_files::is_model_path("../rock.glb"));
    EXPECT_FALSE(scene_files::is_model_path("rock.png"));
    EXPECT_EQ(scene_files::file_of("scenes/X"), "scenes/X.json");
}

}  // namespace
}  // namespace eng
