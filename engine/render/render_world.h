#pragma once
// From nodes to pictures: gathering what a subtree draws into a RenderScene, the
// per-tree render settings (root view scale and MSAA, counters), and drawing a
// whole tree with its sub-viewports.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/scene_tree.h"
#include "engine/core/picture_print.h"
#include "engine/core/signal.h"
#include "engine/render/render_scene.h"

namespace eng {

class Renderer;
class SubViewport;

/// Render state that hangs off a tree: exists headless, read by the renderer when there is one.
class RenderService : public TreeService {
public:
    explicit RenderService(SceneTree& tree) : tree_(tree) {}
    /// The root view's 3D render scale and multisampling (quality settings change these).
    ViewportSettings root_view;
    /// Caps over every view that a quality tier sets (the software renderer's tier).
    RenderLimits limits;
    /// The GL renderer the tree is drawn with (GL_RENDERER, "llvmpipe (LLVM 15.0.6, 256 bits)"),
    /// empty until a window's context is open.
    const std::string& renderer_name() const { return renderer_name_; }
    /// The windowed loop tells the tree its renderer once the context is up; `renderer_known` follows.
    void set_renderer_name(std::string name) {
        renderer_name_ = std::move(name);
        renderer_known.emit();
    }
    /// Emitted when the renderer is known (or changes): quality settings that depend on it re-apply.
    Signal<> renderer_known;
    /// Figures of the last frame drawn, for the performance overlay.
    RenderCounters last_frame;
    double frames_per_second = 0.0;
    SceneTree& tree() const { return tree_; }

private:
    SceneTree& tree_;
    std::string renderer_name_;
};

/// Fills `out` with the camera, environment, lights and draw items under `world_root`.
/// Sub-viewports are not entered; they are appended to `subviews` when given.
void collect_scene(Node* world_root, glm::vec2 viewport, RenderScene& out, std::vector<SubViewport*>* subviews = nullptr);

/// Draws a tree: every sub-viewport that wants it into its texture, then the main view.
class TreeRenderer {
public:
    TreeRenderer();
    ~TreeRenderer();
    bool ok() const;
    const std::string& error() const;
    /// Draws into framebuffer `target` of `size` pixels; the counters land in the tree's RenderService.
    void draw(SceneTree& tree, uint32_t target, glm::ivec2 size);
    /// Gathers what the tree's main view shows at `size` for the next `draw` into framebuffer
    /// `target`, and sorts it (work without GL calls of its own, bar a label's first upload),
    /// so a loop can do it while the GL driver is still drawing the frame before. The tree
    /// should not change in between: what changes shows a frame late. A draw at another size
    /// gathers again; one into another target sorts again.
    void gather(SceneTree& tree, glm::ivec2 size, uint32_t target = 0);
    /// The colour the next `draw` at `size` fills the window with when the tree's main view
    /// has nothing to draw and no sub-viewport waits to be drawn; none otherwise (a frame with
    /// 3D in it, or one whose view may yet cull to nothing: only a draw can tell). What it
    /// collects serves that draw, as a gathered view does (the tree should not change in
    /// between); a view already gathered is left as it was, and none is given.
    std::optional<glm::vec4> background_only(SceneTree& tree, glm::ivec2 size);
    /// Collects what the tree's views show at `size` for the next `draw`, in the place of
    /// anything gathered before (the tree should not change in between).
    void collect(SceneTree& tree, glm::ivec2 size);
    /// Writes the print (scene_print.h) of the main view collected or gathered for the next
    /// draw; false when no print can tell its picture: a sub-viewport is to be drawn in it, or
    /// the view changes by itself.
    bool print_view(SceneTree& tree, PicturePrint& out) const;
    /// Draws one world (a subtree) into framebuffer `target`; used by the tree draw and by tests.
    void draw_world(Node* world_root, uint32_t target, glm::ivec2 size, const ViewportSettings& settings,
                    double time = 0.0, std::vector<SubViewport*>* subviews = nullptr);
    Renderer& renderer() { return *renderer_; }

private:
    void collect_main(SceneTree& tree, glm::ivec2 size);
    std::unique_ptr<Renderer> renderer_;
    // Kept from frame to frame so a steady frame asks the heap for nothing.
    RenderScene scene_, sub_;
    std::vector<SubViewport*> subviews_;
    std::vector<uint32_t> live_targets_;  ///< the framebuffers the last draw drew into or keeps
    /// What `scene_` and `subviews_` hold for the next draw: nothing yet, the tree as
    /// `background_only` collected it, or a view `gather` also prepared.
    enum class Ahead { None, Collected, Prepared };
    Ahead ahead_ = Ahead::None;
    glm::ivec2 gathered_size_{0};
};

}  // namespace eng
