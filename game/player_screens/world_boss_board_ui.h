#pragma once
// The world-boss board (`WorldBossBoardUI`): a title and the lines of the world-boss
// scheduler's board text, taken once when a notice board opens it. Hidden at start; it
// covers the view and takes all pointer input while shown; "关闭" or Escape closes it
// through the player.

#include <string>
#include <vector>

#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"

namespace eng::ui {
class Label;
class VBoxContainer;
}  // namespace eng::ui

namespace game {

class Player;

class WorldBossBoardUI : public eng::ui::Control, public PlayerPanel, public WorldBossBoardView {
public:
    static constexpr const char* NODE_NAME = "WorldBossBoardUI";
    static constexpr float PANEL_W = 620.0f;
    static constexpr float PANEL_H = 460.0f;
    /// Room inside the panel's border around its column.
    static constexpr float PANEL_PADDING = 10.0f;

    WorldBossBoardUI();
    const char* kind() const override { return NODE_NAME; }

    Player* player = nullptr;

    /// Sets the title and, at the end of the frame, one row per non-empty line of the body.
    void show_board(const std::string& title, const std::string& body) override;
    /// The text stays as it was at opening.
    void refresh() override {}
    /// The rows shown now, top to bottom.
    std::vector<std::string> rows() const;
    std::string title() const;

    void _unhandled_input(eng::InputEvent& event) override;

private:
    eng::ui::Label* _title = nullptr;
    eng::ui::VBoxContainer* _lines = nullptr;
    std::string _pending_body;

    void _fill_lines();
    void _close();
};

}  // namespace game
