#pragma once
// Frames that would look as the window does are not drawn. Each frame drawn leaves the print
// of what it was drawn from (picture_print.h: the 3D view's camera, lights and draws, the
// UI's triangles, the images and glyph pages they sample); a later frame with the same print
// would draw the same picture, so the loop draws nothing, swaps nothing and waits for input
// until the next step is due. Whatever changes what a frame is drawn from (a press or a
// hover, a timer's text, a fade, a caret, anything that moves in a 3D view) changes its print
// and draws at once; a view that changes by itself (a shader that reads the time) or a
// sub-viewport to be drawn always draws. The window's own events (shown, uncovered, resized,
// brought back to the front) draw again whatever the print says.

#include <chrono>
#include <vector>

#include "engine/core/picture_print.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/draw_list.h"

union SDL_Event;

namespace eng {

class TreeRenderer;

class StillFrames {
public:
    using Clock = std::chrono::steady_clock;
    /// However much input comes, a still screen steps no sooner than this after its last step.
    static constexpr Clock::duration MIN_STEP_GAP = std::chrono::milliseconds(4);

    /// Whether the frame collected for the next draw (`renderer`'s view and the UI's `list`)
    /// would draw what the window shows.
    bool same_as_shown(SceneTree& tree, const TreeRenderer& renderer, const ui::DrawList& list);
    /// The frame collected is being drawn: it is what the window shows from now on.
    void drawing(SceneTree& tree, const TreeRenderer& renderer, const ui::DrawList& list);
    /// The window lost its picture or changed: the next frame is drawn whatever it shows.
    void forget();
    /// Waits until `until` or, sooner, until an event comes, though not before `earliest`.
    void wait_for_input(Clock::time_point earliest, Clock::time_point until);
    /// Frames left undrawn so far.
    int64_t still_frames() const { return still_frames_; }

private:
    /// Prints the frame collected into `next_`; false when no print can tell its picture.
    bool print(SceneTree& tree, const TreeRenderer& renderer, const ui::DrawList& list);
    PicturePrint shown_, next_;
    bool shown_known_ = false;
    bool next_printed_ = false;  ///< `next_` holds the print of the frame collected
    bool next_known_ = false;
    /// The images the frame shown samples, held so that none of their addresses is taken by
    /// another image while the prints are compared.
    std::vector<ui::TexturePtr> shown_textures_;
    int64_t still_frames_ = 0;
};

/// Whether an SDL event says that the window must be drawn again whatever it shows (shown,
/// uncovered, resized, restored, brought to the foreground, its GL targets lost).
bool window_needs_drawing(const SDL_Event& event);

}  // namespace eng
