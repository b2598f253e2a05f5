#pragma once
// The window and its GL context: desktop OpenGL 3.3 core, or OpenGL ES 3.0 (what
// phones give; `--gles` asks for it on a desktop). One context lives at a time; GPU
// objects remember the context generation they were made in, so objects that
// outlive their context are simply dropped instead of being deleted in another one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

struct SDL_Window;

namespace eng {

/// Which GL the context speaks. The renderer's shaders and calls serve both.
enum class GlApi { Desktop, Es };

/// The API a context gets when its options name none: ES on Android, else desktop
/// unless `set_preferred_gl_api` chose ES (the `--gles` option, the ES test runs).
GlApi preferred_gl_api();
void set_preferred_gl_api(GlApi api);
/// "OpenGL 3.3 core" or "OpenGL ES 3.0": the name used in logs and errors.
const char* gl_api_name(GlApi api);

struct WindowOptions {
    std::string title;  // the window title: the game sets its own
    int width = 1280;
    int height = 720;
    bool visible = true;     ///< false: a hidden window (tests, screenshots)
    bool resizable = true;
    /// Open at the size and place `window_fit::first_window` gives for the display's usable
    /// area (the width and height above are then not used), and keep its least size.
    bool fit_display = false;
    bool vsync = true;
    std::optional<GlApi> api;  ///< none: `preferred_gl_api()`
};

class RenderContext {
public:
    /// Opens a window with a GL 3.3 core or ES 3.0 context; null with the reason when no display or driver allows it.
    static std::unique_ptr<RenderContext> create(const WindowOptions& options, std::string* error = nullptr);
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    void make_current();
    void swap();
    /// Size of the window's drawable area in pixels.
    glm::ivec2 drawable_size() const;
    SDL_Window* window() const { return window_; }
    const std::string& renderer_name() const { return renderer_name_; }
    /// The driver's version text, e.g. "OpenGL ES 3.2 Mesa 22.3.6".
    const std::string& version_text() const { return version_text_; }
    GlApi api() const { return api_; }
    /// Whether a swap interval of one was asked for and the driver took it (the swap may
    /// still return at once: Xvfb takes the interval and never waits).
    bool vsync() const { return vsync_; }
    /// Whether the driver draws on the CPU (Mesa's llvmpipe or softpipe): its threads go on
    /// drawing after the calls return, and the swap waits for them.
    bool draws_on_cpu() const { return renderer_draws_on_cpu(renderer_name_); }
    /// Whether a GL renderer string names a software renderer (llvmpipe or softpipe, in any case).
    static bool renderer_draws_on_cpu(std::string_view gl_renderer);

    /// The live context, or null.
    static RenderContext* current();
    /// Generation of the live context (0 when none); bumps with every new context.
    static uint64_t generation();

private:
    RenderContext() = default;
    SDL_Window* window_ = nullptr;
    void* gl_ = nullptr;
    std::string renderer_name_;
    std::string version_text_;
    GlApi api_ = GlApi::Desktop;
    bool vsync_ = false;
};

/// True when a GPU object made in `generation` may still be used or deleted.
bool gpu_generation_alive(uint64_t generation);

/// A shared context for tests and tools: made on first use (hidden window) with the preferred API,
/// null when none can be made.
/// @note It lives until the process ends.
/// @note The reason for a failure is kept in `shared_context_error`.
RenderContext* shared_test_context();
const std::string& shared_context_error();

}  // namespace eng
