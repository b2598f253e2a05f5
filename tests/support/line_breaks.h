#pragma once
// Chinese typesetting's line rule as a check on a laid-out text: closing punctuation never
// starts a line, opening punctuation never ends one (a break forced inside a run with no other
// place aside), and the lines hold the whole text.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/utf8.h"
#include "engine/text/text_layout.h"

namespace testing_support {

inline constexpr std::u32string_view LINE_CLOSERS = U"，。、；：？！）】》」』”’…,.;:!?)]}%";
inline constexpr std::u32string_view LINE_OPENERS = U"（【《「『“‘([{";

/// The text of each line of a layout.
inline std::vector<std::string> line_texts(const eng::fonts::TextLayout& l) {
    std::vector<std::string> out;
    for (const eng::fonts::LayoutLine& line : l.lines) {
        std::u32string s;
        for (int g = line.first; g < line.first + line.count; ++g) s.push_back(l.glyphs[size_t(g)].cp);
        out.push_back(eng::utf8::from_code_points(s));
    }
    return out;
}

/// Every break of `l` that breaks the rule, one line of text each; empty when none does.
inline std::string line_break_faults(const eng::fonts::TextLayout& l) {
    std::string faults;
    const std::vector<std::string> lines = line_texts(l);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::u32string cps = eng::utf8::code_points(lines[i]);
        if (cps.empty()) continue;
        if (i > 0 && LINE_CLOSERS.find(cps.front()) != std::u32string_view::npos)
            faults += "line " + std::to_string(i) + " starts with a closer: " + lines[i] + "\n";
        if (i + 1 < lines.size() && LINE_OPENERS.find(cps.back()) != std::u32string_view::npos)
            faults += "line " + std::to_string(i) + " ends with an opener: " + lines[i] + "\n";
    }
    return faults;
}

/// The glyphs of all lines, in order, as text (a layout that loses nothing gives its source).
inline std::string laid_out_text(const eng::fonts::TextLayout& l) {
    std::u32string all;
    for (const eng::fonts::PlacedGlyph& g : l.glyphs) all.push_back(g.cp);
    return eng::utf8::from_code_points(all);
}

}  // namespace testing_support
