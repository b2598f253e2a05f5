/*
 * Decides whether the next frame would repeat what the window shows, by comparing prints of what
 * the two are drawn from. The loop asks same_as_shown first. On a no, drawing takes over the print
 * just made; on a yes, wait_for_input passes the time until the next step.
 */
#include "engine/app/still_frames.h"

#include <thread>

#include <SDL2/SDL.h>

#include "engine/render/render_world.h"

namespace eng {

bool StillFrames::print(SceneTree& tree, const TreeRenderer& renderer, const ui::DrawList& list) {
    next_.clear();
    next_printed_ = true;
    next_known_ = renderer.print_view(tree, next_);
    if (next_known_) ui::print_picture(list, next_);
    return next_known_;
}

bool StillFrames::same_as_shown(SceneTree& tree, const TreeRenderer& renderer, const ui::DrawList& list) {
    // An unknown print on either side counts as different, so the frame is drawn.
    const bool same = print(tree, renderer, list) && shown_known_ && next_ == shown_;
    if (same) ++still_frames_;
    return same;
}

void StillFrames::drawing(SceneTree& tree, const TreeRenderer& renderer, const ui::DrawList& list) {
    // A print left by same_as_shown is reused; the first frame is drawn without that question and
    // is printed here.
    if (!next_printed_) print(tree, renderer, list);
    std::swap(shown_, next_);
    shown_known_ = next_known_;
    next_printed_ = false;
    shown_textures_.assign(list.textures.begin(), list.textures.end());
}

void StillFrames::forget() { shown_known_ = false; }

void StillFrames::wait_for_input(Clock::time_point earliest, Clock::time_point until) {
    for (;;) {
        // Rounds down to whole milliseconds: with 0.6 ms left this is 0, and the sleep below
        // covers the rest.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) break;
        // SDL waits on the display's connection; the event stays queued for the next poll.
        if (SDL_WaitEventTimeout(nullptr, int(left))) {
            // If this moment has already passed, the sleep below returns at once.
            until = earliest;
            break;
        }
    }
    std::this_thread::sleep_until(until);
}

bool window_needs_drawing(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            return true;
        default:
            return false;
        }
    case SDL_APP_DIDENTERFOREGROUND:
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        return true;
    default:
        return false;
    }
}

}  // namespace eng
