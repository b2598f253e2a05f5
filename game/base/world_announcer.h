#pragma once
// The world announcer, a shared node under the root named `WorldAnnounce`: the scrolling
// banner's queue of world-wide lines. The player greets itself through it once a run and
// the siege scheduler calls out its attacks; the node implements this role and is found
// by name.

#include <string_view>

namespace game {

class WorldAnnouncer {
public:
    static constexpr std::string_view NODE_NAME = "WorldAnnounce";

    virtual ~WorldAnnouncer() = default;
    /// Queues the welcome line for the name, on the first call of a run only.
    virtual void push_welcome(std::string_view player_name, std::string_view color = {}) = 0;
    /// Queues a line in the named colour (an id keeps it to once per installation); false for
    /// an empty text or an id already seen.
    virtual bool push(std::string_view text, std::string_view id, std::string_view color_name) = 0;
};

}  // namespace game
