/*
 * Builds a modal card that shows the version notes, then sizes it to the screen by hand. _ready
 * creates the controls once and keeps pointers to the ones that change later; fill writes the
 * current version line and notes into them, and apply_size_limits gives the body whatever height
 * the other rows leave over. Opening repeats the fill and the fitting, then resets the scroll a
 * frame later. The buttons read their links again when pressed, and closing goes through the
 * player where there is one.
 */
#include "game/player_screens/announcement_ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/platform/os.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/texture_rect.h"
#include "game/hud/side_buttons.h"
#include "game/hud/ui_widgets.h"
#include "game/netcode/announcement.h"
#include "game/player/player.h"
#include "game/hud/screen_frame.h"

namespace game {

namespace {

using namespace eng::ui;

constexpr Color CARD_FILL{0.1f, 0.11f, 0.15f, 0.97f};
constexpr Color CARD_BORDER{0.85f, 0.7f, 0.35f, 1.0f};
constexpr Color HEADING{1.0f, 0.9f, 0.6f, 1.0f};
constexpr Color VERSION_TEXT{0.72f, 0.75f, 0.82f, 1.0f};
constexpr Color BODY_TEXT{0.92f, 0.93f, 0.96f, 1.0f};
constexpr Color ADDRESS_TEXT{0.55f, 0.6f, 0.7f, 1.0f};
constexpr float BACKDROP_ALPHA = 0.6f;
constexpr float PAD_X = 16;
constexpr int HEADING_FONT = 22;
constexpr int VERSION_FONT = 14;
constexpr int BODY_FONT = 16;
constexpr int ADDRESS_FONT = 12;
constexpr int LINK_FONT = 15;

// The separator belongs to the date: with no date the line ends after the version, with no
// dangling dot.
std::string version_line() {
    std::string line = "版本 " + announcement::version();
    const std::string date = announcement::date();
    if (!date.empty()) line += "\u3000·\u3000" + date;
    return line;
}

// Each button expands and clips its text, so two share the row and a lone one takes all of it, and
// a long text from the settings is cut instead of pushing its neighbour aside.
Button* link_button(Control& parent, const std::string& name, const std::string& text) {
    auto* b = parent.make_child<Button>(name, text);
    ui_widgets::apply_action_button_style(*b);
    b->focus_mode = FocusMode::None;
    b->set_font_size(LINK_FONT);
    b->set_clip_text(true);
    b->set_h_size_flags(SIZE_EXPAND_FILL);
    return b;
}

}  // namespace

// Only the name is set here. The child pointers stay null until _ready has run build.
AnnouncementUI::AnnouncementUI() : eng::ui::Control(NAME) {}

void AnnouncementUI::_ready() {
    eng::ui::Control::_ready();
    hide();
    set_full_rect();
    // The root takes the mouse itself, which is why the backdrop under the card can ignore it.
    mouse_filter = MouseFilter::Stop;
    build();
    resized.connect([this] { apply_size_limits(); }, this);
    apply_size_limits();
}

// The order of creation is the order of the rows on the card. Call it once only: a second call
// would add a second backdrop and card.
void AnnouncementUI::build() {
    auto* backdrop = make_child<ColorRect>("Backdrop", Color(0, 0, 0, BACKDROP_ALPHA));
    backdrop->set_full_rect();
    backdrop->mouse_filter = MouseFilter::Ignore;

    auto* card = make_child<PanelContainer>("Card");
    card_ = card;
    auto style = make_flat_style(CARD_FILL, 12, 2, CARD_BORDER);
    style->content_margin[SIDE_LEFT] = PAD_X;
    style->content_margin[SIDE_RIGHT] = PAD_X;
    // These two paddings are added up again in apply_size_limits, so a margin changed here alone
    // would make the computed card height wrong.
    style->content_margin[SIDE_TOP] = PAD_TOP;
    style->content_margin[SIDE_BOTTOM] = PAD_BOTTOM;
    card->add_theme_stylebox_override("panel", style);
    card->mouse_filter = MouseFilter::Stop;

    column_ = card->make_child<VBoxContainer>("Column");
    // The separation is a whole number while apply_size_limits adds ROW_GAP as a float; a
    // fractional gap would make the two disagree.
    column_->set_separation(int(ROW_GAP));
    column_->mouse_filter = MouseFilter::Pass;

    auto* head = column_->make_child<HBoxContainer>("HeadRow");
    head->mouse_filter = MouseFilter::Pass;
    Label* heading = ui_widgets::add_label(*head, "Heading", "更新公告", HEADING_FONT, HEADING);
    heading->set_h_size_flags(SIZE_EXPAND_FILL);
    heading->set_vertical_alignment(VAlign::Center);
    head->add_child(ui_widgets::make_close_button())->pressed.connect([this] { _on_close_pressed(); }, this);

    version_ = ui_widgets::add_label(*column_, "VersionLine", "", VERSION_FONT, VERSION_TEXT);

    // The bar keeps a gutter of its own, so it never lies over the text.
    scroll_ = column_->make_child<ScrollContainer>("BodyScroll");
    scroll_->horizontal_scroll_mode = ScrollMode::Disabled;
    scroll_->vertical_scroll_mode = ScrollMode::AlwaysShow;
    scroll_->mouse_filter = MouseFilter::Pass;
    scroll_->set_v_size_flags(SIZE_EXPAND_FILL);
    body_ = scroll_->make_child<RichTextLabel>("Body");
    body_->set_bbcode_enabled(true);
    // The label grows to the full height of its text and its own scrolling is off, so BodyScroll
    // is the one place where the notes scroll.
    body_->set_fit_content(true);
    body_->set_autowrap(true);
    body_->scroll_active = false;
    body_->set_h_size_flags(SIZE_EXPAND_FILL);
    body_->set_font_size(BODY_FONT);
    body_->set_default_color(BODY_TEXT);
    body_->mouse_filter = MouseFilter::Pass;

    // Links and addresses come from the settings as they are now; they are built once.
    links_ = column_->make_child<HBoxContainer>("LinkRow");
    links_->set_separation(10);
    links_->mouse_filter = MouseFilter::Pass;
    link_button(*links_, "ForumButton", announcement::forum_link_text())
        ->pressed.connect([this] { _on_forum_pressed(); }, this);
    // The forum button is there even without a link, as its handler has an answer for that case.
    // The group button has none, so it is made only when there is an address.
    if (!announcement::link_url().empty())
        link_button(*links_, "GroupButton", announcement::link_text())
            ->pressed.connect([this] { _on_group_pressed(); }, this);
    for (const auto& [name, url] : {std::pair{"ForumAddress", announcement::forum_link_url()},
                                    std::pair{"GroupAddress", announcement::link_url()}}) {
        if (url.empty()) continue;
        Label* l = ui_widgets::add_label(*column_, name, url, ADDRESS_FONT, ADDRESS_TEXT);
        l->set_horizontal_alignment(HAlign::Center);
        l->set_autowrap_mode(AutowrapMode::Char);
    }

    auto* close = column_->make_child<Button>("CloseButton", "关闭");
    ui_widgets::apply_action_button_style(*close);
    close->focus_mode = FocusMode::None;
    close->pressed.connect([this] { _on_close_pressed(); }, this);

    // Filled before _ready measures the rows, so the version line already has its text when its
    // height is read.
    fill();
}

void AnnouncementUI::fill() {
    version_->set_text(version_line());
    body_->set_text(announcement::body_bbcode());
}

// Gives the body the height left by the other rows, then places the card. At 1280 × 720 the width
// is 1232 clamped to 560, and the height comes to 664 unless the body is at its minimum.
void AnnouncementUI::apply_size_limits() {
    if (!card_) return;
    glm::vec2 screen = get_size();
    // The control can still be without a size when this runs, so the canvas size is tried next.
    if (screen.x <= 0 || screen.y <= 0)
        if (GuiService* gui = GuiService::of(this)) screen = gui->canvas_size();
    if (screen.x <= 0 || screen.y <= 0) screen = {1280, 720};

    const float width = std::clamp(screen.x - 2 * MARGIN_X, CARD_MIN_W, CARD_MAX_W);
    // Every row but the body at its own height, the gaps between the rows, the inner margins.
    float fixed = PAD_TOP + PAD_BOTTOM;
    int rows = 0;
    for (eng::Node* n : column_->children()) {
        auto* row = dynamic_cast<Control*>(n);
        // Hidden rows are skipped whole, so they add neither height nor a gap: five visible rows
        // have four gaps, 32 in all.
        if (!row || !row->is_visible()) continue;
        ++rows;
        if (row != scroll_) fixed += row->get_combined_minimum_size().y;
    }
    fixed += ROW_GAP * float(std::max(0, rows - 1));
    const float body_h = std::max(BODY_MIN_H, screen.y - 2 * MARGIN_Y - fixed);
    scroll_->set_custom_minimum_size({0, body_h});

    // Centred in the screen less the margins and the side buttons' band.
    const float band = screen_frame::right_inset();
    // On the right the band takes the place of the margin. With a band of 100 on a 1280 wide
    // screen the area is 1156, so a 560 wide card starts at 24 + 298 = 322.
    const float area_w = screen.x - MARGIN_X - band;
    const float height = fixed + body_h;
    const float x = MARGIN_X + std::max(0.0f, (area_w - width) / 2);
    // On a screen 300 high with 200 of fixed rows the body keeps its 140, the card is 340 high and
    // the sum gives -20. The floor of 0 keeps the heading and its close button on the screen, and
    // the overflow goes off the bottom.
    const float y = std::max(0.0f, MARGIN_Y + (screen.y - 2 * MARGIN_Y - height) / 2);
    card_->set_position({x, y});
    card_->set_size({width, height});
}

// Needs _ready to have run, since fill writes through version_ and body_ unchecked. It does not
// call show(), although _ready hid the panel, so visibility is the business of other code.
void AnnouncementUI::open_panel() {
    fill();
    apply_size_limits();
    start(scroll_to_top_next_frame());
}

eng::Task AnnouncementUI::scroll_to_top_next_frame() {
    // The body's new height is laid out in the frame after it was filled.
    co_await eng::next_frame();
    scroll_->set_v_scroll(0);
}

// With no link set the player gets a toast instead, or the log gets the line when there is no
// player to show it.
void AnnouncementUI::_on_forum_pressed() {
    const std::string url = announcement::forum_link_url();
    if (!url.empty()) {
        eng::os::open_url(url);
        return;
    }
    if (Player* p = player.get()) p->_show_toast(FORUM_SOON);
    else eng::log::print(std::string("[AnnouncementUI] ") + FORUM_SOON);
}

void AnnouncementUI::_on_group_pressed() {
    const std::string url = announcement::link_url();
    if (!url.empty()) eng::os::open_url(url);
}

// With a player the panel only reports that it is to be closed and does not hide or free itself
// here. Without one nobody would take that report, so it frees itself.
void AnnouncementUI::_on_close_pressed() {
    if (Player* p = player.get()) p->set_announce_open(false);
    else queue_free();
}

}  // namespace game
