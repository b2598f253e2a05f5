#pragma once
// The learned-skills screen ("SkillRepoUI", "技能仓库"): every skill the hero can use now,
// in two tabs. Active skills stand in a grid from which they are dragged onto the quick
// slots of the action panel; passive skills are equipped into the limited loadout slots by
// dragging them from the learned grid, and only equipped ones take effect. The loadout and
// its slot counts are the player's; the screen keeps no game state of its own.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/var.h"
#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"
#include "game/item_screens/icon_cache.h"

namespace eng::ui {
class Button;
class GridContainer;
class Label;
class Panel;
class RichTextLabel;
class TextureRect;
class VBoxContainer;
}  // namespace eng::ui

namespace game {

class Player;
class SkillRepoUI;

/// One square cell of the skill screen's grids.
class SkillSlot : public eng::ui::Control {
public:
    static constexpr float SLOT_SIZE = 64;
    static constexpr float DRAG_PREVIEW_SIZE = 48;
    static constexpr float DRAG_PREVIEW_ALPHA = 0.7f;
    static constexpr const char* NEXT_LOCK_TEXT = "看广告\n解锁";
    static constexpr const char* WAIT_LOCK_TEXT = "需先解锁\n前一格";

    /// `mode` "active", "passive_equipped" or "passive_learned".
    SkillSlot(std::string mode, int64_t index, SkillRepoUI* owner);
    const char* kind() const override { return "SkillSlot"; }

    std::string slot_mode;
    int64_t slot_index = -1;
    bool locked = false;
    bool next_lock = false;
    bool is_passive = false;
    std::string skill_id;
    bool selected = false;

    void set_skill(const std::string& id);
    void set_locked(bool on, bool is_next);
    void set_selected(bool on);
    /// Only unlocked loadout cells take passive drags.
    bool accepts(const eng::Var& data) const;

    eng::ui::Panel* frame() const { return frame_; }
    eng::ui::TextureRect* icon() const { return icon_; }
    eng::ui::Label* lock_label() const { return lock_label_; }
    /// The border colour of the look the cell has now.
    eng::ui::Color border_color() const;

    eng::Var _get_drag_data(glm::vec2 pos) override;
    bool _can_drop_data(glm::vec2 pos, const eng::Var& data) override;
    void _drop_data(glm::vec2 pos, const eng::Var& data) override;

protected:
    void _gui_input(eng::InputEvent& event) override;

private:
    void restyle();
    SkillRepoUI* owner_ = nullptr;
    eng::ui::Panel* frame_ = nullptr;
    eng::ui::TextureRect* icon_ = nullptr;
    eng::ui::Label* lock_label_ = nullptr;
};

class SkillRepoUI : public eng::ui::Control, public PlayerPanel {
public:
    static constexpr const char* NAME = "SkillRepoUI";
    static constexpr int COLS = 10;
    static constexpr int MIN_SLOTS = 10;
    static constexpr int TAB_FONT = 18;
    static constexpr int TAB_FONT_ACTIVE = 22;
    static constexpr const char* LOCK_ORDER_TOAST = "被动技能格需依次解锁：请先解锁前一个广告格";
    static constexpr const char* NOTHING_SELECTED = "（点击技能查看）";

    SkillRepoUI();
    ~SkillRepoUI() override;
    const char* kind() const override { return "SkillRepoUI"; }

    eng::NodeRef<Player> player;

    void open_panel() override;
    void refresh() override;
    /// "active" or "passive"; showing the other tab clears the selection and refreshes.
    void show_tab(const std::string& tab);
    const std::string& tab() const { return tab_; }

    void select_slot(SkillSlot* cell);
    void on_passive_drop(SkillSlot* cell, const eng::Var& data);
    void on_locked_slot_clicked(SkillSlot* cell);
    void on_unequip_slot(SkillSlot* cell);
    /// The information panel's button.
    void unequip_selected();

    // ---- read by tests and the demo ---------------------------------------------------------------
    eng::ui::GridContainer* active_grid() const { return active_grid_; }
    eng::ui::GridContainer* loadout_grid() const { return loadout_grid_; }
    eng::ui::GridContainer* learned_grid() const { return learned_grid_; }
    eng::ui::Control* active_part() const { return active_part_; }
    eng::ui::Control* passive_part() const { return passive_part_; }
    eng::ui::Label* loadout_title() const { return loadout_title_; }
    eng::ui::Label* learned_title() const { return learned_title_; }
    eng::ui::RichTextLabel* info_name() const { return info_name_; }
    eng::ui::Label* info_desc() const { return info_desc_; }
    eng::ui::Label* info_stats() const { return info_stats_; }
    eng::ui::Button* unequip_button() const { return unequip_; }
    eng::ui::Button* tab_button(bool passive) const { return passive ? tab_passive_ : tab_active_; }
    SkillSlot* selected() const { return selected_; }
    SkillSlot* cell(const eng::ui::GridContainer* grid, int index) const;
    /// A skill icon, read once per screen.
    std::shared_ptr<eng::ui::ImageTexture> icon(const std::string& path) { return icons_.get(path); }

    void _ready() override;

private:
    void build();
    void fill_grid(eng::ui::GridContainer* grid, const std::string& mode, const std::vector<std::string>& ids, int cells);
    void clear_selection();
    void restyle_tabs();
    void refresh_at_frame_end();

    std::string tab_ = "active";
    bool built_ = false;
    bool opening_ = false;
    bool refresh_queued_ = false;
    SkillSlot* selected_ = nullptr;

    eng::ui::Button* tab_active_ = nullptr;
    eng::ui::Button* tab_passive_ = nullptr;
    eng::ui::Control* active_part_ = nullptr;
    eng::ui::Control* passive_part_ = nullptr;
    eng::ui::GridContainer* active_grid_ = nullptr;
    eng::ui::GridContainer* loadout_grid_ = nullptr;
    eng::ui::GridContainer* learned_grid_ = nullptr;
    eng::ui::Label* loadout_title_ = nullptr;
    eng::ui::Label* learned_title_ = nullptr;
    eng::ui::RichTextLabel* info_name_ = nullptr;
    eng::ui::Label* info_desc_ = nullptr;
    eng::ui::Label* info_stats_ = nullptr;
    eng::ui::Button* unequip_ = nullptr;
    /// Cells taken down by a refresh live until the next frame: a handler of one may be running.
    std::vector<std::unique_ptr<eng::Node>> retired_;
    IconCache icons_;
};

}  // namespace game
