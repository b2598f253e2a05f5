#pragma once
// Label: a text in one font size and colour, aligned in its rect; optional
// word wrap (which also breaks Chinese and inside overlong words), clipping,
// ellipsis, a line limit, a shadow, an outline and bold, and a backing box.

#include <string_view>

#include "engine/text/text_layout.h"
#include "engine/ui/control.h"

namespace eng::ui {

enum class AutowrapMode { Off, Word, Char };
enum class OverrunBehavior { None, Ellipsis };

/// A "normal" style box, when given (no theme gives one), is drawn beneath the text.
class Label : public Control {
public:
    explicit Label(std::string name = {}, std::string text = {});
    const char* kind() const override { return "Label"; }

    /// A text equal to the present one changes nothing; a new one reuses the label's room.
    void set_text(std::string_view text);
    const std::string& get_text() const { return text_; }
    void set_horizontal_alignment(HAlign a);
    void set_vertical_alignment(VAlign a);
    HAlign get_horizontal_alignment() const { return h_align_; }
    /// Wrapping needs a width from the container or a custom minimum size: a wrapping label asks for
    /// no width of its own, only the height of its lines at the width it gets.
    void set_autowrap_mode(AutowrapMode m);
    AutowrapMode get_autowrap_mode() const { return wrap_; }
    /// Cuts the text at the rect (the label then asks for no width of its own).
    void set_clip_text(bool on);
    void set_text_overrun_behavior(OverrunBehavior b);
    /// At most this many lines are shown (-1: all).
    void set_max_lines_visible(int n);
    void set_bold(bool on);
    bool is_bold() const { return bold_; }

    /// Shorthands for the theme overrides "font_size" and "font_color".
    void set_font_size(int px) { add_theme_font_size_override("font_size", px); }
    void set_font_color(Color c) { add_theme_color_override("font_color", c); }
    /// Shadow ("font_shadow_color", "shadow_offset_x/y") and outline ("font_outline_color", "outline_size").
    void set_shadow(Color c, glm::vec2 offset);
    void set_outline(int size, Color c);

    int get_line_count() const;
    int get_visible_line_count() const;
    /// The text as laid out at the current width (tests read lines and truncation from it).
    const fonts::TextLayout& text_layout() const;
    fonts::FontSpec font() const { return {get_theme_font_size("font_size"), bold_}; }

    std::string display_text() const override { return text_; }
    glm::vec2 _get_minimum_size() const override;

protected:
    void _draw(Canvas& c) override;
    void _resized() override;

private:
    fonts::LayoutOptions options(float width) const;
    const fonts::TextLayout& layout_at(float width) const;

    std::string text_;
    HAlign h_align_ = HAlign::Left;
    VAlign v_align_ = VAlign::Top;
    AutowrapMode wrap_ = AutowrapMode::Off;
    OverrunBehavior overrun_ = OverrunBehavior::None;
    bool clip_ = false;
    bool bold_ = false;
    int max_lines_ = -1;

    mutable fonts::TextLayout cache_;
    mutable bool cache_valid_ = false;
    mutable float cache_width_ = -1;
    mutable int cache_size_ = 0;
};

}  // namespace eng::ui
