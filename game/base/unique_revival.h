#pragma once
// What the revival talismans ask of the scene they are used in: the outdoor scene driver
// implements this role on its root. Caves, dungeon floors and the practice ground run on
// that driver's code but bring nobody back: they answer false to `offers_unique_revival`,
// and a talisman used there falls back to the apprentice knight alone.

#include <cstdint>

namespace game {

class UniqueReviver {
public:
    virtual ~UniqueReviver() = default;
    /// Whether this scene brings slain characters back at all.
    virtual bool offers_unique_revival() const { return true; }
    /// Clears slain marks (all of them with `all_scope`, else those whose home is this scene)
    /// and spawns those who live here; how many were revived.
    virtual int64_t revive_unique_npcs(bool all_scope) = 0;
};

}  // namespace game
