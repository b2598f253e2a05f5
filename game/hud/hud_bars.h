#pragma once
// The status block in the top-left corner of the HUD: the hero's portrait in a frame coloured
// by the privilege tier (a press opens or closes the settings), three labelled bars for hit
// points (with a shield overlay), mana and experience with their value texts, the hero's
// level, the two automatic-combat buttons, and while an aim lock is held a small portrait
// of the target under a crosshair with the countdown of an out-of-reach lock. It owns no
// game state: `refresh` reads everything from the player, and presses go to the player.

#include <array>
#include <memory>
#include <string>

#include "engine/core/node.h"
#include "engine/ui/control.h"
#include "game/player/player_hud.h"

namespace eng::ui {
class Button;
class ColorRect;
class ImageTexture;
class TextureRect;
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
    static constexpr float AUTO_BUTTON_X = LABEL_W + BAR_W + 12;
    static constexpr float AVATAR_GAP = 6;
    static constexpr float AVATAR_BOX = 3 * BAR_H + BAR_GAP - AVATAR_GAP;
    static constexpr float AVATAR_PAD = 1;
    static constexpr float AVATAR_TOP = 0;
    static constexpr float LOCK_AVATAR_GAP = 16;
    static constexpr float LOCK_AVATAR_SIZE = 48;
    static constexpr float LOCK_AVATAR_X = AUTO_BUTTON_X + AUTO_BUTTON_W + LOCK_AVATAR_GAP;
    static constexpr float LOCK_COUNT_GAP = 6;
    static constexpr glm::vec2 LOCK_COUNT_SIZE{40, 18};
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

    static constexpr eng::ui::Color AVATAR_FRAME_COLOR{0.3f, 0.36f, 0.46f, 1.0f};
    static constexpr eng::ui::Color AVATAR_FRAME_COLOR_VIP{0.66f, 0.4f, 0.95f, 1.0f};
    static constexpr eng::ui::Color AVATAR_FRAME_COLOR_SVIP{1.0f, 0.82f, 0.28f, 1.0f};
    static constexpr eng::ui::Color LOCK_FRAME_COLOR{1.0f, 0.35f, 0.1f, 0.95f};
    static constexpr eng::ui::Color AUTO_ON_TINT{0.65f, 1.0f, 0.75f, 1.0f};
    static constexpr const char* DEFAULT_AVATAR_ICON = "kenney_mini-characters/Previews/character-male-a.png";
    static constexpr const char* CODEX_MONSTER_DIR = "asserts/codex/monsters/";
    static constexpr const char* MODEL_DIR = "kenney_mini-characters/Models/GLB format/";
    static constexpr const char* PREVIEW_DIR = "kenney_mini-characters/Previews/";
    static constexpr const char* AUTO_SETTINGS_TEXT = "自动战斗设置";
    static constexpr const char* AUTO_ON_TEXT = "自动：开";
    static constexpr const char* AUTO_OFF_TEXT = "自动：关";
    static constexpr int CROSSHAIR_SIZE = 128;

    static constexpr const char* NAME_HP = "血量";
    static constexpr const char* SHIELD_SUFFIX = "(护盾)";
    static constexpr const char* NAME_MANA = "魔法";
    static constexpr const char* NAME_EXP = "经验";

    HudBars();
    const char* kind() const override { return "HudBars"; }

    /// The body it shows; empty, the block builds and refreshes nothing.
    eng::NodeRef<Player> player;

    void refresh() override;
    /// Brings the toggle button in line with the player's switch without telling the player.
    void refresh_auto_controls() override;
    /// The picture the portrait shows: the catalogue's icon of the hero, else the default.
    std::string avatar_icon_path() const;
    /// The picture of a lock target: its codex picture, else the preview of its kit model.
    static std::string lock_icon_path(const eng::Node* target);
    /// The crosshair over the lock portrait, made once for the whole program.
    static const std::shared_ptr<eng::ui::ImageTexture>& crosshair();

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
    eng::ui::Panel* avatar_frame() const { return avatar_frame_; }
    eng::ui::TextureRect* avatar_texture() const { return avatar_texture_; }
    eng::ui::Button* auto_settings_button() const { return auto_settings_; }
    eng::ui::Button* auto_toggle_button() const { return auto_toggle_; }
    eng::ui::Control* lock_avatar() const { return lock_avatar_; }
    eng::ui::TextureRect* lock_icon() const { return lock_icon_; }
    eng::ui::Label* lock_countdown() const { return lock_countdown_; }
    /// The frame's border colour now.
    eng::ui::Color frame_color() const;
    const std::string& loaded_avatar_path() const { return avatar_path_; }

protected:
    void _ready() override;

private:
    void refresh_avatar();
    void refresh_frame_tier();
    void refresh_lock();
    void on_toggle(bool on);

    std::array<Row, 3> rows_;
    std::array<eng::ui::Label*, 3> names_{};
    eng::ui::Label* level_label_ = nullptr;
    eng::ui::Panel* avatar_frame_ = nullptr;
    eng::ui::TextureRect* avatar_texture_ = nullptr;
    eng::ui::Button* auto_settings_ = nullptr;
    eng::ui::Button* auto_toggle_ = nullptr;
    eng::ui::Control* lock_avatar_ = nullptr;
    eng::ui::TextureRect* lock_icon_ = nullptr;
    eng::ui::Label* lock_countdown_ = nullptr;
    std::string avatar_path_;
    /// The character the avatar was looked up for.
    std::string avatar_for_;
    bool avatar_known_ = false;
    std::string text_scratch_;
    std::string frame_tier_;
    std::string lock_path_;
    bool writing_toggle_ = false;
    bool built_ = false;
};

}  // namespace game
