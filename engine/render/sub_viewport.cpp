/*
 * Decides when an offscreen view is due for drawing and gives access to its result. The drawing
 * count raised by mark_drawn() gates both a Once view and read_pixels(), while the target itself
 * is made when target() is first called.
 */
#include "engine/render/sub_viewport.h"

#include "engine/render/renderer.h"

namespace eng {

SubViewport::SubViewport(std::string name) : Node(std::move(name)) {}
// Defined here, where renderer.h is included, because destroying the unique_ptr needs RenderTarget
// as a complete type.
SubViewport::~SubViewport() = default;

bool SubViewport::wants_update() const {
    switch (render_target_update_mode) {
        case UpdateMode::Disabled: return false;
        case UpdateMode::Once: return frames_drawn_ == 0;
        case UpdateMode::WhenVisible: return visible;
        case UpdateMode::Always: return true;
    }
    return false;
}

void SubViewport::mark_drawn() {
    ++frames_drawn_;
    if (render_target_update_mode == UpdateMode::Once) render_target_update_mode = UpdateMode::Disabled;
}

RenderTarget& SubViewport::target() {
    if (!target_) target_ = std::make_unique<RenderTarget>();
    return *target_;
}

uint32_t SubViewport::texture_handle() const { return target_ && target_->valid() ? target_->color_texture() : 0; }

std::vector<uint8_t> SubViewport::read_pixels() const {
    if (!target_ || !target_->valid() || frames_drawn_ == 0) return {};
    return eng::read_pixels(target_->framebuffer(), target_->size());
}

}  // namespace eng
