// The windowed loop leaves undrawn a frame that would look as the window does, and draws at
// once the frame of any change: a text, a tint set straight on a control, a running tween,
// a hover, a 3D body moved, the window uncovered. A 3D view that changes by itself (a shader
// that reads the time) and a preview drawn into a texture of its own are never still.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/app/app_loop.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/render/camera3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/sub_viewport.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/texture_rect.h"

namespace {

using eng::SceneTree;

/// The screen under test: a label, a tinted panel, a button and, when asked, a 3D view.
struct Screen {
    eng::ui::Label* label = nullptr;
    eng::ui::ColorRect* panel = nullptr;
    eng::ui::Button* button = nullptr;
    eng::MeshInstance3D* box = nullptr;
};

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
            auto* camera = tree.root()->make_child<eng::Camera3D>();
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
