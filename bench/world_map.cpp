// The world map screen on the shipped map: one rebuild of the largest region's view with
// every list shown (cards, door layers, labels), and one frame of upkeep while the player
// walks and turns (only the marker moves and its drawing list is made again).

#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/gui.h"
#include "game/hud/world_map_ui.h"

namespace {

using game::WorldMapUI;

struct MapWorld {
    eng::SceneTree tree;
    WorldMapUI* map = nullptr;
    eng::Node3D* player = nullptr;

    explicit MapWorld(const char* scene) {
        static const std::string user = eng::paths::make_temp_dir("bench_world_map_");
        eng::paths::set_user_dir(user);
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        tree.change_scene_to_node(std::make_unique<eng::Node3D>("Scene"), scene);
        tree.step(0.0);
        eng::ui::GuiService::of(tree).set_viewport_size({1280, 720});
        player = tree.current_scene()->make_child<eng::Node3D>("Player");
        map = tree.current_scene()->add_child(std::make_unique<WorldMapUI>());
        map->player = player;
        map->show();
        tree.step(1.0 / 60.0);
        map->reset_to_default_view();
    }
};

/// The region with the most cards, by the shipped file.
std::string largest_region(const eng::Dict& config) {
    std::string best;
    int64_t most = -1;
    for (const eng::Var& r : eng::array_of(config, "regions")) {
        const int64_t n = eng::array_of(r.as_dict(), "scenes").size();
        if (n > most) most = n, best = eng::text(r.as_dict(), "id");
    }
    return best;
}

void BM_RebuildTheLargestRegion(benchmark::State& state) {
    MapWorld w("scenes/FrostCity");
    w.map->_show_monsters = w.map->_show_npcs = true;
    w.map->_single_mode = false;
    w.map->_region_id = largest_region(w.map->_config);
    for (auto _ : state) {
        w.map->refresh();
        benchmark::DoNotOptimize(w.map->cards().data());
    }
    state.counters["cards"] = double(w.map->cards().size());
}
BENCHMARK(BM_RebuildTheLargestRegion)->Unit(benchmark::kMicrosecond);

void BM_OneFrameOfMarkerUpkeep(benchmark::State& state) {
    MapWorld w("scenes/GreenCity");
    double t = 0.0;
    for (auto _ : state) {
        t += 1.0 / 60.0;
        w.player->set_global_position({float(30 * std::sin(t)), 0.0f, float(30 * std::cos(t))});
        w.player->set_rotation({0.0f, float(t), 0.0f});
        w.tree.step(1.0 / 60.0);
        // The marker's drawing list made again, as the frame's drawing would.
        if (auto* marker = dynamic_cast<eng::ui::Control*>(w.map->map_area()->find_child("PlayerMarker")))
            benchmark::DoNotOptimize(&marker->canvas());
    }
    state.counters["rebuilds"] = double(w.map->rebuilds());
}
BENCHMARK(BM_OneFrameOfMarkerUpkeep)->Unit(benchmark::kMicrosecond);

}  // namespace
