// The main menu's warm-up of every data table and icon, through the queue: the
// static table parse, then all icon paths as extra work, pumped until idle.
// "pumps" counts pump calls: in the game one pump runs per frame.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/io/resource_loader.h"
#include "game/base/data_loader.h"
#include "game/startup/warmup.h"

namespace {

namespace fs = std::filesystem;

// Each benchmark writes a throwaway data root to disk, then loops over a cold start: fresh_run()
// drops what the previous round loaded, warm_static_data() runs, and the UI texture paths are
// collected. One stops there; the other queues those paths and pumps until is_busy() turns false.
// The files are written before the loop and so stay out of the time, while fresh_run() runs inside
// it and is counted.
constexpr int EQUIPMENT = 400, SKILLS = 97, PETS = 40, NPC_TYPES = 80, SETS = 30, SHOP = 120, QUESTS = 150;

void write(const fs::path& file, const std::string& text) {
    // An ofstream does not create missing folders, so they are made first.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string entry(int i, const std::string& icon) {
    // The arguments must keep the placeholders' order. For i = 75 the entry has level 15 (75 %
    // 60), attack [75, 150] and price 750.
    return eng::format(
        "{\"name\": \"装备%d\", \"icon\": \"%s\", \"model\": \"models/item_%d.glb\", \"level\": %d, "
        "\"stats\": {\"attack\": [%d, %d], \"defense\": [1, 9], \"crit\": 0.05}, \"price\": %d, "
        "\"material\": {\"color\": [0.5, 0.4, 0.3, 1.0], \"metallic\": 0.2}}",
        i, icon, i, i % 60, i, i * 2, i * 10);
}

// A data root shaped like the game's: the seven tables and an icon file for each entry.
struct FakeGameData {
    std::string root;
    FakeGameData() {
        root = eng::paths::make_temp_dir("bench_warmup_");
        fs::path r(root);
        std::string blob(4096, '\x7f');
        // With wrap_types the entries sit one level deeper, under "types", and the closing braces
        // must match. With n = 2 and prefix "pet" the keys are pet_0 and pet_1, the comma going
        // before every entry but the first.
        auto table = [&](const char* file, int n, const char* prefix, bool wrap_types, bool with_icons) {
            std::string s = wrap_types ? "{\"types\": {" : "{";
            for (int i = 0; i < n; ++i) {
                std::string icon = with_icons ? eng::format("asserts/icons/%s_%d.png", prefix, i) : std::string();
                if (with_icons) write(r / icon, blob);
                s += eng::format("%s\"%s_%d\": %s", i ? ", " : "", prefix, i, entry(i, icon));
            }
            s += wrap_types ? "}}" : "}";
            write(r / file, s);
        };
        table("data/equipment.json", EQUIPMENT, "equip", false, true);
        table("data/skills.json", SKILLS, "skill", false, true);
        table("data/pet_types.json", PETS, "pet", true, true);
        table("data/npc_types.json", NPC_TYPES, "npc", true, false);
        // The step of two gives 40 of the 80 npc types a picture, npc_0 to npc_78; their table
        // entries name no icon.
        for (int i = 0; i < NPC_TYPES; i += 2) write(r / eng::format("asserts/codex/monsters/npc_%d.png", i), blob);
        table("data/equipment_sets.json", SETS, "set", false, false);
        table("data/shop.json", SHOP, "shop", false, false);
        table("data/quests.json", QUESTS, "quest", false, false);
        for (auto p : game::warmup::UI_TEXTURE_PATHS) write(r / std::string(p), blob);
        eng::paths::set_data_root(root);
    }
    ~FakeGameData() {
        // The global root is moved off the folder before the folder is deleted.
        eng::paths::set_data_root("");
        fs::remove_all(root);
    }
};

void fresh_run() {
    game::warmup::reset();
    game::DataLoader::clear_cache_for_tests();
    eng::resources().reset();
}

void BM_StaticTables(benchmark::State& state) {
    FakeGameData data;
    for (auto _ : state) {
        fresh_run();
        game::warmup::warm_static_data();
        benchmark::DoNotOptimize(game::warmup::warm_ui_texture_paths());
    }
}
BENCHMARK(BM_StaticTables)->Unit(benchmark::kMillisecond);

void BM_TablesAndIconsThroughTheQueue(benchmark::State& state) {
    FakeGameData data;
    eng::log::Capture quiet;
    int64_t pumps = 0, icons = 0;
    for (auto _ : state) {
        fresh_run();
        game::warmup::warm_static_data();
        game::warmup::add(game::warmup::warm_ui_texture_paths(), true);
        // Read before the first pump, so it is the count as queued. Like pumps, it is overwritten
        // each round: the counters show the last one.
        icons = game::warmup::stats().get("queued_extra").as_int();
        pumps = 0;
        while (game::warmup::is_busy()) {
            game::warmup::pump();
            ++pumps;
            // Gives other threads a chance to run between pumps.
            std::this_thread::yield();
        }
    }
    state.counters["icons"] = double(icons);
    state.counters["pumps"] = double(pumps);
    state.counters["done"] = double(game::warmup::stats().get("done").as_int());
}
BENCHMARK(BM_TablesAndIconsThroughTheQueue)->Unit(benchmark::kMillisecond);

}  // namespace
