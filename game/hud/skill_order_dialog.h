#pragma once
// The skill-order dialog of the automatic-combat screen: ten numbered rotation slots on
// the left, the active skills not yet listed on the right. Skills are dragged from the
// pool onto open slots, between slots, and back onto the pool to leave the list. The
// rotation list stays compact: its k-th entry belongs to the k-th open slot in index
// order, whichever indices are open. Every change writes the player's config through the
// screen and rebuilds the dialog from it.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/var.h"
#include "engine/ui/control.h"
#include "engine/ui/texture.h"

namespace eng::ui {
class Button;
class GridContainer;
class Label;
class ScrollContainer;
}  // namespace eng::ui

namespace game {

class AutoCombatUI;
class Player;
class SkillOrderDialog;

namespace skill_order {

/// The drag record of the dialog's cells: {kind "skill", skill_id, from "pool" | "slot"}.
eng::Var drag_record(const std::string& skill_id, const char* from);
/// The dragged skill of a record the dialog takes, else "".
std::string dragged_skill(const eng::Var& record);
/// Whether a record came from a slot.
bool from_slot(const eng::Var& record);

/// The slot's place among the open slots in index order, or none for a closed slot.
std::optional<int> compact_position(const Player& player, int slot);
/// The list after dropping `skill` on the open slot whose compact position is `position`,
/// cut to `open_slots` entries: a skill moved from slot to slot swaps with the occupant,
/// a skill from the pool sends the occupant back to the pool.
std::vector<std::string> after_drop(std::vector<std::string> order, const std::string& skill, int position,
                                    int open_slots);
/// The rotation list of a config, as ids.
std::vector<std::string> order_of(const eng::Dict& config);
/// The ids the pool offers: the repository in its order, kept to known active skills
/// that are not listed and not repeated.
std::vector<std::string> pool_of(const eng::Array& repository, const std::vector<std::string>& order);
/// Pool columns for a dialog of that width: as many 96-wide steps as fit into the width
/// less the rotation column, between three and five.
int pool_columns(float dialog_w);

}  // namespace skill_order

/// One rotation slot, knowing its index 0 to 9.
class SlotCell : public eng::ui::Control {
public:
    static constexpr float ROW_H = 76;
    static constexpr float DISC = 64;
    SlotCell(SkillOrderDialog& dialog, int index);
    const char* kind() const override { return "SlotCell"; }
    int index() const { return index_; }
    bool is_open() const { return open_; }
    /// The skill shown, "" when none.
    const std::string& skill() const { return skill_; }
    /// The text in the slot ("拖入技能", "未解锁", "%d级解锁"), "" when it shows a skill.
    std::string slot_text() const;
    eng::ui::Button* remove_button() const { return remove_; }

protected:
    eng::Var _get_drag_data(glm::vec2 pos) override;
    bool _can_drop_data(glm::vec2 pos, const eng::Var& data) override;
    void _drop_data(glm::vec2 pos, const eng::Var& data) override;
    void _gui_input(eng::InputEvent& e) override;
    void _draw(eng::ui::Canvas& canvas) override;

private:
    SkillOrderDialog& dialog_;
    int index_;
    bool open_ = false;
    std::optional<int> position_;
    std::string skill_;
    eng::ui::Label* text_ = nullptr;
    eng::ui::Button* remove_ = nullptr;
};

/// One skill offered in the pool.
class PoolCell : public eng::ui::Control {
public:
    static constexpr float CELL_W = 88;
    static constexpr float CELL_H = 108;
    static constexpr float ICON = 64;
    PoolCell(SkillOrderDialog& dialog, std::string skill_id);
    const char* kind() const override { return "PoolCell"; }
    const std::string& skill() const { return skill_; }

protected:
    eng::Var _get_drag_data(glm::vec2 pos) override;
    bool _can_drop_data(glm::vec2 pos, const eng::Var& data) override;
    void _drop_data(glm::vec2 pos, const eng::Var& data) override;
    void _gui_input(eng::InputEvent& e) override;

private:
    SkillOrderDialog& dialog_;
    std::string skill_;
};

class SkillOrderDialog : public eng::ui::Control {
public:
    static constexpr const char* NAME = "SkillOrderDialog";
    static constexpr const char* TITLE = "技能释放列表";
    static constexpr float MASK_ALPHA = 0.62f;
    static constexpr float CARD_MIN_W = 300;
    static constexpr float CARD_MAX_W = 880;
    static constexpr float CARD_MIN_H = 560;
    static constexpr float LEFT_MIN_W = 200;
    static constexpr float RIGHT_MIN_W = 260;
    static constexpr float COLUMN_MIN_H = 480;

    explicit SkillOrderDialog(AutoCombatUI& screen);
    const char* kind() const override { return "SkillOrderDialog"; }

    /// Builds the card anew from the player's config and skill repository.
    void rebuild();
    /// How many times the card was built (tests tell a rebuild by it).
    int build_count() const { return builds_; }

    SlotCell* slot(int index) const;
    /// The pool's cells in order.
    std::vector<PoolCell*> pool_cells() const;
    PoolCell* pool_cell(const std::string& skill_id) const;
    eng::ui::Control* pool_area() const { return pool_area_; }
    eng::ui::Button* clear_button() const { return clear_; }
    eng::ui::Button* done_button() const { return done_; }
    eng::ui::Control* card() const { return card_; }
    int pool_column_count() const;

    // What the cells ask of the dialog.
    Player* player() const;
    /// Drops a skill on an open slot (nothing for a closed one).
    void drop_on_slot(int index, const std::string& skill);
    /// Takes the skill out of the list.
    void remove_skill(const std::string& skill);
    /// Empties the list and restarts the controller's rotation.
    void clear_list();
    /// A drag preview: the skill's icon, 48 × 48 at 70 % opacity, centred under the pointer.
    std::unique_ptr<eng::ui::Control> make_preview(const std::string& skill) const;
    /// The skill's icon, masked round; null when its path names no picture.
    eng::ui::TexturePtr icon(const std::string& skill) const;

protected:
    void _ready() override;

private:
    void write_order(const std::vector<std::string>& order);
    float card_width() const;
    void redraw_slots();

    AutoCombatUI& screen_;
    eng::ui::Control* card_ = nullptr;
    eng::ui::Control* pool_area_ = nullptr;
    eng::ui::GridContainer* pool_grid_ = nullptr;
    eng::ui::Button* clear_ = nullptr;
    eng::ui::Button* done_ = nullptr;
    std::vector<SlotCell*> slots_;
    std::vector<PoolCell*> pool_;
    int builds_ = 0;
    mutable std::unordered_map<std::string, eng::ui::TexturePtr> icons_;
};

}  // namespace game
