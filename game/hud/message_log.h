#pragma once
// The message log "信息记录" at the bottom centre of the HUD: the last 20 things that
// happened to the player (items, experience, levels, items used, notices), newest at the
// bottom, each row coloured by its kind. Collapsed it shows the newest 5; its header
// button expands it upward to all 20. A passive list: it never reads game state.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/var.h"
#include "engine/ui/control.h"
#include "game/player/player_hud.h"

namespace eng::ui {
class Button;
class Label;
class Panel;
}  // namespace eng::ui

namespace game {

class MessageLog : public eng::ui::Control, public MessageLogView {
public:
    static constexpr std::string_view KIND_ITEM = "item";
    static constexpr std::string_view KIND_EXP = "exp";
    static constexpr std::string_view KIND_LEVEL = "level";
    static constexpr std::string_view KIND_USE = "use";
    static constexpr std::string_view KIND_INFO = "info";

    static constexpr eng::ui::Color COLOR_ITEM{0.8f, 0.93f, 1.0f, 1.0f};
    static constexpr eng::ui::Color COLOR_EXP{0.42f, 0.86f, 0.48f, 1.0f};
    static constexpr eng::ui::Color COLOR_LEVEL{1.0f, 0.88f, 0.55f, 1.0f};
    static constexpr eng::ui::Color COLOR_USE{0.8f, 0.68f, 1.0f, 1.0f};
    static constexpr eng::ui::Color COLOR_TEXT{0.88f, 0.9f, 0.94f, 1.0f};

    static constexpr const char* TITLE_TEXT = "信息记录";
    static constexpr const char* EMPTY_TEXT = "暂无记录";
    static constexpr const char* TOGGLE_EXPAND = "展开";
    static constexpr const char* TOGGLE_COLLAPSE = "收起";

    static constexpr float ROW_H = 22;
    static constexpr float PAD_X = 10;
    static constexpr float PAD_Y = 6;
    static constexpr float HEADER_H = 26;
    static constexpr float PANEL_W = 420;
    static constexpr float MAX_W_RATIO = 0.42f;
    static constexpr float BOTTOM_MARGIN = 14;
    static constexpr int COLLAPSED_ROWS = 5;
    static constexpr int EXPANDED_ROWS = 20;
    static constexpr float TOGGLE_W = 56;
    /// Room between the title and the toggle button.
    static constexpr float TITLE_TOGGLE_GAP = 6;
    static constexpr float TOGGLE_H = 20;
    static constexpr float COLLAPSED_H = HEADER_H + COLLAPSED_ROWS * ROW_H + 2 * PAD_Y;
    static constexpr float EXPANDED_H = HEADER_H + EXPANDED_ROWS * ROW_H + 2 * PAD_Y;

    MessageLog();
    const char* kind() const override { return "MessageLog"; }

    /// Appends a line of a kind; an empty text is ignored; the oldest lines go beyond 20.
    void add(std::string_view kind, std::string_view text) override;
    void clear_log();
    bool is_expanded() const { return expanded_; }
    void set_expanded(bool expanded);
    void toggle_expanded() { set_expanded(!expanded_); }
    int entry_count() const { return int(entries_.size()); }
    /// The entries oldest first, each {kind, text}.
    eng::Array entries() const;
    std::vector<std::string> texts() const;
    int visible_row_count() const;
    float panel_height() const { return expanded_ ? EXPANDED_H : COLLAPSED_H; }
    int visible_limit() const { return expanded_ ? EXPANDED_ROWS : COLLAPSED_ROWS; }
    /// The row colour of a kind; any other kind is COLOR_TEXT.
    static eng::ui::Color color_of(std::string_view kind);

protected:
    void _ready() override;

private:
    struct Entry {
        std::string kind;
        std::string text;
    };
    void refresh_rows();
    void layout();

    std::vector<Entry> entries_;
    bool expanded_ = false;
    eng::ui::Panel* background_ = nullptr;
    eng::ui::Label* title_ = nullptr;
    eng::ui::Button* toggle_ = nullptr;
    eng::ui::Label* placeholder_ = nullptr;
    std::vector<eng::ui::Label*> rows_;  ///< the last one is the bottom row
};

}  // namespace game
