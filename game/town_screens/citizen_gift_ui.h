#pragma once
// The gift screens: up to six backpack stacks handed at once to a citizen ("CitizenGiftUI",
// through the citizen gear rules) or to the apprentice knight ("ApprenticeGiftUI", through
// his body's own rule). A confirmed stack leaves the backpack whole, whatever the receiver
// keeps of it; a locked stack cannot be picked, and a confirm passes over a slot locked
// since it was picked.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/var.h"
#include "engine/ui/control.h"
#include "engine/ui/texture.h"

namespace eng::ui {
class BaseButton;
class ColorRect;
class Button;
class GridContainer;
class Label;
class ScrollContainer;
class TextureRect;
}  // namespace eng::ui

namespace game {

class Player;

class GiftScreen : public eng::ui::Control {
public:
    static constexpr int MAX_SLOTS = 6;
    static constexpr float SLOT_W = 64, SLOT_H = 80;
    static constexpr int INV_COLS = 7;
    static constexpr float INV_VIEW_H = 300;
    static constexpr float CARD_W = 820;
    static constexpr const char* FIRST_INFO = "点右侧背包里的物品放入提交格；不足 6 件也可直接确认。";
    static constexpr const char* LOCKED_INFO = "该物品已锁定，无法赠送。";

    /// A framed cell: a submit cell (slot_index 0 to 5) or a backpack cell (inv_index).
    class GiftSlot : public eng::ui::Control {
    public:
        GiftSlot(GiftScreen* screen, int slot_index, int64_t inv_index);
        const char* kind() const override { return "GiftSlot"; }
        GiftScreen* ui_ref;
        int slot_index;
        int64_t inv_index;
        /// Shows the entry {type, stats, count}; an empty type clears the cell.
        void set_entry(const eng::Dict& entry);
        std::string shown_name() const;

    protected:
        void _gui_input(eng::InputEvent& event) override;

    private:
        eng::ui::ColorRect* _frame = nullptr;
        eng::ui::TextureRect* _icon = nullptr;
        eng::ui::Label* _name = nullptr;
        eng::ui::Label* _count = nullptr;
    };

    explicit GiftScreen(const char* node_name);

    Player* player = nullptr;
    eng::ui::Control* ui_ref = nullptr;  ///< the owning panel (answers PlayerPanel)

    void close();
    void refresh();
    void pick_inventory(int64_t index);
    void remove_entry(int index);
    void confirm();

    const std::vector<eng::Dict>& entries() const { return _entries; }
    std::string info_text() const;
    /// The catalogue picture of the type (none when its path names no file).
    eng::ui::TexturePtr icon_of(const std::string& type);
    std::vector<GiftSlot*> bag_cells() const;
    GiftSlot* submit_cell(int i) const { return _submit[size_t(i)]; }
    eng::ui::Button* confirm_button() const { return _confirm; }
    eng::ui::ScrollContainer* bag_view() const { return _bag_view; }

protected:
    void _ready() override;
    void _start(const std::string& info);
    void _set_info(const std::string& text);

    virtual const char* _title() const = 0;
    virtual const char* _hint() const = 0;
    virtual bool _warn() const = 0;
    virtual bool _can_give() const = 0;
    /// The text after a pick ("%s 已放入。%s" on the citizen's) and after a removal.
    virtual std::string _picked_info(const std::string& item_text) const = 0;
    virtual std::string _removed_info() const = 0;
    /// Hands the batch over; the result's counts.
    virtual eng::Dict _give(const eng::Array& batch) = 0;
    virtual std::string _summary(const eng::Dict& result) const = 0;

    std::vector<eng::Dict> _entries;

private:
    eng::ui::Label* _count_line = nullptr;
    eng::ui::Label* _info = nullptr;
    eng::ui::Button* _confirm = nullptr;
    eng::ui::ScrollContainer* _bag_view = nullptr;
    eng::ui::GridContainer* _bag_grid = nullptr;
    eng::ui::Label* _bag_empty = nullptr;
    std::map<std::string, eng::ui::TexturePtr> _icons;
    std::vector<GiftSlot*> _bag_pool;  ///< the grid's cells in order; those past the items are hidden
    std::array<GiftSlot*, MAX_SLOTS> _submit{};
};

class CitizenGiftUI : public GiftScreen {
public:
    static constexpr const char* NODE_NAME = "CitizenGiftUI";
    CitizenGiftUI() : GiftScreen(NODE_NAME) {}
    std::string citizen_uid;
    void open(const std::string& uid);
    /// "当前战力分 %d", empty once the citizen is gone.
    std::string score_text() const;
    /// The summary of a citizen's GiftResult.
    static std::string summary_of(const eng::Dict& result, bool citizen);

protected:
    const char* _title() const override { return "赠予城民"; }
    const char* _hint() const override;
    bool _warn() const override { return true; }
    bool _can_give() const override;
    std::string _picked_info(const std::string& item_text) const override;
    std::string _removed_info() const override;
    eng::Dict _give(const eng::Array& batch) override;
    std::string _summary(const eng::Dict& result) const override { return summary_of(result, true); }
};

class ApprenticeGiftUI : public GiftScreen {
public:
    static constexpr const char* NODE_NAME = "ApprenticeGiftUI";
    ApprenticeGiftUI() : GiftScreen(NODE_NAME) {}
    eng::NodeRef<> npc;
    void open(eng::Node* knight);

protected:
    const char* _title() const override { return "赠予见习骑士"; }
    const char* _hint() const override;
    bool _warn() const override { return false; }
    bool _can_give() const override;
    std::string _picked_info(const std::string& item_text) const override { return item_text; }
    std::string _removed_info() const override { return "已取回。"; }
    eng::Dict _give(const eng::Array& batch) override;
    std::string _summary(const eng::Dict& result) const override { return CitizenGiftUI::summary_of(result, false); }
};

}  // namespace game
