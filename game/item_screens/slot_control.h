#pragma once
// One square item cell of the item screens: a bag cell (one backpack index), an equipment
// cell (one of the six places) or a locked bag cell (one that a rewarded advert unlocks).
// It draws what its screen gives it (icon, count, enhancement, lock mark, the remaining
// use cooldown of a consumable), reports presses to the screen, and takes part in drag and
// drop: as a source it hands out the shared drag-data record of its item, as a target it
// answers whether it takes a record and carries the move out through the player. The pet
// screens derive their cell from this class and replace `set_item`, `accepts`, the drop
// and the press.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/var.h"
#include "engine/ui/control.h"

namespace eng::ui {
class Label;
class Panel;
class TextureRect;
}  // namespace eng::ui

namespace game {

class Player;
class SlotControl;

/// What a cell asks of the screen that owns it.
class SlotHost {
public:
    virtual ~SlotHost() = default;
    virtual void select_slot(SlotControl* slot) = 0;
    virtual SlotControl* selected_slot() const = 0;
    virtual void show_item_info(const std::string& type, const eng::Dict& stats, int64_t count, bool locked) = 0;
    virtual void show_locked_slot_info() {}
    virtual void show_unlock_dialog() {}
    virtual void notify_locked_slot_order() {}
};

class SlotControl : public eng::ui::Control {
public:
    static constexpr float SIZE = 64;
    static constexpr float FRAME_BORDER = 3;
    static constexpr float FRAME_RADIUS = 4;
    static constexpr float DRAG_PREVIEW_SIZE = 48;
    static constexpr float DRAG_PREVIEW_ALPHA = 0.7f;
    static constexpr eng::ui::Color FILL{0.2f, 0.2f, 0.25f, 0.9f};
    static constexpr eng::ui::Color BORDER{0.5f, 0.5f, 0.55f, 1.0f};
    static constexpr eng::ui::Color SELECTED_BORDER{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr eng::ui::Color LOCKED_NEXT_FILL{0.13f, 0.13f, 0.16f, 0.95f};
    static constexpr eng::ui::Color LOCKED_NEXT_BORDER{0.5f, 0.45f, 0.28f, 1.0f};
    static constexpr eng::ui::Color LOCKED_WAIT_FILL{0.1f, 0.1f, 0.12f, 0.95f};
    static constexpr eng::ui::Color LOCKED_WAIT_BORDER{0.32f, 0.32f, 0.36f, 1.0f};
    static constexpr eng::ui::Color LOCK_MARK_COLOR{1.0f, 0.82f, 0.35f, 1.0f};

    /// The remaining use cooldown of the cell's consumable as a dark wedge from 12 o'clock,
    /// clockwise; the same for every cell of one type, since cooldowns run per type.
    class CooldownOverlay : public eng::ui::Control {
    public:
        static constexpr eng::ui::Color WEDGE_COLOR{0.05f, 0.05f, 0.08f, 0.55f};
        static constexpr int WEDGE_SEGMENTS = 32;
        CooldownOverlay();
        std::string item_type;
        bool is_consume = false;
        double cd_total = 0.0;
        eng::NodeRef<Player> player_ref;
        bool _was_cooling = false;
        /// The share of the cooldown still to run (0 … 1); 0 when nothing cools.
        double ratio() const;

    protected:
        void _process(double delta) override;
        void _draw(eng::ui::Canvas& canvas) override;
    };

    /// `kind` "inventory", "equip" or "locked".
    SlotControl(std::string kind, int64_t index, std::string hand, Player* player, SlotHost* host);
    const char* kind() const override { return "SlotControl"; }

    std::string slot_kind;
    int64_t slot_index = -1;
    std::string slot_hand;
    eng::NodeRef<Player> player_ref;
    SlotHost* ui_ref = nullptr;

    std::string _current_type;
    eng::Dict _current_stats;
    int64_t _current_count = 0;
    bool _current_locked = false;
    bool _is_consume = false;
    bool _selected = false;
    bool _drop_target = false;
    bool _locked_ad_mode = false;
    bool _locked_ad_next = false;

    /// The frame of the given looks and the cell's locked state: the gold drop-target look
    /// wins over the white selected border, which wins over the state's own.
    std::shared_ptr<eng::ui::StyleBoxFlat> _make_panel_style(bool selected, bool drop_target) const;
    /// Turns the locked-cell look on or off; the front cell is the one that can be unlocked now.
    void set_locked_slot(bool on, bool vip = false, bool is_next = true);
    void set_selected(bool selected);
    void set_drop_target(bool on);
    void _refresh_style();
    virtual void set_item(const std::string& type, const eng::Dict& stats, int64_t count, bool locked = false);
    /// Whether the cell takes a dragged record (the drop check and the highlight both ask).
    virtual bool accepts(const eng::Var& data) const;
    /// Carries out an accepted drop.
    virtual void receive_drop(const eng::Var& data);

    eng::ui::Label* count_label() const { return count_label_; }
    eng::ui::Label* enhance_label() const { return enh_label_; }
    eng::ui::Label* lock_mark() const { return lock_mark_; }
    eng::ui::Label* locked_glyph() const { return locked_glyph_; }
    eng::ui::Label* locked_hint() const { return locked_hint_; }
    eng::ui::Control* locked_layer() const { return locked_layer_; }
    eng::ui::TextureRect* icon() const { return icon_; }
    CooldownOverlay* cooldown() const { return cooldown_; }
    eng::ui::Panel* frame() const { return frame_; }

    eng::Var _get_drag_data(glm::vec2 pos) override;
    bool _can_drop_data(glm::vec2 pos, const eng::Var& data) override;
    void _drop_data(glm::vec2 pos, const eng::Var& data) override;

protected:
    void _gui_input(eng::InputEvent& event) override;
    /// A left press: the cell is selected and its card shown (the locked cell's own steps).
    virtual void on_pressed();

private:
    eng::ui::Panel* frame_ = nullptr;
    eng::ui::TextureRect* icon_ = nullptr;
    CooldownOverlay* cooldown_ = nullptr;
    eng::ui::Label* count_label_ = nullptr;
    eng::ui::Label* enh_label_ = nullptr;
    eng::ui::Label* lock_mark_ = nullptr;
    eng::ui::Control* locked_layer_ = nullptr;
    eng::ui::Label* locked_glyph_ = nullptr;
    eng::ui::Label* locked_hint_ = nullptr;
};

}  // namespace game
