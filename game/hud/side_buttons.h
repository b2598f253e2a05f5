#pragma once
// The launcher ("SideButtons") at the right edge, directly above the action panel: six icon
// buttons with captions that open and close the bag, skills, quest, pet, codex and build
// screens. Bag and skills form the primary column; the other four are secondary columns
// to their left that a small arrow strip folds away. While any screen is open the launcher
// shrinks to its primary column, so that it fits the band every full-screen screen keeps
// free at the right (`PANEL_BAND`).

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ui/control.h"
#include "engine/ui/texture.h"

namespace game {

class Player;

class SideButtons : public eng::ui::Control {
public:
    static constexpr const char* NODE_NAME = "SideButtons";
    static constexpr float UI_SCALE = 1.5f;
    static constexpr float CELL_W = 96 * UI_SCALE;
    static constexpr float ICON_BOX = 52 * UI_SCALE;
    static constexpr float LABEL_GAP = -3 * UI_SCALE;
    static constexpr float LABEL_H = 22 * UI_SCALE;
    static constexpr int LABEL_FONT = 26;
    static constexpr float CELL_H = ICON_BOX + LABEL_GAP + LABEL_H;
    static constexpr int ROWS = 2;
    static constexpr float VGAP = 12 * UI_SCALE;
    static constexpr float COL_PITCH = ICON_BOX;
    static constexpr float EDGE_MARGIN = 1 * UI_SCALE;
    static constexpr float BOTTOM_GAP = 14 * UI_SCALE;
    static constexpr float PRESS_DY = 3;
    static constexpr float TOGGLE_W = 22 * UI_SCALE;
    static constexpr float TOGGLE_DRAW = 18 * UI_SCALE;
    static constexpr float PANEL_BAND = CELL_W + EDGE_MARGIN;
    static constexpr int FALLBACK_FONT = 33;
    static constexpr float FALLBACK_DY = 12;
    static constexpr double FALLBACK_ACTION_TOP_RATIO = 0.62;
    static constexpr float GRID_H = ROWS * CELL_H + (ROWS - 1) * VGAP;
    static constexpr float ROW_PITCH = CELL_H + VGAP;
    /// From a row's top: the icon centre and the caption centre.
    static constexpr float ICON_DY = ICON_BOX / 2;
    static constexpr float CAPTION_DY = ICON_BOX + LABEL_GAP + LABEL_H / 2;
    static constexpr int STRIP = -2;

    static constexpr eng::ui::Color CAPTION_OPEN{1.0f, 0.85f, 0.4f, 1.0f};
    static constexpr eng::ui::Color CAPTION_HOT{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr eng::ui::Color CAPTION_REST{1.0f, 1.0f, 1.0f, 0.78f};

    struct Button {
        const char* caption;
        const char* icon;
        bool primary;
        void (Player::*toggle)();
        bool Player::*open;
        int open_code;
    };
    static const std::array<Button, 6> BTN_IDS;

    /// One shown button: its index in BTN_IDS, hit rectangle, icon centre and caption centre
    /// (launcher coordinates).
    struct Cell {
        int button;
        eng::ui::Rect2 rect;
        glm::vec2 icon_centre;
        glm::vec2 caption_centre;
    };

    SideButtons();
    const char* kind() const override { return "SideButtons"; }

    eng::NodeRef<Player> player;
    /// The secondary columns are folded away (not saved: every launcher starts unfolded).
    bool collapsed = false;

    void _layout();
    /// 0 with none of the six screens open, else the code of the first open one.
    int open_code() const;
    const std::vector<Cell>& cells() const { return cells_; }
    const eng::ui::Rect2& strip_rect() const { return strip_; }
    /// A cell position, STRIP, or −1.
    int hit(glm::vec2 local) const;
    /// The caption colour of a cell now.
    eng::ui::Color caption_color(int cell) const;
    int pressed_item() const { return pressed_; }

    void _on_press(int pointer, glm::vec2 local);
    void _on_release(int pointer);

protected:
    void _ready() override;
    void _process(double delta) override;
    void _draw(eng::ui::Canvas& canvas) override;
    void _gui_input(eng::InputEvent& event) override;
    void _notify_hover(bool inside) override;

private:
    const eng::ui::TexturePtr& texture(const std::string& path);
    float action_panel_top() const;
    bool secondary_available(int code) const;

    std::vector<Cell> cells_;
    eng::ui::Rect2 strip_;
    int pressed_ = -1;
    int pressed_pointer_ = -1;
    int hovered_ = -1;
    int last_open_code_ = -1;
    std::unordered_map<std::string, eng::ui::TexturePtr> textures_;
};

}  // namespace game
