// Where the quests meet the player: the quest dialog opened over whatever screen shows
// (and the service screen it came from reopened when it closes), a ready quest claimed and
// paid into gold, experience, the backpack or the build bag with the next link of its chain
// taken on at once, the game's events reported to the quests with what each report changed
// told as a toast and a log line, and the catch-up of conditions already met when a quest
// is taken on.

#include <algorithm>
#include <array>
#include <utility>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/control.h"
#include "game/base/combat_unit.h"
#include "game/base/game_state.h"
#include "game/base/unique_unit.h"
#include "game/citizens/refugee_system.h"
#include "game/inventory/player_panels.h"
#include "game/base/transfer_steps.h"
#include "game/items/item_db.h"
#include "game/player/player.h"
#include "game/quests/quest_system.h"
#include "game/town/build_state.h"

namespace game {

namespace {

void refresh_quest_screen(Player& p) {
    if (!p._quest_open) return;
    if (auto* screen = dynamic_cast<PlayerPanel*>(p._quest_ui.get())) screen->refresh();
}

/// The service screens a quest dialog can be opened from, in the order they are asked,
/// with the key recorded and the opener that shows each again.
struct ReturnTarget {
    // _quest_return_to holds this key as the only memory of where to go back to, so it must be
    // unique in the table and not empty: an empty string there means there is nowhere to return.
    std::string_view key;
    bool Player::*open;
    // Asked on the way back: an entry whose node no longer exists is not reopened.
    eng::NodeRef<> Player::*ui;
    void (Player::*reopen)(bool);
};
// The order decides when more than one flag is set: with both the pet keeper and the city lord
// open, the search stops at pet_keeper. The size is spelled out, so adding a screen means raising
// the 6 as well.
constexpr std::array<ReturnTarget, 6> RETURN_TARGETS = {{
    {"pet_keeper", &Player::_pet_keeper_open, &Player::_pet_keeper_ui, &Player::set_pet_keeper_open},
    {"city_lord", &Player::_city_lord_open, &Player::_city_lord_ui, &Player::set_city_lord_open},
    {"maple_lord", &Player::_maple_lord_open, &Player::_maple_lord_ui, &Player::set_maple_city_lord_open},
    {"north_waste_lord", &Player::_north_waste_lord_open, &Player::_north_waste_lord_ui,
     &Player::set_north_waste_city_lord_open},
    {"frost_lord", &Player::_frost_lord_open, &Player::_frost_lord_ui, &Player::set_frost_city_lord_open},
    {"apprentice", &Player::_apprentice_knight_open, &Player::_apprentice_knight_ui,
     &Player::set_apprentice_knight_open},
}};

/// The items a claim would put into the backpack: the main reward (when it is an item
/// that is not a build item) and every extra reward the catalogue knows.
eng::Array claim_items(std::string_view quest_id) {
    // Has to pick the same items that _pay_quest_reward and _grant_extra_rewards put into the
    // backpack. If they drift apart, the room check in grant_quest_reward counts the wrong number
    // of slots.
    eng::Array items;
    const eng::Dict reward = quest_system::final_reward(quest_id);
    const std::string type = eng::text(reward, "type");
    // A count of zero or below is raised to 1 here and again at payment, so the slots asked for
    // match the copies given. Build items are left out because they go to the build bag and take
    // no backpack slot.
    if (!type.empty() && type != "experience" && type != "gold" && !item_db::is_build(type))
        items.push_back(eng::Dict{{"type", type}, {"count", std::max<int64_t>(1, eng::whole(reward, "count", 1))}});
    for (const eng::Var& extra : quest_system::extra_rewards(quest_id)) {
        if (!extra.is_dict()) continue;
        const std::string extra_type = eng::text(extra.as_dict(), "type");
        if (extra_type.empty() || item_db::get_equip_entry(extra_type).empty()) continue;
        items.push_back(
            eng::Dict{{"type", extra_type}, {"count", std::max<int64_t>(1, eng::whole(extra.as_dict(), "count", 1))}});
    }
    return items;
}

}  // namespace

// ---- the quest dialog ---------------------------------------------------------------------------

bool Player::_open_quest_dialog(eng::Node* speaker, const std::string& giver_id, const std::string& quest_id,
                                const std::string& key) {
    auto* dialog = dynamic_cast<QuestDialogView*>(_screen(&Player::_quest_dialog));
    if (!dialog) return false;
    // An expansion quest taken on after the expansion is claimable by the time the dialog reads it.
    notify_capacity_quests();
    _quest_return_to.clear();
    // The origin must be found while its open flag still stands, hence ahead of
    // _close_other_panels. When no listed screen is open the key stays empty, as cleared above,
    // and closing the dialog leads nowhere.
    for (const ReturnTarget& target : RETURN_TARGETS)
        if (this->*target.open) {
            _quest_return_to = std::string(target.key);
            break;
        }
    _close_other_panels("quest_dialog");
    // An empty quest_id opens the giver's general dialog and leaves key unused; otherwise the
    // dialog goes straight to that quest. Either may refuse, and the flag, the visibility and the
    // result all follow that answer, so they agree.
    const bool opened =
        quest_id.empty() ? dialog->open(speaker, giver_id) : dialog->open_topic(speaker, giver_id, quest_id, key);
    _quest_dialog_open = opened;
    if (auto* screen = dynamic_cast<eng::ui::Control*>(_quest_dialog.get())) screen->set_visible(opened);
    _update_msg_log_visibility();
    if (opened) _play_idle_unless_attacking();
    return opened;
}

bool Player::show_quest_dialog(eng::Node* speaker, const std::string& giver_id) {
    return _open_quest_dialog(speaker, giver_id, {}, {});
}

bool Player::show_quest_topic(eng::Node* speaker, const std::string& giver_id, const std::string& quest_id,
                              const std::string& key) {
    return _open_quest_dialog(speaker, giver_id, quest_id, key);
}

// Opening shows the dialog and leaves _quest_return_to alone, while closing also goes back to the
// screen it came from. Closing a dialog that does not exist ends at once, without going back.
void Player::set_quest_dialog_open(bool open) {
    if (!(open ? _screen(&Player::_quest_dialog) : _quest_dialog.get())) return;
    if (open) {
        _set_quest_dialog_visible(true);
        return;
    }
    _set_quest_dialog_visible(false);
    _return_from_quest_panel();
}

// The key is taken out before a reopener runs, so a second close, or a reopener that ends up here
// again, finds an empty key and matches no entry.
void Player::_return_from_quest_panel() {
    const std::string target = std::exchange(_quest_return_to, std::string());
    for (const ReturnTarget& entry : RETURN_TARGETS)
        if (entry.key == target && (this->*entry.ui)) (this->*entry.reopen)(true);
}

// ---- claims and rewards ---------------------------------------------------------------------------

std::string Player::_backpack_room_refusal(const eng::Array& items) const {
    // A stackable type joins an unlocked stack already in the backpack, else takes one slot
    // however many entries name it; a type that does not stack takes a slot per copy.
    const int64_t usable = std::min<int64_t>(inventory_capacity, int64_t(inventory.size()));
    // The result is empty when everything fits, else the text to show. Example: three copies of a
    // type that does not stack, plus two entries of one stackable type with no stack in the
    // backpack, need 3 + 1 = 4 slots, so three empty slots give a refusal naming 4.
    std::vector<std::string> stack_types;
    int64_t needed = 0;
    for (const eng::Var& v : items) {
        if (!v.is_dict()) continue;
        const std::string type = eng::text(v.as_dict(), "type");
        const int64_t count = std::max<int64_t>(1, eng::whole(v.as_dict(), "count", 1));
        if (type.empty() || item_db::is_build(type)) continue;
        if (!item_db::is_stackable(type)) {
            needed = std::min<int64_t>(INT64_MAX / 2, needed + count);
            continue;
        }
        if (std::find(stack_types.begin(), stack_types.end(), type) != stack_types.end()) continue;
        stack_types.push_back(type);
        bool joins = false;
        // A locked stack cannot be joined, so a type held only in locked stacks still needs an
        // empty slot. Slots beyond the capacity or the array's size are not looked at.
        for (int64_t i = 0; i < usable && !joins; ++i) {
            const eng::Var& record = inventory[size_t(i)];
            joins = record.is_dict() && eng::text(record.as_dict(), "type") == type && !_item_locked(record);
        }
        if (!joins) ++needed;
    }
    int64_t empty = 0;
    for (int64_t i = 0; i < usable; ++i)
        if (inventory[size_t(i)].is_null()) ++empty;
    return empty >= needed ? std::string() : eng::format("背包空间不足，需要 %d 个空格", needed);
}

// True means the quest was claimed and its payment has run. A quest that is not READY is refused
// silently, while a lack of room is told as a toast.
bool Player::grant_quest_reward(const std::string& quest_id) {
    if (quest_system::state_of(quest_id) != quest_system::State::READY) return false;
    // Room first: a claim that cannot be paid stays ready instead of losing its items.
    if (const std::string refusal = _backpack_room_refusal(claim_items(quest_id)); !refusal.empty()) {
        _show_toast(refusal);
        return false;
    }
    // The claim has to succeed before anything is handed out; when it fails, no gold, experience
    // or item is given.
    if (!quest_system::claim(quest_id)) return false;
    _pay_quest_reward(quest_id);
    return true;
}

void Player::_pay_quest_reward(const std::string& quest_id) {
    const eng::Dict reward = quest_system::final_reward(quest_id);
    const std::string type = eng::text(reward, "type");
    const int64_t count = std::max<int64_t>(1, eng::whole(reward, "count", 1));
    const int64_t extra_gold = eng::whole(reward, "gold", 0);
    const int64_t extra_exp = eng::whole(reward, "exp", 0);
    // These come on top of the main reward and are paid apart from it: type gold with count 50 and
    // a gold field of 20 adds 20 here and 50 below.
    if (extra_gold > 0) add_gold(extra_gold);
    if (extra_exp > 0) gain_exp(extra_exp);

    const std::string reward_text = quest_system::final_reward_text(quest_id);
    bool saves = false;
    if (type.empty()) {
        const std::string text = eng::format("任务完成：%s", quest_system::quest_name(quest_id));
        _show_toast(text);
        _log_message("level", text);
    } else if (type == "experience") {
        gain_exp(count);
        _show_toast(eng::format("任务完成，获得 %s", reward_text));
        _log_message("exp", eng::format("任务奖励：%s", reward_text));
    } else if (type == "gold") {
        add_gold(count);
        _show_toast(eng::format("任务完成，获得 %s", reward_text));
        _log_message("item", eng::format("任务奖励：%s", reward_text));
    } else if (item_db::is_build(type)) {
        BuildState& bag = build_state_ref::get_state(is_inside_tree() ? tree() : nullptr);
        if (!bag.add_to_bag(type, count)) {
            _show_toast(eng::format("建造背包已满，%s 未能放入", reward_text));
            _log_message("item", eng::format("建造背包已满，%s 溢出", reward_text));
        } else {
            _show_toast(eng::format("任务完成，获得 %s", reward_text));
            _log_message("item", eng::format("任务奖励：%s", reward_text));
            if (auto* hotbar = dynamic_cast<BuildHotbarView*>(_build_bag_ui.get())) hotbar->refresh();
        }
        saves = true;
    } else {
        // Stats are made for the level at this moment, so a level gained from the extra experience
        // above already counts.
        _inventory_add(type, item_db::gen_item_stats(type, level), count);
        _show_toast(eng::format("任务完成，获得 %s", reward_text));
        _log_message("item", eng::format("任务奖励：%s", reward_text));
        saves = true;
    }

    _refresh_panels();
    // The extras and the next link come ahead of the save, so that when it is taken both are
    // already in place.
    _grant_extra_rewards(quest_id);
    _auto_accept_next(quest_id);
    if (!saves) return;
    transfer_steps::reached("quest_paid");
    save_now();
    transfer_steps::reached("quest_saved");
}

void Player::_grant_extra_rewards(const std::string& quest_id) {
    for (const eng::Var& extra : quest_system::extra_rewards(quest_id)) {
        if (!extra.is_dict()) continue;
        const std::string type = eng::text(extra.as_dict(), "type");
        if (type.empty() || item_db::get_equip_entry(type).empty()) continue;
        const int64_t count = std::max<int64_t>(1, eng::whole(extra.as_dict(), "count", 1));
        _inventory_add(type, item_db::gen_item_stats(type, level), count);
        const std::string text = eng::format("任务额外奖励：%s ×%d", item_db::get_equip_name(type), count);
        _show_toast(text);
        _log_message("item", text);
    }
}

void Player::_auto_accept_next(const std::string& quest_id) {
    const std::string next = quest_system::next_of(quest_id);
    if (next.empty() || !quest_system::has_quest(next)) return;
    if (!quest_system::accept(next)) return;
    // A new link may ask for something the player already has, such as a level reached earlier,
    // and no fresh event would report it. Catching up comes before the announcement, so a goal
    // already met is told first.
    _catch_up_level_quests();
    const std::string name = quest_system::quest_name(next);
    _show_toast(eng::format("新委托：%s", name));
    _log_message("info", eng::format("新委托：%s（%s）", name, quest_system::summary(next)));
}

// A grant marked DONE is put back to untaken when the build state reports no lord manor, so it
// does not stay spent with no manor to show for it. The quest is left alone in its other states.
void Player::reconcile_lord_manor_quest() {
    constexpr std::string_view GRANT = "frost_manor_grant";
    if (quest_system::state_of(GRANT) != quest_system::State::DONE) return;
    if (build_state_ref::get_state(is_inside_tree() ? tree() : nullptr).has_lord_manor()) return;
    quest_system::reset_to_none(GRANT);
    if (auto* screen = dynamic_cast<PlayerPanel*>(_quest_ui.get())) screen->refresh();
}

// ---- progress reports ---------------------------------------------------------------------------

void Player::_tell_quest_changes(const eng::Array& changed, QuestReport report) {
    if (changed.empty()) return;
    for (const eng::Var& id_var : changed) {
        const std::string id = id_var.as_text();
        const std::string name = quest_system::quest_name(id);
        const bool ready = quest_system::state_of(id) == quest_system::State::READY;
        const std::string reached = eng::format("任务达成：%s", name);
        // The report kind decides how much is told. Action also speaks of partial progress; the
        // other kinds stay silent until the quest is READY, so a goal of level 10 says nothing at
        // level 9.
        switch (report) {
            case QuestReport::Action:
                if (ready) {
                    _show_toast(reached);
                    _log_message("level", reached);
                } else {
                    const std::string objective = quest_system::objective_text(id);
                    _show_toast(eng::format("任务进度 %s", objective));
                    _log_message("info", eng::format("任务进度：%s %s", name, objective));
                }
                break;
            case QuestReport::Level:
                if (!ready) break;
                _show_toast(reached);
                _log_message("level", reached);
                break;
            case QuestReport::DungeonFloor:
                if (!ready) break;
                _show_toast(reached);
                _log_message("level", eng::format("任务达成：%s → 回去找%s领取奖励", name, quest_system::giver_name(id)));
                break;
            case QuestReport::DungeonInstance:
                if (!ready) break;
                _show_toast(reached);
                _log_message("level", eng::format("任务达成：%s → 在任务面板领取奖励", name));
                break;
        }
    }
    refresh_quest_screen(*this);
}

void Player::notify_quest_action(std::string_view kind) {
    _tell_quest_changes(quest_system::notify_action(kind), QuestReport::Action);
}

void Player::notify_quest_reach_level() {
    _tell_quest_changes(quest_system::notify_reach_level(level), QuestReport::Level);
}

void Player::notify_pet_level(int64_t pet_level) {
    _tell_quest_changes(quest_system::notify_pet_level(pet_level), QuestReport::Level);
}

// The dialog opening and the catch-up call this with no expansion having just happened, so it
// passes the current totals, not a difference.
void Player::notify_capacity_quests() {
    _tell_quest_changes(quest_system::notify_capacity(pet_capacity, pet_storage_capacity), QuestReport::Level);
}

void Player::notify_apprentice_knight_level() {
    const int64_t knight_level = _apprentice_knight_level();
    if (knight_level == 0) return;
    _tell_quest_changes(quest_system::notify_npc_reach_level("apprentice_knight", knight_level), QuestReport::Level);
}

void Player::notify_quest_dungeon_clear(int64_t floor) {
    _tell_quest_changes(quest_system::notify_dungeon_clear(floor), QuestReport::DungeonFloor);
}

void Player::notify_quest_dungeon_clear_scene(const std::string& scene_id) {
    _tell_quest_changes(quest_system::notify_dungeon_clear_scene(scene_id), QuestReport::DungeonInstance);
}

// Reports the present standing of player, pets, capacity and knight as if it had just been
// reached. Level 1 and a best pet level of 0 are left out, and kills and dungeon clears are not
// replayed.
void Player::_catch_up_level_quests() {
    if (level > 1) notify_quest_reach_level();
    if (const int64_t pet_level = _max_pet_level(); pet_level > 0) notify_pet_level(pet_level);
    notify_capacity_quests();
    notify_apprentice_knight_level();
}

int64_t Player::_apprentice_knight_level() const {
    if (is_inside_tree())
        for (eng::Node* node : tree()->get_nodes_in_group("npc")) {
            // The live unit wins over the saved state, even when their levels differ. It must have
            // both the unique identity and a combat side, and one queued for deletion is passed
            // over because it is about to leave the scene.
            const auto* unique = dynamic_cast<const UniqueUnit*>(node);
            const CombatUnit* unit = combat_unit_of(node);
            if (unique && unit && !node->is_queued_for_deletion() && unique->self_type_id() == "apprentice_knight")
                return std::max<int64_t>(0, unit->unit_level());
        }
    const int64_t saved = eng::whole(game_state::get_unique_state("apprentice_knight"), "level", 0);
    return std::max<int64_t>(0, saved);
}

// ---- kills, refugees and the dialog's topic -------------------------------------------------------

void Player::notify_quest_kill(const std::string& type_id) {
    const eng::Array changed = quest_system::notify_kill(type_id);
    if (changed.empty()) return;
    for (const eng::Var& id_var : changed) {
        const std::string id = id_var.as_text();
        const std::string name = quest_system::quest_name(id);
        if (quest_system::state_of(id) == quest_system::State::READY) {
            if (quest_system::giver_of(id).starts_with("refugee_")) {
                // The refugee hears of it at the end of the frame; nothing is said now.
                if (is_inside_tree()) {
                    // The deferred call outlives this loop and perhaps the player. The id is
                    // captured by copy and the node reference is asked again before use, so a
                    // player freed in between means no claim.
                    eng::NodeRef<Player> self(this);
                    tree()->call_deferred([self, id] {
                        if (Player* body = self.get()) body->_auto_claim_refugee_deferred(id);
                    });
                }
                continue;
            }
            _show_toast(eng::format("任务完成：%s", name));
            _log_message("level", eng::format("任务完成：%s → 回去找%s领取奖励", name, quest_system::giver_name(id)));
            continue;
        }
        const std::string objective = quest_system::objective_text(id);
        _show_toast(eng::format("任务进度 %s", objective));
        _log_message("info", eng::format("任务进度：%s %s", name, objective));
    }
    refresh_quest_screen(*this);
}

bool Player::claim_refugee_chain(const std::string& quest_id) {
    // The refugee rules say whether the chain may be claimed; the body pays for itself, so
    // the claim never calls back into the player from below.
    if (!refugee_system::claimable(is_inside_tree() ? tree() : nullptr, quest_id)) return false;
    // Success is judged by the state below: a claim stopped by a full backpack leaves the quest
    // READY, and the method returns false.
    grant_quest_reward(quest_id);
    if (quest_system::state_of(quest_id) != quest_system::State::DONE) return false;
    // _pay_quest_reward saves only for item and build rewards, so this save is what covers a
    // refugee quest paid in gold or experience.
    save_now();
    return true;
}

// Whether the claim is allowed is decided now, at the end of the frame, not at the kill. If it
// fails, the quest is not announced as finished.
void Player::_auto_claim_refugee_deferred(const std::string& quest_id) {
    if (!claim_refugee_chain(quest_id)) return;
    const std::string name = quest_system::quest_name(quest_id);
    _show_toast(eng::format("委托已完成：%s → 找他聊聊就能带他回城", name));
    _log_message("level", eng::format("委托已完成：%s → 在对话里点「跟我回城里吧」收编", name));
}

bool Player::quest_dialog_is_done_chat() const {
    // A dialog can exist while hidden, so the open flag is needed next to the conversation key.
    const auto* dialog = dynamic_cast<const QuestConversationView*>(_quest_dialog.get());
    return dialog && _quest_dialog_open && dialog->conversation_key() == "done";
}

}  // namespace game
