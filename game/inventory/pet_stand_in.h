#pragma once
// The body a battle pet stands on the field with until the pet bodies of the companions
// arrive: a plain character body next to the player that carries its pet entry and gives
// it back as the pet's saved state. It neither fights nor follows.

#include <string>

#include "engine/core/node.h"
#include "engine/core/var.h"
#include "engine/physics/character_body_3d.h"
#include "game/base/pet_unit.h"

namespace game {

class PetStandIn : public eng::CharacterBody3D, public PetUnit {
public:
    explicit PetStandIn(std::string name = "Pet") : eng::CharacterBody3D(std::move(name)) {}
    const char* kind() const override { return "PetStandIn"; }

    /// The player who owns the pet, and the battle slot it stands for.
    eng::NodeRef<> owner;
    int follow_slot = 0;

    eng::Dict save_pet_data() override { return state_.duplicate(true); }
    void load_pet_data(const eng::Dict& entry) override { state_ = entry.duplicate(true); }
    std::string pet_uid() const override { return eng::text(state_, "uid"); }

private:
    eng::Dict state_;
};

}  // namespace game
