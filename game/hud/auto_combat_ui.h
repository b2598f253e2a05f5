#pragma once
// The automatic-combat screen ("AutoCombatUI"): which automatic behaviours run once the
// HUD's master switch is on, the hit-point and mana shares at which potions are drunk, and
// the skill-order dialog in which the rotation is arranged by dragging skills from a pool
// onto numbered slots. The screen keeps no settings of its own: every control writes one
// key of the player's normalised config copy back through the player at once, and the game
// is saved only when the screen is closed with its own close button after a change.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"

namespace eng::ui {
class Button;
class CheckBox;
class HSlider;
class Label;
class Panel;
class ScrollContainer;
class VBoxContainer;
}  // namespace eng::ui

namespace game {

class Player;
class SkillOrderDialog;

class AutoCombatUI : public eng::ui::Control, public PlayerPanel, public AutoCombatSettingsView {
public:
    static constexpr const char* NAME = "AutoCombatUI";
    static constexpr const char* TITLE = "自动打怪设置";
    static constexpr const char* SKILL_CONFIG_TEXT = "设置技能释放列表";
    /// The card: at most this wide, never wider than the view less the margin nor narrower than the least.
    static constexpr float CARD_MAX_W = 640;
    static constexpr float CARD_MIN_W = 300;
    static constexpr float VIEW_MARGIN_W = 48;
    /// The content scrolls once it is taller than the view less this, and is never cut below the least.
    static constexpr float VIEW_MARGIN_H = 148;
    static constexpr float SCROLL_MIN_H = 260;
    static constexpr float BACKDROP_ALPHA = 0.6f;
    /// The four switches, by their config keys, in the order they are shown.
    static constexpr std::array<std::string_view, 4> FLAG_KEYS = {"auto_attack", "auto_skill", "auto_patrol",
                                                                  "auto_potion"};

    AutoCombatUI();
    const char* kind() const override { return "AutoCombatUI"; }

    /// Set before the screen joins the tree.
    eng::NodeRef<Player> player;

    /// Sets every control from the player's config without writing anything back.
    void sync_ui() override;
    void open_panel() override { sync_ui(); }
    void refresh() override { sync_ui(); }

    /// The close button's action: frees the skill-order dialog, saves when something
    /// changed since the last close, hides the screen.
    void close();
    /// The opening button's action: rebuilds an open dialog, else builds it.
    void open_skill_order();
    /// The dialog, or null while it is closed.
    SkillOrderDialog* skill_order_dialog() const;
    /// Frees the dialog (its "完成"); nothing is saved.
    void close_skill_order();

    /// The config was written since the last save from this screen.
    bool is_dirty() const { return dirty_; }
    /// Writes the whole record through the player and marks the screen dirty.
    void write_config(const eng::Dict& config);

    eng::ui::CheckBox* flag_switch(std::string_view key) const;
    eng::ui::HSlider* hp_slider() const { return hp_slider_; }
    eng::ui::HSlider* mana_slider() const { return mana_slider_; }
    eng::ui::Label* hp_value_label() const { return hp_value_; }
    eng::ui::Label* mana_value_label() const { return mana_value_; }
    eng::ui::Label* status_label() const { return status_; }
    eng::ui::Label* summary_label() const { return summary_; }
    eng::ui::Panel* card() const { return card_; }
    eng::ui::ScrollContainer* content_scroll() const { return scroll_; }

    /// The card's width on a view of that width.
    static float card_width(float view_w);
    /// The height the content is shown at: its own, or the view's share when that is smaller.
    static float scroll_height(float content_h, float view_h);

protected:
    void _ready() override;

private:
    void build();
    void fit();
    void refresh_lines();
    void on_flag(std::string_view key, bool on);
    void on_threshold(std::string_view key, eng::ui::Label* value_label, double value);

    bool built_ = false;
    bool syncing_ = false;
    bool dirty_ = false;
    eng::ui::Panel* card_ = nullptr;
    eng::ui::Label* title_ = nullptr;
    eng::ui::Button* close_ = nullptr;
    eng::ui::ScrollContainer* scroll_ = nullptr;
    eng::ui::VBoxContainer* content_ = nullptr;
    std::array<eng::ui::CheckBox*, FLAG_KEYS.size()> switches_{};
    eng::ui::HSlider* hp_slider_ = nullptr;
    eng::ui::HSlider* mana_slider_ = nullptr;
    eng::ui::Label* hp_value_ = nullptr;
    eng::ui::Label* mana_value_ = nullptr;
    eng::ui::Label* status_ = nullptr;
    eng::ui::Label* summary_ = nullptr;
    eng::NodeRef<SkillOrderDialog> dialog_;
};

}  // namespace game
