#pragma once
// RichTextLabel: text with the inline markup the game writes — [b]…[/b],
// [color=#rrggbb]…[/color] (hex in either case, or a few colour names),
// [font_size=N]…[/font_size], [u]…[/u], [url]…[/url] and [url=target]…[/url]
// with a meta-clicked signal. Wraps at words (and between Chinese characters),
// fits its height to the content when asked, and scrolls to a line.
// Tags it does not know are shown as written.

#include <string>
#include <vector>

#include "engine/text/text_layout.h"
#include "engine/ui/control.h"

namespace eng::ui {

/// One stretch of parsed rich text.
struct RichSpan {
    std::string text;
    bool bold = false;
    bool underline = false;
    int font_size = 0;       ///< 0: the label's normal size
    bool has_color = false;
    Color color{1};
    int link = -1;           ///< index into the links, -1 outside [url]
};

struct RichText {
    std::vector<RichSpan> spans;
    std::vector<std::string> links;  ///< targets of the [url] tags, in order
    /// The text without its markup.
    std::string plain() const;
};

/// Parses the markup; unknown or unbalanced tags stay in the text as written.
RichText parse_rich_text(std::string_view markup);

class RichTextLabel : public Control {
public:
    explicit RichTextLabel(std::string name = {});
    const char* kind() const override { return "RichTextLabel"; }

    /// Markup is read (default on); off shows the text as written.
    void set_bbcode_enabled(bool on);
    void set_text(std::string markup);
    const std::string& get_text() const { return markup_; }
    /// Appends markup to the text.
    void append_text(std::string_view markup);
    void clear();
    /// The text without markup.
    std::string get_parsed_text() const { return parsed_.plain(); }
    /// The height follows the content (at the width the label gets); no scrolling then.
    void set_fit_content(bool on);
    /// Scrolls inside the label when the content is taller (wheel, swipe).
    bool scroll_active = true;
    void set_autowrap(bool on);
    HAlign horizontal_alignment = HAlign::Left;
    void scroll_to_line(int line);
    float get_v_scroll() const { return scroll_; }
    int get_line_count() const;
    float get_content_height() const;
    /// Shorthands for "normal_font_size", "bold_font_size" and "default_color".
    void set_font_size(int normal, int bold = 0);
    void set_default_color(Color c) { add_theme_color_override("default_color", c); }

    /// A [url] was clicked: its target (the tag's argument, else its text).
    Signal<const std::string&> meta_clicked;

    std::string display_text() const override { return get_parsed_text(); }
    glm::vec2 _get_minimum_size() const override;
    /// The layout at the current width (tests).
    const fonts::TextLayout& text_layout() const;

protected:
    void _draw(Canvas& c) override;
    void _gui_input(InputEvent& e) override;
    void _resized() override;

private:
    /// Where the text goes: the rect inside the "normal" style's content margins.
    Rect2 text_area() const;
    void reparse();
    std::vector<fonts::TextRun> runs() const;
    const fonts::TextLayout& layout_at(float width) const;
    int link_at(glm::vec2 local) const;

    std::string markup_;
    RichText parsed_;
    bool bbcode_ = true;
    bool fit_content_ = false;
    bool autowrap_ = true;
    float scroll_ = 0;
    int pressed_link_ = -1;
    int swipe_finger_ = -2;

    mutable fonts::TextLayout cache_;
    mutable bool cache_valid_ = false;
    mutable float cache_width_ = -1;
    mutable int cache_size_ = 0, cache_bold_size_ = 0;
};

}  // namespace eng::ui
