#pragma once
// Whether the player's town holds a lord manor, in the build bag or placed: the quest whose
// reward is the manor is not offered while it does. The town's record, the shared node
// `BuildState`, implements this role and is found by name.

#include <string_view>

namespace game {

class LordManorHolder {
public:
    static constexpr std::string_view NODE_NAME = "BuildState";

    virtual ~LordManorHolder() = default;
    virtual bool has_lord_manor() const = 0;
};

}  // namespace game
