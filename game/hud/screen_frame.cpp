/*
 * Works out how much of the view a screen may use, shrinks a screen that reaches beyond it, and
 * builds the nodes that screens are framed with. free_area gives the room and fit_screen measures
 * the laid-out controls against it through widen_by_reach, then applies a scale with set_fit. What
 * must be remembered between calls is kept as metadata on the screen itself: the view it was last
 * fitted to, and whether its frame covers the launcher. The builders return plain pointers to
 * nodes that belong to the screen's tree.
 */
#include "game/hud/screen_frame.h"

#include <glm/vector_relational.hpp>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/var.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "game/hud/action_buttons.h"
#include "game/hud/side_buttons.h"
#include "game/hud/ui_widgets.h"

namespace game::screen_frame {

namespace {

/// The screens the action panel stays above whatever is dragged, by their rows.
constexpr std::array<std::string_view, 1> UNDER_ACTION_PANEL = {"WorldMapUI"};
/// Room left between a screen and the action panel beside it.
constexpr float PANEL_GAP = 8.0f;
/// The view a screen was last fitted to.
constexpr const char* FIT_META = "hud_fit_view";
/// Marks a screen whose frame keeps no band for the launcher.
constexpr const char* COVERS_LAUNCHER_META = "frame_covers_launcher";
/// How many levels under a screen its reach is looked for.
constexpr int REACH_DEPTH = 4;
constexpr int CELL_GAP = 4;

/// A panel's fill drawn whole: the screens lie over the banner and the HUD's widgets.
eng::ui::Color opaque(eng::ui::Color fill) { return {fill.r, fill.g, fill.b, 1.0f}; }

// Only the part left of the band is divided by the scale. With a 960x540 view, an inset of 60 and
// a scale of 0.75, the layout is 900 / 0.75 + 60 = 1260 by 720, so the right and bottom offsets
// are 300 and 180. The 1200 units left of the band are drawn 900 wide, which is exactly the free
// width. At scale 1 both offsets return to zero. The scale is a divisor and must be above zero.
void set_fit(eng::ui::Control& screen, glm::vec2 view, float inset, float scale) {
    screen.set_scale({scale, scale});
    screen.set_anchors_preset(eng::ui::LayoutPreset::FullRect);
    // Laid out on a larger view and drawn shrunk into the real one, the band kept at its size.
    const glm::vec2 logical((view.x - inset) / scale + inset, view.y / scale);
    for (eng::ui::Side side : {eng::ui::SIDE_LEFT, eng::ui::SIDE_TOP}) screen.set_offset(side, 0.0f);
    screen.set_offset(eng::ui::SIDE_RIGHT, logical.x - view.x);
    screen.set_offset(eng::ui::SIDE_BOTTOM, logical.y - view.y);
}

}  // namespace

// ---- the room ---------------------------------------------------------------------------------

bool under_action_panel(std::string_view row_key) {
    return std::find(UNDER_ACTION_PANEL.begin(), UNDER_ACTION_PANEL.end(), row_key) != UNDER_ACTION_PANEL.end();
}

// Rounded up to a whole unit, so that a fractional band is never partly covered.
float right_inset() { return std::ceil(SideButtons::PANEL_BAND); }

eng::ui::Rect2 free_area(glm::vec2 view, std::string_view row_key, float min_width) {
    eng::ui::Rect2 area({0.0f, 0.0f}, {std::max(0.0f, view.x - right_inset()), view.y});
    if (!under_action_panel(row_key)) return area;
    // The panel narrows the area only if enough is left. With its box at 1000 the candidate width
    // is 992: a min_width of 900 accepts it, while 1000 rejects it and keeps the width beside the
    // band. Taking the smaller of the two widths means this step never widens the area.
    const float panel_left = ActionButtons::geometry(view).box.position.x - PANEL_GAP;
    if (panel_left >= min_width) area.size.x = std::min(area.size.x, std::max(0.0f, panel_left));
    return area;
}

// The caller starts with `any` false, so the first counted rectangle replaces `out` instead of
// being merged with an empty one at the origin. Top-level and hidden controls are skipped with
// everything under them, and so are children that are not controls.
void widen_by_reach(const eng::ui::Control& c, glm::vec2 origin, glm::vec2 cover, int depth, eng::ui::Rect2& out,
                    bool& any) {
    for (const eng::Node* n : c.children()) {
        const auto* child = dynamic_cast<const eng::ui::Control*>(n);
        if (!child || child->top_level || !child->is_visible()) continue;
        const eng::ui::Rect2 r(origin + child->get_position(), child->get_size() * child->get_scale());
        // A full-size control would make every screen seem to fill its view, whatever it really
        // shows. The half unit absorbs rounding in the layout.
        const bool whole = r.position == glm::vec2(0.0f) && glm::all(glm::greaterThanEqual(r.size + 0.5f, cover));
        if (!whole) {
            const glm::vec2 lo = any ? glm::min(out.position, r.position) : r.position;
            const glm::vec2 hi = any ? glm::max(out.end(), r.end()) : r.end();
            out = eng::ui::Rect2(lo, hi - lo);
            any = true;
        }
        // A scaled child is counted by its scaled size but not entered, because the positions
        // below it are added up without any scale.
        if (depth > 1 && !child->clip_contents && child->get_scale() == glm::vec2(1.0f))
            widen_by_reach(*child, r.position, cover, depth - 1, out, any);
    }
}

// Safe to repeat for the same view: the metadata stops the scale being reset each time, and the
// loop can only shrink the screen further. Growing back therefore depends on the reset below,
// after a new view or forget_fit.
void fit_screen(eng::ui::Control& screen, glm::vec2 view, const eng::ui::Rect2& free) {
    eng::ui::GuiService* gui = eng::ui::GuiService::of(&screen);
    if (!gui || view.x <= 0 || view.y <= 0) return;
    const float inset = std::max(0.0f, view.x - free.end().x);
    // A new view or a new opening starts from the screen's own size.
    const eng::Var fitted = screen.get_meta(FIT_META);
    // Width and height are packed into one number: 1280x720 becomes 128000720. Fractions are cut
    // off, so a change of less than a unit may not count as a new view.
    const eng::Var key(int64_t(view.x) * 100000 + int64_t(view.y));
    if (fitted != key) {
        screen.set_meta(FIT_META, key);
        if (screen.get_scale() != glm::vec2(1.0f)) set_fit(screen, view, inset, 1.0f);
    }
    // The screens are made for the design view: there they keep their own size.
    if (view.x >= DESIGN_VIEW.x && view.y >= DESIGN_VIEW.y) return;
    // Each set_fit changes the layout size, and controls that stretch may then reach further, so
    // the result is laid out and measured again, up to four times.
    for (int pass = 0; pass < 4; ++pass) {
        gui->ensure_layout();
        eng::ui::Rect2 reach;
        bool any = false;
        widen_by_reach(screen, glm::vec2(0.0f), screen.get_size(), REACH_DEPTH, reach, any);
        if (!any) return;
        const glm::vec2 room(screen.get_size().x - inset, screen.get_size().y);
        // Content left of or above zero adds to the need: a reach from -20 to 1200 needs 1220.
        const glm::vec2 need(reach.end().x - std::min(0.0f, reach.position.x), reach.end().y - std::min(0.0f, reach.position.y));
        // For a 960x540 view with an inset of 60, the room is 900x540. A need of 1200x600 gives
        // the smaller of 0.75 and 0.9, so 0.75. If the need stays the same, the next pass has a
        // room of 1200x720 and stops.
        const float ratio = std::min({1.0f, room.x / std::max(1.0f, need.x), room.y / std::max(1.0f, need.y)});
        if (ratio >= 0.999f) return;
        // The ratio was measured in the present layout, so it multiplies the present scale.
        // Rounding down to hundredths keeps the result from being slightly too large.
        const float scale = std::max(MIN_FIT_SCALE, std::floor(screen.get_scale().x * ratio * 100.0f) / 100.0f);
        // Stops once no smaller scale is possible, as at MIN_FIT_SCALE, even if the content still
        // reaches out.
        if (scale >= screen.get_scale().x) return;
        set_fit(screen, view, inset, scale);
    }
}

void forget_fit(eng::ui::Control& screen) {
    if (screen.has_meta(FIT_META)) screen.remove_meta(FIT_META);
}

// ---- the frame --------------------------------------------------------------------------------

bool covers_launcher(const eng::ui::Control& screen) { return screen.has_meta(COVERS_LAUNCHER_META); }

void make_full_view(eng::ui::Control& screen) {
    screen.hide();
    screen.set_full_rect();
    screen.mouse_filter = eng::ui::MouseFilter::Stop;
}

Frame add_frame(eng::ui::Control& screen, std::string title, const Look& look) {
    using namespace eng::ui;
    auto* backdrop = screen.make_child<ColorRect>("Backdrop", Color(0, 0, 0, look.backdrop_alpha));
    backdrop->set_full_rect();
    backdrop->mouse_filter = MouseFilter::Ignore;

    // The launcher's band stays free, so that the bag and the skills stay one press away.
    const bool centred = look.card_size.x > 0 || look.card_size.y > 0;
    Frame frame;
    frame.room = centred ? screen.make_child<Control>("Room") : screen.make_child<PanelContainer>("Frame");
    frame.room->set_full_rect();
    frame.room->set_offset(SIDE_LEFT, look.margin.x);
    frame.room->set_offset(SIDE_TOP, look.margin.y);
    frame.room->set_offset(SIDE_BOTTOM, -look.margin.y);
    frame.room->set_offset(SIDE_RIGHT, look.keeps_band ? -right_inset() : -look.margin.x);
    if (!look.keeps_band) screen.set_meta(COVERS_LAUNCHER_META, true);
    if (centred) {
        frame.room->mouse_filter = MouseFilter::Ignore;
        auto* centre = frame.room->make_child<CenterContainer>("Centre");
        centre->set_full_rect();
        centre->mouse_filter = MouseFilter::Ignore;
        frame.panel = centre->make_child<PanelContainer>("Frame");
        frame.panel->set_custom_minimum_size(look.card_size);
    } else {
        // The cast holds because, without a card size, the room was itself created as a
        // PanelContainer above.
        frame.panel = static_cast<PanelContainer*>(frame.room);
    }
    auto style = make_flat_style(opaque(look.fill), 10, 2, look.border);
    style->set_content_margin_all(look.padding);
    frame.panel->add_theme_stylebox_override("panel", style);
    frame.panel->mouse_filter = MouseFilter::Stop;

    frame.column = add_column(*frame.panel, "Outer", look.column_gap);
    frame.title_row = add_row(*frame.column, "TitleRow", look.title_gap);
    frame.title = ui_widgets::add_label(*frame.title_row, "Title", std::move(title), look.title_font, look.title_color);
    return frame;
}

// Unlike the frame's panel, a card keeps the alpha of its fill, so a translucent card shows the
// frame behind it.
eng::ui::PanelContainer* add_card(eng::ui::Control& parent, const char* name, eng::ui::Color fill, eng::ui::Color border,
                                  float padding) {
    auto* card = parent.make_child<eng::ui::PanelContainer>(name);
    auto style = eng::ui::make_flat_style(fill, 6, 1, border);
    style->set_content_margin_all(padding);
    card->add_theme_stylebox_override("panel", style);
    card->mouse_filter = eng::ui::MouseFilter::Pass;
    return card;
}

eng::ui::VBoxContainer* add_column(eng::ui::Control& parent, const char* name, int separation) {
    auto* box = parent.make_child<eng::ui::VBoxContainer>(name);
    box->set_separation(separation);
    box->mouse_filter = eng::ui::MouseFilter::Pass;
    return box;
}

eng::ui::HBoxContainer* add_row(eng::ui::Control& parent, const char* name, int separation) {
    auto* box = parent.make_child<eng::ui::HBoxContainer>(name);
    box->set_separation(separation);
    box->mouse_filter = eng::ui::MouseFilter::Pass;
    return box;
}

eng::ui::GridContainer* add_grid(eng::ui::Control& parent, const char* name, int columns) {
    auto* g = parent.make_child<eng::ui::GridContainer>(name, columns);
    g->add_theme_constant_override("h_separation", CELL_GAP);
    g->add_theme_constant_override("v_separation", CELL_GAP);
    g->mouse_filter = eng::ui::MouseFilter::Pass;
    return g;
}

eng::ui::ScrollContainer* add_scroll(eng::ui::Control& parent, const char* name) {
    auto* scroll = parent.make_child<eng::ui::ScrollContainer>(name);
    scroll->horizontal_scroll_mode = eng::ui::ScrollMode::Disabled;
    scroll->vertical_scroll_mode = eng::ui::ScrollMode::Auto;
    scroll->mouse_filter = eng::ui::MouseFilter::Pass;
    scroll->set_v_size_flags(eng::ui::SIZE_EXPAND_FILL);
    return scroll;
}

// Unlike make_full_view, this does not hide `root`; its visibility is left to the caller. `width`
// applies to the column, and the panel adds a margin of 16 on each side, so 400 gives a panel at
// least 432 wide.
CentredCard add_centred_card(eng::ui::Control& root, float dim, eng::ui::Color fill, eng::ui::Color border, float width,
                             const std::string& title, int title_font, eng::ui::Color title_color) {
    using namespace eng::ui;
    root.set_full_rect();
    root.mouse_filter = MouseFilter::Stop;
    auto* backdrop = root.make_child<ColorRect>("Backdrop", Color(0, 0, 0, dim));
    backdrop->set_full_rect();
    backdrop->mouse_filter = MouseFilter::Ignore;
    auto* center = root.make_child<CenterContainer>("Center");
    center->set_full_rect();
    center->mouse_filter = MouseFilter::Ignore;
    auto* panel = center->make_child<PanelContainer>("Panel");
    panel->mouse_filter = MouseFilter::Stop;
    panel->add_theme_stylebox_override("panel", make_flat_style(opaque(fill), 8, 2, border));
    auto* margin = panel->make_child<MarginContainer>("Margin");
    margin->set_margin_all(16);
    CentredCard card;
    card.column = margin->make_child<VBoxContainer>("Column");
    card.column->set_separation(10);
    card.column->set_custom_minimum_size({width, 0});
    auto* header = card.column->make_child<HBoxContainer>("Header");
    header->mouse_filter = MouseFilter::Pass;
    card.title = ui_widgets::add_label(*header, "Title", title, title_font, title_color);
    // The title takes the spare width of the header, which pushes the close button to the right
    // end.
    card.title->set_h_size_flags(SIZE_FILL | SIZE_EXPAND);
    card.close = header->add_child(ui_widgets::make_close_button());
    return card;
}

}  // namespace game::screen_frame
