#pragma once
// The GL backend of the UI: draws a DrawList (the GUI's triangles, glyph-atlas
// pages and images, clip rects as scissor boxes) over a framebuffer with
// alpha blending. Needs the renderer's live GL context; GPU objects made in an
// older context are dropped, not deleted.

#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/scene_tree.h"
#include "engine/render/gl_program.h"
#include "engine/ui/draw_list.h"

namespace eng::ui {

/// The UI's one program: textured, vertex-coloured triangles in screen pixels.
ShaderSource ui_shader_source();

class UiRenderer {
public:
    UiRenderer();
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    /// False when there is no context or the shader did not build (see `error`).
    bool ok();
    const std::string& error() const;
    /// Draws a list over framebuffer `target` (0: the window) of `size` pixels.
    void draw(const DrawList& list, uint32_t target, glm::ivec2 size);
    /// Lays out and draws a tree's GUI at `size` (the GUI's viewport follows the size).
    void draw(SceneTree& tree, uint32_t target, glm::ivec2 size);
    /// Lays out a tree's GUI at `size` and builds its draw list for the next `draw` of the
    /// tree (no GL calls), so a loop can do it while the GL driver is still drawing the frame
    /// before. The tree should not change in between; a draw at another size builds again.
    /// Returns the list, which stays as it is until that draw.
    const DrawList& build(SceneTree& tree, glm::ivec2 size);
    /// The list the next draw of the tree at `size` draws: the one built ahead at that size,
    /// or one built now.
    const DrawList& list_for(SceneTree& tree, glm::ivec2 size);
    /// Draw calls of the last `draw`.
    int last_draw_calls() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng::ui
