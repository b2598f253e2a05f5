/*
 * Shows a SubViewport child's picture in the UI: sync() copies the container's visibility and
 * stretched size onto the viewport, and _draw() paints a texture that asks the viewport for its
 * size and GL handle at each call, giving 0 once the viewport is gone.
 */
#include "engine/ui/viewport_container.h"

#include <cmath>

namespace eng::ui {

int ViewportTexture::width() const {
    SubViewport* v = viewport_.get();
    return v ? v->size.x : 0;
}
int ViewportTexture::height() const {
    SubViewport* v = viewport_.get();
    return v ? v->size.y : 0;
}
uint32_t ViewportTexture::gl_texture() const {
    SubViewport* v = viewport_.get();
    return v ? v->texture_handle() : 0;
}

SubViewportContainer::SubViewportContainer(std::string name) : Container(std::move(name)) {
    mouse_filter = MouseFilter::Pass;
    visibility_changed.connect([this] { sync(); });
}

SubViewport* SubViewportContainer::viewport() const { return find_child_of<SubViewport>(false); }

glm::vec2 SubViewportContainer::_get_minimum_size() const {
    SubViewport* v = viewport();
    // A stretched viewport takes its size from the container, so reporting that size back as a
    // minimum would keep the container from shrinking.
    return v && !stretch && !scale_view ? glm::vec2(v->size) : glm::vec2(0);
}

void SubViewportContainer::sync() {
    SubViewport* v = viewport();
    if (!v) return;
    v->visible = is_inside_tree() && is_visible_in_tree();
    if (stretch && !scale_view) {
        // Each side is at least 1: a 0 × 40.4 container gives 1 × 40.
        glm::ivec2 s(std::max(1, int(std::round(get_size().x))), std::max(1, int(std::round(get_size().y))));
        if (s != v->size) v->size = s;
    }
}

void SubViewportContainer::_process(double) { sync(); }

void SubViewportContainer::sort_children() {
    Container::sort_children();
    sync();
    queue_redraw();
}

void SubViewportContainer::_draw(Canvas& c) {
    SubViewport* v = viewport();
    if (!v) return;
    // Compared by id, so a replaced child gets a new texture.
    if (!texture_ || texture_for_ != v->id()) {
        texture_ = std::make_shared<ViewportTexture>(v);
        texture_for_ = v->id();
    }
    c.draw_texture_rect(texture_, Rect2({0, 0}, get_size()));
}

}  // namespace eng::ui
