#include "engine/app/frame_pacer.h"

namespace eng {

FramePacer::FramePacer(int fps, bool vsync) : vsync_(vsync) {
    if (fps > 0)
        period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
}

FramePacer::Clock::duration FramePacer::after_swap(Clock::time_point now, Clock::duration swap_took) {
    if (!paced()) return Clock::duration::zero();
    // Frames keep to a grid one period apart, so the rate holds however long each one
    // took; a frame past its slot moves the grid instead of piling up a debt.
    Clock::time_point slot = started_ ? next_ + period_ : now;
    started_ = true;
    const bool display_waited = vsync_ && swap_took >= SWAP_WAITED;
    if (display_waited || slot <= now) {
        next_ = now;
        return Clock::duration::zero();
    }
    next_ = slot;
    return slot - now;
}

}  // namespace eng
