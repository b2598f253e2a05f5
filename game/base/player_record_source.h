#pragma once
// What the save file asks of the player body: its record and the hero it plays.
// The body implements it; the save system reaches it from a plain node by dynamic_cast.

#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/var.h"

namespace game {

class PlayerRecordSource {
public:
    virtual ~PlayerRecordSource() = default;

    /// The player record written as the save's `player` member. `position` is the
    /// override when given, else the body's current position.
    /// @note The live state of every active pet is folded back into the pet
    ///       warehouse before the record is built.
    virtual eng::Dict collect_save_state(std::optional<glm::vec3> position_override) = 0;
    /// The catalogue id of the hero this body plays.
    virtual std::string character_id() const = 0;
};

}  // namespace game
