#pragma once
// The turn-in screen ("QuestTurnInUI"): where the due chain stage is handed what it asks
// for, the pieces of an equipment set or pets. It keeps no quest state: every placement,
// take-back and pet hand-in goes through the body's turn-in hooks, and the screen rebuilds
// from the quest afterwards. Slots are chosen by press or by drag and drop; a pet leaves
// only after the confirmation "TurnInConfirm".

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/var.h"
#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"
#include "game/player_screens/grid_slot.h"

namespace eng::ui {
class ImageTexture;
class Button;
class GridContainer;
class Label;
class Panel;
class TextureRect;
class VBoxContainer;
}  // namespace eng::ui

namespace game {

class ModalDialog;
class Player;

namespace player_screens {

class QuestTurnInUI : public eng::ui::Control, public PlayerPanel, private GridSlotHost {
public:
    static constexpr const char* NAME = "QuestTurnInUI";
    static constexpr const char* CONFIRM_NAME = "TurnInConfirm";
    static constexpr float SLOT_SIZE = 64;
    static constexpr int TURNIN_COLS = 3;
    static constexpr int INV_COLS = 9;
    static constexpr float PET_SLOT_W = 92;
    static constexpr float PET_SLOT_H = 104;
    static constexpr int PET_COLS = 5;
    static constexpr const char* KIND_TURNIN = "turnin";
    static constexpr const char* KIND_INVENTORY = "inventory";
    static constexpr const char* KIND_PET = "pet";
    static constexpr const char* KIND_PETBAG = "petbag";
    static constexpr const char* PUT_TEXT = "放入提交格";
    static constexpr const char* TAKE_TEXT = "取回";
    static constexpr const char* HAND_IN_TEXT = "上交这只宠物";
    static constexpr const char* SET_PROMPT = "点一个格子选中它，或直接把背包里的装备拖进左边提交格。";

    /// A cell of the turn-in grid (index: the piece's position) or of the backpack grid
    /// (index: the backpack slot it shows).
    class TurnInSlot : public GridSlot {
    public:
        TurnInSlot(std::string kind, int64_t index, Player* player, QuestTurnInUI* screen);
        const char* kind() const override { return "TurnInSlot"; }
        /// "要", a line break and the piece's name over the cell; empty clears it.
        void set_need(const std::string& name);
        eng::ui::Label* need_label() const { return need_; }

    private:
        eng::ui::Label* need_ = nullptr;
    };

    /// The pet target cell (`is_target`) or one cell of the pet bag.
    class TurnInPetSlot : public eng::ui::Control {
    public:
        static constexpr eng::ui::Color FILL{0.2f, 0.2f, 0.25f, 0.9f};
        static constexpr eng::ui::Color BORDER{0.5f, 0.5f, 0.55f, 1.0f};
        static constexpr eng::ui::Color DROP_FILL{0.24f, 0.3f, 0.26f, 0.95f};
        static constexpr eng::ui::Color DROP_BORDER{0.6f, 1.0f, 0.7f, 1.0f};
        TurnInPetSlot(bool target, QuestTurnInUI* screen);
        const char* kind() const override { return "TurnInPetSlot"; }
        std::string slot_kind;
        bool is_target = false;
        std::string pet_uid;
        QuestTurnInUI* ui_ref = nullptr;
        bool _drop_target = false;
        /// Shows the entry's picture, display name and "Lv%d · +%d"; an empty entry shows "（空）".
        void set_pet(const eng::Dict& entry);
        /// Replaces the meta line (the pet bag's "已交").
        void set_meta(const std::string& text);
        void set_drop_target(bool on);
        eng::ui::Label* name_label() const { return name_; }
        eng::ui::Label* meta_label() const { return meta_; }
        eng::ui::TextureRect* picture() const { return picture_; }

        eng::Var _get_drag_data(glm::vec2 pos) override;
        bool _can_drop_data(glm::vec2 pos, const eng::Var& data) override;
        void _drop_data(glm::vec2 pos, const eng::Var& data) override;

    protected:
        void _gui_input(eng::InputEvent& event) override;

    private:
        void refresh_style();
        eng::ui::Panel* frame_ = nullptr;
        eng::ui::TextureRect* picture_ = nullptr;
        eng::ui::Label* name_ = nullptr;
        eng::ui::Label* meta_ = nullptr;
    };

    QuestTurnInUI();
    const char* kind() const override { return NAME; }

    eng::NodeRef<Player> player;

    void refresh() override;
    void select_slot(TurnInSlot* slot);
    void clear_selection();
    void _on_select_pet(const std::string& uid);
    void _on_pet_slot_clicked();
    bool turnin_can_drop(const std::string& kind, int64_t index, const eng::Var& data) const;
    void turnin_drop(const std::string& kind, int64_t index, const eng::Var& data);
    void _on_put_take_pressed();
    void _on_hand_in_pressed();
    void _on_confirm_pressed();
    /// The pet type's picture, read once per screen: the pet bag is rebuilt on every refresh.
    std::shared_ptr<eng::ui::ImageTexture> pet_picture(const std::string& type);
    /// The per-frame drop-target marks (also what `_process` runs).
    void update_drop_targets();

    std::string selected_kind() const { return _sel_kind; }
    int64_t selected_index() const { return _sel_index; }
    const std::string& chosen_pet() const { return _sel_pet_uid; }
    const std::vector<TurnInSlot*>& turnin_cells() const { return _turnin_cells; }
    const std::vector<TurnInSlot*>& bag_cells() const { return _inv_cells; }
    const std::vector<TurnInPetSlot*>& pet_cells() const { return _pet_cells; }
    TurnInPetSlot* pet_target() const { return pet_target_; }
    eng::ui::Label* title() const { return title_; }
    eng::ui::Label* hint_label() const { return hint_; }
    eng::ui::Label* tip_label() const { return tip_; }
    eng::ui::Label* right_heading() const { return right_heading_; }
    eng::ui::Label* pet_bag_hint() const { return pet_hint_; }
    eng::ui::Label* info_label() const { return info_; }
    eng::ui::Button* put_take_button() const { return put_take_btn_; }
    eng::ui::Button* hand_in_button() const { return hand_in_btn_; }
    eng::ui::Button* close_button() const { return close_btn_; }
    ModalDialog* confirm_dialog() const { return confirm_; }
    eng::ui::Label* confirm_text() const { return confirm_text_; }
    eng::ui::Button* confirm_button() const { return confirm_btn_; }
    eng::ui::Button* cancel_button() const { return cancel_btn_; }

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    bool grid_can_drop(const std::string& kind, int64_t index, const eng::Var& data) const override {
        return turnin_can_drop(kind, index, data);
    }
    void grid_drop(const std::string& kind, int64_t index, const eng::Var& data) override { turnin_drop(kind, index, data); }
    void grid_pressed(GridSlot* slot) override;

    void build();
    void build_confirm();
    void rebuild_set_stage(const eng::Dict& stage);
    void rebuild_pet_bag(const eng::Dict& stage);
    void update_footer();
    void update_set_footer();
    void update_pet_footer();
    /// The placed index of the first placed record of the turn-in cell's piece; -1 when none.
    int64_t placed_index_of_piece(int64_t piece_index) const;
    eng::Dict chosen_entry() const;

    eng::Dict _stage;
    std::map<std::string, std::shared_ptr<eng::ui::ImageTexture>, std::less<>> _pictures;
    std::string _sel_kind;
    int64_t _sel_index = -1;
    std::string _sel_pet_uid;
    bool _drag_active = false;
    std::vector<TurnInSlot*> _turnin_cells;
    std::vector<TurnInSlot*> _inv_cells;
    std::vector<TurnInPetSlot*> _pet_cells;
    eng::ui::Label* title_ = nullptr;
    eng::ui::Label* hint_ = nullptr;
    eng::ui::Label* tip_ = nullptr;
    eng::ui::Label* right_heading_ = nullptr;
    eng::ui::GridContainer* turnin_grid_ = nullptr;
    eng::ui::GridContainer* inv_grid_ = nullptr;
    eng::ui::GridContainer* pet_grid_ = nullptr;
    eng::ui::Label* pet_hint_ = nullptr;
    TurnInPetSlot* pet_target_ = nullptr;
    eng::ui::Label* info_ = nullptr;
    eng::ui::Button* put_take_btn_ = nullptr;
    eng::ui::Button* hand_in_btn_ = nullptr;
    eng::ui::Button* close_btn_ = nullptr;
    ModalDialog* confirm_ = nullptr;
    eng::ui::Label* confirm_text_ = nullptr;
    eng::ui::Button* confirm_btn_ = nullptr;
    eng::ui::Button* cancel_btn_ = nullptr;
};

}  // namespace player_screens
}  // namespace game
