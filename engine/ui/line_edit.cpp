/*
 * Edits one line of text held as code points, with the caret and both selection ends as indices
 * into them, not byte offsets. Typed and pasted text meets in `insert_text_at_caret`, which
 * filters it and applies the length limit. Edits made there or by keys end in `changed()`, which
 * emits `text_changed`; `set_text` and `set_max_length` emit nothing. Unfinished input method text
 * stays apart in `composing_` and is merged for display by `shown()`. Drawing also updates
 * `scroll_x_`, which pointer presses read back.
 */
#include "engine/ui/line_edit.h"

#include <cmath>

#include <SDL_keycode.h>

#include "engine/core/utf8.h"
#include "engine/ui/gui.h"

namespace eng::ui {

LineEdit::LineEdit(std::string name) : Control(std::move(name)) {
    focus_mode = FocusMode::All;
    mouse_filter = MouseFilter::Stop;
    mouse_default_cursor_shape = CursorShape::IBeam;
    focus_entered.connect([this] { on_focus(); });
    focus_exited.connect([this] {
        // A composition not yet committed is dropped with the focus and never enters the text; the
        // selection stays.
        composing_.clear();
        queue_redraw();
    });
}

void LineEdit::on_focus() {
    if (select_all_on_focus) select_all();
    queue_redraw();
}

std::string LineEdit::get_text() const { return utf8::from_code_points(text_); }

// Emits no signal, so a `text_changed` handler can call it without setting itself off again. The
// input filters of `insert_text_at_caret` don't run here; the length limit does.
void LineEdit::set_text(std::string_view text) {
    text_ = utf8::code_points(text);
    if (max_length_ > 0 && int(text_.size()) > max_length_) text_.resize(size_t(max_length_));
    caret_ = int(text_.size());
    sel_from_ = sel_to_ = 0;
    queue_redraw();
}

void LineEdit::set_max_length(int chars) {
    // Zero or less means no limit.
    max_length_ = std::max(0, chars);
    if (max_length_ > 0 && int(text_.size()) > max_length_) {
        text_.resize(size_t(max_length_));
        // The caret must not point past the cut text, as the next insert uses it as a position:
        // with the caret at 8, a limit of 5 moves it to 5.
        caret_ = std::min(caret_, max_length_);
        sel_from_ = sel_to_ = 0;
    }
    queue_redraw();
}

// Call this after text, caret and selection are settled, since handlers may read or replace the
// text.
void LineEdit::changed() {
    queue_redraw();
    text_changed.emit(get_text());
}

void LineEdit::select_all() {
    sel_from_ = 0;
    sel_to_ = int(text_.size());
    caret_ = sel_to_;
    queue_redraw();
}

void LineEdit::deselect() {
    sel_from_ = sel_to_ = 0;
    queue_redraw();
}

std::string LineEdit::get_selected_text() const {
    // `sel_from_` is where the selection began and may be the larger one, when it was extended to
    // the left.
    int a = std::min(sel_from_, sel_to_), b = std::max(sel_from_, sel_to_);
    return utf8::from_code_points(std::u32string_view(text_).substr(size_t(a), size_t(b - a)));
}

// Emits nothing, so that replacing a selection counts as one change; callers follow it with
// `changed()`. A selection from 5 back to 2 erases three characters and leaves the caret at 2.
void LineEdit::delete_selection() {
    if (!has_selection()) return;
    int a = std::min(sel_from_, sel_to_), b = std::max(sel_from_, sel_to_);
    text_.erase(size_t(a), size_t(b - a));
    caret_ = a;
    sel_from_ = sel_to_ = 0;
}

void LineEdit::insert_text_at_caret(std::string_view text) {
    std::u32string add = utf8::code_points(text);
    std::erase_if(add, [this](char32_t c) { return c < 0x20 || c == 0x7F || (digits_only && (c < U'0' || c > U'9')); });
    // Remembered because `delete_selection` clears the selection, and its removal is a change even
    // when nothing gets inserted.
    bool had = has_selection();
    delete_selection();
    std::u32string dropped;
    if (max_length_ > 0) {
        // Counted after the selection is gone, so its room is free again. With a limit of 5,
        // "hello" with two characters selected and "abc" inserted, the room is 2: "ab" goes in and
        // "c" is reported as rejected.
        int room = std::max(0, max_length_ - int(text_.size()));
        if (int(add.size()) > room) {
            dropped = add.substr(size_t(room));
            add.resize(size_t(room));
        }
    }
    text_.insert(size_t(caret_), add);
    caret_ += int(add.size());
    if (!add.empty() || had) changed();
    if (!dropped.empty()) text_change_rejected.emit(utf8::from_code_points(dropped));
}

void LineEdit::clear() {
    bool had = !text_.empty();
    text_.clear();
    caret_ = 0;
    sel_from_ = sel_to_ = 0;
    composing_.clear();
    if (had) changed();
    queue_redraw();
}

void LineEdit::paste() {
    if (!editable) return;
    GuiService* g = gui();
    if (!g || !g->get_clipboard) return;
    std::string s = g->get_clipboard();
    // One line: trailing breaks go, inner ones become spaces.
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    std::string clean;
    // Inner breaks must become spaces here, as the insert would drop them as control characters
    // and join the words: "ab\r\ncd\n" gives "ab cd". Going by bytes is fine, since UTF-8 never
    // uses these values inside a longer character.
    for (char ch : s) {
        if (ch == '\r') continue;
        clean.push_back(ch == '\n' ? ' ' : ch);
    }
    insert_text_at_caret(clean);
}

void LineEdit::copy() const {
    if (secret || !has_selection()) return;
    if (GuiService* g = gui(); g && g->set_clipboard) g->set_clipboard(get_selected_text());
}

void LineEdit::cut() {
    // Repeats the guards of `copy()`, which returns silently: without them a secret field would
    // lose its text with nothing put on the clipboard.
    if (!editable || secret || !has_selection()) return;
    copy();
    delete_selection();
    changed();
}

void LineEdit::set_caret_column(int column) {
    caret_ = std::clamp(column, 0, int(text_.size()));
    queue_redraw();
}

std::u32string LineEdit::shown() const {
    // One bullet per code point keeps `caret_` a valid index into the masked string too.
    std::u32string s = secret ? std::u32string(text_.size(), U'•') : text_;
    if (!composing_.empty()) s.insert(size_t(caret_), utf8::code_points(composing_));
    return s;
}

Rect2 LineEdit::text_area() const {
    StyleBoxPtr s = get_theme_stylebox("normal");
    Rect2 r = s ? s->content_rect(Rect2({0, 0}, get_size())) : Rect2({0, 0}, get_size());
    // The button's room is kept even while the field is empty and shows no button, so the text
    // area doesn't change with the first character.
    if (clear_button_enabled) r.size.x = std::max(0.0f, r.size.x - clear_button_rect().size.x);
    return r;
}

Rect2 LineEdit::clear_button_rect() const {
    // At font size 20 the cross gets 24 units plus a margin of 4: the rightmost 28 units of the
    // field, at full height.
    float w = std::round(get_theme_font_size("font_size") * 1.2f);
    return Rect2(get_size().x - w - 4, 0, w + 4, get_size().y);
}

glm::vec2 LineEdit::_get_minimum_size() const {
    StyleBoxPtr s = get_theme_stylebox("normal");
    glm::vec2 m = s ? s->minimum_size() : glm::vec2(0);
    fonts::FontMetrics fm = fonts::FontLibrary::instance().metrics(font());
    m.y += std::ceil(fm.line_height);
    // Room for four font sizes, whatever the text is, so typing never changes the minimum size and
    // edits need just a redraw.
    m.x += std::ceil(get_theme_font_size("font_size") * 4.0f);
    return m;
}

void LineEdit::_gui_input(InputEvent& e) {
    if (e.kind == InputEvent::Kind::Text) {
        auto& t = static_cast<TextInputEvent&>(e);
        if (!editable) return;
        // Committed text ends the composition and is inserted; an event without it replaces the
        // preview, and an empty `composing` clears it.
        if (!t.text.empty()) {
            composing_.clear();
            insert_text_at_caret(t.text);
        } else if (!digits_only) {
            composing_ = t.composing;
            queue_redraw();
        }
        accept_event();
        return;
    }
    if (e.kind == InputEvent::Kind::Key) {
        auto& k = static_cast<KeyEvent&>(e);
        if (!k.pressed || !has_focus()) return;
        int n = int(text_.size());
        auto move = [&](int to) {
            to = std::clamp(to, 0, n);
            if (k.shift) {
                // The first shifted move anchors the selection at the old caret and later ones
                // move just the other end: from 3, two steps right give 3 to 4, then 3 to 5.
                if (!has_selection()) sel_from_ = caret_;
                sel_to_ = to;
            } else {
                sel_from_ = sel_to_ = 0;
            }
            caret_ = to;
            queue_redraw();
        };
        bool handled = true;
        switch (k.keycode) {
            case SDLK_LEFT: move(caret_ - 1); break;
            case SDLK_RIGHT: move(caret_ + 1); break;
            case SDLK_HOME: move(0); break;
            case SDLK_END: move(n); break;
            case SDLK_BACKSPACE:
                // A read-only field still counts the key as handled, so it is accepted without an
                // edit.
                if (!editable) break;
                if (has_selection()) {
                    delete_selection();
                    changed();
                } else if (caret_ > 0) {
                    text_.erase(size_t(caret_ - 1), 1);
                    --caret_;
                    changed();
                }
                break;
            case SDLK_DELETE:
                if (!editable) break;
                if (has_selection()) {
                    delete_selection();
                    changed();
                } else if (caret_ < n) {
                    text_.erase(size_t(caret_), 1);
                    changed();
                }
                break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                text_submitted.emit(get_text());
                // Enter ends the typing: the keys go back to the game, whatever the submit did.
                if (has_focus()) release_focus();
                break;
            case SDLK_a:
                if (k.ctrl) select_all();
                else handled = false;
                break;
            case SDLK_c:
                if (k.ctrl) copy();
                else handled = false;
                break;
            case SDLK_x:
                if (k.ctrl) cut();
                else handled = false;
                break;
            case SDLK_v:
                if (k.ctrl) paste();
                else handled = false;
                break;
            case SDLK_ESCAPE: release_focus(); break;
            default: handled = false;
        }
        // Printable keys arrive as text input; keep them from reaching the game's key handlers.
        if (handled || (k.keycode >= 32 && k.keycode < 127 && !k.ctrl)) accept_event();
        return;
    }
    PointerInfo p = pointer_of(e);
    if (p.action == PointerInfo::Action::Press && p.button == 1) {
        if (clear_button_enabled && !text_.empty() && clear_button_rect().has_point(p.position)) {
            // Clearing waits for the release, so sliding off the button before letting go cancels
            // it.
            pressing_clear_ = true;
        } else {
            fonts::TextLayout l = fonts::layout(utf8::from_code_points(shown()), font());
            Rect2 area = text_area();
            set_caret_column(l.index_at_x(p.position.x - area.position.x + scroll_x_));
            // Comes after the caret is placed, because `select_all` moves it to the end of the
            // text.
            if (p.double_click) select_all();
            else deselect();
        }
        accept_event();
    } else if (p.action == PointerInfo::Action::Release && p.button == 1) {
        if (pressing_clear_ && clear_button_rect().has_point(p.position)) clear();
        pressing_clear_ = false;
        accept_event();
    }
}

void LineEdit::_draw(Canvas& c) {
    Rect2 r({0, 0}, get_size());
    StyleBoxPtr s = get_theme_stylebox(editable ? "normal" : "read_only");
    if (!s) s = get_theme_stylebox("normal");
    if (s) s->draw(c, r);
    if (has_focus())
        if (StyleBoxPtr f = get_theme_stylebox("focus")) f->draw(c, r);
    Rect2 area = text_area();
    fonts::FontSpec f = font();
    fonts::FontMetrics fm = fonts::FontLibrary::instance().metrics(f);
    float y = area.position.y + std::floor((area.size.y - fm.line_height) * 0.5f);

    // The placeholder gives way as soon as a composition starts, before any text is committed.
    if (text_.empty() && composing_.empty()) {
        if (!placeholder_text.empty()) {
            fonts::TextLayout l = fonts::layout(placeholder_text, f);
            float x = area.position.x;
            if (alignment == HAlign::Center) x += std::floor((area.size.x - l.width) * 0.5f);
            if (alignment == HAlign::Right) x += area.size.x - l.width;
            c.draw_text(l, {x, y}, {get_theme_color("font_placeholder_color")});
        }
    }
    std::u32string shown_text = shown();
    fonts::TextLayout l = fonts::layout(utf8::from_code_points(shown_text), f);
    // The caret is drawn behind the composition: at index 2 with three composing characters it
    // shows at 5, while `caret_` stays 2.
    int caret_shown = caret_ + int(utf8::length(composing_));
    float caret_x = l.caret_x(caret_shown);
    // Keep the caret in view.
    if (caret_x - scroll_x_ > area.size.x - 2) scroll_x_ = caret_x - area.size.x + 2;
    if (caret_x - scroll_x_ < 0) scroll_x_ = caret_x;
    if (l.width <= area.size.x) scroll_x_ = 0;
    float x0 = area.position.x - scroll_x_;
    // Alignment applies when the whole text fits; a longer one is placed by the scroll alone.
    if (l.width <= area.size.x) {
        if (alignment == HAlign::Center) x0 += std::floor((area.size.x - l.width) * 0.5f);
        if (alignment == HAlign::Right) x0 += area.size.x - l.width;
    }
    // Drawn before the text, so the glyphs stay readable on top of the selection colour.
    if (has_selection()) {
        int a = std::min(sel_from_, sel_to_), b = std::max(sel_from_, sel_to_);
        float xa = l.caret_x(a), xb = l.caret_x(b);
        c.draw_rect(Rect2(x0 + xa, y, xb - xa, fm.line_height), get_theme_color("selection_color"));
    }
    Color fc = get_theme_color(editable ? "font_color" : "font_disabled_color");
    c.draw_text(l, {x0, y}, {fc});
    if (!composing_.empty()) {
        float xa = l.caret_x(caret_), xb = l.caret_x(caret_shown);
        // Underlines the composing part, 2 units below the baseline, to set it off from committed
        // text.
        c.draw_rect(Rect2(x0 + xa, std::round(y + fm.ascent + 2), xb - xa, 1), fc);
    }
    if (has_focus() && editable) c.draw_rect(Rect2(std::round(x0 + caret_x), y, 1.5f, fm.line_height), get_theme_color("caret_color"));
    // The same condition as in the press handling, so the button can be pressed just when its
    // cross is visible.
    if (clear_button_enabled && !text_.empty()) {
        Rect2 b = clear_button_rect();
        fonts::TextLayout x = fonts::layout("✕", f);
        c.draw_text(x, b.position + glm::floor((b.size - glm::vec2(x.width, x.height)) * 0.5f), {get_theme_color("font_placeholder_color")});
    }
}

}  // namespace eng::ui
