#pragma once
// The quest log ("QuestUI"): the quests that matter now, grouped as daily quests not yet
// handed in, quests under way or ready to take, quests whose reward waits, and finished
// ones. Each is a card whose head folds its details out; a card whose goal is reached
// claims its reward here. The log reads the quest system and changes it only through the
// body's claim.

#include <string>
#include <vector>

#include "engine/core/var.h"
#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"

namespace eng::ui {
class Button;
class Label;
class VBoxContainer;
}  // namespace eng::ui

namespace game {
class Player;
}

namespace game::player_screens {

class QuestUI : public eng::ui::Control, public PlayerPanel {
public:
    static constexpr const char* NAME = "QuestUI";
    static constexpr const char* EMPTY_LINE = "暂无任务。去营地篝火旁找老猎人聊聊吧。";

    /// The quest ids of each group, in list order.
    struct Groups {
        std::vector<std::string> daily, unfinished, ready, done;
        size_t total() const { return daily.size() + unfinished.size() + ready.size() + done.size(); }
    };

    /// One quest's card: the head that folds, and the detail below it.
    struct Card {
        std::string quest_id;
        eng::ui::Button* head = nullptr;
        eng::ui::Label* arrow = nullptr;
        eng::ui::Label* name = nullptr;
        eng::ui::Label* state = nullptr;
        eng::ui::VBoxContainer* detail = nullptr;
        eng::ui::Button* claim = nullptr;
    };

    QuestUI();
    const char* kind() const override { return NAME; }

    Player* player = nullptr;

    void refresh() override;
    void open_panel() override { refresh(); }
    Groups _group_ids() const;
    /// Folds the card of the quest in or out, as a press on its head does.
    void toggle_card(const std::string& quest_id);
    bool claim(const std::string& quest_id);

    eng::ui::Label* count_label() const { return count_; }
    eng::ui::VBoxContainer* list() const { return _list; }
    eng::ui::Button* close_button() const { return close_btn_; }
    const std::vector<Card>& cards() const { return cards_; }
    const Card* card(const std::string& quest_id) const;
    /// The texts of the section headers, top to bottom.
    std::vector<std::string> headers() const;
    bool expanded(const std::string& quest_id) const;

protected:
    void _ready() override;

private:
    void build();
    void add_card(const std::string& quest_id);

    eng::Dict _expanded;
    eng::ui::Label* count_ = nullptr;
    eng::ui::VBoxContainer* _list = nullptr;
    eng::ui::Button* close_btn_ = nullptr;
    std::vector<Card> cards_;
    std::vector<eng::ui::Label*> headers_;
};

}  // namespace game::player_screens
