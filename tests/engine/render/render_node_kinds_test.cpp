/*
 * Loads scene JSON through the scene loader and checks that each node comes out as its real render
 * type with the values from the text, that model and texture paths resolve against the data root,
 * and that bad properties are refused with a message naming scene and node. The loading tests
 * share a fixture that registers the node kinds and points the process-wide data root at a
 * temporary directory before each test. The last test runs on the GL fixture instead: it hands a
 * loaded tree to the renderer and judges the picture by its pixels.
 */
#include <gtest/gtest.h>

#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "engine/render/animation_player.h"
#include "engine/render/camera3d.h"
#include "engine/render/cpu_particles3d.h"
#include "engine/render/label3d.h"
#include "engine/render/light3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/render_node_kinds.h"
#include "engine/render/sprite3d.h"
#include "engine/scene/scene_files.h"
#include "render_fixture.h"

namespace eng {
namespace {

// Scenes go in as text, so the temporary root matters only for the models and textures they name.
// It starts with two empty directories, and a test that wants a file to exist writes it there
// first.
class RenderKindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before each test of this fixture and again in the drawing test, all in one process,
        // so registering the same kinds twice has to be harmless.
        register_render_node_kinds();
        root_dir = paths::make_temp_dir("render_kinds_test");
        // A fatal failure here ends the setup and keeps the test body from running. With an empty
        // path the next two lines would try to make "/scenes" and "/art" at the top of the file
        // system.
        ASSERT_FALSE(root_dir.empty());
        files::make_dirs(root_dir + "/scenes");
        files::make_dirs(root_dir + "/art");
        paths::set_data_root(root_dir);
    }
    // The data root outlives the fixture object, so it is replaced here to keep later tests from
    // resolving paths in this test's directory. GoogleTest calls this even when the setup failed.
    void TearDown() override { paths::set_data_root(""); }
    // Returns null when the scene is refused, with the reason in `error`; otherwise the caller
    // owns the whole tree. The scene name is given without an extension, yet messages show it as
    // "scenes/Test.json", which the checks below spell out.
    std::unique_ptr<Node> load(const std::string& json, std::string* error) {
        return scene_files::load_text(json, "scenes/Test", error);
    }
    // Tests prefix this when they write files, while the scenes name the same files relative to
    // it: "art/dot.png" in a scene is root_dir + "/art/dot.png" on disk.
    std::string root_dir;
};

// The test below finds these nodes by name and compares their values, so the two change together.
// Some gaps are deliberate parts of the check: Torch gives no "light_color" and Bubble no
// "rim_power", and adding either key would leave its default untested. Sprite3D is absent because
// it needs a texture on disk; it has its own test.
const char* EVERY_KIND = R"({"format": 1, "root": {"name": "W", "kind": "Node3D", "children": [
  {"name": "Env", "kind": "WorldEnvironment",
   "properties": {"background": [0.5, 0.7, 0.9], "ambient_color": [0.6, 0.6, 0.7], "ambient_energy": 0.5,
                  "fog_enabled": true, "fog_color": [0.6, 0.7, 0.8], "fog_density": 0.02, "glow_enabled": false}},
  {"name": "Sun", "kind": "DirectionalLight3D", "rotation": [-90, 0, 0],
   "properties": {"light_color": [1, 0.9, 0.8], "light_energy": 1.2, "shadow_enabled": true,
                  "shadow_mode": "parallel_2_splits", "shadow_max_distance": 60}},
  {"name": "Torch", "kind": "OmniLight3D", "properties": {"light_energy": 2, "omni_range": 4}},
  {"name": "Cam", "kind": "Camera3D", "properties": {"fov": 60, "near": 0.1, "far": 500, "current": true}},
  {"name": "Box", "kind": "MeshInstance3D",
   "properties": {"mesh": {"type": "box", "size": [1, 2, 3]},
                  "material": {"albedo_color": [1, 0, 0, 0.5], "emission": [1, 0.5, 0], "emission_energy": 1.3,
                               "blend_mode": "add", "cull_mode": "disabled", "unshaded": true},
                  "cast_shadow": "off", "transparency": 0.25}},
  {"name": "Cone", "kind": "MeshInstance3D",
   "properties": {"mesh": {"type": "cylinder", "top_radius": 0, "bottom_radius": 0.5, "height": 1, "cap_top": false}}},
  {"name": "Bubble", "kind": "MeshInstance3D",
   "properties": {"mesh": {"type": "sphere", "radius": 0.7, "height": 1.2, "radial_segments": 12, "rings": 6},
                  "material_override": {"shader": "scripts/shield_effect",
                                        "parameters": {"shield_color": [0.5, 0.9, 1, 0.2], "edge_alpha": 0.6, "alpha": 0.5}}}},
  {"name": "Fence", "kind": "MultiMeshInstance3D",
   "properties": {"mesh": {"type": "capsule", "radius": 0.1, "height": 1},
                  "instances": [{"position": [1, 0, 0]}, {"position": [2, 0, 0], "rotation": [0, 90, 0], "scale": [1, 2, 1]}]}},
  {"name": "Title", "kind": "Label3D",
   "properties": {"text": "夜巡", "font_size": 96, "outline_size": 8, "modulate": [1, 0.88, 0.35, 1],
                  "billboard": true, "no_depth_test": true, "pixel_size": 0.006, "horizontal_alignment": "left"}},
  {"name": "Sparks", "kind": "CPUParticles3D",
   "properties": {"amount": 40, "lifetime": 1.2, "one_shot": true, "direction": [0, 1, 0], "spread": 25,
                  "initial_velocity_min": 1, "initial_velocity_max": 2, "gravity": [0, -1.5, 0],
                  "color": [1, 0.7, 0.25, 1], "mesh": {"type": "torus", "inner_radius": 0.1, "outer_radius": 0.2}}}
]}})";

// Each lookup goes through dynamic_cast, so a node built as a plain Node3D gives null and fails
// even if its name is right. The ASSERT after a cast stops the test before the pointer is used.
TEST_F(RenderKindsTest, EveryRenderKindLoadsAsItsRealNodeWithTheFilesProperties) {
    std::string error;
    std::unique_ptr<Node> w = load(EVERY_KIND, &error);
    ASSERT_TRUE(w) << error;

    auto* env = dynamic_cast<WorldEnvironment*>(w->get_node("Env"));
    ASSERT_TRUE(env);
    // The file gives three numbers for the background; the fourth, an alpha of 1, is filled in by
    // the loader.
    EXPECT_EQ(env->environment.background, glm::vec4(0.5f, 0.7f, 0.9f, 1.0f));
    EXPECT_TRUE(env->environment.fog_enabled);
    EXPECT_FLOAT_EQ(env->environment.fog_density, 0.02f);
    EXPECT_FALSE(env->environment.glow_enabled);

    auto* sun = dynamic_cast<DirectionalLight3D*>(w->get_node("Sun"));
    ASSERT_TRUE(sun);
    EXPECT_TRUE(sun->shadow_enabled);
    EXPECT_EQ(sun->shadow_mode, DirectionalLight3D::ShadowMode::Parallel2Splits);
    // The light shines along its local -z. A pitch of -90 degrees carries (0, 0, -1) to (0, -1,
    // 0), and the tolerance absorbs the rounding of the rotation.
    EXPECT_NEAR(sun->info().direction.y, -1.0f, 1e-5f) << "pitched down 90 degrees, the sun shines straight down";
    EXPECT_FLOAT_EQ(sun->info().energy, 1.2f);
    auto* torch = dynamic_cast<OmniLight3D*>(w->get_node("Torch"));
    ASSERT_TRUE(torch);
    EXPECT_EQ(torch->light_color, glm::vec3(1.0f)) << "an absent key keeps the kind's default";
    EXPECT_FLOAT_EQ(torch->omni_range, 4.0f);
    auto* cam = dynamic_cast<Camera3D*>(w->get_node("Cam"));
    ASSERT_TRUE(cam);
    EXPECT_TRUE(cam->current);
    EXPECT_FLOAT_EQ(cam->fov, 60.0f);

    auto* box = dynamic_cast<MeshInstance3D*>(w->get_node("Box"));
    ASSERT_TRUE(box);
    auto* box_mesh = dynamic_cast<BoxMesh*>(box->mesh.get());
    ASSERT_TRUE(box_mesh);
    EXPECT_EQ(box_mesh->size(), glm::vec3(1, 2, 3));
    auto* mat = dynamic_cast<StandardMaterial*>(box->get_active_material(0).get());
    ASSERT_TRUE(mat) << "the file's material is the mesh's own";
    // No key in the file asks for this mode. The alpha of 0.5 in "albedo_color" is what switches
    // it on.
    EXPECT_EQ(mat->transparency, StandardMaterial::Transparency::Alpha) << "a see-through colour blends";
    EXPECT_EQ(mat->blend_mode, StandardMaterial::Blend::Add);
    EXPECT_EQ(mat->cull_mode, StandardMaterial::Cull::Disabled);
    // Also derived: the file has no switch for emission, and giving an "emission" colour turns it
    // on.
    EXPECT_TRUE(mat->emission_enabled);
    EXPECT_EQ(mat->emission, glm::vec3(1, 0.5f, 0));
    EXPECT_EQ(box->cast_shadow, ShadowCasting::Off);
    // This is the node's own number, read from "transparency" beside "mesh", and is separate from
    // the material's transparency mode checked above.
    EXPECT_FLOAT_EQ(box->transparency, 0.25f);

    auto* cone = dynamic_cast<CylinderMesh*>(dynamic_cast<MeshInstance3D*>(w->get_node("Cone"))->mesh.get());
    ASSERT_TRUE(cone);
    // Zero is a valid top radius and makes a cone, whereas a sphere's radius must be above 0, as
    // the table of bad cases shows.
    EXPECT_EQ(cone->top_radius(), 0.0f);
    // Guards against the pointed, uncapped shape ending up with no geometry at all.
    EXPECT_GT(cone->surface_arrays(0).triangle_count(), 0u);

    auto* bubble = dynamic_cast<MeshInstance3D*>(w->get_node("Bubble"));
    auto* shader = dynamic_cast<ShaderMaterial*>(bubble->material_override.get());
    ASSERT_TRUE(shader);
    EXPECT_EQ(shader->shader_path(), "scripts/shield_effect");
    // std::get throws if the variant holds another type, so this also checks that an array of four
    // numbers was stored as a vec4 and, below, that single numbers were stored as floats.
    EXPECT_EQ(std::get<glm::vec4>(shader->get_shader_parameter("shield_color")), glm::vec4(0.5f, 0.9f, 1, 0.2f));
    EXPECT_EQ(std::get<float>(shader->get_shader_parameter("rim_power")), 2.5f) << "unset parameters keep the shader's default";
    EXPECT_EQ(std::get<float>(shader->get_shader_parameter("alpha")), 0.5f);

    auto* fence = dynamic_cast<MultiMeshInstance3D*>(w->get_node("Fence"));
    ASSERT_TRUE(fence && fence->multimesh);
    // Must hold before index 1 is read below.
    ASSERT_EQ(fence->multimesh->instance_count(), 2);
    // glm matrices are stored by column: column 3 is the position, and columns 0 to 2 are the
    // turned and scaled x, y and z axes. The second entry's scale [1, 2, 1] therefore shows as a
    // length of 2 in column 1, whatever the rotation.
    glm::mat4 second = fence->multimesh->get_instance_transform(1);
    EXPECT_NEAR(second[3].x, 2.0f, 1e-6f);
    EXPECT_NEAR(glm::length(glm::vec3(second[1])), 2.0f, 1e-5f);
    EXPECT_NEAR(second[0].z, -1.0f, 1e-5f) << "yaw 90 turns +x towards -z, as a node's rotation does";

    auto* title = dynamic_cast<Label3D*>(w->get_node("Title"));
    ASSERT_TRUE(title);
    // Characters outside ASCII must pass through the JSON reader unchanged.
    EXPECT_EQ(title->text, "夜巡");
    EXPECT_EQ(title->font_size, 96);
    EXPECT_TRUE(title->billboard);
    EXPECT_TRUE(title->no_depth_test);
    EXPECT_EQ(title->horizontal_alignment, label_text::Align::Left);
    EXPECT_FLOAT_EQ(title->pixel_size, 0.006f);

    auto* sparks = dynamic_cast<CPUParticles3D*>(w->get_node("Sparks"));
    ASSERT_TRUE(sparks);
    EXPECT_EQ(sparks->amount, 40);
    EXPECT_TRUE(sparks->one_shot);
    EXPECT_EQ(sparks->gravity, glm::vec3(0, -1.5f, 0));
    // Particles take the same mesh descriptions as mesh instances, with the same rule that a
    // torus's inner radius (0.1) stays below its outer one (0.2).
    EXPECT_TRUE(dynamic_cast<TorusMesh*>(sparks->mesh.get()));
}

TEST_F(RenderKindsTest, ModelFilesBecomeModelsWithStandInsForMissingFiles) {
    std::string error;
    std::unique_ptr<Node> w = load(R"({"root": {"name": "W", "kind": "Node3D", "children": [
        {"name": "Hero", "instance": "kenney_mini-characters/Models/GLB format/character-male-a.glb", "scale": [2, 2, 2]},
        {"name": "Tree", "instance": "kenney_mini-forest/Models/GLB format/tree.glb", "position": [3, 0, 0]}]}})",
                                   &error);
    ASSERT_TRUE(w) << error;
    auto* hero = dynamic_cast<Node3D*>(w->get_node("Hero"));
    ASSERT_TRUE(hero);
    // The path from the scene is kept on the node even though no file was found there, and the
    // node still counts as coming from a model.
    EXPECT_EQ(hero->scene_file_path, "kenney_mini-characters/Models/GLB format/character-male-a.glb");
    EXPECT_TRUE(hero->from_model);
    EXPECT_EQ(hero->scale(), glm::vec3(2));
    AnimationPlayer* player = find_animation_player(hero);
    ASSERT_TRUE(player) << "a stand-in hero carries the clips the game plays";
    EXPECT_TRUE(player->has_animation("walk"));
    Node* tree = w->get_node("Tree");
    ASSERT_TRUE(tree->find_child_of<MeshInstance3D>());
    EXPECT_GT(model_bounds(tree).size.y, 0.5f);

    // A file that is there but is no model is refused, naming the scene and the node.
    ASSERT_TRUE(files::write_atomic(root_dir + "/art/broken.glb", "not a model"));
    EXPECT_FALSE(load(R"({"root": {"name": "W", "kind": "Node3D", "children": [{"name": "Bad", "instance": "art/broken.glb"}]}})", &error));
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". Whatever detail follows the prefix is left free.
    EXPECT_EQ(error.rfind("scenes/Test.json: node \"W/Bad\": model \"art/broken.glb\" could not be built", 0), 0u) << error;
}

TEST_F(RenderKindsTest, ASpriteReadsItsTextureFromTheDataRoot) {
    // 4 wide, 3 high and 4 bytes per pixel make 48 bytes, all 255: opaque white. The unequal sides
    // let the size checks below catch swapped width and height.
    ASSERT_TRUE(write_png(root_dir + "/art/dot.png", std::vector<uint8_t>(4 * 3 * 4, 255), {4, 3}));
    std::string error;
    std::unique_ptr<Node> s = load(R"({"root": {"name": "S", "kind": "Sprite3D", "properties": {"texture": "art/dot.png", "billboard": true}}})", &error);
    ASSERT_TRUE(s) << error;
    auto* sprite = dynamic_cast<Sprite3D*>(s.get());
    ASSERT_TRUE(sprite && sprite->texture);
    EXPECT_EQ(sprite->texture->width(), 4);
    EXPECT_EQ(sprite->texture->height(), 3);
}

// One property object that must be refused on a node of the given kind. `what` only labels failure
// messages.
struct BadCase {
    const char* what;
    const char* kind;
    const char* properties;
    const char* error;  // expected in the message after `scenes/Test.json: node "N": `
};

// `properties` is spliced into a scene unescaped, so it must be a complete JSON object, and each
// `error` may be any piece of the message. Limits can depend on several values: a capsule of
// radius 1 needs a height of at least 2 for its caps, so 1 is refused. The missing texture row
// relies on "art/none.png" not being in the fresh root.
const BadCase BAD_CASES[] = {
    {"unknown property", "OmniLight3D", R"({"range": 4})", "unknown property \"range\""},
    {"shadows on an omni light", "OmniLight3D", R"({"shadow_enabled": true})", "unknown property \"shadow_enabled\""},
    {"energy as text", "DirectionalLight3D", R"({"light_energy": "bright"})", "\"light_energy\" is not a number"},
    {"unknown shadow mode", "DirectionalLight3D", R"({"shadow_mode": "pssm"})",
     "\"shadow_mode\" is not one of orthogonal, parallel_2_splits, parallel_4_splits: pssm"},
    {"colour of two numbers", "OmniLight3D", R"({"light_color": [1, 0]})", "\"light_color\" is not a colour of three numbers"},
    {"negative colour", "WorldEnvironment", R"({"background": [-1, 0, 0]})", "\"background\" is not a colour"},
    {"fog thicker than all", "WorldEnvironment", R"({"fog_density": 2})", "\"fog_density\" is not a number from 0 to 1"},
    {"a flat field of view", "Camera3D", R"({"fov": 0})", "\"fov\" is not a number from 1 to 179"},
    {"far before near", "Camera3D", R"({"near": 5, "far": 1})", "\"far\" is not beyond \"near\""},
    {"box without a size", "MeshInstance3D", R"({"mesh": {"type": "box"}})", "\"mesh\": the box mesh has no \"size\""},
    {"sphere without a radius", "MeshInstance3D", R"({"mesh": {"type": "sphere", "height": 1}})", "the sphere mesh has no \"radius\""},
    {"cylinder without a height", "MeshInstance3D", R"({"mesh": {"type": "cylinder", "top_radius": 1, "bottom_radius": 1}})",
     "the cylinder mesh has no \"height\""},
    {"negative radius", "MeshInstance3D", R"({"mesh": {"type": "sphere", "radius": -1}})", "\"radius\" is not a number above 0: -1"},
    {"flat box", "MeshInstance3D", R"({"mesh": {"type": "box", "size": [1, 0, 1]}})", "the box mesh has a size that is not positive"},
    {"torus inside out", "MeshInstance3D", R"({"mesh": {"type": "torus", "inner_radius": 2, "outer_radius": 1}})",
     "inner radius is not below its outer radius"},
    {"capsule shorter than its caps", "MeshInstance3D", R"({"mesh": {"type": "capsule", "radius": 1, "height": 1}})",
     "shorter than its two caps"},
    {"runaway segments", "MeshInstance3D", R"({"mesh": {"type": "sphere", "radius": 1, "radial_segments": 100000000}})",
     "\"radial_segments\" is not a whole number from 3 to 512"},
    {"unknown mesh", "MeshInstance3D", R"({"mesh": {"type": "teapot"}})", "unknown mesh type \"teapot\""},
    {"unknown mesh key", "MeshInstance3D", R"({"mesh": {"type": "plane", "size": [1, 1], "subdivide": 4}})",
     "\"mesh\": unknown property \"subdivide\""},
    {"material without a mesh", "MeshInstance3D", R"({"material": {"albedo_color": [1, 0, 0]}})", "\"material\" without a \"mesh\""},
    {"unknown material key", "MeshInstance3D", R"({"material_override": {"albedo": [1, 0, 0]}})",
     "\"material_override\": unknown property \"albedo\""},
    {"roughness above 1", "MeshInstance3D", R"({"material_override": {"roughness": 3}})", "\"roughness\" is not a number from 0 to 1"},
    {"unknown shader", "MeshInstance3D", R"({"material_override": {"shader": "scripts/nope"}})", "unknown shader \"scripts/nope\""},
    {"unknown shader parameter", "MeshInstance3D",
     R"({"material_override": {"shader": "scripts/shield_effect", "parameters": {"shield_colour": [1, 1, 1, 1]}}})",
     "the shader \"scripts/shield_effect\" has no parameter \"shield_colour\""},
    {"shader parameter of the wrong size", "MeshInstance3D",
     R"({"material_override": {"shader": "scripts/shield_effect", "parameters": {"shield_color": [1, 1, 1]}}})",
     "shader parameter \"shield_color\" takes 4 numbers"},
    {"texture outside the data", "MeshInstance3D", R"({"material_override": {"albedo_texture": "../../etc/passwd"}})",
     "\"albedo_texture\" is not a relative file path"},
    {"missing texture", "Sprite3D", R"({"texture": "art/none.png"})", "texture \"art/none.png\" could not be read"},
    {"unknown shadow casting", "MeshInstance3D", R"({"cast_shadow": "yes"})", "\"cast_shadow\" is not one of off, on, double_sided"},
    {"font size too large", "Label3D", R"({"text": "a", "font_size": 500})", "\"font_size\" is not a whole number from 1 to 200"},
    {"text that is a number", "Label3D", R"({"text": 5})", "\"text\" is not a text"},
    {"no particles", "CPUParticles3D", R"({"amount": 0})", "\"amount\" is not a whole number from 1 to 10000"},
    {"speeds the wrong way round", "CPUParticles3D", R"({"initial_velocity_min": 3, "initial_velocity_max": 1})",
     "a \"_min\" value is above its \"_max\""},
    {"instance entry of the wrong kind", "MultiMeshInstance3D", R"({"mesh": {"type": "box", "size": [1, 1, 1]}, "instances": [5]})",
     "\"instances\": \"instance 0\" is not an object"},
    {"instance with a bad position", "MultiMeshInstance3D",
     R"({"mesh": {"type": "box", "size": [1, 1, 1]}, "instances": [{"position": [1, 2]}]})",
     "\"instances\": \"position\" is not three numbers"},
};

// Uses EXPECT throughout, so one failing row does not hide the rows after it.
TEST_F(RenderKindsTest, BadPropertiesAreRefusedWithTheFileAndNodeNamed) {
    for (const BadCase& c : BAD_CASES) {
        // The first piece ends just after the opening quote of the kind and the next starts with
        // the closing one. The first row gives {"name": "N", "kind": "OmniLight3D", "properties":
        // {"range": 4}}, and the tail then closes the node, the list, the root and the document.
        std::string json = std::string(R"({"root": {"name": "R", "kind": "Node3D", "children": [{"name": "N", "kind": ")") + c.kind +
                           R"(", "properties": )" + c.properties + "}]}}";
        // Declared inside the loop so that a message from an earlier row cannot satisfy this row's
        // checks.
        std::string error;
        EXPECT_FALSE(load(json, &error)) << c.what;
        std::string head = "scenes/Test.json: node \"R/N\": ";
        EXPECT_EQ(error.rfind(head, 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

// Takes the GL setup from RenderTest, which skips when no context can be made, while the loading
// tests above still run. It sets no data root, so scenes drawn here should name no files.
class RenderKindsDrawTest : public RenderTest {};

TEST_F(RenderKindsDrawTest, ASceneFileDrawsWhatItDescribes) {
    // This fixture's setup does not register the kinds, and the test may be run alone, so it
    // cannot count on another test having done it.
    register_render_node_kinds();
    std::string error;
    // The boxes are unshaded, so their colour needs no light. The black background and disabled
    // glow keep the hidden box's spot dark unless that box is really drawn.
    std::unique_ptr<Node> w = scene_files::load_text(R"({"root": {"name": "W", "kind": "Node3D", "children": [
        {"kind": "WorldEnvironment", "properties": {"background": [0, 0, 0], "glow_enabled": false}},
        {"kind": "Camera3D", "position": [0, 0, 5], "properties": {"current": true}},
        {"name": "Red", "kind": "MeshInstance3D", "position": [1.5, 0, 0],
         "properties": {"mesh": {"type": "box", "size": [1, 1, 1]}, "material": {"albedo_color": [1, 0, 0], "unshaded": true}}},
        {"name": "Hidden", "kind": "MeshInstance3D", "position": [-1.5, 0, 0], "visible": false,
         "properties": {"mesh": {"type": "box", "size": [1, 1, 1]}, "material": {"albedo_color": [0, 1, 0], "unshaded": true}}}]}})",
                                                     "scenes/Draw", &error);
    ASSERT_TRUE(w) << error;
    // Ownership moves from the loader's Node pointer to the fixture's Node3D one, which draw()
    // renders. The static_cast holds because the root's kind in the text above is "Node3D".
    world_.reset(static_cast<Node3D*>(w.release()));
    draw();
    CameraView view = world_->find_child_of<Camera3D>()->view();
    // Projects each box's centre to a pixel instead of fixing coordinates by hand, so the test
    // follows the camera's default field of view. Both centres lie at the camera's height, so they
    // land on the middle of the picture.
    glm::vec2 red = view.unproject_position({1.5f, 0, 0}, {W, H}), hidden = view.unproject_position({-1.5f, 0, 0}, {W, H});
    EXPECT_GT(px(int(red.x), int(red.y)).r, 240);
    // Drawn by mistake, the hidden box would be bright green here and push the sum far above 10.
    glm::ivec4 h = px(int(hidden.x), int(hidden.y));
    EXPECT_LT(h.r + h.g + h.b, 10) << "a node the file hides is not drawn";
}

}  // namespace
}  // namespace eng
