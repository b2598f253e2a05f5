#pragma once
// The window and its OpenGL 3.3 core context. One context lives at a time; GPU
// objects remember the context generation they were made in, so objects that
// outlive their context are simply dropped instead of being deleted in another one.

#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

struct SDL_Window;

namespace eng {

struct WindowOptions {
    std::string title;  // the window title: the game sets its own
    int width = 1280;
    int height = 720;
    bool visible = true;     ///< false: a hidden window (tests, screenshots)
    bool resizable = true;
    bool vsync = true;
};

class RenderContext {
public:
    /// Opens a window with a GL 3.3 core context; null with the reason when no display or driver allows it.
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
    /// Whether a swap interval of one was asked for and the driver took it (the swap may
    /// still return at once: Xvfb takes the interval and never waits).
    bool vsync() const { return vsync_; }

    /// The live context, or null.
    static RenderContext* current();
    /// Generation of the live context (0 when none); bumps with every new context.
    static uint64_t generation();

private:
    RenderContext() = default;
    SDL_Window* window_ = nullptr;
    void* gl_ = nullptr;
    std::string renderer_name_;
    bool vsync_ = false;
};

/// True when a GPU object made in `generation` may still be used or deleted.
bool gpu_generation_alive(uint64_t generation);

/// A shared context for tests and tools: made on first use (hidden window), null when none can be made.
/// @note It lives until the process ends.
/// @note The reason for a failure is kept in `shared_context_error`.
RenderContext* shared_test_context();
const std::string& shared_context_error();

}  // namespace eng
