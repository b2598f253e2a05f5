#pragma once
// The 3D renderer: a shadow pass for the sun (1, 2 or 4 cascades in one atlas), an
// opaque pass, a sorted blended pass, a cheap glow for emissive materials and a
// composite that scales the 3D image to the target (render scale, MSAA resolve).
// Needs a live RenderContext; everything it draws comes in a RenderScene.
//
// Draw calls are what a software renderer pays most for, so the opaque pass draws every
// item of one mesh surface and material (and every multi-mesh instance in view) in one
// instanced call, nearest batch first (a long batch whose far part can draw much coarser
// is split there), and the shadow pass every caster of one mesh
// surface in one call; things that would cover less than a pixel (or a shadow texel) are
// left out. Geometry that stays put is merged per cell of ground, with its colours baked
// in (static_batches.h): one colour draw per cell and material kind, one shadow draw per
// cell. Its working lists live from frame to frame: a steady frame allocates nothing.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/gl_program.h"
#include "engine/render/material.h"
#include "engine/render/render_scene.h"

namespace eng {

class GlProgram;

/// An offscreen colour target that a view can be drawn into and then read as a texture.
class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    /// (Re)creates the target at this size; false without a context.
    bool resize(glm::ivec2 size);
    uint32_t framebuffer() const { return fbo_; }
    uint32_t color_texture() const { return color_; }
    glm::ivec2 size() const { return size_; }
    bool valid() const;

private:
    uint32_t fbo_ = 0, color_ = 0, depth_ = 0;
    uint64_t generation_ = 0;
    glm::ivec2 size_{0};
};

/// The passes of a render, in the order they end (`Glow`: the multisample resolve and the
/// glow's blur; `Composite`: the 3D image scaled onto the target with its glow).
enum class RenderPass { Sort, Shadow, Opaque, Blended, Glow, Composite };

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// False when the shaders failed to build (the reason is in `error`). They are built at
    /// the first call, or at the first render with something in view: a first frame without
    /// 3D (the main menu's) does not wait for them.
    bool ok() const;
    const std::string& error() const { return error_; }

    /// Draws the scene into framebuffer `target` (0: the window) of `size` pixels.
    /// A scene with nothing in view only clears the target to its background: no shadow
    /// pass, no offscreen image, no composite. The glow target is drawn only in frames
    /// where something glows.
    void render(const RenderScene& scene, uint32_t target, glm::ivec2 size, const ViewportSettings& settings = {});
    /// Does the work of the next `render` of this scene, target, size and settings that needs
    /// no GL (merging what stays put, culling, sorting, batching, each draw's lights), so a
    /// loop can do it while the GL driver is still drawing the frame before. The scene must
    /// not change in between; a render of anything else into `target` drops it.
    void prepare(const RenderScene& scene, uint32_t target, glm::ivec2 size, const ViewportSettings& settings = {});
    /// Drops the work a `prepare` did: its scene changed before the render.
    void drop_prepared();

    /// Shadow caps for the renders that follow (the shadow atlas is remade at its new size).
    void set_limits(const RenderLimits& limits) { limits_ = limits; }
    const RenderLimits& limits() const { return limits_; }

    /// Totals since the last `reset_counters`.
    const RenderCounters& counters() const { return counters_; }
    void reset_counters() { counters_.clear(); }

    /// Lets go of what the renderer holds for each target framebuffer it drew into (the
    /// view's own buffers, its merged geometry, its kept shadow map) but those in `live`:
    /// a tree's drawer calls it with every target it still draws into, so a view that is gone
    /// leaves nothing behind.
    void forget_targets_but(const std::vector<uint32_t>& live);
    /// How many target framebuffers the renderer holds something for.
    int held_targets() const;

    /// Number of shadow cascades drawn in the last render (0 when no sun cast shadows).
    int last_shadow_cascades() const { return last_cascades_; }

    /// Whether opaque items of one mesh surface and material are drawn in one instanced call
    /// (and shadow casters of one mesh surface), multi-mesh instances culled one by one, and
    /// geometry that stays put merged per cell. On by default; off draws every item on its
    /// own, the way to check that batching changes nothing.
    void set_batching(bool on);
    bool batching() const;

    /// Whether each standard-material draw uses a program built with only the parts it needs
    /// (standard_variants.h). On by default; off draws every one with the whole program, the
    /// way to check that the pictures are the same.
    void set_program_variants(bool on);

    /// Whether the glow's blur, and the composite's look-ups of it, keep to the reach of what
    /// glows (the rest of the view has none). On by default; off does both over the whole
    /// view, the way to check that the pictures are the same.
    void set_glow_bounds(bool on);

    /// Called as each pass of a render ends, after its last GL call (`Sort`: the view's
    /// culling and sorting, when no `prepare` did it), so that a bench can wait for the GL
    /// there and time each pass. Empty by default: nothing is called.
    void set_pass_hook(std::function<void(RenderPass)> hook);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    RenderCounters counters_;
    mutable bool built_ = false;
    mutable bool ok_ = false;
    mutable std::string error_;
    int last_cascades_ = 0;
    RenderLimits limits_;
};

/// The renderer's own programs, in the order it builds them.
std::vector<ShaderSource> builtin_shader_sources();
/// The program a shader material runs (its fragment function inside the shared lighting inputs).
ShaderSource shader_material_source(const ShaderDefinition& definition, bool skinned);
/// Every program the renderer can build: its own and one plain and one skinned per registered shader.
std::vector<ShaderSource> renderer_shader_sources();

/// Reads the pixels of framebuffer `fbo` (RGBA, top row first).
std::vector<uint8_t> read_pixels(uint32_t fbo, glm::ivec2 size);
/// Writes RGBA pixels (top row first) as a PNG; false on failure.
bool write_png(const std::string& path, const std::vector<uint8_t>& rgba, glm::ivec2 size);

}  // namespace eng
