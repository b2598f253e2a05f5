#pragma once
// The game's modal card dialog: a dimmed full-screen overlay with a centred panel holding
// a title row with the close button and a column its owner fills. A press on the dimmed
// area outside the panel closes it, a press inside does not. It is made once, hidden, and
// shown and hidden again as often as needed; `closed` is emitted each time an open dialog
// closes. (The engine's own ModalDialog frees itself on closing instead.)

#include <string>

#include <glm/vec2.hpp>

#include "engine/core/signal.h"
#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"

namespace eng::ui {
class Button;
class Label;
class PanelContainer;
class VBoxContainer;
}  // namespace eng::ui

namespace game {

class ModalDialog : public eng::ui::Control, public HudOverlay {
public:
    static constexpr float BACKDROP_ALPHA = 0.6f;
    static constexpr int PANEL_MARGIN = 12;
    static constexpr int TITLE_FONT_SIZE = 20;

    explicit ModalDialog(std::string name = "ModalDialog");
    const char* kind() const override { return "GameModalDialog"; }

    /// Sets the title and the panel's minimum size.
    void setup(const std::string& title, glm::vec2 min_size);
    /// Shows the dialog; opening an open dialog keeps it open. Emits nothing.
    void open_modal();
    /// Hides an open dialog and emits `closed`; nothing for a hidden one.
    void close_modal();
    bool is_open() const { return is_visible(); }
    /// While open it lies above the action panel.
    bool covers_hud() const override { return is_visible(); }

    std::string title_text;
    /// The column the owner fills (4 px between its rows).
    eng::ui::VBoxContainer* content() const { return content_; }
    eng::ui::PanelContainer* panel() const { return panel_; }
    eng::ui::Label* title_label() const { return title_; }
    eng::ui::Button* close_button() const { return close_; }
    eng::Signal<> closed;

protected:
    void _gui_input(eng::InputEvent& event) override;

private:
    eng::ui::PanelContainer* panel_ = nullptr;
    eng::ui::Label* title_ = nullptr;
    eng::ui::Button* close_ = nullptr;
    eng::ui::VBoxContainer* content_ = nullptr;
};

}  // namespace game
