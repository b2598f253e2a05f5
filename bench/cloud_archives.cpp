// The cloud side of a save: an 18-slot chest written and read back, the handling of an
// archive listing of 100 entries, and Base64 of a 2 MB file (the form archive data travels in).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/net/base64.h"
#include "game/base/cloud_buffer.h"
#include "game/store_platform/cloud_save.h"
#include "game/store_platform/time_capsule.h"

namespace {

struct UserFolder {
    UserFolder() {
        dir = eng::paths::make_temp_dir("bench_cloud_");
        eng::paths::set_user_dir(dir);
    }
    ~UserFolder() {
        game::time_capsule::reset(false);
        game::cloud_save::reset();
        eng::paths::set_user_dir("");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
    eng::log::Capture quiet;
};

void BM_FullChestSavedAndLoaded(benchmark::State& state) {
    UserFolder folder;
    namespace tc = game::time_capsule;
    tc::set_svip(true);
    for (int64_t i = 0; i < tc::MAX_SLOTS; ++i)
        tc::set_entry(i, eng::Dict{{"type", "iron_sword"},
                                   {"stats", eng::Dict{{"enh", i}, {"atk", 10 + i}, {"locked", i % 2 == 0}}},
                                   {"count", 1}});
    for (auto _ : state) {
        tc::save_capsule();
        tc::load_capsule();
        benchmark::DoNotOptimize(tc::used_count());
    }
}
// Most of a save's time is a wait for the disk: its runs are timed on the wall clock, or
// one long enough in CPU time waits twenty times as long.
BENCHMARK(BM_FullChestSavedAndLoaded)->UseRealTime();

void BM_ListingOfAHundredArchives(benchmark::State& state) {
    UserFolder folder;
    eng::SceneTree tree;  // no facade: the listing is read, nothing is fetched
    eng::Array list;
    for (int i = 0; i < 100; ++i)
        list.push_back(eng::Dict{{"name", i == 0 ? std::string("yexun_save") : "archive_" + std::to_string(i)},
                                 {"uuid", "uuid-" + std::to_string(i)},
                                 {"fileId", "file-" + std::to_string(i)},
                                 {"modifiedTime", int64_t(1700000000) + i}});
    for (auto _ : state) {
        game::cloud_save::_on_archive_list(&tree, list);
        benchmark::DoNotOptimize(game::cloud_save::save_uuid());
    }
}
BENCHMARK(BM_ListingOfAHundredArchives);

void BM_Base64OfTwoMegabytes(benchmark::State& state) {
    std::string bytes(2 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 2654435761u) >> 13);
    for (auto _ : state) {
        const std::string text = eng::base64::encode(bytes);
        benchmark::DoNotOptimize(eng::base64::decode(text));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Base64OfTwoMegabytes);

}  // namespace
