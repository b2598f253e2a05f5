// The hero's name: the overhead label's "Lv.%d %s" and the rename the quest dialog's popup
// asks for, which completes the first active rename quest.

#include "engine/core/format.h"
#include "engine/core/utf8.h"
#include "game/base/pet_unit.h"
#include "game/base/word_filter.h"
#include "game/combat/level_system.h"
#include "game/player/player.h"
#include "game/quests/quest_system.h"

namespace game {

std::string Player::_name_text() const { return level_system::format_level_name(level, player_name); }

bool Player::set_player_name(const std::string& new_name) {
    const std::string name = eng::utf8::left(eng::utf8::trim(new_name), PLAYER_NAME_MAX);
    if (name.empty()) return false;
    if (!word_filter::find_hit(name).empty()) {
        _show_toast("名称包含违规内容，请修改");
        return false;
    }
    player_name = name;
    _update_name_label();
    _for_each_active_pet([](eng::Node* pet) {
        if (auto* unit = dynamic_cast<PetUnit*>(pet)) unit->_refresh_owner_prefix();
    });

    const std::string line = eng::format("你给自己取名：%s", name);
    for (const eng::Var& id_var : quest_system::all_ids()) {
        const std::string id = id_var.as_text();
        if (!quest_system::is_auto_quest(id) || quest_system::objective_kind(id) != "rename") continue;
        if (quest_system::state_of(id) != quest_system::State::ACTIVE) continue;
        // No claim follows a rename: what the dialog promised is paid with the completion.
        quest_system::complete(id);
        _pay_quest_reward(id);
        _log_message("level", line);
        return true;
    }
    _show_toast(eng::format("你的名字：%s", name));
    _log_message("level", line);
    return true;
}

}  // namespace game
