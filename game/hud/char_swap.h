#pragma once
// The character swap of the settings screen: a popup with the swaps left, the one
// rewarded-ad top-up and the way on, and a selection with one card per catalogue hero and
// a detail panel, whose "交换" hands the chosen id to the player's `swap_character`. Both
// cover the whole view, are built on first use and then only hidden and shown again; the
// rules (counts, refusals, the ad flow, the exchange itself) are the player's.

#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/ui/modal_dialog.h"

namespace eng::ui {
class Button;
class Label;
class PanelContainer;
class RichTextLabel;
class ScrollContainer;
class GridContainer;
class TextureRect;
}  // namespace eng::ui

namespace game {

class Player;

namespace char_swap {

constexpr const char* COUNT_FORMAT = "剩余可交换次数：%d";
constexpr const char* AD_TEXT = "看广告补充 1 次";
constexpr const char* AD_LOADING_TEXT = "广告加载中…";
constexpr const char* CONFIRM_TEXT = "交换角色";
constexpr const char* CONFIRM_EMPTY_TEXT = "交换次数不足";
constexpr const char* PICK_HINT = "点击上方角色卡片查看详细信息。";
constexpr const char* CURRENT_MARK = "（当前）";

/// The detail text of a hero at the player's level `level` (at least 1), in rich-text markup.
std::string details_text(const std::string& id, int level);
/// The hero's stats at `level`: the base plus growth × (level − 1), key by key, as the stat line.
std::string stats_at_level(const std::string& id, int level);
/// "名（说明）" per starting skill, joined by two blanks, or the no-skill text.
std::string skills_text(const std::string& id);
/// "名 ×数" per starting item with a type, joined by two blanks, or "无".
std::string items_text(const std::string& id);
/// Six hexadecimal digits of a colour, without alpha.
std::string hex_rgb(eng::ui::Color c);
/// Columns of the card grid for a card of width `w`.
int grid_columns(float w);

}  // namespace char_swap

/// "CharSwapPopup": the swaps left, the ad top-up, the way on and "关闭".
class CharSwapPopup : public eng::ui::ModalDialog {
public:
    static constexpr const char* NODE_NAME = "CharSwapPopup";
    static constexpr float MASK_ALPHA = 0.72f;
    static constexpr float CARD_MIN_W = 280;
    static constexpr float CARD_MAX_W = 440;
    static constexpr float VIEW_MARGIN = 48;

    explicit CharSwapPopup(glm::vec2 view);
    const char* kind() const override { return "CharSwapPopup"; }

    eng::NodeRef<Player> player;
    /// Re-reads the swaps left and the ad state from the player.
    void refresh();

    eng::ui::Label* count_label() const { return count_; }
    eng::ui::Button* ad_button() const { return ad_; }
    eng::ui::Button* confirm_button() const { return confirm_; }
    eng::ui::PanelContainer* card() const { return card_; }

    /// "交换角色" with swaps left.
    eng::Signal<> confirmed;

private:
    int64_t swaps_left() const;
    void on_ad();
    void on_confirm();

    eng::ui::PanelContainer* card_ = nullptr;
    eng::ui::Label* count_ = nullptr;
    eng::ui::Button* ad_ = nullptr;
    eng::ui::Button* confirm_ = nullptr;
};

/// "CharSwapSelect": the hero cards, the details and "返回" / "交换".
class CharSwapSelect : public eng::ui::ModalDialog {
public:
    static constexpr const char* NODE_NAME = "CharSwapSelect";
    static constexpr float MASK_ALPHA = 0.8f;
    static constexpr float CARD_MIN_W = 300;
    static constexpr float CARD_MAX_W = 920;
    static constexpr float VIEW_MARGIN = 40;
    static constexpr float GRID_GAP = 12;
    static constexpr float SCROLL_MIN_H = 160;
    static constexpr float SCROLL_MAX_H = 440;
    static constexpr float SCROLL_VIEW_MARGIN = 310;
    static constexpr float DETAIL_MIN_H = 150;
    static constexpr glm::vec2 HERO_CARD_MIN{140, 176};
    static constexpr float PICTURE_H = 112;

    explicit CharSwapSelect(glm::vec2 view);
    const char* kind() const override { return "CharSwapSelect"; }

    eng::NodeRef<Player> player;
    /// Clears the choice, marks the hero in play and pre-selects it, then shows the selection.
    void open();
    /// Chooses card i (or none for an index outside the list).
    void select(int index);
    /// "交换": the player's swap with the chosen id; `exchanged` when it happened.
    void exchange();

    const std::vector<std::string>& ids() const { return ids_; }
    int selected() const { return selected_; }
    int columns() const;
    float card_width() const { return card_w_; }
    eng::ui::ScrollContainer* grid_scroll() const { return grid_scroll_; }
    eng::ui::Button* exchange_button() const { return exchange_; }
    eng::ui::RichTextLabel* details() const { return details_; }
    /// The hero card of index i (its node is "HeroCard_<id>"), or null.
    eng::ui::PanelContainer* hero_card(int index) const;
    /// Whether card i shows the "（当前）" line.
    bool marked_current(int index) const;
    /// Whether card i is drawn as the chosen one.
    bool drawn_selected(int index) const;

    /// "返回".
    eng::Signal<> back;
    /// `swap_character` said yes.
    eng::Signal<> exchanged;

private:
    struct HeroCard {
        eng::ui::PanelContainer* root = nullptr;
        eng::ui::Label* current = nullptr;
        bool selected = false;
    };
    std::string current_id() const;
    void draw_card(size_t i, bool selected);
    void update_exchange_button();
    void show_details();

    std::vector<std::string> ids_;
    std::vector<HeroCard> cards_;
    float card_w_ = 0;
    int selected_ = -1;
    eng::ui::GridContainer* grid_ = nullptr;
    eng::ui::ScrollContainer* grid_scroll_ = nullptr;
    eng::ui::RichTextLabel* details_ = nullptr;
    eng::ui::Button* exchange_ = nullptr;
};

}  // namespace game
