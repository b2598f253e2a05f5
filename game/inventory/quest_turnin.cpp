/*
 * Hands in what the current turn-in stage of a chain quest asks for, either backpack pieces placed
 * one at a time or a pet from the warehouse, and opens and closes the screen for it. The due quest
 * is looked up afresh through due_id() by each operation, which gives up when there is none. place
 * and hand_in_pet check the stage's kind before changing anything and end in after_turnin, which
 * announces and refreshes; take brings a placed piece back. The player holds the backpack and
 * warehouse, while quest_system keeps the stage and its progress.
 */
#include "game/inventory/quest_turnin.h"

#include "engine/core/format.h"
#include "engine/ui/control.h"
#include "game/base/transfer_steps.h"
#include "game/inventory/player_panels.h"
#include "game/items/item_db.h"
#include "game/pets/pet_db.h"
#include "game/player/player.h"
#include "game/quests/quest_system.h"

namespace game::quest_turnin {

namespace {

using quest_system::State;

void refresh_screen(const eng::NodeRef<>& ui) {
    if (auto* screen = dynamic_cast<PlayerPanel*>(ui.get())) screen->refresh();
}

}  // namespace

// The first quest in active_ids order that sits at a turn-in stage is the one due, and a later one
// has to wait. READY counts as well as ACTIVE, and an empty string means nothing is due.
std::string due_id() {
    for (const eng::Var& id_var : quest_system::active_ids()) {
        const std::string id = id_var.as_text();
        const State s = quest_system::state_of(id);
        if (s != State::ACTIVE && s != State::READY) continue;
        if (!quest_system::is_chain(id) || !quest_system::is_turn_in_stage(id)) continue;
        return id;
    }
    return {};
}

eng::Dict due_spec() {
    const std::string id = due_id();
    return id.empty() ? eng::Dict() : quest_system::turnin_spec(id);
}
eng::Array due_pet_types() {
    const std::string id = due_id();
    return id.empty() ? eng::Array() : quest_system::turnin_pet_types(id);
}
int64_t due_pet_need() {
    const std::string id = due_id();
    return id.empty() ? 0 : quest_system::turnin_pet_need(id);
}
eng::Array due_items() {
    const std::string id = due_id();
    return id.empty() ? eng::Array() : quest_system::turnin_items(id);
}

bool place(Player& player, int64_t backpack_index) {
    const std::string id = due_id();
    if (id.empty()) return false;
    if (backpack_index < 0 || backpack_index >= int64_t(player.inventory.size())) return false;
    const eng::Var& slot = player.inventory[size_t(backpack_index)];
    if (!slot.is_dict()) return false;
    const eng::Dict item = slot.as_dict();
    const eng::Dict stage = quest_system::turnin_spec(id);
    if (eng::text(stage, "kind") != "turn_in_set") return false;
    const std::string type = eng::text(item, "type");
    bool wanted = false;
    if (const eng::Var& pieces = stage.get("pieces"); pieces.is_array())
        for (const eng::Var& piece : pieces.as_array()) wanted = wanted || (piece.is_text() && piece.as_text() == type);
    if (!wanted) {
        player._show_toast(eng::format("「%s」不是这一环要的东西", item_db::get_equip_name(type)));
        return false;
    }
    // The quest takes the piece first and the slot is emptied only after it agrees, so a refused
    // piece stays in the backpack.
    if (!quest_system::turnin_place(id, item)) {
        player._show_toast("这一件已经交过了");
        return false;
    }
    player.inventory[size_t(backpack_index)] = eng::Var();
    player._on_inventory_changed();
    // Nothing saves here: until the next save the piece is still in the saved backpack.
    transfer_steps::reached("piece_placed");
    // The id from the start is passed on, because this piece may have completed the stage, and
    // due_id() could then name another quest or none.
    after_turnin(player, id);
    return true;
}

bool take(Player& player, int64_t placed_index) {
    const std::string id = due_id();
    if (id.empty()) return false;
    // A slot is found before the piece leaves the quest, since a piece taken out with nowhere to
    // put it would be lost.
    const int64_t free_slot = player._find_empty_slot();
    if (free_slot < 0) {
        player._show_toast("背包放不下，先清一清");
        return false;
    }
    const eng::Dict record = quest_system::turnin_take(id, placed_index);
    if (record.empty()) return false;
    player.inventory[size_t(free_slot)] = record;
    player._on_inventory_changed();
    return true;
}

bool hand_in_pet(Player& player, const std::string& uid) {
    const std::string id = due_id();
    if (id.empty()) return false;
    const eng::Dict stage = quest_system::turnin_spec(id);
    if (eng::text(stage, "kind") != "turn_in_pet") return false;
    const int64_t index = player._find_pet_index(uid, {});
    if (index < 0 || index >= int64_t(player._pet_warehouse.size()) || !player._pet_warehouse[size_t(index)].is_dict())
        return false;
    const eng::Dict entry = player._pet_warehouse[size_t(index)].as_dict();
    const std::string name = pet_db::display_name(entry);
    const std::string type = eng::text(entry, "type");
    const int64_t per_kind = eng::whole(stage, "distinct_types");

    // A stage asks for one of two things. With distinct_types above zero it counts different kinds
    // of pet and refuses excluded or repeated ones; otherwise min_synth is the least synthesis
    // count, so with 3 a +2 pet is refused and a +3 passes.
    if (per_kind > 0) {
        bool excluded = false;
        if (const eng::Var& ex = stage.get("exclude"); ex.is_array())
            for (const eng::Var& t : ex.as_array()) excluded = excluded || (t.is_text() && t.as_text() == type);
        if (excluded) {
            player._show_toast(eng::format("「%s」不在可提交范围内", name));
            return false;
        }
        if (!quest_system::can_turnin_pet(id, type)) {
            player._show_toast(eng::format("「%s」这一类已经交过了", name));
            return false;
        }
    } else if (const int64_t need = eng::whole(stage, "min_synth"); pet_db::synth_count(entry) < need) {
        player._show_toast(eng::format("「%s」才 +%d，要 +%d 的宠物", name, pet_db::synth_count(entry), need));
        return false;
    }
    // A pet handed over is gone for good, so it may not take its gear with it, nor leave
    // while the player has locked it against loss.
    if (pet_db::has_equipment(entry)) {
        player._show_toast(eng::format("「%s」穿戴着装备：先脱下装备再上交", name));
        return false;
    }
    if (pet_db::is_locked(entry)) {
        player._show_toast(eng::format("「%s」已锁定：先解锁再上交", name));
        return false;
    }

    // The pet has to leave its slots before its warehouse entry goes, or a slot would go on naming
    // a pet that is no longer there.
    for (int64_t slot = 0; slot < player.pet_slots.size(); ++slot)
        if (player.pet_slots[slot].is_text() && player.pet_slots[slot].as_text() == uid)
            player.dismiss_pet_slot(int(slot));
    // The dismissal writes the pet's state back into its entry; find it again before removing.
    const int64_t at = player._find_pet_index(uid, {});
    if (at >= 0 && at < int64_t(player._pet_warehouse.size())) player._pet_warehouse.remove_at(size_t(at));
    refresh_screen(player._pet_ui);

    if (per_kind > 0) {
        // Read before the hand-in, which may move the quest to its next stage: two kinds already
        // in with five asked shows 3/5.
        const int64_t before = int64_t(quest_system::turnin_pet_types(id).size());
        quest_system::turnin_pet_type(id, type);
        player._show_toast(eng::format("上交了 %s（%d/%d 种）", name, std::min(per_kind, before + 1), per_kind));
    } else {
        quest_system::turnin_pet_done(id);
        player._show_toast(eng::format("上交了 %s", name));
    }
    player._log_message("item", eng::format("任务上交：%s", name));
    after_turnin(player, id);
    return true;
}

// Expects the hand-in to be recorded already, as it judges the quest by its state now. READY sends
// the player for the final reward; a quest still at a turn-in stage gets no message, only the
// refreshes.
void after_turnin(Player& player, const std::string& quest_id) {
    if (quest_system::state_of(quest_id) == State::READY)
        player._show_toast("六环都走完了！去找宠物管理员领最终奖励");
    else if (!quest_system::is_turn_in_stage(quest_id))
        player._show_toast("这一环完成了，继续下一环");
    if (player._quest_open) refresh_screen(player._quest_ui);
    refresh_screen(player._turnin_ui);
}

bool show(Player& player) {
    if (!player._screen(&Player::_turnin_ui)) return false;
    if (due_id().empty()) {
        player._show_toast("这会儿没什么要上交的");
        return false;
    }
    set_open(player, true);
    return true;
}

void set_open(Player& player, bool open) {
    if (!(open ? player._screen(&Player::_turnin_ui) : player._turnin_ui.get())) return;
    if (open) {
        // Written on each opening, so a key left from an earlier dialog cannot lead to the wrong
        // screen, and set ahead of _close_other_panels while the keeper's flag still stands.
        player._quest_return_to = player._pet_keeper_open ? "pet_keeper" : "";
        player._close_other_panels("turnin");
        refresh_screen(player._turnin_ui);
    }
    player._set_quest_turnin_visible(open);
    player._update_msg_log_visibility();
    if (!open) player._return_from_quest_panel();
}

}  // namespace game::quest_turnin
