// Writes data/world_map.json from the scene files, the links they hold and the game's tables
// (titles, residents, spawn tables, caves): the world map's regions, scene cards and cave network.
//
// Usage: gen_world_map [--root DIR] [--out DIR]
//   --root: the data root whose scenes/ and data/ are read (default the game's)
//   --out:  the data root to write data/ under (default the same)

#include <cstdio>
#include <string>

#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "game/world/world_map_data.h"

int main(int argc, char** argv) {
    std::string root = eng::paths::data_root();
    std::string out_root;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--root") root = argv[i + 1];
        else if (option == "--out") out_root = argv[i + 1];
        else {
            std::fprintf(stderr, "gen_world_map: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (out_root.empty()) out_root = root;
    eng::paths::set_data_root(root);
    std::string why;
    const std::optional<eng::Dict> map = game::world_map_data::build(root, &why);
    if (!map) {
        std::fprintf(stderr, "gen_world_map: %s\n", why.c_str());
        return 1;
    }
    const std::string file = out_root + "/" + std::string(game::world_map_data::PATH);
    std::string error;
    if (!eng::files::write_atomic(file, game::world_map_data::file_text(*map), &error)) {
        std::fprintf(stderr, "gen_world_map: cannot write %s: %s\n", file.c_str(), error.c_str());
        return 1;
    }
    std::printf("gen_world_map: %lld scenes written to %s\n", (long long)map->get("scenes").as_dict().size(), file.c_str());
    return 0;
}
