#include "engine/render/gl_context.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include "engine/core/utf8.h"
#include "engine/platform/gl_preload.h"
#include "engine/render/window_fit.h"

namespace eng {

namespace {
RenderContext* g_current = nullptr;
uint64_t g_generation = 0;
uint64_t g_next_generation = 1;
bool g_sdl_video_up = false;
// Never destroyed: tearing it down at exit would only unload the GL driver, whose
// own allocations would then be reported as leaks of an unknown library.
RenderContext* g_test_context = nullptr;
bool g_test_tried = false;
std::string g_test_error;
#if defined(__ANDROID__)
GlApi g_preferred_api = GlApi::Es;
#else
GlApi g_preferred_api = GlApi::Desktop;
#endif
}  // namespace

GlApi preferred_gl_api() { return g_preferred_api; }

void set_preferred_gl_api(GlApi api) {
#if defined(__ANDROID__)
    (void)api;  // a phone has no desktop GL to choose
#else
    g_preferred_api = api;
#endif
}

const char* gl_api_name(GlApi api) { return api == GlApi::Es ? "OpenGL ES 3.0" : "OpenGL 3.3 core"; }

std::unique_ptr<RenderContext> RenderContext::create(const WindowOptions& options, std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<RenderContext> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (g_current) return fail("a render context is already open");
    if (!g_sdl_video_up) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("SDL video: ") + SDL_GetError());
        g_sdl_video_up = true;
        // One hold on the GL library for the whole process: closing the last window would
        // otherwise unload the driver, whose own allocations then show as leaks of no library.
        // The driver's files may be loading on a helper thread already (gl_preload).
        gl_preload::finish();
        SDL_GL_LoadLibrary(nullptr);
    }
    const GlApi api = options.api.value_or(preferred_gl_api());
    const bool es = api == GlApi::Es;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // No depth buffer on the window: the 3D view draws into images of its own, each with its
    // own depth, and only the composite and the UI (neither depth-tested) reach the window.
    // A software renderer keeps a window-sized depth buffer in memory (about 4 MB at 720p).
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    window_fit::Rect place{{int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED)}, {options.width, options.height}};
    SDL_Rect usable{};
    const bool fit = options.fit_display && SDL_GetDisplayUsableBounds(0, &usable) == 0;
    if (fit) place = window_fit::first_window({{usable.x, usable.y}, {usable.w, usable.h}});
    SDL_Window* window =
        SDL_CreateWindow(options.title.c_str(), place.position.x, place.position.y, place.size.x, place.size.y, flags);
    if (!window) return fail(std::string("SDL window: ") + SDL_GetError());
    if (fit) {
        SDL_SetWindowMinimumSize(window, window_fit::LEAST_SIZE.x, window_fit::LEAST_SIZE.y);
        // The frame is known once the window exists (and only under a window manager that says).
        window_fit::Frame frame;
        if (SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) == 0) {
            const window_fit::Rect framed = window_fit::first_window({{usable.x, usable.y}, {usable.w, usable.h}}, frame);
            if (!(framed == place)) {
                SDL_SetWindowSize(window, framed.size.x, framed.size.y);
                SDL_SetWindowPosition(window, framed.position.x, framed.position.y);
            }
        }
    }
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (!gl) {
        std::string why = std::string(gl_api_name(api)) + " context: " + SDL_GetError();
        SDL_DestroyWindow(window);
        return fail(why);
    }
    // A driver may hand out another flavour or an older version than asked: the run would
    // then not be on the path it claims to test.
    if (epoxy_is_desktop_gl() == es || epoxy_gl_version() < (es ? 30 : 33)) {
        SDL_GL_DeleteContext(gl);
        SDL_DestroyWindow(window);
        return fail(std::string(gl_api_name(api)) + " is not available");
    }
    const bool vsync = SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) == 0 && options.vsync;

    std::unique_ptr<RenderContext> ctx(new RenderContext());
    ctx->vsync_ = vsync;
    ctx->window_ = window;
    ctx->gl_ = gl;
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    ctx->renderer_name_ = name ? name : "";
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ctx->version_text_ = version ? version : "";
    ctx->api_ = api;
    g_current = ctx.get();
    g_generation = g_next_generation++;
    return ctx;
}

RenderContext::~RenderContext() {
    if (g_current == this) {
        g_current = nullptr;
        g_generation = 0;
    }
    if (gl_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(gl_));
    if (window_) SDL_DestroyWindow(window_);
}

void RenderContext::make_current() { SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(gl_)); }

void RenderContext::swap() { SDL_GL_SwapWindow(window_); }

bool RenderContext::renderer_draws_on_cpu(std::string_view gl_renderer) {
    return utf8::ascii_lower_contains(gl_renderer, "llvmpipe") || utf8::ascii_lower_contains(gl_renderer, "softpipe");
}

glm::ivec2 RenderContext::drawable_size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

RenderContext* RenderContext::current() { return g_current; }

uint64_t RenderContext::generation() { return g_generation; }

bool gpu_generation_alive(uint64_t generation) { return generation != 0 && generation == g_generation; }

RenderContext* shared_test_context() {
    if (!g_test_tried) {
        g_test_tried = true;
        WindowOptions options;
        options.title = "test";
        options.width = 64;
        options.height = 64;
        options.visible = false;
        options.resizable = false;
        options.vsync = false;
        g_test_context = RenderContext::create(options, &g_test_error).release();
    }
    if (g_test_context) g_test_context->make_current();
    return g_test_context;
}

const std::string& shared_context_error() { return g_test_error; }

}  // namespace eng
