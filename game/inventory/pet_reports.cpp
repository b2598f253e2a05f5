// What the player hears from its pets on the field: a death, a quiet removal, an
// experience gain and a wound (passed on to the other pets); and the target of each of
// its own hits, which its pets take on.

#include <algorithm>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "game/combat/level_system.h"
#include "game/combat/skill_fx.h"
#include "game/inventory/player_panels.h"
#include "game/pets/pet.h"
#include "game/player/player.h"
#include "game/quests/quest_system.h"

namespace game {

namespace {

bool gone(const eng::Node* n) { return !n || n->is_queued_for_deletion(); }

}  // namespace

int64_t Player::_pet_index_of_body(eng::Node* body) const {
    const auto* pet = dynamic_cast<const Pet*>(body);
    if (!pet) return -1;
    // A body with a uid stands for that entry alone: when it left the warehouse, the body
    // must not kill, level or overwrite another pet of its type.
    if (!pet->_pet_uid.empty()) return _find_pet_index(pet->_pet_uid, {});
    return _find_pet_index({}, pet->_self_type_id);
}

void Player::_on_pet_died(eng::Node* body, const std::vector<std::string>& dropped_slots,
                          const std::vector<int64_t>& dropped_indices) {
    if (!body) return;
    for (eng::NodeRef<>& ref : _active_pets)
        if (ref.get() == body) ref.reset();
    const int64_t index = _pet_index_of_body(body);
    if (index >= 0) {
        eng::Dict entry = _pet_warehouse[index].as_dict();
        _clear_dropped_pet_gear(entry, dropped_slots, dropped_indices);
        entry.set("dead", true);
        entry.set("hp", 0.0);
        _show_toast(eng::format("宠物 %s 阵亡了（可用复活药水或找宠物管家）", _pet_shown_name(entry)));
    }
    _refresh_pet_screens(true);
}

void Player::_on_pet_despawned(eng::Node* body) {
    if (!body) return;
    for (eng::NodeRef<>& ref : _active_pets)
        if (ref.get() == body) ref.reset();
    _refresh_pet_screens();
}

void Player::_on_pet_gain_exp(eng::Node* body, int64_t amount, int64_t level_before) {
    auto* pet = dynamic_cast<Pet*>(body);
    if (!pet || gone(body)) return;
    const int64_t index = _pet_index_of_body(body);
    if (index < 0) return;
    eng::Dict entry = _pet_warehouse[index].as_dict();
    entry.set("exp", pet->get_exp());
    entry.set("level", pet->get_level());
    // A pet at the top level gains nothing: it is told, but no gain is logged.
    const bool gained = amount > 0 && !pet->is_dead() && level_before < level_system::max_level();
    if (gained) _log_message("exp", eng::format("宠物 %s获得经验%d", _pet_shown_name(entry), amount));
    if (pet->get_level() > level_before) {
        _log_message("level", eng::format("宠物 %s 等级提升 Lv.%d", _pet_shown_name(entry), pet->get_level()));
        for (const eng::Var& id : quest_system::notify_pet_level(pet->get_level())) {
            if (quest_system::state_of(id.as_text()) != quest_system::State::READY) continue;
            show_notice(eng::format("任务达成：%s", quest_system::quest_name(id.as_text())), "quest");
        }
    }
    _refresh_pet_screens(true);
}

void Player::notify_pack_attacked(eng::Node* attacker, double amount, const std::string& exclude_uid) {
    if (gone(attacker) || !(amount > 0.0) || !combat_unit_of(attacker)) return;
    for (const eng::NodeRef<>& ref : _active_pets) {
        auto* pet = dynamic_cast<Pet*>(ref.get());
        if (!pet || gone(pet) || pet->_pet_uid == exclude_uid) continue;
        if (skill_fx::is_enemy_of(pet, attacker)) pet->on_packmate_damaged(attacker, amount);
    }
}

void Player::notify_pets_attack_target(eng::Node* target) {
    _maybe_lock_target(target);
    if (gone(target) || target == this || !combat_unit_of(target)) return;
    _recent_attack_target = eng::NodeRef<>(target);
    _recent_attack_at = eng::clock::ticks_msec();
    for (const eng::NodeRef<>& ref : _active_pets)
        if (auto* pet = dynamic_cast<PetUnit*>(ref.get()); pet && !gone(ref.get())) pet->on_owner_attack_target(target);
}

}  // namespace game
