#pragma once
// What a rule below the quests asks of them: whether a quest is handed in. The quest
// system answers through `quest_system::ledger()`; game_setup gives that answer to the
// shops, which open once their quest is done.

#include <string_view>

namespace game {

class QuestLedger {
public:
    virtual ~QuestLedger() = default;
    /// Whether the quest is defined and handed in, in this run.
    virtual bool is_done(std::string_view quest_id) const = 0;
};

}  // namespace game
