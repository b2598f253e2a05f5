#pragma once
// The quest states of the run: which quests were accepted, how far they got and
// which are done. The quest table, the dialogs and the progress feeders build on
// these states; this module keeps them and writes them into the save.

#include <string_view>

#include "engine/core/var.h"

namespace game::quest_system {

/// A quest's place in its life, as the save writes it (0 to 3).
enum class State { NONE = 0, ACTIVE = 1, READY = 2, DONE = 3 };

/// Replaces every quest state with the save's `quests` value (any type): each member
/// that is an object becomes the state of the quest of its key.
void from_save(const eng::Var& saved);
/// A deep copy of the quest states: id -> { state, progress, stage, sub }.
eng::Dict to_save();
/// Forgets every quest state.
void reset();

/// The quest's state; NONE when it has none recorded.
State state_of(std::string_view quest_id);
/// Forgets the quest's state, so it counts as not accepted.
void reset_to_none(std::string_view quest_id);
/// Forgets the quest's state and accepts it again: active, no progress.
/// @note Until the quest table lives here, every quest may be accepted.
void reset_one(std::string_view quest_id);

}  // namespace game::quest_system
