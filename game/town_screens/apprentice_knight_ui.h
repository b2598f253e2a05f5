#pragma once
// The apprentice knight's panel ("ApprenticeKnightUI"), opened when the player walks up to
// him: what he says, gifts through his gift screen ("ApprenticeGiftUI"), the way to his
// level quest, and from level 15 teaming with him or disbanding.

#include <string>

#include "engine/core/node.h"
#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"

namespace eng::ui {
class Label;
class VBoxContainer;
}  // namespace eng::ui

namespace game {

class Player;
class ApprenticeGiftUI;

class ApprenticeKnightUI : public eng::ui::Control, public ApprenticeKnightView, public PlayerPanel {
public:
    static constexpr const char* NODE_NAME = "ApprenticeKnightUI";
    static constexpr const char* GIVER_ID = "apprentice_knight";
    static constexpr const char* NPC_TYPE = "apprentice_knight";
    static constexpr int64_t TEAM_LEVEL = 15;
    static constexpr float CARD_W = 560;

    ApprenticeKnightUI();
    const char* kind() const override { return NODE_NAME; }

    Player* player = nullptr;
    eng::NodeRef<> npc;

    void set_npc(eng::Node* body) override { npc = body; }
    void open_knight() override;
    void refresh() override;
    void close();

    /// What he says now.
    std::string line_text() const;
    bool all_quests_done() const;
    int64_t knight_level() const;
    bool knight_teamed() const;
    void _on_gift();
    void _on_quest();
    void _on_team();
    void _on_disband();

    eng::ui::Label* line_label() const { return _line; }
    eng::ui::VBoxContainer* menu() const { return _menu; }
    ApprenticeGiftUI* gift_screen() const { return _gift; }

protected:
    void _ready() override;
    void _gui_input(eng::InputEvent& event) override;

private:
    void _add_row(const std::string& text, const std::string& desc, void (ApprenticeKnightUI::*handler)());

    eng::ui::Label* _line = nullptr;
    eng::ui::VBoxContainer* _menu = nullptr;
    ApprenticeGiftUI* _gift = nullptr;
};

}  // namespace game
