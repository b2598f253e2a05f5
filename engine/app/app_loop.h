#pragma once
// The windowed frame loop: opens the window and GL context, turns SDL events
// into input events for the tree, steps the tree, draws it, and can write a
// screenshot after a number of frames (`--screenshot FILE --frames N`).

#include <functional>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/app/frame_pacer.h"
#include "engine/core/scene_tree.h"
#include "engine/render/gl_context.h"

namespace eng {

struct AppLoopOptions {
    std::string title;  // the window title: the game sets its own
    int width = 1280;
    int height = 720;
    bool resizable = true;  ///< false: a phone's fixed screen (`--mobile`)
    /// Open at the largest 16:9 size up to `width` × `height` that fits the display, centred
    /// (`window_fit::first_window`), and no smaller than its least size: a desktop window.
    bool fit_display = false;
    /// Write the picture of frame `frames` to this PNG and stop (empty: run until quit).
    std::string screenshot;
    /// Frames to run before the screenshot or before stopping (-1: no limit).
    int frames = -1;
    /// Hidden window (screenshot runs on machines without a visible display).
    bool hidden = false;
    /// Frames of exactly 1/60 s on the clocks of a fast run (`FastClock`), without vsync.
    bool fast = false;
    /// The frame cap where the display sets none (`FramePacer`); 0: unpaced. Screenshot
    /// and fast runs are never paced.
    int max_fps = FramePacer::DEFAULT_FPS;
    /// The GL the window's context speaks; none: the platform's (`preferred_gl_api`).
    std::optional<GlApi> api;
    /// Runs once the first frame is on the screen: start-up work that frame does not need.
    std::function<void()> after_first_frame;
    /// Leave undrawn a frame that would look as the window does (still_frames.h): no draw,
    /// no swap, and a wait for input until the next step is due. Screenshot and fast runs
    /// draw every frame whatever this says.
    bool skip_still_frames = true;
    /// Runs after each frame stepped, told whether it was drawn.
    std::function<void(bool drawn)> after_each_frame;
};

/// Options from the command line: --screenshot FILE, --frames N (and --quit-after-frames N), --fast,
/// --max-fps N, --window-size WxH, --mobile. A desktop window fits the display unless a size is given
/// or a screenshot is taken (pictures keep their size).
/// A screenshot without --frames takes the picture after 60 frames.
AppLoopOptions app_loop_options_from_command_line();

/// Runs the loop until the tree asks to quit, the window closes or the frame limit is reached.
/// Returns the tree's exit code; 2 when no window or GL context could be made (the reason is logged)
/// and 3 when the screenshot could not be written.
int run_app_loop(SceneTree& tree, const AppLoopOptions& options);

/// Draws the tree once into an offscreen picture of `size` and writes it as a PNG (tools and tests);
/// false when there is no context or the file cannot be written.
bool render_tree_to_png(SceneTree& tree, glm::ivec2 size, const std::string& path);

}  // namespace eng
