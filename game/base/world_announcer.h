#pragma once
// The world announcer, a shared node under the root named `WorldAnnounce`: the scrolling
// banner's queue of world-wide lines. The player greets itself through it once a run;
// the node implements this role and is found by name.

#include <string_view>

namespace game {

class WorldAnnouncer {
public:
    static constexpr std::string_view NODE_NAME = "WorldAnnounce";

    virtual ~WorldAnnouncer() = default;
    /// Queues the welcome line for the name, on the first call of a run only.
    virtual void push_welcome(std::string_view player_name, std::string_view color = {}) = 0;
};

}  // namespace game
