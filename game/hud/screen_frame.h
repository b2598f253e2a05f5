#pragma once
// The frame every full-view screen stands in, and the room the layers above an open screen
// leave it. A full-view screen is a hidden control over the whole view that takes every press
// while it is open; its frame is a dimming backdrop that lets the pointer through and a framed
// panel (or a card centred in the same room) inside a margin of the view on three sides,
// clear of the launcher's folded band on the right, holding a column under a title row. The
// launcher's band, the action panel's columns beside the world map and the shrinking of a
// screen that does not fit a small view are decided here, once; the HUD's stacking step
// (hud_layers.h) applies them to every open screen every frame.

#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/ui/types.h"

namespace eng::ui {
class Control;
class GridContainer;
class HBoxContainer;
class Label;
class PanelContainer;
class ScrollContainer;
class VBoxContainer;
class Button;
}  // namespace eng::ui

namespace game::screen_frame {

// ---- the room ---------------------------------------------------------------------------------

/// The view the screens are made for; on a smaller one a screen that does not fit is shrunk.
constexpr glm::vec2 DESIGN_VIEW{1280.0f, 720.0f};
/// The smallest scale a screen is drawn at to fit its room.
constexpr float MIN_FIT_SCALE = 0.5f;

/// True for the rows of the screens the action panel stays above (and that keep its box free).
bool under_action_panel(std::string_view row_key);
/// What a screen keeps free at the right edge of the view: the launcher's folded band.
float right_inset();
/// The part of a `view`-sized canvas a screen of row `row_key` lays itself out in: the view
/// less the launcher's band on the right, and, for a screen the action panel stays above,
/// less the columns the action panel takes at the right where what is left is still
/// `min_width` wide (else the screen keeps the band alone).
eng::ui::Rect2 free_area(glm::vec2 view, std::string_view row_key, float min_width = 0.0f);
/// Draws `screen` (a full-view control) shrunk, laid out on a larger view, when what it shows
/// reaches out of `free` on a `view`-sized canvas (a small window); back at its own size once
/// it fits or the view changes.
void fit_screen(eng::ui::Control& screen, glm::vec2 view, const eng::ui::Rect2& free);
/// Forgets the view `screen` was last fitted to, so that its next opening starts from its own
/// size.
void forget_fit(eng::ui::Control& screen);
/// Widens `out` (when `any`, else sets it and `any`) by the shown controls under `c`, in the
/// coordinates of the control `c` lies at `origin` in, `depth` levels down; what a scrolling or
/// clipping control holds is its own affair, and a control covering the whole `cover` size (a
/// backdrop, a centring box) is looked into but not counted.
void widen_by_reach(const eng::ui::Control& c, glm::vec2 origin, glm::vec2 cover, int depth, eng::ui::Rect2& out,
                    bool& any);

// ---- the frame --------------------------------------------------------------------------------

/// The frame panel's look, for the screens that do not choose their own. A frame's panel is
/// drawn opaque whatever fill a screen chooses: nothing beneath it (the banner, the HUD's
/// widgets) shows through.
constexpr eng::ui::Color FILL{0.09f, 0.1f, 0.13f, 1.0f};
constexpr eng::ui::Color BORDER{0.4f, 0.42f, 0.5f, 1.0f};

/// How a screen's frame looks and where it stands.
struct Look {
    /// Opacity of the black backdrop.
    float backdrop_alpha = 0.6f;
    /// Room left to the view's left edge, and to its top and bottom (the right keeps the band).
    glm::vec2 margin{24.0f, 24.0f};
    eng::ui::Color fill = FILL;
    eng::ui::Color border = BORDER;
    /// Room inside the frame around its column.
    float padding = 12;
    /// Zero: the panel fills the room. Else a card at least this large, centred in the room.
    glm::vec2 card_size{0.0f, 0.0f};
    /// The room keeps the launcher's band free, so that the bag and the skills stay one press
    /// away; a screen that takes every press keeps margins alike on both sides and dims the
    /// launcher with the rest (`covers_launcher`).
    bool keeps_band = true;
    /// Room between the column's rows, and between the title row's controls.
    int column_gap = 8;
    int title_gap = 16;
    int title_font = 22;
    eng::ui::Color title_color{1.0f, 1.0f, 1.0f, 1.0f};
};

/// What `add_frame` built: the framed panel, its column, the title row at the column's top
/// and the title in it. The screen puts what it shows beside the title, then its "×".
struct Frame {
    /// The control that keeps the band free on the right: the panel, or for a centred card
    /// the room it is centred in.
    eng::ui::Control* room = nullptr;
    eng::ui::PanelContainer* panel = nullptr;
    eng::ui::VBoxContainer* column = nullptr;
    eng::ui::HBoxContainer* title_row = nullptr;
    eng::ui::Label* title = nullptr;
};

/// True for a screen whose frame keeps no band for the launcher: while it is shown its dim
/// covers the launcher too.
bool covers_launcher(const eng::ui::Control& screen);
/// Makes `screen` a full-view control that starts hidden and takes every press that lands
/// on it.
void make_full_view(eng::ui::Control& screen);
/// Adds the backdrop and the framed panel (taking the pointer) to `screen`, with the column
/// and the title row holding `title`.
Frame add_frame(eng::ui::Control& screen, std::string title, const Look& look = {});
/// A framed card under `parent` (6 px corners, a 1 px `border`, `padding` inside) that passes
/// the pointer on: the sections and rows inside a screen.
eng::ui::PanelContainer* add_card(eng::ui::Control& parent, const char* name, eng::ui::Color fill,
                                  eng::ui::Color border, float padding);
/// A column, a row or a grid (4 px between cells) under `parent` that passes the pointer on.
eng::ui::VBoxContainer* add_column(eng::ui::Control& parent, const char* name, int separation);
eng::ui::HBoxContainer* add_row(eng::ui::Control& parent, const char* name, int separation);
eng::ui::GridContainer* add_grid(eng::ui::Control& parent, const char* name, int columns);
/// A list under `parent` that scrolls up and down only, takes the height left in its column
/// and passes the pointer on (a drag on a cell inside still starts there).
eng::ui::ScrollContainer* add_scroll(eng::ui::Control& parent, const char* name);

/// A card centred over a dimmed backdrop: its column and its header's title and "×".
struct CentredCard {
    eng::ui::VBoxContainer* column = nullptr;
    eng::ui::Label* title = nullptr;
    eng::ui::Button* close = nullptr;
};
/// Makes `root` a full-view control that takes every pointer, dimmed by black at `dim`
/// opacity, with a centred panel (`fill`, framed in `border`) holding a column `width`
/// wide under a header of the title and the close button (which the owner connects).
CentredCard add_centred_card(eng::ui::Control& root, float dim, eng::ui::Color fill, eng::ui::Color border, float width,
                             const std::string& title, int title_font, eng::ui::Color title_color);

}  // namespace game::screen_frame
