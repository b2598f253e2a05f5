#pragma once
// Style boxes: what a panel, a button state or a bar draws behind its content,
// and the content margins it keeps free.

#include <memory>

#include "engine/ui/draw_list.h"

namespace eng::ui {

enum Side { SIDE_LEFT = 0, SIDE_TOP = 1, SIDE_RIGHT = 2, SIDE_BOTTOM = 3 };

class StyleBox {
public:
    virtual ~StyleBox() = default;
    virtual void draw(Canvas& canvas, const Rect2& rect) const {}
    /// Margin kept free for content on a side (the set content margin, else the style's own).
    float margin(Side side) const { return content_margin[side] >= 0 ? content_margin[side] : default_margin(side); }
    glm::vec2 minimum_size() const { return {margin(SIDE_LEFT) + margin(SIDE_RIGHT), margin(SIDE_TOP) + margin(SIDE_BOTTOM)}; }
    Rect2 content_rect(const Rect2& r) const {
        return Rect2(r.position.x + margin(SIDE_LEFT), r.position.y + margin(SIDE_TOP),
                     std::max(0.0f, r.size.x - margin(SIDE_LEFT) - margin(SIDE_RIGHT)),
                     std::max(0.0f, r.size.y - margin(SIDE_TOP) - margin(SIDE_BOTTOM)));
    }
    void set_content_margin_all(float m) { content_margin[0] = content_margin[1] = content_margin[2] = content_margin[3] = m; }

    /// Content margins (left, top, right, bottom); negative uses the style's own.
    float content_margin[4] = {-1, -1, -1, -1};

protected:
    virtual float default_margin(Side) const { return 0; }
};

/// Draws nothing; keeps its content margins.
class StyleBoxEmpty : public StyleBox {};

/// A flat box: fill, borders, rounded corners, shadow.
class StyleBoxFlat : public StyleBox {
public:
    Color bg_color{0.6f, 0.6f, 0.6f, 1.0f};
    bool draw_center = true;
    float border_width[4] = {0, 0, 0, 0};  ///< left, top, right, bottom
    Color border_color{0.8f, 0.8f, 0.8f, 1.0f};
    float corner_radius[4] = {0, 0, 0, 0};  ///< top-left, top-right, bottom-right, bottom-left
    Color shadow_color{0, 0, 0, 0.6f};
    float shadow_size = 0;
    glm::vec2 shadow_offset{0};
    float expand_margin[4] = {0, 0, 0, 0};  ///< drawn this much outside the rect

    void set_border_width_all(float w) { border_width[0] = border_width[1] = border_width[2] = border_width[3] = w; }
    void set_corner_radius_all(float r) { corner_radius[0] = corner_radius[1] = corner_radius[2] = corner_radius[3] = r; }
    void draw(Canvas& canvas, const Rect2& rect) const override;

protected:
    float default_margin(Side s) const override { return border_width[s]; }
};

using StyleBoxPtr = std::shared_ptr<StyleBox>;

/// A flat style in one call: fill, corner radius, border width and colour, and content margins
/// (left/right, top/bottom; negative keeps the border widths).
std::shared_ptr<StyleBoxFlat> make_flat_style(Color bg, float corner_radius = 0, float border = 0,
                                              Color border_color = Color(0), float margin_h = -1, float margin_v = -1);

}  // namespace eng::ui
