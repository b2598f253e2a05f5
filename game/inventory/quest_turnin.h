#pragma once
// The body's side of the chain stages met by handing things over: the quest that is due,
// set pieces moved between the backpack and the quest, warehouse pets handed to the quest,
// what the player is told after each hand-in, and the turn-in screen opened and closed with
// a return to the pet keeper's home. The quest is looked up anew on every call. Nothing here
// saves: the placed pieces live in the quest's record until the next save of the game.

#include <string>

#include "engine/core/var.h"

namespace game {
class Player;
}

namespace game::quest_turnin {

/// The first ACTIVE or READY chain quest, in definition order, whose current stage is a
/// set or pet turn-in; empty when none.
std::string due_id();
/// The due stage's turn-in record; empty when nothing is due.
eng::Dict due_spec();
eng::Array due_pet_types();
int64_t due_pet_need();
eng::Array due_items();

/// Moves the backpack slot's record into the due set stage.
bool place(Player& player, int64_t backpack_index);
/// Moves a placed record back into the first free backpack slot.
bool take(Player& player, int64_t placed_index);
/// Hands the warehouse pet with this uid to the due pet stage; a pet wearing gear or locked
/// against loss is refused and stays in the warehouse.
bool hand_in_pet(Player& player, const std::string& uid);
/// The toasts and refreshes after a hand-in to `quest_id`.
void after_turnin(Player& player, const std::string& quest_id);
/// Opens the turn-in screen when something is due.
bool show(Player& player);
void set_open(Player& player, bool open);

}  // namespace game::quest_turnin
