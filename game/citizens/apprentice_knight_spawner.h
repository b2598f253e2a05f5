#pragma once
// The apprentice knight, the one unique character who may be brought back from anywhere:
// the revival talisman asks here when no scene driver revives characters.

namespace game::apprentice_knight_spawner {

constexpr const char* KNIGHT_TYPE = "apprentice_knight";

/// When the apprentice knight is marked slain, clears the mark and answers true; else false.
bool revive_knight_anywhere();

}  // namespace game::apprentice_knight_spawner
