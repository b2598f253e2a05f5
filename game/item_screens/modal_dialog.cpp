/*
 * Builds the dialog's whole tree in the constructor and afterwards only toggles its visibility.
 * Input is settled by mouse filters: the overlay stops presses, its backdrop and centring box
 * ignore them, and the panel stops those made on it, so `_gui_input` sees just the presses beside
 * the panel. Those and the close button both end in `close_modal`.
 */
#include "game/item_screens/modal_dialog.h"

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/texture_rect.h"
#include "game/hud/ui_widgets.h"

namespace game {

namespace {
constexpr eng::ui::Color PANEL_FILL{0.1f, 0.11f, 0.14f, 0.97f};
constexpr eng::ui::Color PANEL_BORDER{0.45f, 0.47f, 0.55f, 1.0f};
}  // namespace

ModalDialog::ModalDialog(std::string name) : eng::ui::Control(std::move(name)) {
    using namespace eng::ui;
    set_full_rect();
    // Keeps presses from reaching whatever lies beneath the open dialog.
    mouse_filter = MouseFilter::Stop;

    // The backdrop and the centring box let presses through to the dialog itself, which
    // closes on them; the panel takes the presses made on it.
    auto* backdrop = make_child<ColorRect>("Backdrop", Color(0, 0, 0, BACKDROP_ALPHA));
    backdrop->set_full_rect();
    backdrop->mouse_filter = MouseFilter::Ignore;
    auto* center = make_child<CenterContainer>("Center");
    center->set_full_rect();
    center->mouse_filter = MouseFilter::Ignore;

    panel_ = center->make_child<PanelContainer>("Panel");
    panel_->mouse_filter = MouseFilter::Stop;
    panel_->add_theme_stylebox_override("panel", make_flat_style(PANEL_FILL, 8, 2, PANEL_BORDER));
    auto* margin = panel_->make_child<MarginContainer>("Margin");
    margin->set_margin_all(PANEL_MARGIN);
    margin->mouse_filter = MouseFilter::Pass;
    auto* column = margin->make_child<VBoxContainer>("Column");
    column->set_separation(8);
    column->mouse_filter = MouseFilter::Pass;

    auto* title_row = column->make_child<HBoxContainer>("TitleRow");
    title_row->set_separation(12);
    title_row->mouse_filter = MouseFilter::Pass;
    title_ = title_row->make_child<Label>("Title");
    title_->set_font_size(TITLE_FONT_SIZE);
    title_->set_h_size_flags(SIZE_EXPAND_FILL);
    title_->set_vertical_alignment(VAlign::Center);
    title_->mouse_filter = MouseFilter::Ignore;
    close_ = title_row->add_child(ui_widgets::make_close_button());
    close_->pressed.connect([this] { close_modal(); }, this);

    column->make_child<HSeparator>("Separator");
    content_ = column->make_child<VBoxContainer>("Content");
    content_->set_separation(4);
    content_->mouse_filter = MouseFilter::Pass;

    // The dialog starts closed. Hiding it directly emits no `closed`, which is left to
    // `close_modal`.
    hide();
}

void ModalDialog::setup(const std::string& title, glm::vec2 min_size) {
    title_text = title;
    title_->set_text(title);
    panel_->set_custom_minimum_size(min_size);
}

void ModalDialog::open_modal() { show(); }

void ModalDialog::close_modal() {
    // Emits `closed` once per opening, however often closing is asked for.
    if (!is_visible()) return;
    // Hidden before the signal goes out, so a listener that asks `is_open` gets false and may open
    // the dialog again.
    hide();
    closed.emit();
}

void ModalDialog::_gui_input(eng::InputEvent& event) {
    if (eng::ui::is_primary_press(event)) {
        // The press is marked as handled first, so it ends here and is not used again once the
        // dialog is hidden.
        accept_event();
        close_modal();
    }
}

}  // namespace game
