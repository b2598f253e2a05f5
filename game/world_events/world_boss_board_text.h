#pragma once
// What the announcement boards read of the world-boss service (the shared node
// "WorldBoss"): one line per row, every region's boss or countdown and the demon lord's.

#include <string>

namespace game {

class WorldBossBoardText {
public:
    static constexpr const char* NODE_NAME = "WorldBoss";
    virtual ~WorldBossBoardText() = default;
    virtual std::string board_text() const = 0;
};

}  // namespace game
