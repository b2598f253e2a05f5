#pragma once
// The deep forest: one scene showing one cell of a 3 × 3 grid at a time, its trees,
// rocks, ground cover and the camp gate's signpost built in code at every start.
// This holds the model tables of that layout and the list the loading paths warm.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace game::deep_cell {

constexpr std::string_view SCENE_PATH = "scenes/ForestDeep";

/// The two model packs the layout draws from.
constexpr std::string_view SK = "kenney_survival-kit/Models/GLB format/";
constexpr std::string_view MF = "kenney_mini-forest_1.0/Models/GLB format/";

/// One model of the layout's tables: its key, its pack folder and its file there.
struct DecorModel {
    std::string_view key;
    std::string_view folder;
    std::string_view file;
};

constexpr std::array<DecorModel, 6> TREES = {{
    {"tree", SK, "tree.glb"},
    {"tree_tall", SK, "tree-tall.glb"},
    {"tree_autumn", SK, "tree-autumn.glb"},
    {"tree_autumn_tall", SK, "tree-autumn-tall.glb"},
    {"mf_tree", MF, "tree.glb"},
    {"mf_tree_high", MF, "tree-high.glb"},
}};
constexpr std::array<DecorModel, 6> ROCKS = {{
    {"rock_a", SK, "rock-a.glb"},
    {"rock_b", SK, "rock-b.glb"},
    {"rock_c", SK, "rock-c.glb"},
    {"stones", MF, "stones.glb"},
    {"rocks_low", MF, "rocks-low.glb"},
    {"rocks_high", MF, "rocks-high.glb"},
}};
constexpr std::array<DecorModel, 6> DECOR = {{
    {"grass", SK, "grass.glb"},
    {"grass_large", SK, "grass-large.glb"},
    {"plant", MF, "plant.glb"},
    {"patch_grass", SK, "patch-grass.glb"},
    {"mf_patch_grass", MF, "patch-grass.glb"},
    {"rock_flat", SK, "rock-flat.glb"},
}};
/// The signpost at the camp gate.
constexpr DecorModel SIGNPOST = {"signpost", SK, "signpost-single.glb"};

/// The model's resource path: its folder, then its file.
std::string model_path(const DecorModel& model);
/// The model files of the trees, rocks and ground decor in table order, then the signpost,
/// each only when the resource loader finds the file (19 paths when all are there).
/// @note A model without a file still shows as a stand-in, but there is nothing to load ahead.
std::vector<std::string> warm_paths();

}  // namespace game::deep_cell
