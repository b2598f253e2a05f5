// Writes data/monster_scenes.json from the outdoor spawn tables: for every monster type
// of the character data (race "monster") but the world bosses and demon lords, the scenes
// whose spawners place it, bosses and elites included, in table order; an empty list for a
// type no table places. Worlds with tables of their own (the deep forest, the caves) add
// their rows to the same list.
//
// Usage: gen_monster_scenes [--out DIR]   (DIR: the data root to write data/ under; default the game's)

#include <cstdio>
#include <string>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "game/world/monster_scenes.h"

int main(int argc, char** argv) {
    std::string out_root = eng::paths::data_root();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--out") out_root = argv[i + 1];
        else {
            std::fprintf(stderr, "gen_monster_scenes: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    std::string why;
    const std::optional<eng::Dict> table = game::monster_scenes::from_tables(&why);
    if (!table) {
        std::fprintf(stderr, "gen_monster_scenes: %s\n", why.c_str());
        return 1;
    }
    const std::string file = out_root + "/" + std::string(game::monster_scenes::PATH);
    std::string error;
    if (!eng::files::write_atomic(file, game::monster_scenes::file_text(*table), &error)) {
        std::fprintf(stderr, "gen_monster_scenes: cannot write %s: %s\n", file.c_str(), error.c_str());
        return 1;
    }
    std::printf("gen_monster_scenes: %zu monster types written to %s\n", size_t(table->size()), file.c_str());
    return 0;
}
