#pragma once
// The gates of the town shown in the current scene, which close while that city is
// besieged: the siege scheduler asks them to look again when a siege starts or ends. The
// scene's build placer, a direct child of the scene named `BuildPlacer`, implements this
// role and is found by name.

#include <string_view>

namespace game {

class TownGates {
public:
    static constexpr std::string_view NODE_NAME = "BuildPlacer";

    virtual ~TownGates() = default;
    /// Opens or closes every gate of the scene as the siege of its city now stands.
    virtual void refresh_gate_states() = 0;
};

}  // namespace game
