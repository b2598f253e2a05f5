/*
 * Assembles a demo scene node by node in code and makes it reachable by path through a wrapped
 * scene loader. Opening the path calls the builder, which returns a fresh root owning everything
 * below it; the bare pointers used on the way only serve to set fields. The one movement coded
 * here is the walker's, which carries the hero placed under it around a circle. A model that fails
 * to load leaves a gap in the scene and does not stop the build.
 */
#include "game/startup/render_demo.h"

#include "engine/render/animation_player.h"
#include "engine/render/camera3d.h"
#include "engine/render/cpu_particles3d.h"
#include "engine/render/label3d.h"
#include "engine/render/light3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model_instance.h"
#include "engine/render/primitive_mesh.h"

namespace game::render_demo {

namespace {

/// Walks the hero around a circle so its walk reads as walking.
class DemoWalker : public eng::Node3D {
public:
    DemoWalker() : eng::Node3D("Walker") {}
    float radius = 2.2f;
    float speed = 0.5f;  ///< radians per second

protected:
    // The position is computed from the summed angle and not from the last position, so uneven
    // frame times cannot push the walker off its circle. At 0.5 radians per second a full turn
    // takes about 12.6 seconds, and with a radius of 2.2 the walker covers 1.1 units per second.
    void _process(double delta) override {
        angle_ += float(delta) * speed;
        glm::vec3 center(0.0f, 0.0f, 1.0f);
        // Angle 0 gives (0, 0, 3.2), the side nearest the camera; a quarter turn later the walker
        // is at (2.2, 0, 1).
        set_position(center + glm::vec3(std::sin(angle_), 0.0f, std::cos(angle_)) * radius);
        // Walking counter-clockwise seen from above: the hero's forward (+z of the model) is the tangent.
        set_rotation(glm::vec3(0.0f, angle_ + 1.5707963f, 0.0f));
    }

private:
    // In radians; the first frame puts the walker near (1.24, 0, 2.82).
    float angle_ = 0.6f;
};

// Loads a model, poses it and gives it to the parent, which then owns it. A file that does not
// load adds nothing and returns null, so a caller that uses the result has to check it. The yaw is
// in radians, and the scale is the same on all three axes.
eng::Node3D* place(eng::Node* parent, const std::string& model_path, glm::vec3 pos, float yaw = 0.0f, float scale = 1.0f) {
    auto model = eng::instantiate_model_file(model_path);
    if (!model) return nullptr;
    model->set_position(pos);
    model->set_rotation({0.0f, yaw, 0.0f});
    model->set_scale(glm::vec3(scale));
    return static_cast<eng::Node3D*>(parent->add_child(std::move(model)));
}

}  // namespace

std::unique_ptr<eng::Node> build() {
    auto root = std::make_unique<eng::Node3D>("RenderDemo");

    auto* env = root->make_child<eng::WorldEnvironment>();
    env->environment.background = {0.52f, 0.70f, 0.88f, 1.0f};
    env->environment.ambient_color = {0.62f, 0.68f, 0.78f};
    env->environment.ambient_energy = 0.55f;
    env->environment.fog_enabled = true;
    env->environment.fog_color = {0.62f, 0.74f, 0.88f};
    env->environment.fog_density = 0.018f;

    auto* sun = root->make_child<eng::DirectionalLight3D>("Sun");
    // Radians: about -49 degrees around x and 37 around y.
    sun->set_rotation({-0.85f, 0.65f, 0.0f});
    sun->light_color = {1.0f, 0.95f, 0.85f};
    sun->light_energy = 1.1f;
    sun->shadow_enabled = true;
    sun->shadow_max_distance = 60.0f;
    // The group lets other code find the sun by group name, without knowing its place in the tree.
    sun->add_to_group("sun_light");

    auto* ground = root->make_child<eng::MeshInstance3D>("Ground");
    // The camera stands about 12 units from the middle of this 400-unit plane, so the edge lies
    // far off in the fog.
    auto plane = std::make_shared<eng::PlaneMesh>(glm::vec2(400.0f));
    auto grass = eng::StandardMaterial::colored({0.42f, 0.62f, 0.30f, 1.0f});
    grass->roughness = 1.0f;
    plane->set_material(grass);
    ground->mesh = plane;
    ground->cast_shadow = eng::ShadowCasting::Off;

    // The parent stays at the origin, so the positions below are also scene positions, with y at 0
    // for the ground. The returned pointers are dropped, as a missing piece only leaves a gap.
    auto* decor = root->make_child<eng::Node3D>("Decor");
    place(decor, "kenney_mini-forest/Models/GLB format/tree.glb", {-4.5f, 0, -3.0f}, 0.3f, 1.6f);
    place(decor, "kenney_mini-forest/Models/GLB format/tree-autumn.glb", {-6.5f, 0, 0.5f}, 1.0f, 1.4f);
    place(decor, "kenney_mini-forest/Models/GLB format/tree-tall.glb", {5.5f, 0, -4.0f}, 2.0f, 1.5f);
    place(decor, "kenney_mini-forest/Models/GLB format/tree.glb", {7.0f, 0, 0.5f}, 0.8f, 1.3f);
    place(decor, "kenney_mini-forest/Models/GLB format/tree-autumn-tall.glb", {-2.0f, 0, -7.5f}, 0.1f, 1.5f);
    place(decor, "kenney_mini-forest/Models/GLB format/rocks-high.glb", {3.2f, 0, -1.8f}, 0.7f, 1.0f);
    place(decor, "kenney_mini-forest/Models/GLB format/rock-a.glb", {-2.8f, 0, 2.6f}, 2.1f, 0.9f);
    place(decor, "kenney_mini-forest/Models/GLB format/stones.glb", {1.6f, 0, 4.2f}, 0.4f, 0.8f);
    place(decor, "kenney_town/Models/GLB format/house.glb", {1.0f, 0, -6.0f}, 0.25f, 1.0f);
    place(decor, "kenney_graveyard/Models/GLB format/gravestone-bevel.glb", {-4.2f, 0, -0.2f}, 0.5f, 1.0f);
    place(decor, "kenney_mini-forest/Models/GLB format/signpost-single.glb", {3.8f, 0, 2.2f}, -0.6f, 1.0f);

    // A hero walking its circle, and a shield bubble around a slime.
    auto* walker = root->add_child(std::make_unique<DemoWalker>());
    // The hero sits at the walker's own origin: the parent supplies the travel and the clip the
    // leg movement. If the model is missing, an empty walker goes on circling.
    if (eng::Node3D* hero = place(walker, "kenney_mini-characters/Models/GLB format/character-male-a.glb", {0, 0, 0}, 3.14159265f, 2.0f)) {
        if (auto* anim = eng::find_animation_player(hero)) anim->play("walk");
    }
    eng::Node3D* slime = place(root.get(), "monsters/slime.glb", {-1.2f, 0, -1.6f}, 0.5f, 1.0f);
    if (slime)
        if (auto* anim = eng::find_animation_player(slime)) anim->play("CharacterArmature|Idle");
    // A sibling of the slime and not its child, so the bubble is built even when the slime model
    // is missing.
    auto* shield = root->make_child<eng::MeshInstance3D>("ShieldVisual");
    shield->mesh = std::make_shared<eng::SphereMesh>(0.7f, 1.2f, 48, 24);
    auto shader = std::make_shared<eng::ShaderMaterial>("scripts/shield_effect");
    // Parameters are passed by name, so these strings have to match the names the shader declares.
    shader->set_shader_parameter("shield_color", glm::vec4(0.537f, 0.949f, 1.0f, 0.16f));
    shader->set_shader_parameter("edge_alpha", 0.75f);
    shader->set_shader_parameter("rim_power", 2.5f);
    shader->set_shader_parameter("fade_ratio", 1.0f);
    shield->material_override = shader;
    shield->cast_shadow = eng::ShadowCasting::Off;
    // Same x and z as the slime, so the two must be moved together; the lift of 0.45 centres the
    // bubble on the body and not on the ground.
    shield->set_position({-1.2f, 0.45f, -1.6f});

    auto* title = root->make_child<eng::Label3D>("Title");
    title->text = "夜巡手札 · 渲染演示";
    title->font_size = 96;
    title->outline_size = 18;
    title->modulate = {1.0f, 0.86f, 0.35f, 1.0f};
    // With the font size of 96, 0.006 units per pixel makes the characters about 0.58 units high.
    title->pixel_size = 0.006f;
    title->billboard = true;
    title->set_position({0.0f, 3.4f, -2.0f});

    auto* sparks = root->make_child<eng::CPUParticles3D>("Sparks");
    sparks->amount = 40;
    sparks->lifetime = 1.2f;
    sparks->direction = {0, 1, 0};
    sparks->spread = 25.0f;
    sparks->initial_velocity_min = 1.0f;
    sparks->initial_velocity_max = 2.0f;
    // A spark sent straight up at 2.0 has risen about 1.3 units when its 1.2 seconds end; one sent
    // at 1.0 peaks at about 0.33 and has almost fallen back by then.
    sparks->gravity = {0, -1.5f, 0};
    sparks->color = {1.0f, 0.7f, 0.25f, 1.0f};
    sparks->quad_size = 0.08f;
    // The offset of 0.6 puts the sparks in front of the signpost at z 2.2; the sum, 2.8, is also
    // the z of the torch light, so the two must move together.
    sparks->set_position({3.8f, 0.2f, 2.2f + 0.6f});
    auto spark_mat = std::make_shared<eng::StandardMaterial>();
    // Unshaded and additive: the sparks keep their colour whatever the light and brighten what
    // lies behind them.
    spark_mat->unshaded = true;
    spark_mat->blend_mode = eng::StandardMaterial::Blend::Add;
    spark_mat->albedo_color = {1.0f, 0.65f, 0.2f, 1.0f};
    spark_mat->cull_mode = eng::StandardMaterial::Cull::Disabled;
    sparks->material_override = spark_mat;

    auto* torch = root->make_child<eng::OmniLight3D>("Torch");
    torch->light_color = {1.0f, 0.6f, 0.25f};
    torch->light_energy = 1.5f;
    torch->omni_range = 4.0f;
    torch->set_position({3.8f, 0.8f, 2.8f});

    auto* camera = root->make_child<eng::Camera3D>("Camera");
    camera->current = true;
    camera->fov = 60.0f;
    // The position comes before look_at, which aims from where the camera stands at that moment.
    camera->set_position({0.0f, 5.5f, 10.5f});
    camera->look_at({0.0f, 0.8f, -1.0f});
    return root;
}

// The loader in force is captured by value, so it lives on inside the new one after this call
// returns. Installing twice only adds a layer: the demo path still opens the demo, and other paths
// pass through both wrappers.
void install(eng::SceneTree& tree) {
    eng::SceneTree::SceneLoader previous = tree.scene_loader();
    tree.set_scene_loader([previous](const std::string& path, std::string* error) -> std::unique_ptr<eng::Node> {
        // Compares the exact text, so a variant such as "scenes/RenderDemo.json" goes to the
        // previous loader.
        if (path == SCENE_PATH) return build();
        if (previous) return previous(path, error);
        if (error) *error = "no scene loader";
        return nullptr;
    });
}

}  // namespace game::render_demo
