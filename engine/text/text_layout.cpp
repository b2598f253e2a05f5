#include "engine/text/text_layout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/core/utf8.h"

namespace eng::fonts {

namespace {

constexpr char32_t ELLIPSIS = U'…';

// Chinese typesetting's line rule: characters that may not begin a line (closing brackets and
// punctuation, with their ASCII kin) and that may not end one (opening brackets and quotes).
constexpr std::u32string_view NO_BREAK_BEFORE = U"，。、．：；！？）」』】》〉〕｝〗〙］’”…‥—·～％℃‰,.;:!?)]}%・ー々ゝゞぁぃぅぇぉっゃゅょァィゥェォッャュョ";
constexpr std::u32string_view NO_BREAK_AFTER = U"（「『【《〈〔｛〖〘［‘“([{";

// Code points that belong to the character before them: combining marks, variation selectors,
// the zero-width joiner, emoji skin tones and tags.
bool extends_previous(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           (c >= 0xE0020 && c <= 0xE007F) || c == 0x20E3;
}
bool is_space(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }
// The two sets hold only characters below U+3100 (ASCII, general punctuation, CJK symbols,
// kana) or from the full-width forms at U+FF00 on: the ideographs between, most of a Chinese
// text, need no search.
constexpr char32_t SETS_GAP_BEGIN = 0x3100, SETS_GAP_END = 0xFF00;
constexpr bool outside_gap(std::u32string_view set) {
    for (char32_t c : set)
        if (c >= SETS_GAP_BEGIN && c < SETS_GAP_END) return false;
    return true;
}
static_assert(outside_gap(NO_BREAK_BEFORE) && outside_gap(NO_BREAK_AFTER));
bool in(std::u32string_view set, char32_t c) {
    if (c >= SETS_GAP_BEGIN && c < SETS_GAP_END) return false;
    return set.find(c) != std::u32string_view::npos;
}

struct Item {
    char32_t cp;
    float adv;
    int run;
    int index;
};

// May a line start at item i (breaking between i-1 and i)? The word wrap breaks at spaces,
// around CJK and after a hyphen or slash, the character wrap anywhere; both keep the line rule
// for punctuation and never split a character from its marks.
bool break_before(const std::vector<Item>& items, size_t i, Wrap wrap) {
    if (i == 0 || i >= items.size()) return false;
    char32_t prev = items[i - 1].cp, cur = items[i].cp;
    if (is_space(cur)) return false;  // spaces hang at the end of the line they follow
    if (extends_previous(cur) || prev == 0x200D) return false;
    if (in(NO_BREAK_BEFORE, cur) || in(NO_BREAK_AFTER, prev)) return false;
    if (wrap == Wrap::Char || is_space(prev)) return true;
    if (is_cjk(prev) || is_cjk(cur)) return true;
    return prev == U'-' || prev == U'/';
}

}  // namespace

bool is_cjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x1F000 && c <= 0x1FAFF) ||
           (c >= 0x20000 && c <= 0x3FFFF) || (c >= 0x2600 && c <= 0x27BF);
}

namespace {

/// One text in one font, as a list of runs without copying the text.
struct OneRun {
    std::string_view text;
    FontSpec font;
};
struct SingleRun {
    OneRun run;
    size_t size() const { return 1; }
    bool empty() const { return false; }
    const OneRun& operator[](size_t) const { return run; }
    const OneRun& front() const { return run; }
};

/// Lays out into `out`, whose lists keep their room; the working lists are kept per thread,
/// so laying out a text again asks the heap for nothing once they have grown.
template <class Runs>
void lay_out_runs(const Runs& runs, const LayoutOptions& opt, TextLayout& out) {
    FontLibrary& lib = FontLibrary::instance();
    out.glyphs.clear(), out.lines.clear(), out.fonts.clear();
    out.width = out.height = 0;
    out.truncated = false;
    out.total_lines = 0;
    if (runs.empty()) return;
    thread_local std::vector<Item> items;
    thread_local std::u32string cps;
    items.clear();
    int index = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        out.fonts.push_back(runs[r].font);
        utf8::code_points_into(runs[r].text, cps);
        for (char32_t cp : cps) {
            if (cp == U'\r') {
                ++index;
                continue;
            }
            items.push_back({cp, lib.advance(cp, runs[r].font), int(r), index++});
        }
    }
    const bool wrap = opt.wrap != Wrap::None && opt.width > 0;

    // Split into lines: [begin, end) item ranges; hard breaks end a line and are not drawn.
    struct Range {
        size_t begin, end;
        int hard_run;  // the run of the line break that ended it (for an empty line's height), -1 otherwise
    };
    thread_local std::vector<Range> ranges;
    ranges.clear();
    size_t start = 0;
    while (start <= items.size()) {
        float x = 0;
        size_t i = start, last_break = start, last_char_break = start;
        size_t end = items.size();
        int hard_run = -1;
        bool ended = false;
        for (; i < items.size(); ++i) {
            const Item& it = items[i];
            if (it.cp == U'\n') {
                end = i;
                hard_run = it.run;
                ended = true;
                break;
            }
            if (wrap && i > start && break_before(items, i, Wrap::Char)) {
                last_char_break = i;
                if (opt.wrap == Wrap::Char || break_before(items, i, opt.wrap)) last_break = i;
            }
            if (wrap && i > start && !is_space(it.cp) && x + it.adv > opt.width + 0.01f) {
                // Back to the last place the rules allow; a word wider than the line breaks inside
                // itself where the character wrap may, and a run with no such place (punctuation
                // alone) where the line is full.
                end = last_break > start ? last_break : last_char_break > start ? last_char_break : i;
                ended = true;
                break;
            }
            x += it.adv;
        }
        if (!ended) end = items.size();
        ranges.push_back({start, end, hard_run});
        if (hard_run >= 0)
            start = end + 1;
        else if (end >= items.size())
            break;
        else
            start = end;
        if (start == items.size() && hard_run >= 0) {
            ranges.push_back({start, start, hard_run});  // the empty line after a final line break
            break;
        }
    }
    if (ranges.empty()) ranges.push_back({0, 0, runs.empty() ? -1 : 0});
    out.total_lines = int(ranges.size());

    bool cut_lines = opt.max_lines > 0 && int(ranges.size()) > opt.max_lines;
    if (cut_lines) {
        ranges.resize(size_t(opt.max_lines));
        out.truncated = true;
    }

    const FontSpec fallback_font = runs.empty() ? FontSpec{} : runs.front().font;
    float top = 0;
    for (size_t li = 0; li < ranges.size(); ++li) {
        Range rg = ranges[li];
        thread_local std::vector<Item> line;
        line.assign(items.begin() + long(rg.begin), items.begin() + long(rg.end));
        auto ink_width = [&] {
            float w = 0, tail = 0;
            for (const Item& it : line) {
                w += it.adv;
                tail = is_space(it.cp) ? tail + it.adv : 0;
            }
            return w - tail;
        };
        bool last_kept = li + 1 == ranges.size();
        bool needs_ellipsis = false;
        if (opt.overrun == Overrun::Ellipsis && opt.width > 0) {
            needs_ellipsis = ink_width() > opt.width + 0.01f || (cut_lines && last_kept);
        }
        if (needs_ellipsis) {
            FontSpec ef = line.empty() ? (rg.begin > 0 ? runs[size_t(items[rg.begin - 1].run)].font : fallback_font)
                                       : runs[size_t(line.back().run)].font;
            float ew = lib.advance(ELLIPSIS, ef);
            int erun = line.empty() ? 0 : line.back().run;
            while (!line.empty() && (ink_width() + ew > opt.width + 0.01f || is_space(line.back().cp))) line.pop_back();
            line.push_back({ELLIPSIS, ew, erun, -1});
            out.truncated = true;
        }

        LayoutLine ll;
        ll.begin = rg.begin < items.size() ? items[rg.begin].index : index;
        ll.end = rg.end < items.size() ? items[rg.end].index : index;
        float asc = 0, desc = 0, gap = 0;
        auto take = [&](const FontSpec& f) {
            FontMetrics m = lib.metrics(f);
            asc = std::max(asc, m.ascent);
            desc = std::max(desc, m.descent);
            gap = std::max(gap, m.line_height - m.ascent - m.descent);
        };
        for (const Item& it : line) take(runs[size_t(it.run)].font);
        if (line.empty()) take(rg.hard_run >= 0 ? runs[size_t(rg.hard_run)].font : fallback_font);
        ll.ascent = asc;
        ll.height = asc + desc + gap;
        ll.top = top;
        ll.width = ink_width();
        float box = opt.width > 0 ? opt.width : 0;
        ll.first = int(out.glyphs.size());
        float x = 0;
        for (const Item& it : line) {
            out.glyphs.push_back({it.cp, x, top + asc, it.adv, it.run, it.index});
            x += it.adv;
        }
        ll.count = int(line.size());
        out.lines.push_back(ll);
        out.width = std::max(out.width, ll.width);
        (void)box;
        top += ll.height + opt.line_spacing;
    }
    out.height = out.lines.empty() ? 0 : out.lines.back().top + out.lines.back().height;

    // Alignment inside the box (or inside the widest line when unbounded).
    float box = opt.width > 0 ? opt.width : out.width;
    for (LayoutLine& ll : out.lines) {
        float shift = 0;
        if (opt.align == HAlign::Center) shift = std::floor((box - ll.width) * 0.5f);
        if (opt.align == HAlign::Right) shift = box - ll.width;
        ll.x = shift;
        for (int g = ll.first; g < ll.first + ll.count; ++g) out.glyphs[size_t(g)].x += shift;
    }
}

}  // namespace

TextLayout layout(const std::vector<TextRun>& runs, const LayoutOptions& opt) {
    TextLayout out;
    lay_out_runs(runs, opt, out);
    return out;
}

TextLayout layout(std::string_view text, const FontSpec& font, const LayoutOptions& options) {
    TextLayout out;
    lay_out_runs(SingleRun{{text, font}}, options, out);
    return out;
}

void layout_into(std::string_view text, const FontSpec& font, const LayoutOptions& options, TextLayout& out) {
    lay_out_runs(SingleRun{{text, font}}, options, out);
}

namespace {

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

/// Sizes of unwrapped text already measured, per font. Layout asks the same few every frame
/// (the minimum sizes of buttons and menus); a fresh font chain, or a table grown past its
/// bound, starts over.
struct SizeCache {
    static constexpr size_t MAX_PER_FONT = 4096;
    std::mutex lock;
    size_t faces = 0;
    std::unordered_map<int, std::unordered_map<std::string, glm::vec2, TextHash, std::equal_to<>>> by_font;
};

SizeCache& size_cache() {
    static SizeCache cache;
    return cache;
}

glm::vec2 unwrapped_size(std::string_view text, const FontSpec& font) {
    SizeCache& cache = size_cache();
    const size_t faces = FontLibrary::instance().face_count();
    const int key = font.size * 2 + (font.bold ? 1 : 0);
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        if (cache.faces != faces) cache.by_font.clear(), cache.faces = faces;
        auto& sizes = cache.by_font[key];
        if (auto it = sizes.find(text); it != sizes.end()) return it->second;
    }
    const TextLayout l = layout(text, font);
    const glm::vec2 size(l.width, l.height);
    std::lock_guard<std::mutex> hold(cache.lock);
    auto& sizes = cache.by_font[key];
    if (sizes.size() >= SizeCache::MAX_PER_FONT) sizes.clear();
    sizes.emplace(std::string(text), size);
    return size;
}

}  // namespace

float measure_width(std::string_view text, const FontSpec& font) { return unwrapped_size(text, font).x; }

glm::vec2 measure(std::string_view text, const FontSpec& font, float width, Wrap wrap) {
    if (width == 0) return unwrapped_size(text, font);
    LayoutOptions o;
    o.width = width;
    o.wrap = width > 0 ? wrap : Wrap::None;
    TextLayout l = layout(text, font, o);
    return {l.width, l.height};
}

int TextLayout::glyph_at(glm::vec2 p) const {
    for (const LayoutLine& l : lines) {
        if (p.y < l.top || p.y >= l.top + l.height) continue;
        for (int g = l.first; g < l.first + l.count; ++g) {
            const PlacedGlyph& pg = glyphs[size_t(g)];
            if (p.x >= pg.x && p.x < pg.x + pg.advance) return g;
        }
    }
    return -1;
}

float TextLayout::caret_x(int idx) const {
    if (lines.empty()) return 0;
    const LayoutLine& l = lines.front();
    for (int g = l.first; g < l.first + l.count; ++g)
        if (glyphs[size_t(g)].index >= idx) return glyphs[size_t(g)].x;
    if (l.count == 0) return l.x;
    const PlacedGlyph& last = glyphs[size_t(l.first + l.count - 1)];
    return last.x + last.advance;
}

int TextLayout::index_at_x(float x) const {
    if (lines.empty()) return 0;
    const LayoutLine& l = lines.front();
    for (int g = l.first; g < l.first + l.count; ++g) {
        const PlacedGlyph& pg = glyphs[size_t(g)];
        if (x < pg.x + pg.advance * 0.5f) return pg.index;
    }
    return l.end;
}

}  // namespace eng::fonts
