#include "game/citizens/refugee_system.h"

#include "game/quests/quest_system.h"
#include "game/town/build_state.h"

namespace game::refugee_system {

void spawn_for_scene(eng::Node*, eng::Node*, std::string_view) {}

bool is_refugee_quest(std::string_view quest_id) {
    return !quest_id.empty() && quest_system::giver_of(quest_id).starts_with("refugee_");
}

bool all_stages_done(std::string_view quest_id) {
    if (!quest_system::is_chain(quest_id)) return true;
    return quest_system::stage_done_count(quest_id) >= quest_system::stage_count(quest_id);
}

bool auto_claim(const eng::SceneTree* tree, std::string_view quest_id, RefugeeClaimant* player) {
    if (!is_refugee_quest(quest_id)) return false;
    const eng::Var slot = build_state_ref::get_state(tree).refugee_pool.get(eng::Var(quest_id));
    if (!slot.is_dict() || slot.as_dict().empty()) return false;
    if (eng::flag(slot.as_dict(), "recruited")) return false;
    if (!all_stages_done(quest_id)) return false;
    if (quest_system::state_of(quest_id) != quest_system::State::READY) return false;

    if (player) player->grant_quest_reward(quest_id);
    else quest_system::claim(quest_id);
    if (quest_system::state_of(quest_id) != quest_system::State::DONE) return false;

    if (player) player->save_now();
    return true;
}

}  // namespace game::refugee_system
