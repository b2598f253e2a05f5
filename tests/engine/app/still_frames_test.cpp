// The windowed loop leaves undrawn a frame that would look as the window does, and draws at
// once the frame of any change: a text, a tint set straight on a control, a running tween,
// a hover, the window uncovered, and each thing a 3D view or the interface is drawn from,
// changed alone (a frame that misses one of them freezes a picture that should move). A 3D
// view that changes by itself (a shader that reads the time) and a preview drawn into a
// texture of its own are never still.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/app_loop.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/render/camera3d.h"
#include "engine/render/label3d.h"
#include "engine/render/light3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model_data.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/render_world.h"
#include "engine/render/skeleton3d.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/texture.h"
#include "engine/ui/texture_rect.h"

namespace {

using eng::SceneTree;

/// The screen under test: a label, a tinted panel, a button and, when asked, a 3D view of a
/// box; a case's `setup` adds what it changes.
struct Screen {
    eng::ui::Label* label = nullptr;
    eng::ui::ColorRect* panel = nullptr;
    eng::ui::Button* button = nullptr;
    eng::Camera3D* camera = nullptr;
    eng::MeshInstance3D* box = nullptr;
    eng::Skeleton3D* skeleton = nullptr;
    eng::Label3D* sign = nullptr;
    eng::MultiMeshInstance3D* trees = nullptr;
    eng::DirectionalLight3D* sun = nullptr;
    eng::OmniLight3D* lamp = nullptr;
    eng::WorldEnvironment* sky = nullptr;
    std::shared_ptr<eng::Texture> box_texture;
    std::shared_ptr<eng::ui::ImageTexture> icon;
};

/// Four texels of one colour, for pictures whose pixels change but not their size.
std::vector<uint8_t> texels(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> out;
    for (int i = 0; i < 4; ++i) out.insert(out.end(), {r, g, b, 255});
    return out;
}

/// Calls `change` at its step (from the first one counted 1), and counts steps.
struct Changer : eng::Node {
    Changer() : eng::Node("Changer") {}
    int steps = 0;
    int at = -1;
    std::function<void()> change;
    void _process(double) override {
        ++steps;
        if (steps == at && change) change();
    }
};

struct Case {
    const char* what;
    bool with_3d;
    /// The change, made in the step `CHANGE_AT`.
    std::function<void(SceneTree&, Screen&)> change;
    /// The steps (from 1) whose frames are drawn; the first one always is.
    std::vector<int> drawn;
    /// Adds to the screen, before the first frame, what the change changes.
    std::function<void(SceneTree&, Screen&)> setup = nullptr;
};

constexpr int STEPS = 16;
constexpr int CHANGE_AT = 8;

void push_event(SDL_Event e) { SDL_PushEvent(&e); }

TEST(StillFrames, AStillScreenDrawsNothingAndAChangeDrawsAtOnce) {
    const std::vector<Case> cases = {
        {"nothing changes", false, nullptr, {1}},
        {"nothing moves in a 3D view", true, nullptr, {1}},
        {"a label's text", false, [](SceneTree&, Screen& s) { s.label->set_text("第二行"); }, {1, CHANGE_AT}},
        {"a tint set straight on a control", false,
         [](SceneTree&, Screen& s) { s.panel->modulate.a = 0.5f; }, {1, CHANGE_AT}},
        // A running tween changes the picture in every frame it runs; once done the screen is still.
        {"a fade", false,
         [](SceneTree&, Screen& s) {
             auto tween = s.panel->create_tween();
             eng::ui::ColorRect* panel = s.panel;
             tween->tween_method([panel](double a) { panel->modulate.a = float(a); }, 1.0, 0.0, 10.0);
         },
         {1, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        // The pointer comes in the step after it: the event is read at the start of a frame.
        {"a hover", false,
         [](SceneTree&, Screen&) {
             SDL_Event e{};
             e.type = SDL_MOUSEMOTION;
             e.motion.x = 20;
             e.motion.y = 70;
             push_event(e);
         },
         {1, CHANGE_AT + 1}},
        {"the window uncovered", false,
         [](SceneTree&, Screen&) {
             SDL_Event e{};
             e.type = SDL_WINDOWEVENT;
             e.window.event = SDL_WINDOWEVENT_EXPOSED;
             push_event(e);
         },
         {1, CHANGE_AT + 1}},
        {"a 3D body moved", true,
         [](SceneTree&, Screen& s) { s.box->set_position({0.3f, 0, 0}); }, {1, CHANGE_AT}},
        {"a 3D body's colour", true,
         [](SceneTree&, Screen& s) {
             auto* m = static_cast<eng::StandardMaterial*>(s.box->material_override.get());
             m->albedo_color = {0.2f, 0.9f, 0.2f, 1};
         },
         {1, CHANGE_AT}},
        // Each thing a 3D view is drawn from, changed alone.
        {"the camera moved", true, [](SceneTree&, Screen& s) { s.camera->set_position({0, 0.2f, 4}); },
         {1, CHANGE_AT}},
        {"the camera's field of view", true, [](SceneTree&, Screen& s) { s.camera->fov = 60.0f; }, {1, CHANGE_AT}},
        {"a bone's pose", true,
         [](SceneTree&, Screen& s) { s.skeleton->set_bone_pose_rotation(0, glm::angleAxis(0.4f, glm::vec3(0, 0, 1))); },
         {1, CHANGE_AT},
         [](SceneTree&, Screen& s) {
             s.skeleton = s.box->parent()->make_child<eng::Skeleton3D>();
             s.skeleton->add_bone("arm", -1, {0, 0, 0}, {1, 0, 0, 0});
             auto skin = std::make_shared<eng::ModelSkin>();
             skin->joints = {0};
             skin->inverse_binds = {glm::mat4(1.0f)};
             s.box->set_skin(s.skeleton, skin);
         }},
        {"the pixels of a material's texture", true,
         [](SceneTree&, Screen& s) { s.box_texture->set_pixels(2, 2, texels(20, 200, 40)); }, {1, CHANGE_AT},
         [](SceneTree&, Screen& s) {
             s.box_texture = eng::Texture::from_pixels(2, 2, texels(200, 40, 20));
             static_cast<eng::StandardMaterial*>(s.box->material_override.get())->albedo_texture = s.box_texture;
         }},
        // The new text's picture is as large as the old one's, so it is written over it in
        // its block of the shared page: the quad and its corners on the page stay as they were.
        {"a label's picture written again in its atlas block", true,
         [](SceneTree&, Screen& s) { s.sign->text = "2"; }, {1, CHANGE_AT},
         [](SceneTree&, Screen& s) {
             s.sign = s.box->parent()->make_child<eng::Label3D>();
             s.sign->text = "1";
             s.sign->set_position({1.2f, 0.8f, 0});
         }},
        {"a label's tint", true, [](SceneTree&, Screen& s) { s.sign->modulate = {1, 0.5f, 0.5f, 1}; }, {1, CHANGE_AT},
         [](SceneTree&, Screen& s) {
             s.sign = s.box->parent()->make_child<eng::Label3D>();
             s.sign->text = "1";
         }},
        {"an instance of a multi-mesh moved", true,
         [](SceneTree&, Screen& s) {
             s.trees->multimesh->set_instance_transform(1, glm::translate(glm::mat4(1.0f), glm::vec3(-1.0f, 0.3f, 0)));
         },
         {1, CHANGE_AT},
         [](SceneTree&, Screen& s) {
             s.trees = s.box->parent()->make_child<eng::MultiMeshInstance3D>();
             s.trees->multimesh = std::make_shared<eng::MultiMesh>();
             s.trees->multimesh->mesh = std::make_shared<eng::BoxMesh>(glm::vec3(0.3f));
             s.trees->multimesh->set_instance_count(2);
             s.trees->multimesh->set_instance_transform(1, glm::translate(glm::mat4(1.0f), glm::vec3(-1.0f, 0, 0)));
         }},
        {"a mesh resized in place", true,
         [](SceneTree&, Screen& s) { static_cast<eng::BoxMesh*>(s.box->mesh.get())->set_size(glm::vec3(1.2f)); },
         {1, CHANGE_AT}},
        {"a body made see-through", true, [](SceneTree&, Screen& s) { s.box->transparency = 0.4f; }, {1, CHANGE_AT}},
        {"a sun's light", true, [](SceneTree&, Screen& s) { s.sun->light_energy = 0.4f; }, {1, CHANGE_AT},
         [](SceneTree&, Screen& s) { s.sun = s.box->parent()->make_child<eng::DirectionalLight3D>(); }},
        {"a lamp's reach", true, [](SceneTree&, Screen& s) { s.lamp->omni_range = 9.0f; }, {1, CHANGE_AT},
         [](SceneTree&, Screen& s) {
             s.lamp = s.box->parent()->make_child<eng::OmniLight3D>();
             s.lamp->set_position({1, 1, 2});
         }},
        {"the environment's ambient light", true, [](SceneTree&, Screen& s) { s.sky->environment.ambient_energy = 1.2f; },
         {1, CHANGE_AT},
         [](SceneTree&, Screen& s) { s.sky = s.box->parent()->make_child<eng::WorldEnvironment>(); }},
        {"the 3D render scale", true,
         [](SceneTree& tree, Screen&) { tree.service<eng::RenderService>().root_view.render_scale = 0.5f; },
         {1, CHANGE_AT}},
        {"the quality tier's caps", true,
         [](SceneTree& tree, Screen&) { tree.service<eng::RenderService>().limits.outline_pixels = 2.0f; },
         {1, CHANGE_AT}},
        // And what the interface is drawn from.
        {"the pixels of an image on a control", false,
         [](SceneTree&, Screen& s) { s.icon->set_pixels(2, 2, texels(20, 200, 40)); }, {1, CHANGE_AT},
         [](SceneTree&, Screen& s) {
             s.icon = std::make_shared<eng::ui::ImageTexture>(2, 2, texels(200, 40, 20));
             auto* picture = s.label->parent()->make_child<eng::ui::TextureRect>("Icon", s.icon);
             picture->set_custom_minimum_size({16, 16});
         }},
        // A preview drawn into a texture of its own (the character select's turning hero) is
        // drawn in every frame it is shown, whatever moves in it.
        {"a 3D preview shown", false,
         [](SceneTree& tree, Screen&) {
             auto* view = tree.root()->make_child<eng::SubViewport>();
             view->size = {32, 32};
             auto* camera = view->make_child<eng::Camera3D>();
             camera->current = true;
             camera->set_position({0, 0, 4});
             view->make_child<eng::MeshInstance3D>()->mesh = std::make_shared<eng::BoxMesh>();
         },
         {1, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"a shader that reads the time", true,
         [](SceneTree&, Screen& s) {
             s.box->material_override = std::make_shared<eng::ShaderMaterial>("scripts/shield_effect");
         },
         {1, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const Case& c : cases) {
        SceneTree tree;
        Screen screen;
        if (c.with_3d) {
            auto* camera = screen.camera = tree.root()->make_child<eng::Camera3D>();
            camera->current = true;
            camera->set_position({0, 0, 4});
            screen.box = tree.root()->make_child<eng::MeshInstance3D>();
            screen.box->mesh = std::make_shared<eng::BoxMesh>();
            screen.box->material_override = eng::StandardMaterial::colored({0.8f, 0.3f, 0.2f, 1});
        }
        auto* column = tree.root()->make_child<eng::ui::VBoxContainer>();
        column->set_position({0, 0});
        screen.label = column->make_child<eng::ui::Label>("Label", "第一行");
        screen.panel = column->make_child<eng::ui::ColorRect>("Panel", eng::ui::Color(0.2f, 0.3f, 0.6f, 1));
        screen.panel->set_custom_minimum_size({60, 20});
        screen.button = column->make_child<eng::ui::Button>("Button", "按钮");
        screen.button->set_custom_minimum_size({80, 30});
        if (c.setup) c.setup(tree, screen);
        auto* changer = tree.root()->make_child<Changer>();
        changer->at = CHANGE_AT;
        if (c.change) changer->change = [&] { c.change(tree, screen); };

        eng::AppLoopOptions options;
        options.width = 160;
        options.height = 120;
        options.hidden = true;
        options.frames = STEPS;
        std::vector<bool> drawn;
        options.after_each_frame = [&](bool was_drawn) { drawn.push_back(was_drawn); };
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        const int code = eng::run_app_loop(tree, options);
        if (code == 2) GTEST_SKIP() << "no window or GL context could be made";
        ASSERT_EQ(code, 0) << c.what;
        ASSERT_EQ(changer->steps, STEPS) << c.what;
        std::vector<int> drawn_steps;
        for (size_t i = 0; i < drawn.size(); ++i)
            if (drawn[i]) drawn_steps.push_back(int(i) + 1);
        EXPECT_EQ(drawn.size(), size_t(STEPS)) << c.what;
        EXPECT_EQ(drawn_steps, c.drawn) << c.what;
    }
}

}  // namespace
