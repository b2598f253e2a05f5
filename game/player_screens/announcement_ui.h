#pragma once
// The update notice's panel: the notes of the version the game runs, under "更新公告" and
// a version line, in a body that alone scrolls; the forum and chat-group links; "关闭". It
// opens by itself once after an upgrade and from the settings screen's "更新公告".

#include "engine/core/task.h"
#include "engine/core/var.h"
#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"

namespace eng::ui {
class Button;
class HBoxContainer;
class Label;
class RichTextLabel;
class ScrollContainer;
class VBoxContainer;
}  // namespace eng::ui

namespace game {

class Player;

class AnnouncementUI : public eng::ui::Control, public PlayerPanel {
public:
    static constexpr const char* NAME = "AnnouncementUI";
    static constexpr float MARGIN_X = 24;
    static constexpr float MARGIN_Y = 28;
    static constexpr float CARD_MIN_W = 280;
    static constexpr float CARD_MAX_W = 560;
    static constexpr float PAD_TOP = 16;
    static constexpr float PAD_BOTTOM = 18;
    static constexpr float ROW_GAP = 8;
    static constexpr float BODY_MIN_H = 140;
    static constexpr const char* FORUM_SOON = "论坛链接即将开放，敬请期待";

    AnnouncementUI();
    const char* kind() const override { return NAME; }

    eng::NodeRef<Player> player;

    /// Fills the version line and the body, fits the card, and scrolls the body back to its top.
    void open_panel() override;

    void _on_forum_pressed();
    void _on_group_pressed();
    void _on_close_pressed();

    eng::ui::Control* card() const { return card_; }
    eng::ui::Label* version_label() const { return version_; }
    eng::ui::RichTextLabel* body() const { return body_; }
    eng::ui::ScrollContainer* body_scroll() const { return scroll_; }
    eng::ui::HBoxContainer* link_row() const { return links_; }

protected:
    void _ready() override;

private:
    void build();
    void fill();
    /// Card width and the body's least height from the visible area (1280 × 720 without one).
    void apply_size_limits();
    eng::Task scroll_to_top_next_frame();

    eng::ui::Control* card_ = nullptr;
    eng::ui::VBoxContainer* column_ = nullptr;
    eng::ui::Label* version_ = nullptr;
    eng::ui::RichTextLabel* body_ = nullptr;
    eng::ui::ScrollContainer* scroll_ = nullptr;
    eng::ui::HBoxContainer* links_ = nullptr;
};

}  // namespace game
