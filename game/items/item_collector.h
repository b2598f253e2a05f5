#pragma once
// What a ground pickup asks of a body that walks into it: take the item. The player
// body implements it; a pickup reaches it from the body that touched its trigger by
// dynamic_cast, and a character body without it is not offered anything.

#include <cstdint>
#include <string>

#include "engine/core/var.h"

namespace game {

class ItemCollector {
public:
    virtual ~ItemCollector() = default;

    /// Takes the item: `amount` of a stackable type, one of any other, building items into
    /// the build bag. True when taken; false when there is no room, the body having told
    /// the player why (its own toast). `stats` is the item's stats record, handed over as it is.
    virtual bool pickup(const std::string& type_id, int64_t amount, const eng::Dict& stats) = 0;
};

}  // namespace game
