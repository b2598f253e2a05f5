#pragma once
// One quest as the screens show it: the quest log's card, the giver's dialog and the
// turn-in screen read the same plain record, taken from the quest rules in one go, so
// what a quest is called, which stage it stands at and what it pays reads the same on
// all of them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/quests/quest_system.h"

namespace game::quest_system {

/// The givers of the refugees' chains are their slots, named with this prefix.
constexpr std::string_view REFUGEE_GIVER_PREFIX = "refugee_";
/// What a refugee's chain pays in the end: he may be taken into the town.
constexpr std::string_view REFUGEE_FINAL_REWARD = "收编资格";

struct QuestView {
    std::string id;
    State state = State::NONE;
    std::string name;        ///< `quest_name`
    std::string state_text;  ///< "进行中", "可交付", "已完成" or "未接取"
    bool daily = false;
    bool blocking = false;
    /// Its giver is a refugee's slot.
    bool refugee = false;
    std::string giver_id, giver_name, summary, desc;

    bool chain = false;
    int64_t stage_count = 0;
    /// The chain's current stage, 0 to stage_count (stage_count once all are done).
    int64_t stage = 0;
    /// The stage to name: the current one, or the last once all are done.
    int64_t shown_stage = 0;
    std::string chain_text;                 ///< "任务环 %d/%d", "" for a plain quest
    std::string stage_label;                ///< the label of the shown stage
    std::vector<std::string> stage_labels;  ///< one a stage
    std::string stage_hint;                 ///< the hint of the shown stage

    std::string objective;       ///< the progress line of the current objective
    std::string objective_kind;  ///< the current objective's kind
    bool turn_in_stage = false;  ///< the current objective hands in a set or a pet
    std::string warning;         ///< the assassination warning, or ""
    std::vector<std::string> scenes;  ///< titles of the scenes where the target lives

    /// The plain reward with the extra rewards.
    std::string reward;
    /// What finishing the whole chain pays (a refugee's: his place in the town), with the
    /// extra rewards; the plain reward for a quest that is no chain.
    std::string final_reward;
};

/// The quest as it stands now; a record of defaults (the id for its name) for an unknown id.
QuestView view(std::string_view quest_id);

}  // namespace game::quest_system
