#include "game/player_screens/hud_layers.h"

#include <glm/vector_relational.hpp>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/render/label3d.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/modal_dialog.h"
#include "engine/ui/texture_rect.h"
#include "game/hud/action_buttons.h"
#include "game/hud/screen_frame.h"
#include "game/hud/side_buttons.h"
#include "game/hud/world_banner.h"
#include "game/inventory/player_panels.h"
#include "game/player/player.h"
#include "game/player_screens/hud_rows.h"

namespace game::hud_layers {

namespace {

/// The HUD's widgets that world labels are not drawn over.
constexpr std::array<eng::NodeRef<> Player::*, 2> LABEL_KEEP_OUT = {&Player::_side_buttons, &Player::_msg_log};
/// Room left between the banner's line and a widget beside it.
constexpr float BANNER_GAP = 8.0f;

/// A dialog that dims what lies beneath it: the toolkit's own, one of the game's cards over a
/// dimmed backdrop, or a screen whose frame takes every press and keeps no band for the
/// launcher.
bool is_shown_dialog(const eng::Node* node) {
    const auto* control = dynamic_cast<const eng::ui::Control*>(node);
    if (!control || !control->is_visible()) return false;
    if (dynamic_cast<const eng::ui::ModalDialog*>(node)) return true;
    if (const auto* overlay = dynamic_cast<const HudOverlay*>(node); overlay && overlay->covers_hud()) return true;
    return screen_frame::covers_launcher(*control);
}

/// A control at the origin that spans at least `size`.
bool spans(const eng::ui::Control& c, glm::vec2 size) {
    return c.get_position() == glm::vec2(0.0f) && glm::all(glm::greaterThanEqual(c.get_size() + 0.5f, size));
}

/// A layer of an open screen that spans the screen, takes every press and lies under a dim of
/// its own: a list or a card the screen shows over itself (the shop's buy-back list).
bool is_dimming_layer(const eng::ui::Control& screen, const eng::Node* node) {
    const auto* layer = dynamic_cast<const eng::ui::Control*>(node);
    if (!layer || !layer->is_visible() || layer->mouse_filter != eng::ui::MouseFilter::Stop) return false;
    if (!spans(*layer, screen.get_size()) || layer->child_count() == 0) return false;
    const auto* dim = dynamic_cast<const eng::ui::ColorRect*>(layer->children().front());
    return dim && dim->is_visible() && spans(*dim, screen.get_size());
}

/// A dialog an open screen shows of its own (a child of the screen), such as the settings'
/// character swap.
bool screen_dialog_shown(const eng::ui::Control& hud_root) {
    for (const eng::Node* row : hud_root.children()) {
        const auto* screen = dynamic_cast<const eng::ui::Control*>(row);
        if (!screen || !screen->is_visible()) continue;
        for (const eng::Node* child : row->children())
            if (is_shown_dialog(child) || is_dimming_layer(*screen, child)) return true;
    }
    return false;
}

}  // namespace

bool dialog_shown(const eng::ui::Control& hud_root) {
    for (const eng::Node* row : hud_root.children())
        if (is_shown_dialog(row)) return true;
    return screen_dialog_shown(hud_root);
}

namespace {

/// Marks a screen whose presses the HUD takes for it while it is open.
constexpr const char* TOOK_PRESSES_META = "hud_took_presses";

/// The rows of the HUD's own widgets (not the screens, the banner, the toast or a dialog).
bool is_widget_row(const player_screens::HudRow& row) {
    return !row.at_first_open && row.key != "WorldBanner" && row.key != player_screens::ROW_TOAST &&
           row.key != player_screens::ROW_DEATH_DIALOG;
}

/// The world banner's line keeps clear of the HUD's widgets beside it (the pet team on the
/// left, the launcher on the right): it scrolls in the span between them.
void place_banner(Player& player, eng::ui::Control& root, eng::ui::Control& banner, glm::vec2 view) {
    const float top = view.y * WorldBanner::TOP_ANCHOR, bottom = top + WorldBanner::BANNER_H;
    float left = view.x * WorldBanner::SIDE_ANCHOR, right = view.x * (1.0f - WorldBanner::SIDE_ANCHOR);
    for (const player_screens::HudRow& row : player_screens::hud_rows()) {
        if (!is_widget_row(row) || !row.field) continue;
        auto* widget = dynamic_cast<eng::ui::Control*>((player.*row.field).get());
        if (!widget || widget->parent() != &root || !widget->is_visible()) continue;
        eng::ui::Rect2 reach(widget->get_position(), widget->get_size());
        bool any = reach.has_area() && !glm::all(glm::greaterThanEqual(reach.size + 0.5f, view));
        if (!any) reach = eng::ui::Rect2();
        screen_frame::widen_by_reach(*widget, widget->get_position(), view, 2, reach, any);
        if (!any || reach.end().y <= top || reach.position.y >= bottom) continue;
        if (reach.end().x <= left || reach.position.x >= right) continue;
        if (reach.center().x < view.x / 2) left = std::max(left, reach.end().x + BANNER_GAP);
        else right = std::min(right, reach.position.x - BANNER_GAP);
    }
    right = std::max(right, left);
    const float want_left = left - view.x * WorldBanner::SIDE_ANCHOR;
    const float want_right = right - view.x * (1.0f - WorldBanner::SIDE_ANCHOR);
    if (banner.get_offset(eng::ui::SIDE_LEFT) != want_left) banner.set_offset(eng::ui::SIDE_LEFT, want_left);
    if (banner.get_offset(eng::ui::SIDE_RIGHT) != want_right) banner.set_offset(eng::ui::SIDE_RIGHT, want_right);
}

}  // namespace

void restack(Player& player) {
    auto* panel = dynamic_cast<eng::ui::Control*>(player._action_buttons.get());
    if (!player._hud_layer || !panel || !panel->parent() || !panel->is_inside_tree()) return;
    eng::Node* holder = panel->parent();
    auto* root = dynamic_cast<eng::ui::Control*>(holder);

    // A toast being read lies above everything on the HUD, dimming included.
    eng::ui::Label* toast = player._toast_label.get();
    const bool toast_shown = toast && toast->parent() == holder && toast->modulate.a > 0.0f;
    if (toast_shown && toast->get_index() != holder->child_count() - 1) holder->move_child(toast, -1);

    // The action panel lies just below the death dialog, else on top of the HUD (under a
    // toast being read); a dimming dialog of the HUD (the settings among them) stays above it.
    const int last = holder->child_count() - 1 - (toast_shown ? 1 : 0);
    eng::Node* dialog = player._death_dialog.get();
    if (dialog && dialog->parent() != holder) dialog = nullptr;
    for (eng::Node* child : holder->children()) {
        if (child == dialog) break;
        if (!is_shown_dialog(child)) continue;
        dialog = child;
        break;
    }
    const int want = dialog ? dialog->get_index() - (panel->get_index() < dialog->get_index() ? 1 : 0) : last;
    if (panel->get_index() != want) holder->move_child(panel, want);

    const eng::ui::GuiService* gui = eng::ui::GuiService::of(panel);

    // Over a screen it takes the pointer only while a bag item or a skill is dragged, so that
    // it can be dropped on a quick slot; over the bag and the skills it shows only then.
    bool dragging = false;
    if (gui && gui->is_drag_under_way() && gui->drag_data().is_dict()) {
        const std::string kind = eng::text(gui->drag_data().as_dict(), "source_kind");
        dragging = kind == "inventory" || kind == "skill";
    }
    const bool locked = player.gameplay_locked();
    const bool over_screen_dialog = root && screen_dialog_shown(*root);
    const bool visible = (!locked || ((player._inv_open || player._skill_open) && dragging) || player._settings_open) &&
                         !player._build_input_locked && !over_screen_dialog;
    const bool interactive = !visible || !locked || dragging;
    if (visible != player._btns_visible_state || visible != panel->is_visible()) {
        player._btns_visible_state = visible;
        panel->set_visible(visible);
    }
    if (interactive != player._btns_interactive) {
        player._btns_interactive = interactive;
        panel->mouse_filter = interactive ? eng::ui::MouseFilter::Stop : eng::ui::MouseFilter::Ignore;
    }

    // A dim covers everything beneath it, the launcher included: it goes while a dialog, a
    // screen's own dimming layer or a screen that takes every press dims the view.
    if (auto* launcher = dynamic_cast<eng::ui::Control*>(player._side_buttons.get()); launcher && root) {
        const bool shown = !dialog_shown(*root);
        if (launcher->is_visible() != shown) launcher->set_visible(shown);
    }

    if (auto* banner = dynamic_cast<eng::ui::Control*>(player._world_banner.get()); banner && root && gui && banner->is_visible())
        place_banner(player, *root, *banner, gui->canvas_size());

    // World labels stay off the HUD's widgets that a name passing behind would cross.
    if (gui && root) {
        std::array<glm::vec4, LABEL_KEEP_OUT.size()> rects{};
        size_t n = 0;
        for (eng::NodeRef<> Player::*field : LABEL_KEEP_OUT) {
            const auto* widget = dynamic_cast<const eng::ui::Control*>((player.*field).get());
            if (!widget || !widget->is_visible_in_tree()) continue;
            const eng::ui::Rect2 r = widget->get_global_rect();
            rects[n++] = glm::vec4(r.position * gui->ui_scale(), r.size * gui->ui_scale());
        }
        const std::vector<glm::vec4>& now = eng::Label3D::screen_keep_out();
        if (now.size() != n || !std::equal(now.begin(), now.end(), rects.begin()))
            eng::Label3D::set_screen_keep_out(std::vector<glm::vec4>(rects.begin(), rects.begin() + long(n)));
    }

    // Every open screen stands inside the room the layers above leave it.
    if (gui && root)
        for (const player_screens::HudRow& row : player_screens::hud_rows()) {
            if (!row.at_first_open) continue;
            auto* screen = dynamic_cast<eng::ui::Control*>((player.*row.field).get());
            if (!screen || screen->parent() != holder) continue;
            // A press on an open screen, its dimmed backdrop too, never reaches what lies
            // beneath; a closed one (a holder of windows may stay shown) lets presses by again.
            const bool open = screen->is_visible() && player.screen_open(row.field);
            if (open && screen->mouse_filter == eng::ui::MouseFilter::Ignore) {
                screen->mouse_filter = eng::ui::MouseFilter::Stop;
                screen->set_meta(TOOK_PRESSES_META, true);
            } else if (!open && screen->has_meta(TOOK_PRESSES_META)) {
                screen->mouse_filter = eng::ui::MouseFilter::Ignore;
                screen->remove_meta(TOOK_PRESSES_META);
            }
            if (!open) {
                screen_frame::forget_fit(*screen);
                continue;
            }
            screen_frame::fit_screen(*screen, gui->canvas_size(), screen_frame::free_area(gui->canvas_size(), row.key));
        }
}

}  // namespace game::hud_layers
