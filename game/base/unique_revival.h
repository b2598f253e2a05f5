#pragma once
// What the revival talismans ask of the scene they are used in: a scene driver that can
// bring slain unique characters back (the outdoor scenes) implements this role on its
// root; caves, dungeon floors and the practice ground do not.

#include <cstdint>

namespace game {

class UniqueReviver {
public:
    virtual ~UniqueReviver() = default;
    /// Clears slain marks (all of them with `all_scope`, else those whose home is this scene)
    /// and spawns those who live here; how many were revived.
    virtual int64_t revive_unique_npcs(bool all_scope) = 0;
};

}  // namespace game
