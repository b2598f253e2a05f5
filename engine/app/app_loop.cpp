#include "engine/app/app_loop.h"

#include <chrono>
#include <optional>
#include <thread>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include "engine/app/headless_loop.h"
#include "engine/app/still_frames.h"
#include "engine/core/command_line.h"
#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "engine/input/sdl_input.h"
#include "engine/platform/os.h"
#include "engine/platform/window_pixels.h"
#include "engine/render/gl_context.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "engine/ui/cpu_painter.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_renderer.h"

namespace eng {

namespace {

// Every input event goes through the input state (actions) and then the tree (nodes, GUI).
void deliver(SceneTree& tree, SdlInputTranslator& input, const SDL_Event& e, glm::ivec2 window_pixels) {
    // Closing and losing focus are notices: the game saves in that frame, then the tree quits.
    if (e.type == SDL_QUIT) {
        tree.post_notice(AppNotice::CloseRequest);
        return;
    }
    if ((e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ||
        e.type == SDL_APP_WILLENTERBACKGROUND) {
        tree.post_notice(AppNotice::FocusOut);
        return;
    }
    if (std::unique_ptr<InputEvent> ev = input.translate(e, glm::vec2(window_pixels))) input::dispatch(tree, *ev);
}

// A software GL driver compiles the first frame's programs on this thread: tens of
// milliseconds before the first swap shows anything. A frame with nothing 3D in it (the
// menu's first screens) is painted on the CPU meanwhile and put on the window, and the GL
// frame that follows draws the same picture over it from the same draw list.
void show_painted_frame(SceneTree& tree, TreeRenderer& renderer, ui::UiRenderer& ui_renderer, RenderContext& ctx,
                        glm::ivec2 size) {
    const std::optional<glm::vec4> background = renderer.background_only(tree, size);
    if (!background) return;
    ui::PaintedFrame frame;
    if (!ui::paint_draw_list(ui_renderer.build(tree, size), size, *background, ui::PixelOrder::Bgra, frame)) return;
    os::WindowPicture picture;
    picture.width = size.x;
    picture.height = size.y;
    // The clear colour's bytes are in the frame's order: blue, green, red.
    picture.fill[0] = frame.clear[2];
    picture.fill[1] = frame.clear[1];
    picture.fill[2] = frame.clear[0];
    picture.bgrx = frame.pixels.get();
    picture.x0 = frame.x0, picture.y0 = frame.y0, picture.x1 = frame.x1, picture.y1 = frame.y1;
    os::show_on_window(ctx.window(), picture);
}

// A still screen steps at the frame rate the loop keeps when nothing paces it.
constexpr auto STILL_FRAME_PERIOD = std::chrono::microseconds(1000000 / FramePacer::DEFAULT_FPS);

}  // namespace

AppLoopOptions app_loop_options_from_command_line() {
    AppLoopOptions o;
    if (auto shot = cmdline::screenshot()) {
        o.screenshot = *shot;
        o.frames = cmdline::frames() >= 0 ? cmdline::frames() : 60;
    } else {
        o.frames = cmdline::frames() >= 0 ? cmdline::frames() : cmdline::quit_after_frames();
    }
    o.fast = cmdline::fast();
    if (cmdline::max_fps() >= 0) o.max_fps = cmdline::max_fps();
    if (cmdline::gles()) o.api = GlApi::Es;
    // A phone held sideways: a fixed landscape screen, the one the game's layouts are made for
    // unless another size is asked for (a wide phone's 2400 × 1080).
    if (os::is_mobile()) o.resizable = false;
    o.fit_display = !os::is_mobile() && o.screenshot.empty() && !cmdline::window_size();
    if (auto size = cmdline::window_size()) {
        o.width = size->first;
        o.height = size->second;
    }
    return o;
}

int run_app_loop(SceneTree& tree, const AppLoopOptions& options) {
    WindowOptions wo;
    wo.title = options.title;
    wo.width = options.width;
    wo.height = options.height;
    wo.visible = !options.hidden && options.screenshot.empty();
    wo.vsync = options.screenshot.empty() && !options.fast;
    wo.api = options.api;
    wo.resizable = options.resizable;
    wo.fit_display = options.fit_display;
    std::string why;
    auto ctx = RenderContext::create(wo, &why);
    if (!ctx) {
        log::error("[Render] 无法创建窗口: " + why);
        return 2;
    }
    // The 3D programs are built after the first frame is shown (or by its first 3D draw).
    TreeRenderer renderer;
    auto shaders_failed = [&] {
        if (renderer.ok()) return false;
        log::error("[Render] 着色器编译失败: " + renderer.error());
        return true;
    };
    log::print("[Render] " + ctx->renderer_name() + " · " + ctx->version_text());
    RenderService& svc = tree.service<RenderService>();
    svc.set_renderer_name(ctx->renderer_name());
    ui::UiRenderer ui_renderer;
    // Game controllers are looked for once the first frame is shown (a few milliseconds
    // of device scanning); those already plugged in are announced then.
    SdlInputTranslator input;

    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    auto now = last;
    auto fps_start = last;
    int fps_frames = 0;
    int frame = 0;  // frames drawn
    int steps = 0;  // frames stepped, drawn or still
    bool fixed_step = !options.screenshot.empty() || options.fast;
    FramePacer pacer(fixed_step ? 0 : options.max_fps, ctx->vsync());
    std::optional<FastClock> fast_clock;
    if (options.fast) fast_clock.emplace();
    // A frame that would draw what the window shows is left undrawn (a screenshot and a fast
    // run draw every frame, as their pictures and timings are compared).
    const bool skip_still = options.skip_still_frames && !fixed_step;
    StillFrames still;
    // Input, then the tree's step; false when the player asked to quit (nothing is stepped).
    auto poll_and_step = [&] {
        SDL_Event e;
        glm::ivec2 window_px = ctx->drawable_size();
        ui::GuiService::of(tree).set_viewport_size(glm::vec2(window_px));
        while (SDL_PollEvent(&e)) {
            if (window_needs_drawing(e)) still.forget();
            deliver(tree, input, e, window_px);
        }
        if (tree.quit_requested()) return false;
        now = clock::now();
        double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        // A screenshot shows the same frame on a fast and a slow machine.
        if (fixed_step) dt = SceneTree::PHYSICS_DELTA;
        tree.step(std::min(dt, 0.25));
        if (fast_clock) fast_clock->next_frame();
        ++steps;
        return true;
    };
    // A software renderer's threads go on drawing a frame after its calls return, and the
    // swap waits for them: the next frame's input and step run in that wait, then what its
    // picture needs without GL (the 3D view gathered and sorted, the UI's draw list).
    // Each step still comes before the picture that shows it. Not done after the first
    // frame (its start-up work runs once it is shown), nor after the last, nor when the
    // frame cap slept (there is time to spare then, and the sleep would come between the
    // step and its picture). A GPU's loop keeps its order, so its vsync is as before.
    const bool overlap = ctx->draws_on_cpu();
    // A scene's first frames are drawn before its load's leftovers go back to the system: the
    // driver builds what they draw with (programs, textures) from the same heap.
    constexpr int FRAMES_BEFORE_FREEING = 2;
    int free_heap_after = FRAMES_BEFORE_FREEING;
    NodeId shown_scene = 0;
    bool stepped = false;
    bool slept = false;
    // A step that asks to quit is still drawn, as it is without the overlap.
    while (stepped || !tree.quit_requested()) {
        const bool gathered = stepped;  // the step's picture was gathered in the last swap's wait
        if (!stepped && !poll_and_step()) break;
        stepped = false;
        const bool last_frame = options.frames >= 0 && steps >= options.frames;

        glm::ivec2 size = ctx->drawable_size();
        if (skip_still && !gathered) {
            renderer.collect(tree, size);
            ui_renderer.build(tree, size);
        }
        if (skip_still && frame > 0) {
            if (still.same_as_shown(tree, renderer, ui_renderer.list_for(tree, size))) {
                // Nothing to draw: no swap either. The loop waits out the frame's share of
                // the second for input (which ends the wait at once), as the tree's timers
                // and schedules keep stepping at the frame rate.
                if (options.after_each_frame) options.after_each_frame(false);
                if (last_frame) break;
                still.wait_for_input(last + StillFrames::MIN_STEP_GAP, last + STILL_FRAME_PERIOD);
                slept = true;
                continue;
            }
        }

        if (const Node* scene = tree.current_scene(); scene && scene->id() != shown_scene) {
            shown_scene = scene->id();
            free_heap_after = frame + FRAMES_BEFORE_FREEING;
        }
        if (frame == 0 && overlap && options.screenshot.empty())
            show_painted_frame(tree, renderer, ui_renderer, *ctx, size);
        if (skip_still) still.drawing(tree, renderer, ui_renderer.list_for(tree, size));
        renderer.draw(tree, 0, size);
        ui_renderer.draw(tree, 0, size);
        ++frame;
        ++fps_frames;
        double span = std::chrono::duration<double>(now - fps_start).count();
        if (span >= 0.5) {
            svc.frames_per_second = fps_frames / span;
            fps_frames = 0;
            fps_start = now;
        }

        if (!options.screenshot.empty() && frame >= std::max(options.frames, 1)) {
            if (shaders_failed()) return 2;
            std::vector<uint8_t> px = read_pixels(0, size);
            if (!write_png(options.screenshot, px, size)) {
                log::error("[Render] 截图保存失败: " + log::printable(options.screenshot));
                return 3;
            }
            log::print("[Render] 截图已保存: " + log::printable(options.screenshot));
            return tree.exit_code();
        }
        if (overlap && frame > 1 && !last_frame && !slept && !tree.quit_requested()) {
            glFlush();  // the driver's threads start on all of this frame
            stepped = poll_and_step();
            if (stepped) {
                const glm::ivec2 next = ctx->drawable_size();
                renderer.gather(tree, next);
                ui_renderer.build(tree, next);
            }
        }
        const auto swap_start = clock::now();
        ctx->swap();
        const auto swapped = clock::now();
        if (frame == 1 && shaders_failed()) return 2;
        if (frame == 1 && options.after_first_frame) options.after_first_frame();
        if (frame == 1) input.enable_controllers();
        if (frame == free_heap_after) os::return_free_heap();
        if (last_frame) {
            if (options.after_each_frame) options.after_each_frame(true);
            break;
        }
        const auto pause = pacer.after_swap(swapped, swapped - swap_start);
        slept = pause > clock::duration::zero();
        if (options.after_each_frame) options.after_each_frame(true);
        if (slept) std::this_thread::sleep_for(pause);
    }
    return tree.exit_code();
}

bool render_tree_to_png(SceneTree& tree, glm::ivec2 size, const std::string& path) {
    if (!RenderContext::current()) return false;
    RenderTarget target;
    if (!target.resize(size)) return false;
    TreeRenderer renderer;
    if (!renderer.ok()) return false;
    renderer.draw(tree, target.framebuffer(), size);
    ui::UiRenderer ui_renderer;
    ui_renderer.draw(tree, target.framebuffer(), size);
    return write_png(path, read_pixels(target.framebuffer(), size), size);
}

}  // namespace eng
