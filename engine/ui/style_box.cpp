/*
 * Draws a flat box back to front, as shadow, fill and border, all from the same expanded
 * rectangle, and builds such a style in one call.
 */
#include "engine/ui/style_box.h"

namespace eng::ui {

void StyleBoxFlat::draw(Canvas& canvas, const Rect2& rect) const {
    Rect2 r(rect.position.x - expand_margin[0], rect.position.y - expand_margin[1],
            rect.size.x + expand_margin[0] + expand_margin[2], rect.size.y + expand_margin[1] + expand_margin[3]);
    // Tested after expansion, so an empty rect with expand margins in both directions is still
    // drawn.
    if (!r.has_area()) return;
    if (shadow_size > 0 && shadow_color.a > 0)
        canvas.draw_shadow(Rect2(r.position + shadow_offset, r.size), corner_radius, shadow_size, shadow_color);
    if (draw_center && bg_color.a > 0) {
        // Under a border only the inside needs filling; keeps translucent fills from darkening the border.
        canvas.draw_rounded_rect(r, corner_radius, bg_color);
    }
    if (border_color.a > 0) canvas.draw_rounded_border(r, corner_radius, border_width, border_color);
}

std::shared_ptr<StyleBoxFlat> make_flat_style(Color bg, float corner_radius, float border, Color border_color,
                                              float margin_h, float margin_v) {
    auto s = std::make_shared<StyleBoxFlat>();
    s->bg_color = bg;
    s->set_corner_radius_all(corner_radius);
    s->set_border_width_all(border);
    s->border_color = border_color;
    // A negative margin leaves the field at -1, where margin() falls back on the border width: a
    // border of 2 then keeps 2 px free.
    if (margin_h >= 0) s->content_margin[SIDE_LEFT] = s->content_margin[SIDE_RIGHT] = margin_h;
    if (margin_v >= 0) s->content_margin[SIDE_TOP] = s->content_margin[SIDE_BOTTOM] = margin_v;
    return s;
}

}  // namespace eng::ui
