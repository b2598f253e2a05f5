/*
 * Builds one QuestView by asking the quest system for its values in a single pass. The order
 * counts: state comes before its text, stage and stage count before the shown stage, and the plain
 * reward before the final one, since the later fields are worked out from the earlier.
 */
#include "game/quests/quest_view.h"

#include <algorithm>

namespace game::quest_system {

QuestView view(std::string_view quest_id) {
    QuestView v;
    v.id = std::string(quest_id);
    v.state = state_of(quest_id);
    v.name = quest_name(quest_id);
    v.state_text = quest_system::state_text(int64_t(v.state));
    v.daily = is_daily(quest_id);
    v.blocking = is_blocking(quest_id);
    v.giver_id = giver_of(quest_id);
    v.refugee = !quest_id.empty() && v.giver_id.starts_with(REFUGEE_GIVER_PREFIX);
    v.giver_name = quest_system::giver_name(quest_id);
    v.summary = quest_system::summary(quest_id);
    v.desc = quest_system::desc(quest_id);

    v.chain = is_chain(quest_id);
    v.stage_count = quest_system::stage_count(quest_id);
    v.stage = stage_of(quest_id);
    // A finished three-stage chain stands at stage 3, so this gives 2, the last valid index. The
    // inner max keeps the upper bound at 0 when there are no stages, as std::clamp needs its
    // bounds in order.
    v.shown_stage = std::clamp<int64_t>(v.stage, 0, std::max<int64_t>(0, v.stage_count - 1));
    v.chain_text = quest_system::chain_text(quest_id);
    v.stage_label = quest_system::stage_label(quest_id, v.shown_stage);
    for (int64_t i = 0; i < v.stage_count; ++i) v.stage_labels.push_back(stage_label(quest_id, i));
    v.stage_hint = stage_hint_current(quest_id);

    v.objective = objective_text(quest_id);
    v.objective_kind = current_objective_kind(quest_id);
    v.turn_in_stage = is_turn_in_stage(quest_id);
    v.warning = assassinate_warning(quest_id);
    for (const eng::Var& s : objective_scene_names(quest_id))
        if (s.is_text()) v.scenes.push_back(s.as_text());

    v.reward = reward_text_full(quest_id, reward_text(quest_id));
    if (!v.chain) v.final_reward = v.reward;
    else v.final_reward = reward_text_full(quest_id, v.refugee ? REFUGEE_FINAL_REWARD : final_reward_text(quest_id));
    return v;
}

}  // namespace game::quest_system
