#pragma once
// The citizen's card ("CitizenUI"), opened when the player walks up to a citizen: its
// profession, home, gear, production, companion state and unclaimed produce, with the
// actions give gear, team or disband, change bed, exile (confirmed in a card of its own)
// and leave. The gift and change-bed screens lie over it. Every refresh reads the town
// record afresh; the panel writes nothing itself.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"

namespace eng::ui {
class Button;
class Label;
class VBoxContainer;
}  // namespace eng::ui

namespace game {

class Player;
class CitizenGiftUI;
class CitizenMoveUI;

class CitizenUI : public eng::ui::Control, public CitizenView, public PlayerPanel {
public:
    static constexpr const char* NODE_NAME = "CitizenUI";
    static constexpr float CARD_W = 560;

    CitizenUI();
    const char* kind() const override { return NODE_NAME; }

    Player* player = nullptr;
    std::string citizen_uid;

    /// False, with nothing changed, when no citizen has the uid; else prepares and shows the card.
    bool open(const std::string& uid);
    bool open_citizen(const std::string& uid) override { return open(uid); }
    void refresh() override;
    /// Hides the confirmation and both sub-screens and closes through the hub.
    void close();

    void _on_gift();
    void _on_team();
    void _on_disband();
    void _on_open_move();
    void _on_exile();
    void _on_exile_confirm();
    void _on_exile_cancel();
    /// The countdown text of the next item: "无" below 0, then seconds, minutes, hours.
    static std::string _fmt_time(int64_t seconds);
    /// The look of the one destructive action.
    static void _apply_danger_style(eng::ui::Button& button);

    eng::ui::Label* title_label() const { return _title; }
    eng::ui::Label* status_label() const { return _status; }
    eng::ui::VBoxContainer* menu() const { return _menu; }
    eng::ui::Control* exile_layer() const { return _confirm; }
    CitizenGiftUI* gift_screen() const { return _gift; }
    CitizenMoveUI* move_screen() const { return _move; }

protected:
    void _ready() override;

private:
    void _add_menu_button(const std::string& text, const std::string& desc, std::function<void()> handler, bool danger = false);
    void _build();

    eng::ui::Label* _title = nullptr;
    eng::ui::Label* _status = nullptr;
    eng::ui::VBoxContainer* _menu = nullptr;
    eng::ui::Control* _confirm = nullptr;
    eng::ui::Label* _confirm_text = nullptr;
    CitizenGiftUI* _gift = nullptr;
    CitizenMoveUI* _move = nullptr;
};

/// The change-bed screen ("CitizenMoveUI"): every free bed of the other houses of the
/// citizen's city as a button; one press moves the citizen there at once and for free.
class CitizenMoveUI : public eng::ui::Control {
public:
    static constexpr const char* NODE_NAME = "CitizenMoveUI";
    static constexpr float LIST_VIEW_H = 360;
    static constexpr float CARD_W = 480;

    CitizenMoveUI();
    const char* kind() const override { return NODE_NAME; }

    Player* player = nullptr;
    CitizenUI* ui_ref = nullptr;
    std::string citizen_uid;

    void open(const std::string& uid);
    void close() { hide(); }
    void refresh();
    /// False while a siege is under way in the player's scene.
    bool move_bed_allowed() const;
    void _on_move_to(const std::string& house_uid, int64_t bed);

    eng::ui::VBoxContainer* list() const { return _list; }

protected:
    void _ready() override;
    void _gui_input(eng::InputEvent& event) override;

private:
    eng::ui::VBoxContainer* _list = nullptr;
    eng::ui::Control* _card = nullptr;
};

}  // namespace game
