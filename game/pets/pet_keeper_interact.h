#pragma once
// The pet keeper's touch trigger: the quest giver's touch, opening the pet keeper screen.

#include "game/quests/quest_giver.h"

namespace game {

struct PetKeeperInteract : QuestGiver {
    PetKeeperInteract() : QuestGiver(TouchScreen::PET_KEEPER) {}
};

}  // namespace game
