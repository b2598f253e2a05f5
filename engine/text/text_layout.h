#pragma once
// Text measuring and layout: runs of text in one or more font sizes laid out
// into lines, with word wrap that also breaks between CJK characters and inside
// words too long for a line, or character wrap; both keep closing punctuation
// off a line's start and opening punctuation off its end. Line limits and
// ellipsis. The UI's labels and the 3D labels share it.

#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/text/font.h"

namespace eng::fonts {

/// A stretch of text in one font; `tag` is the caller's (a colour slot, a link) and comes back on its glyphs.
struct TextRun {
    std::string text;
    FontSpec font;
    int tag = 0;
};

enum class Wrap {
    None,  ///< lines end only at line breaks
    Word,  ///< breaks at spaces and between CJK characters; inside a word only when it alone is too wide
    Char,  ///< breaks after any character that fills the line, punctuation rules kept
};
enum class Overrun { None, Ellipsis };
enum class HAlign { Left, Center, Right };

struct LayoutOptions {
    float width = 0;         ///< the box width; 0 means unbounded (no wrap, no ellipsis)
    Wrap wrap = Wrap::None;
    Overrun overrun = Overrun::None;  ///< ellipsis on a line cut by the width, or on the last kept line
    int max_lines = 0;       ///< 0 keeps every line
    HAlign align = HAlign::Left;
    float line_spacing = 0;  ///< extra pixels between lines
};

/// A glyph placed by the layout; coordinates from the layout's top-left, y at the baseline.
struct PlacedGlyph {
    char32_t cp = 0;
    float x = 0;
    float baseline = 0;
    float advance = 0;
    int run = 0;    ///< index of the run it came from
    int index = 0;  ///< code point index in the whole text (-1 for an added ellipsis)
};

struct LayoutLine {
    float top = 0, height = 0, ascent = 0;
    float width = 0;       ///< ink advance of the line without trailing spaces
    float x = 0;           ///< left of the line after alignment
    int first = 0, count = 0;  ///< glyph range
    int begin = 0, end = 0;    ///< code point range of the source text
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    std::vector<LayoutLine> lines;
    std::vector<FontSpec> fonts;  ///< the font of each run
    float width = 0;   ///< the widest line
    float height = 0;  ///< from the first line's top to the last line's bottom
    bool truncated = false;  ///< lines or characters were dropped (ellipsis or line limit)
    int total_lines = 0;     ///< lines before the line limit was applied

    /// The glyph under a point (layout coordinates), or -1.
    int glyph_at(glm::vec2 p) const;
    /// The caret position before code point `index` of a single-line layout (the end when past it).
    float caret_x(int index) const;
    /// The code point index nearest to x on the first line (for placing a caret by pointer).
    int index_at_x(float x) const;
};

/// Lays out runs of text.
TextLayout layout(const std::vector<TextRun>& runs, const LayoutOptions& options = {});
/// Lays out a text in one font.
TextLayout layout(std::string_view text, const FontSpec& font, const LayoutOptions& options = {});
/// The same into `out`, reusing its room (a text laid out again each frame asks the heap for nothing).
void layout_into(std::string_view text, const FontSpec& font, const LayoutOptions& options, TextLayout& out);
/// Width of the widest line of a text, unwrapped.
float measure_width(std::string_view text, const FontSpec& font);
/// Size of a text wrapped at `width` (0: unwrapped).
glm::vec2 measure(std::string_view text, const FontSpec& font, float width = 0, Wrap wrap = Wrap::Word);

/// True for the characters between which lines may break freely (ideographs, kana, hangul, full-width forms, emoji).
bool is_cjk(char32_t cp);

}  // namespace eng::fonts
