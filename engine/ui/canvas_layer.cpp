/*
 * Stores a layer's number and visibility and marks GuiService's layout and roots stale, skipping
 * this when visibility stays the same.
 */
#include "engine/ui/canvas_layer.h"

#include "engine/ui/gui.h"

namespace eng::ui {

void CanvasLayer::set_layer(int layer) {
    layer_ = layer;
    GuiService::invalidate_layout();
    GuiService::invalidate_roots();
}

void CanvasLayer::set_visible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    GuiService::invalidate_layout();
    GuiService::invalidate_roots();
}

}  // namespace eng::ui
