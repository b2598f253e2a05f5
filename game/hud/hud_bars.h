#pragma once
// The status block in the top-left corner of the HUD: three labelled bars for hit points
// (with a shield overlay), mana and experience with their value texts, and the hero's
// level. It owns no game state: `refresh` reads everything from the player.

#include <array>

#include "engine/core/node.h"
#include "engine/ui/control.h"
#include "game/player/player_hud.h"

namespace eng::ui {
class ColorRect;
class Label;
class Panel;
}  // namespace eng::ui

namespace game {

class Player;

class HudBars : public eng::ui::Control, public StatusBarsView {
public:
    static constexpr glm::vec2 PANEL_ORIGIN{22, 18};
    static constexpr float LEVEL_COL_W = 92;
    static constexpr float NAME_COL_W = 76;
    static constexpr float LABEL_W = LEVEL_COL_W + NAME_COL_W;
    static constexpr float BAR_W = 340;
    static constexpr float BAR_H = 22;
    static constexpr float BAR_GAP = 12;
    /// The automatic-combat button beside the bars: as wide as the compass's map button and
    /// half the bars' height less the gap between its two halves.
    static constexpr float AUTO_BUTTON_GAP = 12;
    static constexpr float AUTO_BUTTON_W = 140;
    static constexpr float AUTO_BUTTON_H = (BAR_H * 3 + BAR_GAP * 2 - AUTO_BUTTON_GAP) / 2;
    static constexpr float ROW_TOP = 0;
    static constexpr float PAD_X = 10;
    static constexpr float PAD_Y = 4;
    static constexpr float BAR_RADIUS = 6;
    /// The width of a full fill.
    static constexpr float FILL_W = BAR_W - 2 * PAD_X;

    static constexpr eng::ui::Color COLOR_HP{0.8f, 0.18f, 0.18f, 1.0f};
    static constexpr eng::ui::Color COLOR_SHIELD{0.35f, 0.72f, 1.0f, 1.0f};
    static constexpr eng::ui::Color COLOR_MANA{0.22f, 0.45f, 0.92f, 1.0f};
    static constexpr eng::ui::Color COLOR_EXP{0.26f, 0.78f, 0.32f, 1.0f};

    static constexpr const char* NAME_HP = "血量";
    static constexpr const char* SHIELD_SUFFIX = "(护盾)";
    static constexpr const char* NAME_MANA = "魔法";
    static constexpr const char* NAME_EXP = "经验";

    HudBars();
    const char* kind() const override { return "HudBars"; }

    /// The body it shows; empty, the block builds and refreshes nothing.
    eng::NodeRef<Player> player;

    void refresh() override;

    /// One bar row: background, fill, overlay (hit points only) and the value text.
    struct Row {
        eng::ui::Control* root = nullptr;
        eng::ui::Panel* bg = nullptr;
        eng::ui::ColorRect* fill = nullptr;
        eng::ui::ColorRect* overlay = nullptr;
        eng::ui::Label* text = nullptr;
    };
    const Row& hp_row() const { return rows_[0]; }
    const Row& mana_row() const { return rows_[1]; }
    const Row& exp_row() const { return rows_[2]; }
    eng::ui::Label* level_label() const { return level_label_; }
    eng::ui::Label* hp_name() const { return names_[0]; }

private:
    std::array<Row, 3> rows_;
    std::array<eng::ui::Label*, 3> names_{};
    eng::ui::Label* level_label_ = nullptr;
};

}  // namespace game
