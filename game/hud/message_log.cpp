/*
 * Keeps the latest messages and shows them in a fixed set of labels at the bottom of the screen,
 * newest lowest. `add`, `clear_log` and `set_expanded` change the stored state and then call
 * `refresh_rows`, which fills the labels from `entries_`. `layout` sets only sizes and positions,
 * and runs again when the expansion or the canvas size changes. The labels are made once in the
 * constructor and reused, so text and colour are rewritten for each shown row.
 */
#include "game/hud/message_log.h"

#include <algorithm>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box.h"

namespace game {

namespace {

constexpr int ROW_FONT_SIZE = 15;
constexpr int TITLE_FONT_SIZE = 14;
constexpr eng::ui::Color PANEL_BG{0.05f, 0.06f, 0.09f, 0.55f};
constexpr eng::ui::Color PANEL_BORDER{0.0f, 0.0f, 0.0f, 0.6f};
constexpr eng::ui::Color TITLE_COLOR{1.0f, 1.0f, 1.0f, 0.85f};
constexpr eng::ui::Color EMPTY_COLOR{1.0f, 1.0f, 1.0f, 0.7f};

eng::ui::Label* add_label(eng::ui::Control& parent, std::string name, int font_size, eng::ui::Color colour) {
    auto* label = parent.make_child<eng::ui::Label>(std::move(name));
    label->set_font_size(font_size);
    label->set_font_color(colour);
    label->set_clip_text(true);
    label->set_vertical_alignment(eng::ui::VAlign::Center);
    label->mouse_filter = eng::ui::MouseFilter::Ignore;
    return label;
}

}  // namespace

MessageLog::MessageLog() : eng::ui::Control("MessageLog") {
    mouse_filter = eng::ui::MouseFilter::Ignore;

    background_ = make_child<eng::ui::Panel>("Bg");
    background_->add_theme_stylebox_override("panel", eng::ui::make_flat_style(PANEL_BG, 6, 1, PANEL_BORDER));
    background_->mouse_filter = eng::ui::MouseFilter::Ignore;

    title_ = add_label(*this, "Title", TITLE_FONT_SIZE, TITLE_COLOR);
    title_->set_text(TITLE_TEXT);

    toggle_ = make_child<eng::ui::Button>("Toggle", TOGGLE_EXPAND);
    toggle_->set_font_size(12);
    // Without a focus mode, a click on the button leaves the keyboard where it was, say in a text
    // field.
    toggle_->focus_mode = eng::ui::FocusMode::None;
    toggle_->mouse_default_cursor_shape = eng::ui::CursorShape::PointingHand;
    toggle_->pressed.connect([this] { toggle_expanded(); }, this);

    // `layout` and `refresh_rows` index `rows_` up to EXPANDED_ROWS, so they may run only after
    // this loop has filled it.
    for (int i = 0; i < EXPANDED_ROWS; ++i)
        rows_.push_back(add_label(*this, "Row" + std::to_string(i), ROW_FONT_SIZE, COLOR_TEXT));
    placeholder_ = add_label(*this, "Empty", ROW_FONT_SIZE, EMPTY_COLOR);
    placeholder_->set_text(EMPTY_TEXT);

    layout();
    refresh_rows();
}

void MessageLog::_ready() {
    eng::ui::Control::_ready();
    // The panel's width follows the screen: a window made narrower or wider lays it out again.
    if (eng::ui::GuiService* gui = eng::ui::GuiService::of(this))
        gui->canvas_resized.connect([this](glm::vec2) { layout(); }, this);
    layout();
}

// An unknown kind falls back to the plain text colour, so `add` accepts any kind without a check.
eng::ui::Color MessageLog::color_of(std::string_view kind) {
    if (kind == KIND_ITEM) return COLOR_ITEM;
    if (kind == KIND_EXP) return COLOR_EXP;
    if (kind == KIND_LEVEL) return COLOR_LEVEL;
    if (kind == KIND_USE) return COLOR_USE;
    return COLOR_TEXT;
}

void MessageLog::add(std::string_view kind, std::string_view text) {
    if (text.empty()) return;
    entries_.push_back({std::string(kind), std::string(text)});
    // Trims from the front, so the oldest entry goes. The store holds as many entries as there are
    // row labels, whatever the panel's state, so expanding can bring back lines the collapsed view
    // left out.
    if (entries_.size() > size_t(EXPANDED_ROWS)) entries_.erase(entries_.begin(), entries_.end() - EXPANDED_ROWS);
    refresh_rows();
}

void MessageLog::clear_log() {
    entries_.clear();
    refresh_rows();
}

void MessageLog::set_expanded(bool expanded) {
    expanded_ = expanded;
    toggle_->set_text(expanded_ ? TOGGLE_COLLAPSE : TOGGLE_EXPAND);
    layout();
    refresh_rows();
}

eng::Array MessageLog::entries() const {
    eng::Array out;
    for (const Entry& e : entries_) out.push_back(eng::Dict{{"kind", e.kind}, {"text", e.text}});
    return out;
}

std::vector<std::string> MessageLog::texts() const {
    std::vector<std::string> out;
    for (const Entry& e : entries_) out.push_back(e.text);
    return out;
}

int MessageLog::visible_row_count() const {
    return int(std::count_if(rows_.begin(), rows_.end(), [](const eng::ui::Label* r) { return r->is_visible(); }));
}

void MessageLog::refresh_rows() {
    const int count = int(entries_.size());
    // Five entries under a limit of 3 give start 2 and shown 3: the bottom row (k = 0) takes entry
    // 4, the next one up entry 3, then entry 2, and rows with k of 3 or more are hidden.
    const int start = std::max(0, count - visible_limit());
    const int shown = count - start;
    for (int i = 0; i < EXPANDED_ROWS; ++i) {
        eng::ui::Label* row = rows_[size_t(i)];
        const int k = EXPANDED_ROWS - 1 - i;  // counted from the bottom row
        if (k >= shown) {
            row->hide();
            continue;
        }
        const Entry& e = entries_[size_t(start + shown - 1 - k)];
        row->set_text(e.text);
        row->set_font_color(color_of(e.kind));
        row->show();
    }
    placeholder_->set_visible(entries_.empty());
}

void MessageLog::layout() {
    const eng::ui::GuiService* gui = eng::ui::GuiService::of(this);
    const glm::vec2 screen = gui ? gui->canvas_size() : glm::vec2(0.0f);
    // While no canvas size is known the full PANEL_W is used; `_ready` and each resize work the
    // width out again.
    const float width = screen.x > 0.0f ? std::min(PANEL_W, screen.x * MAX_W_RATIO) : PANEL_W;
    const float height = panel_height();
    // Centred at the bottom, BOTTOM_MARGIN above the edge: expanding grows it upward.
    set_anchor(eng::ui::SIDE_LEFT, 0.5f);
    set_anchor(eng::ui::SIDE_RIGHT, 0.5f);
    set_anchor(eng::ui::SIDE_TOP, 1.0f);
    set_anchor(eng::ui::SIDE_BOTTOM, 1.0f);
    set_offset(eng::ui::SIDE_LEFT, -width * 0.5f);
    set_offset(eng::ui::SIDE_RIGHT, width * 0.5f);
    set_offset(eng::ui::SIDE_TOP, -BOTTOM_MARGIN - height);
    set_offset(eng::ui::SIDE_BOTTOM, -BOTTOM_MARGIN);

    background_->set_position({0, 0});
    background_->set_size({width, height});
    title_->set_position({PAD_X, PAD_Y});
    title_->set_size({width - 2 * PAD_X - TOGGLE_W - TITLE_TOGGLE_GAP, HEADER_H});
    toggle_->set_position({width - PAD_X - TOGGLE_W, PAD_Y + (HEADER_H - TOGGLE_H) * 0.5f});
    toggle_->set_size({TOGGLE_W, TOGGLE_H});
    // Every row gets its slot, shown or hidden, counted up from the panel's bottom edge, so
    // `refresh_rows` never has to move a label.
    for (int i = 0; i < EXPANDED_ROWS; ++i) {
        const int k = EXPANDED_ROWS - 1 - i;
        rows_[size_t(i)]->set_position({PAD_X, height - PAD_Y - float(k + 1) * ROW_H});
        rows_[size_t(i)]->set_size({width - 2 * PAD_X, ROW_H});
    }
    // Takes the same slot as the bottom row. The two never show together: the placeholder appears
    // only with no entries, when `refresh_rows` hides every row.
    placeholder_->set_position({PAD_X, height - PAD_Y - ROW_H});
    placeholder_->set_size({width - 2 * PAD_X, ROW_H});
}

}  // namespace game
