/*
 * Turns bracket-tag markup into styled spans and shows them as wrapped, scrollable text with links
 * to click. Setting or appending text parses the whole markup again and marks the cached layout
 * stale; the next size, draw or hit query rebuilds it through layout_at. Each span becomes one
 * text run that carries the span's index, which is how a glyph leads back to its colour, underline
 * and link. The cache does not compare the text, so a change to the spans has to clear
 * cache_valid_, as reparse does. Drawing subtracts scroll_ and link_at adds it, and the two must
 * agree.
 */
#include "engine/ui/rich_text_label.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace eng::ui {

namespace {

// Theme keys longer than a string holds without the heap: made once, not at every draw.
const std::string KEY_FONT_OUTLINE_COLOR = "font_outline_color";
const std::string KEY_NORMAL_FONT_SIZE = "normal_font_size";

struct NamedColor {
    const char* name;
    Color color;
};
// Names must be in lower case here, since parse_color lowers its input before comparing.
constexpr NamedColor NAMED[] = {
    {"white", {1, 1, 1, 1}},        {"black", {0, 0, 0, 1}},           {"red", {1, 0.3f, 0.3f, 1}},
    {"green", {0.3f, 0.9f, 0.4f, 1}}, {"blue", {0.4f, 0.6f, 1, 1}},    {"yellow", {1, 0.9f, 0.3f, 1}},
    {"gray", {0.6f, 0.6f, 0.6f, 1}}, {"grey", {0.6f, 0.6f, 0.6f, 1}}, {"gold", {1, 0.85f, 0.3f, 1}},
    {"orange", {1, 0.6f, 0.2f, 1}},  {"purple", {0.7f, 0.4f, 1, 1}},  {"cyan", {0.3f, 0.9f, 0.9f, 1}},
};

// Tries a hex colour first, then the names in any letter case. On failure `out` is left as it was.
bool parse_color(std::string_view v, Color& out) {
    bool ok = false;
    Color c = color_from_hex(v, &ok);
    if (ok) {
        out = c;
        return true;
    }
    std::string lower;
    // The cast matters: tolower is undefined for a negative char, which a byte of UTF-8 text can
    // be.
    for (char ch : v) lower.push_back(char(std::tolower(static_cast<unsigned char>(ch))));
    for (const NamedColor& n : NAMED)
        if (lower == n.name) {
            out = n.color;
            return true;
        }
    return false;
}

}  // namespace

std::string RichText::plain() const {
    std::string s;
    for (const RichSpan& sp : spans) s += sp.text;
    return s;
}

// Works in one pass: `cur` is the style in force, `pending` the text collected under it, and
// `stack` the tags still open. A tag that is unknown or has a bad argument stays in the text as
// written. For example, a[b]c[/b] gives a plain span "a" and a bold span "c".
RichText parse_rich_text(std::string_view src) {
    RichText out;
    struct Open {
        std::string tag;
        RichSpan state;  // the state before the tag
    };
    std::vector<Open> stack;
    RichSpan cur;
    std::string pending;
    std::string url_text_start;
    // Turns the collected text into a span of the current style, so it has to run before `cur`
    // changes. Text in the same style as the last span is joined to it: a[b][/b]c ends as the
    // single span "ac".
    auto flush = [&] {
        if (pending.empty()) return;
        RichSpan s = cur;
        s.text = std::move(pending);
        // A moved-from string has unspecified contents, so it is emptied explicitly.
        pending.clear();
        if (!out.spans.empty()) {
            RichSpan& last = out.spans.back();
            if (last.bold == s.bold && last.underline == s.underline && last.font_size == s.font_size &&
                last.has_color == s.has_color && last.color == s.color && last.link == s.link) {
                last.text += s.text;
                return;
            }
        }
        out.spans.push_back(std::move(s));
    };

    size_t i = 0;
    while (i < src.size()) {
        if (src[i] != '[') {
            pending.push_back(src[i++]);
            continue;
        }
        size_t close = src.find(']', i + 1);
        // With no closing bracket left, the rest of the source is plain text.
        if (close == std::string_view::npos) {
            pending.append(src.substr(i));
            break;
        }
        std::string_view body = src.substr(i + 1, close - i - 1);
        std::string_view whole = src.substr(i, close - i + 1);
        bool closing = !body.empty() && body[0] == '/';
        if (closing) body.remove_prefix(1);
        std::string_view name = body, arg;
        bool has_arg = false;
        // Splits at the first equals sign only, so a target may hold more of them: [url=page?a=1]
        // gives the argument page?a=1.
        if (size_t eq = body.find('='); eq != std::string_view::npos) {
            name = body.substr(0, eq);
            arg = body.substr(eq + 1);
            has_arg = true;
            // Removes one pair of matching quotes. The length check keeps a lone quote from
            // counting as both ends.
            if (arg.size() >= 2 && (arg.front() == '"' || arg.front() == '\'') && arg.back() == arg.front())
                arg = arg.substr(1, arg.size() - 2);
        }
        std::string tag(name);
        bool known = tag == "b" || tag == "u" || tag == "i" || tag == "color" || tag == "font_size" || tag == "url";

        if (closing) {
            // Closes the innermost open tag of that name; a stray closing tag stays as text.
            int at = -1;
            for (int k = int(stack.size()) - 1; k >= 0; --k)
                if (stack[size_t(k)].tag == tag) {
                    at = k;
                    break;
                }
            if (!known || has_arg || at < 0) {
                pending.append(whole);
            } else {
                if (tag == "url" && cur.link >= 0 && out.links[size_t(cur.link)].empty()) {
                    // [url]target[/url]: the link's text is its target.
                    std::string text;
                    // Inner tags may have split the link's text into several spans, so they are
                    // gathered backwards, each put in front: [url]a[b]c[/b][/url] gets the target
                    // "ac".
                    for (auto it = out.spans.rbegin(); it != out.spans.rend() && it->link == cur.link; ++it) text = it->text + text;
                    text += pending;
                    out.links[size_t(cur.link)] = text;
                }
                flush();
                // Restores the style from before the tag and drops every tag opened since. In
                // [b][u]x[/b]y the y is plain again, and a later [/u] finds nothing open and stays
                // as text. The state is copied before the resize destroys its entry.
                cur = stack[size_t(at)].state;
                stack.resize(size_t(at));
            }
            i = close + 1;
            continue;
        }

        bool ok = known;
        // Changes go to a copy, so a tag that turns out to be invalid leaves the current style
        // alone.
        RichSpan next = cur;
        // [i] is accepted and taken out of the text but changes no style.
        if (tag == "b" || tag == "i" || tag == "u") {
            ok = !has_arg;
            if (tag == "b") next.bold = true;
            if (tag == "u") next.underline = true;
        } else if (tag == "color") {
            ok = has_arg && parse_color(arg, next.color);
            next.has_color = true;
        } else if (tag == "font_size") {
            std::string a(arg);
            char* end = nullptr;
            long n = has_arg ? std::strtol(a.c_str(), &end, 10) : 0;
            // The whole argument must be a number from 1 to 400: "12px" fails because parsing
            // stops at the p, and an empty argument fails because it reads as 0.
            ok = has_arg && end && *end == 0 && n > 0 && n <= 400;
            next.font_size = int(n);
        } else if (tag == "url") {
            // Each [url] gets an index of its own, so neighbouring links to one target stay
            // separate spans. An empty target marks a link whose text will supply it at the
            // closing tag.
            out.links.push_back(has_arg ? std::string(arg) : std::string());
            next.link = int(out.links.size() - 1);
            next.underline = true;
        }
        if (!ok) {
            if (tag == "url") out.links.pop_back();
            pending.append(whole);
            i = close + 1;
            continue;
        }
        // The text before the tag is stored first, so it keeps the old style.
        flush();
        stack.push_back({tag, cur});
        cur = next;
        i = close + 1;
    }
    // Stores what is left; a tag never closed applies to the end of the text.
    flush();
    return out;
}

RichTextLabel::RichTextLabel(std::string name) : Control(std::move(name)) {
    mouse_filter = MouseFilter::Stop;
    clip_contents = true;
}

void RichTextLabel::reparse() {
    if (bbcode_) {
        parsed_ = parse_rich_text(markup_);
    } else {
        parsed_ = RichText{};
        // Without markup everything is one unstyled span, so brackets show as typed.
        parsed_.spans.push_back(RichSpan{markup_});
    }
    cache_valid_ = false;
    update_minimum_size();
}

void RichTextLabel::set_bbcode_enabled(bool on) {
    bbcode_ = on;
    reparse();
}

void RichTextLabel::set_text(std::string markup) {
    markup_ = std::move(markup);
    scroll_ = 0;
    reparse();
}

// Parses everything again, so a tag opened in one call can be closed in a later one. The cost
// grows with the whole text, and unlike set_text it keeps the scroll position.
void RichTextLabel::append_text(std::string_view markup) {
    markup_ += markup;
    reparse();
}

void RichTextLabel::clear() { set_text({}); }

void RichTextLabel::set_fit_content(bool on) {
    fit_content_ = on;
    update_minimum_size();
}

void RichTextLabel::set_autowrap(bool on) {
    autowrap_ = on;
    cache_valid_ = false;
    update_minimum_size();
}

void RichTextLabel::set_font_size(int normal, int bold) {
    add_theme_font_size_override("normal_font_size", normal);
    // A bold size of 0 or less follows the normal size. The layout cache compares both sizes, so
    // it need not be cleared here.
    add_theme_font_size_override("bold_font_size", bold > 0 ? bold : normal);
}

std::vector<fonts::TextRun> RichTextLabel::runs() const {
    int normal = get_theme_font_size(KEY_NORMAL_FONT_SIZE);
    int bold = get_theme_font_size("bold_font_size");
    std::vector<fonts::TextRun> out;
    for (size_t i = 0; i < parsed_.spans.size(); ++i) {
        const RichSpan& s = parsed_.spans[i];
        // A size set by a tag wins over the theme's bold and normal sizes.
        int size = s.font_size > 0 ? s.font_size : (s.bold ? bold : normal);
        out.push_back({s.text, {size, s.bold}, int(i)});
    }
    return out;
}

// Lays the text out again only when the cache was cleared or the width or a theme font size
// differs. The result refers to the cache itself, so a later call that rebuilds it changes what an
// earlier caller holds.
const fonts::TextLayout& RichTextLabel::layout_at(float width) const {
    int normal = get_theme_font_size(KEY_NORMAL_FONT_SIZE), bold = get_theme_font_size("bold_font_size");
    if (!cache_valid_ || cache_width_ != width || cache_size_ != normal || cache_bold_size_ != bold) {
        fonts::LayoutOptions o;
        o.width = width;
        o.wrap = autowrap_ && width > 1 ? fonts::Wrap::Word : fonts::Wrap::None;
        o.align = horizontal_alignment == HAlign::Center ? fonts::HAlign::Center
                  : horizontal_alignment == HAlign::Right ? fonts::HAlign::Right
                                                          : fonts::HAlign::Left;
        o.line_spacing = float(get_theme_constant("line_spacing"));
        cache_ = fonts::layout(runs(), o);
        cache_valid_ = true;
        cache_width_ = width;
        cache_size_ = normal;
        cache_bold_size_ = bold;
    }
    return cache_;
}

Rect2 RichTextLabel::text_area() const {
    Rect2 r({0, 0}, get_size());
    StyleBoxPtr s = get_theme_stylebox("normal");
    if (!s) return r;
    Rect2 in = s->content_rect(r);
    // Padding larger than the control would give a negative size.
    in.size = glm::max(in.size, glm::vec2(0));
    return in;
}

const fonts::TextLayout& RichTextLabel::text_layout() const {
    float w = text_area().size.x;
    // Until the control has a usable width, 0 is passed, which lays the text out without wrapping.
    return layout_at(w > 1 ? w : 0);
}

int RichTextLabel::get_line_count() const { return int(text_layout().lines.size()); }
float RichTextLabel::get_content_height() const { return text_layout().height; }

glm::vec2 RichTextLabel::_get_minimum_size() const {
    StyleBoxPtr s = get_theme_stylebox("normal");
    glm::vec2 m = s ? s->minimum_size() : glm::vec2(0);
    if (fit_content_) {
        m.y += std::ceil(text_layout().height);
        // Wrapped text adapts to the width it is given, so only unwrapped text asks for one.
        if (!autowrap_) m.x += std::ceil(text_layout().width);
    }
    return m;
}

void RichTextLabel::_resized() {
    cache_valid_ = false;
    // The height of wrapped text depends on the width, so a resize can change the minimum size as
    // well.
    if (fit_content_) update_minimum_size();
    float max = std::max(0.0f, get_content_height() - text_area().size.y);
    // A wider control can shorten the text and leave the old offset past its end. With content 300
    // high in an area of 100, an offset of 250 becomes 200.
    scroll_ = std::clamp(scroll_, 0.0f, max);
}

void RichTextLabel::scroll_to_line(int line) {
    const fonts::TextLayout& l = text_layout();
    if (l.lines.empty()) {
        scroll_ = 0;
    } else {
        line = std::clamp(line, 0, int(l.lines.size()) - 1);
        float max = std::max(0.0f, l.height - text_area().size.y);
        // Lines near the end stop where the text's bottom meets the area's bottom, so no blank
        // space shows below.
        scroll_ = std::min(l.lines[size_t(line)].top, max);
    }
    queue_redraw();
}

int RichTextLabel::link_at(glm::vec2 local) const {
    const fonts::TextLayout& l = text_layout();
    // Converts to the text's own coordinates: with the area starting at y = 8 and 40 scrolled
    // away, a point at y = 20 looks up y = 52.
    int g = l.glyph_at(local - text_area().position + glm::vec2(0, scroll_));
    if (g < 0) return -1;
    int span = l.glyphs[size_t(g)].run;
    return parsed_.spans[size_t(span)].link;
}

void RichTextLabel::_gui_input(InputEvent& e) {
    PointerInfo p = pointer_of(e);
    if (e.kind == InputEvent::Kind::MouseWheel && scroll_active && !fit_content_) {
        float max = std::max(0.0f, get_content_height() - text_area().size.y);
        float before = scroll_;
        scroll_ = std::clamp(scroll_ - static_cast<MouseWheelEvent&>(e).delta.y * 40.0f, 0.0f, max);
        // At either end the offset does not change and the wheel event is left unaccepted.
        if (scroll_ != before) {
            queue_redraw();
            accept_event();
        }
        return;
    }
    if (p.action == PointerInfo::Action::Press && p.button == 1) {
        pressed_link_ = link_at(p.position);
        swipe_finger_ = p.finger;
    } else if (p.action == PointerInfo::Action::Move && p.held && scroll_active && !fit_content_ && p.finger >= 0) {
        float max = std::max(0.0f, get_content_height() - text_area().size.y);
        if (max > 0) {
            scroll_ = std::clamp(scroll_ - p.relative.y, 0.0f, max);
            // A swipe that scrolls cancels the pressed link, so lifting the finger does not open
            // it.
            pressed_link_ = -1;
            queue_redraw();
            accept_event();
        }
    } else if (p.action == PointerInfo::Action::Release && p.button == 1) {
        int link = link_at(p.position);
        // Press and release must hit the same link, so sliding off it before letting go cancels
        // the click.
        if (link >= 0 && link == pressed_link_) meta_clicked.emit(parsed_.links[size_t(link)]);
        pressed_link_ = -1;
    }
}

void RichTextLabel::_draw(Canvas& c) {
    StyleBoxPtr s = get_theme_stylebox("normal");
    Rect2 r({0, 0}, get_size());
    if (s) s->draw(c, r);
    const fonts::TextLayout& l = text_layout();
    Color def = get_theme_color("default_color");
    std::vector<Color> colors;
    // One colour per span, in span order, because a glyph's run number indexes this list.
    for (const RichSpan& sp : parsed_.spans) colors.push_back(sp.has_color ? sp.color : def);
    glm::vec2 at = text_area().position + glm::vec2(0, -scroll_);
    c.draw_text(l, at, colors, get_theme_constant("outline_size"), get_theme_color(KEY_FONT_OUTLINE_COLOR));
    // Underlines under [u] and [url] runs, one segment per glyph run on each line.
    for (const fonts::LayoutLine& line : l.lines) {
        for (int g = line.first; g < line.first + line.count; ++g) {
            const fonts::PlacedGlyph& pg = l.glyphs[size_t(g)];
            const RichSpan& sp = parsed_.spans[size_t(pg.run)];
            if (!sp.underline) continue;
            // Sits two pixels below the baseline, on a whole pixel. Each piece is as wide as its
            // glyph's advance, so neighbouring pieces join into one line.
            float y = std::round(at.y + pg.baseline + 2);
            c.draw_rect(Rect2(at.x + pg.x, y, pg.advance, 1), colors[size_t(pg.run)]);
        }
    }
}

}  // namespace eng::ui
