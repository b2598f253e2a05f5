/*
 * Turns a string into a cached text layout and takes both the size request and the drawing from
 * it. Setters that alter the layout clear `cache_valid_` and lay out nothing themselves; the next
 * measuring or drawing does so through `layout_at`. Width 0 there stands for an unbounded layout.
 * An unwrapped label is measured at width 0 but may be drawn at its real width, so the two passes
 * can replace each other's result in the single cache slot.
 */
#include "engine/ui/label.h"

#include <cmath>

namespace eng::ui {

namespace {
// Theme keys longer than a string holds without the heap: made once, not at every draw.
const std::string KEY_FONT_OUTLINE_COLOR = "font_outline_color";
const std::string KEY_FONT_SHADOW_COLOR = "font_shadow_color";
}  // namespace

Label::Label(std::string name, std::string text) : Control(std::move(name)), text_(std::move(text)) {
    // With Ignore the pointer search passes over the label, so a press on a button's caption
    // reaches the button.
    mouse_filter = MouseFilter::Ignore;
}

void Label::set_text(std::string_view text) {
    if (text == text_) return;
    text_.assign(text);
    cache_valid_ = false;
    update_minimum_size();
}

void Label::set_horizontal_alignment(HAlign a) {
    h_align_ = a;
    cache_valid_ = false;
    queue_redraw();
}

void Label::set_vertical_alignment(VAlign a) {
    v_align_ = a;
    // The layout knows nothing of vertical alignment, which `_draw` applies as an offset, so the
    // cache stays valid.
    queue_redraw();
}

void Label::set_autowrap_mode(AutowrapMode m) {
    wrap_ = m;
    cache_valid_ = false;
    update_minimum_size();
}

void Label::set_clip_text(bool on) {
    clip_ = on;
    clip_contents = on;
    update_minimum_size();
}

void Label::set_text_overrun_behavior(OverrunBehavior b) {
    overrun_ = b;
    cache_valid_ = false;
    update_minimum_size();
}

void Label::set_max_lines_visible(int n) {
    max_lines_ = n;
    cache_valid_ = false;
    update_minimum_size();
}

void Label::set_bold(bool on) {
    bold_ = on;
    // `layout_at` compares width and font size but not boldness, so without this the old glyphs
    // would stay.
    cache_valid_ = false;
    update_minimum_size();
}

void Label::set_shadow(Color c, glm::vec2 offset) {
    add_theme_color_override("font_shadow_color", c);
    // Offsets are cut towards zero to whole units: 1.9 becomes 1 and -1.9 becomes -1.
    add_theme_constant_override("shadow_offset_x", int(offset.x));
    add_theme_constant_override("shadow_offset_y", int(offset.y));
}

void Label::set_outline(int size, Color c) {
    add_theme_constant_override("outline_size", size);
    add_theme_color_override("font_outline_color", c);
}

fonts::LayoutOptions Label::options(float width) const {
    fonts::LayoutOptions o;
    o.width = width;
    o.wrap = wrap_ == AutowrapMode::Off ? fonts::Wrap::None : wrap_ == AutowrapMode::Word ? fonts::Wrap::Word : fonts::Wrap::Char;
    o.overrun = overrun_ == OverrunBehavior::Ellipsis ? fonts::Overrun::Ellipsis : fonts::Overrun::None;
    o.max_lines = max_lines_ > 0 ? max_lines_ : 0;
    o.align = h_align_ == HAlign::Center ? fonts::HAlign::Center : h_align_ == HAlign::Right ? fonts::HAlign::Right : fonts::HAlign::Left;
    o.line_spacing = float(get_theme_constant("line_spacing"));
    return o;
}

// The result refers to the one shared `cache_`: a later call with another width or font size
// overwrites it, so don't hold two layouts at once.
const fonts::TextLayout& Label::layout_at(float width) const {
    int size = get_theme_font_size("font_size");
    if (!cache_valid_ || cache_width_ != width || cache_size_ != size) {
        cache_ = fonts::layout(text_, {size, bold_}, options(width));
        cache_valid_ = true;
        cache_width_ = width;
        cache_size_ = size;
    }
    return cache_;
}

const fonts::TextLayout& Label::text_layout() const {
    float w = get_size().x;
    // Wrapping, ellipsis, and centre or right alignment need an edge to work against; a plain
    // left-aligned text is laid out unbounded. A rect at most 1 wide counts as not laid out yet
    // and also gives width 0.
    bool bounded = wrap_ != AutowrapMode::Off || overrun_ != OverrunBehavior::None || h_align_ != HAlign::Left;
    return layout_at(bounded && w > 1 ? w : 0);
}

int Label::get_line_count() const { return text_layout().total_lines; }
int Label::get_visible_line_count() const { return int(text_layout().lines.size()); }

glm::vec2 Label::_get_minimum_size() const {
    const fonts::FontMetrics m = fonts::FontLibrary::instance().metrics(font());
    if (wrap_ != AutowrapMode::Off) {
        float w = get_size().x;
        // Before the first layout the width is 0, so this gives the unwrapped height; `_resized`
        // asks again once the real width is known.
        const fonts::TextLayout& l = layout_at(w > 1 ? w : 0);
        return {1, std::ceil(l.height)};
    }
    const fonts::TextLayout& l = layout_at(0);
    float height = std::ceil(l.height);
    // Caps the height at the line limit: with a line height of 20, spacing 3 and two lines, at
    // most 46.
    if (max_lines_ > 0) height = std::ceil(std::min<float>(height, (m.line_height + float(get_theme_constant("line_spacing"))) * float(max_lines_)));
    // Clipping is tested before the ellipsis, so a label with both asks for no width, not for that
    // of one "…".
    if (clip_) return {0, height};
    if (overrun_ == OverrunBehavior::Ellipsis)
        return {std::ceil(fonts::FontLibrary::instance().advance(U'…', font())), height};
    return {std::ceil(l.width), height};
}

void Label::_resized() {
    // A wrapping label's height follows its width.
    if (wrap_ != AutowrapMode::Off) update_minimum_size();
}

void Label::_draw(Canvas& c) {
    const fonts::TextLayout& l = text_layout();
    glm::vec2 size = get_size();
    // A label given a "normal" style box reads on any background: the box lies beneath its text.
    if (!text_.empty())
        if (const StyleBoxPtr box = get_theme_stylebox("normal")) box->draw(c, Rect2({0, 0}, size));
    float y = 0;
    // 40 high with a 25 high text starts at 7. A text taller than the rect gets a negative start
    // and sticks out at both ends.
    if (v_align_ == VAlign::Center) y = std::floor((size.y - l.height) * 0.5f);
    if (v_align_ == VAlign::Bottom) y = size.y - l.height;
    glm::vec2 at(0, y);
    // Unbounded layouts are aligned inside the rect here.
    if (l.lines.size() && text_layout().glyphs.size() && cache_width_ == 0) {
        if (h_align_ == HAlign::Center) at.x = std::floor((size.x - l.width) * 0.5f);
        if (h_align_ == HAlign::Right) at.x = size.x - l.width;
    }
    Color shadow = get_theme_color(KEY_FONT_SHADOW_COLOR);
    // The shadow goes first so that the text covers it; a fully transparent shadow colour turns it
    // off.
    if (shadow.a > 0) {
        glm::vec2 off(float(get_theme_constant("shadow_offset_x")), float(get_theme_constant("shadow_offset_y")));
        c.draw_text(l, at + off, {shadow});
    }
    c.draw_text(l, at, {get_theme_color("font_color")}, get_theme_constant("outline_size"), get_theme_color(KEY_FONT_OUTLINE_COLOR));
}

}  // namespace eng::ui
