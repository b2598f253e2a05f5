#pragma once
// The quest dialog ("QuestDialog"): one quest of one giver at a time, on a card over the
// dimmed world. It speaks the quest's lines for a topic key, shows the title, chain stage,
// objective, reward and state, and offers one action that follows the quest's state and
// objective: accept, claim, pay gold, hand in backpack items, choose the player's name, or
// acknowledge. The dungeon gatekeeper's dialog also shows the endless dungeon's record and
// pays its rewards; a refugee's finished chain offers to bring him into the town.

#include <string>

#include "engine/core/node.h"
#include "game/inventory/player_panels.h"
#include "game/item_screens/modal_dialog.h"

namespace eng::ui {
class Button;
class Control;
class Label;
class LineEdit;
}  // namespace eng::ui

namespace game {
class Player;
}

namespace game::player_screens {

class QuestDialog : public ModalDialog, public QuestDialogView, public QuestConversationView {
public:
    static constexpr const char* NODE_NAME = "QuestDialog";
    static constexpr int NAME_MAX_CHARS = 12;
    static constexpr const char* GATEKEEPER = "ghost_gatekeeper";

    QuestDialog();
    const char* kind() const override { return "QuestDialog"; }

    Player* player = nullptr;

    bool open(eng::Node* speaker, const std::string& giver_id) override;
    bool open_topic(eng::Node* speaker, const std::string& giver_id, const std::string& quest_id,
                    const std::string& key) override;
    void cancel_name_input() override;
    std::string conversation_key() const override { return key_; }

    /// Rebuilds every text from the quest's current state.
    void refresh();
    void press_action();
    void press_claim();
    void press_recruit();
    /// Confirms the rename popup with `text` as typed.
    void confirm_name(const std::string& text);
    void close_dialog();

    const std::string& quest_id() const { return quest_; }
    bool just_accepted() const { return just_accepted_; }
    bool name_popup_open() const;

    eng::ui::Label* speaker_label() const { return title_label(); }
    eng::ui::Label* lines_label = nullptr;
    eng::ui::Label* quest_title = nullptr;
    eng::ui::Label* chain_label = nullptr;
    eng::ui::Label* objective_label = nullptr;
    eng::ui::Label* warning_label = nullptr;
    eng::ui::Label* reward_label = nullptr;
    eng::ui::Label* status_label = nullptr;
    eng::ui::Button* action_btn = nullptr;
    eng::ui::Button* claim_btn = nullptr;
    eng::ui::Button* recruit_btn = nullptr;
    eng::ui::Control* separator = nullptr;
    // The rename popup, built on first use.
    eng::ui::Control* name_layer = nullptr;
    eng::ui::LineEdit* name_field = nullptr;
    eng::ui::Label* name_tip = nullptr;

protected:
    void _gui_input(eng::InputEvent& event) override;

private:
    std::string resolved_key() const;
    void pay_gold();
    void hand_in_items();
    void open_name_popup();
    void build_name_popup();
    void to_done();

    eng::NodeRef<eng::Node> speaker_;
    std::string giver_;
    std::string quest_;
    std::string key_;
    bool just_accepted_ = false;
};

}  // namespace game::player_screens
