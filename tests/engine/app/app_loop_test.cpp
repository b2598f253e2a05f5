// The windowed loop on this machine's GL (Mesa's software renderer here, where the loop
// steps the next frame while the driver still draws the last): one step per frame drawn,
// and every frame's picture made after its own step and before the next one.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/app/app_loop.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/control.h"

namespace {

/// Counts the tree's steps and notes, each time the UI is drawn, how many it has seen.
struct StepWatcher : eng::ui::Control {
    StepWatcher() : eng::ui::Control("StepWatcher") {}
    int steps = 0;
    int quit_at = -1;
    std::vector<int> drawn_after;
    void _process(double) override {
        ++steps;
        queue_redraw();
        if (steps == quit_at) tree()->quit(0);
    }
    void _draw(eng::ui::Canvas&) override { drawn_after.push_back(steps); }
};

TEST(AppLoop, DrawsEachStepOnceAndAfterIt) {
    struct Case {
        int frames;
        int quit_at;
        int expected;
    };
    // A frame limit; a step that asks to quit (still drawn, and the last).
    for (const Case c : {Case{1, -1, 1}, Case{2, -1, 2}, Case{7, -1, 7}, Case{-1, 4, 4}}) {
        eng::SceneTree tree;
        auto* watcher = tree.root()->make_child<StepWatcher>();
        watcher->set_size({10, 10});
        watcher->quit_at = c.quit_at;
        eng::AppLoopOptions options;
        options.width = 64;
        options.height = 48;
        options.hidden = true;
        options.fast = true;
        options.frames = c.frames;
        int shown = 0;
        bool pads_before_shown = true;
        options.after_first_frame = [&] {
            shown = watcher->steps;
            pads_before_shown = SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0;
        };
        const bool pads_at_start = SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0;
        const int code = eng::run_app_loop(tree, options);
        if (code == 2) GTEST_SKIP() << "no window or GL context could be made";
        // Game controllers are looked for once the first frame is up, and then for good.
        if (!pads_at_start) {
            EXPECT_FALSE(pads_before_shown) << c.frames;
        }
        EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u) << c.frames;
        EXPECT_EQ(code, 0);
        EXPECT_EQ(watcher->steps, c.expected) << c.frames;
        std::vector<int> each;
        for (int i = 1; i <= c.expected; ++i) each.push_back(i);
        EXPECT_EQ(watcher->drawn_after, each) << c.frames;
        // The first frame's start-up work runs before the second step.
        EXPECT_EQ(shown, 1);
    }
}

}  // namespace
