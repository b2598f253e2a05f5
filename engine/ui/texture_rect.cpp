/*
 * Draws an image or a plain colour over a control's own rect, in local coordinates from (0, 0).
 * Setting a texture updates the minimum size, because the image's size can feed the layout, while
 * setting a colour only asks for a redraw.
 */
#include "engine/ui/texture_rect.h"

#include <cmath>

namespace eng::ui {

TextureRect::TextureRect(std::string name, TexturePtr texture) : Control(std::move(name)), texture_(std::move(texture)) {
    mouse_filter = MouseFilter::Pass;
}

void TextureRect::set_texture(TexturePtr t) {
    texture_ = std::move(t);
    update_minimum_size();
}

glm::vec2 TextureRect::_get_minimum_size() const {
    if (!texture_ || expand_mode == ExpandMode::IgnoreSize) return {0, 0};
    return texture_->size();
}

void TextureRect::_draw(Canvas& c) {
    if (!texture_) return;
    Rect2 area({0, 0}, get_size());
    if (stretch_mode == StretchMode::Tile) {
        glm::vec2 ts = texture_->size();
        // A zero step would keep the loops below from ever advancing.
        if (ts.x <= 0 || ts.y <= 0) return;
        for (float y = 0; y < area.size.y; y += ts.y)
            for (float x = 0; x < area.size.x; x += ts.x) {
                // Edge tiles are cut, not squeezed, as source and destination share the clipped
                // size: a 64-pixel tile across 100 pixels draws 64, then 36.
                glm::vec2 s = glm::min(ts, area.size - glm::vec2(x, y));
                c.draw_texture_rect(texture_, Rect2({x, y}, s), Color(1), Rect2({0, 0}, s));
            }
        return;
    }
    Rect2 dest, src;
    fit_texture(stretch_mode, texture_->size(), area, dest, src);
    c.draw_texture_rect(texture_, dest, Color(1), src, flip_h, flip_v);
}

ColorRect::ColorRect(std::string name, Color color) : Control(std::move(name)), color_(color) {
    mouse_filter = MouseFilter::Stop;
}

void ColorRect::set_color(Color c) {
    color_ = c;
    queue_redraw();
}

void ColorRect::_draw(Canvas& c) { c.draw_rect(Rect2({0, 0}, get_size()), color_); }

}  // namespace eng::ui
