#pragma once
// The codex window "图鉴": the completion summary, the world-boss collection reward, four
// tabs of card grids (monsters, items, skills, pets) in one scroll area dragged by the
// pointer, and the detail panel of a discovered entry over it (scenes met and drops seen,
// the full-clear claim, an item or pet at level 10, a skill's texts).

#include <array>
#include <string>
#include <vector>

#include "engine/core/var.h"
#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"

namespace eng {
struct InputEvent;
}
namespace eng::ui {
class Button;
class GridContainer;
class Label;
class PanelContainer;
class ProgressBar;
class ScrollContainer;
class VBoxContainer;
}  // namespace eng::ui

namespace game {

class Player;
class CodexCard;

class CodexUI : public eng::ui::Control, public PlayerPanel, public CodexView {
public:
    static constexpr const char* NAME = "CodexUI";
    static constexpr int TAB_MONSTER = 0, TAB_EQUIP = 1, TAB_SKILL = 2, TAB_PET = 3;
    static constexpr float CODEX_SCROLLBAR_W = 16;
    static constexpr float CARD_GAP = 8;
    static constexpr float DRAG_SLOP = 4;
    static constexpr float WHEEL_STEP = 64;
    static constexpr int CODEX_ITEM_LEVEL = 10;
    static constexpr int CODEX_PET_LEVEL = 10;
    static constexpr float DETAIL_MAX_H_RATIO = 0.8f;
    static constexpr float DETAIL_CHROME_H = 36;
    static constexpr float DETAIL_MIN_H = 140;
    static constexpr float DETAIL_MIN_W = 500;
    static constexpr const char* MONSTER_PICTURES = "asserts/codex/monsters";

    CodexUI();
    const char* kind() const override { return NAME; }

    eng::NodeRef<Player> player;

    /// Rebuilds the four grids and the summary.
    void refresh() override;
    void open_panel() override { refresh(); }
    /// Hides the detail panel.
    void _close_detail() override;

    void _on_tab(int index);
    void _on_card_clicked(const std::string& entry_type, const std::string& entry_id);
    void _on_world_boss_claim();
    /// Opens the detail of an entry (a card tap on a discovered entry does this).
    void _open_detail(const std::string& entry_type, const std::string& entry_id);
    /// Fits the detail's scroll area to its content within the screen's limits.
    void _fit_detail_height();
    /// Columns for the grid area's width: the scroll bar's width never covers the last one.
    void _update_columns();

    int tab() const { return _tab_idx; }
    eng::ui::GridContainer* grid(int tab) const { return _grids[size_t(tab)]; }
    std::vector<CodexCard*> cards(int tab) const;
    CodexCard* card_of(int tab, const std::string& id) const;
    eng::ui::Button* tab_button(int tab) const { return _tab_btns[size_t(tab)]; }
    eng::ui::ScrollContainer* grid_area() const { return scroll_; }
    eng::ui::Label* overall_label() const { return _overall_label; }
    eng::ui::Label* count_label() const { return _count_label; }
    eng::ui::Label* world_boss_label() const { return _wb_reward_label; }
    eng::ui::Button* world_boss_button() const { return _wb_reward_btn; }
    bool detail_open() const;
    eng::ui::Control* detail_overlay() const { return overlay_; }
    eng::ui::Control* detail_mask() const { return mask_; }
    eng::ui::PanelContainer* detail_panel() const { return panel_; }
    eng::ui::ScrollContainer* detail_scroll() const { return detail_scroll_; }
    eng::ui::VBoxContainer* detail_content() const { return content_; }
    bool suppressing_click() const { return _suppress_click; }

    /// "攻击 12 · 生命 80" for a pet type at the codex level.
    static std::string pet_stat_line(const std::string& pet_type);

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    void build();
    void build_detail();
    void _update_summary();
    void _update_world_boss_row();
    void _on_grid_input(eng::ui::Control* source, eng::InputEvent& event);
    void _on_detail_input(eng::ui::Control* source, eng::InputEvent& event);
    eng::Task _columns_after_layout();

    void _build_monster_detail(const std::string& id);
    void _build_equipment_detail(const std::string& id);
    void _build_skill_detail(const std::string& id);
    void _build_pet_detail(const std::string& id);
    void _on_claim(const std::string& id);
    void _clear_content();

    int _tab_idx = TAB_MONSTER;
    std::array<eng::ui::GridContainer*, 4> _grids{};
    std::array<eng::ui::Button*, 4> _tab_btns{};
    eng::ui::ProgressBar* progress_ = nullptr;
    eng::ui::Label* _overall_label = nullptr;
    eng::ui::Label* _count_label = nullptr;
    eng::ui::Label* _wb_reward_label = nullptr;
    eng::ui::Button* _wb_reward_btn = nullptr;
    eng::ui::ScrollContainer* scroll_ = nullptr;

    bool _drag_active = false, _drag_moved = false, _suppress_click = false;
    float _drag_start_y = 0, _drag_start_scroll = 0;
    bool _ddrag_active = false, _ddrag_moved = false;
    float _ddrag_start_y = 0, _ddrag_start_scroll = 0;

    eng::Dict _equip_cache, _skill_cache, _scene_titles;
    std::string _detail_type, _detail_id;

    eng::ui::Control* overlay_ = nullptr;
    eng::ui::Control* mask_ = nullptr;
    eng::ui::PanelContainer* panel_ = nullptr;
    eng::ui::ScrollContainer* detail_scroll_ = nullptr;
    eng::ui::VBoxContainer* content_ = nullptr;
    std::vector<std::unique_ptr<eng::Node>> _discarded;
};

}  // namespace game
