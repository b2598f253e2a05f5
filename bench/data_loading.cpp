// How long the data files take to read and parse through the data loader: every
// shipped file as it ships (plain), the same files scrambled, the cached look-up that
// every later caller gets, and a file that is not there asked for again (looked for
// and reported at every call, so that it is read once it appears).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "game/base/data_loader.h"

namespace {

using game::DataLoader;

struct DataSet {
    std::vector<std::string> paths;  // game paths, "data/x.json"
    int64_t bytes = 0;
};

DataSet shipped_files() {
    DataSet set;
    const std::string dir = eng::paths::resolve("data");
    for (const std::string& name : eng::files::list_dir(dir, "json")) {
        set.paths.push_back("data/" + name);
        set.bytes += int64_t(std::filesystem::file_size(dir + "/" + name));
    }
    return set;
}

void load_all_uncached(benchmark::State& state, const DataSet& set) {
    if (set.paths.empty()) {
        state.SkipWithError("no data files found");
        return;
    }
    for (auto _ : state) {
        DataLoader::clear_cache_for_tests();
        for (const std::string& path : set.paths) benchmark::DoNotOptimize(DataLoader::load_json(path));
    }
    state.SetBytesProcessed(state.iterations() * set.bytes);
    state.counters["files"] = double(set.paths.size());
}

void BM_LoadEveryDataFilePlain(benchmark::State& state) {
    eng::paths::set_data_root("");
    load_all_uncached(state, shipped_files());
}
BENCHMARK(BM_LoadEveryDataFilePlain)->Unit(benchmark::kMicrosecond);

void BM_LoadEveryDataFileScrambled(benchmark::State& state) {
    eng::paths::set_data_root("");
    const DataSet plain = shipped_files();
    const std::string root = eng::paths::make_temp_dir("bench_scrambled_");
    eng::files::make_dirs(root + "/data");
    for (const std::string& path : plain.paths)
        eng::files::write_atomic(root + "/" + path,
                                 DataLoader::scramble(*eng::files::read_file(eng::paths::resolve(path))));
    eng::paths::set_data_root(root);
    load_all_uncached(state, plain);
    eng::paths::set_data_root("");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_LoadEveryDataFileScrambled)->Unit(benchmark::kMicrosecond);

void BM_CachedLookup(benchmark::State& state) {
    eng::paths::set_data_root("");
    DataLoader::clear_cache_for_tests();
    const std::string path = "data/characters.json";
    DataLoader::load_json(path);
    for (auto _ : state) benchmark::DoNotOptimize(DataLoader::load_json(path));
}
BENCHMARK(BM_CachedLookup);

void BM_MissingFileAskedAgain(benchmark::State& state) {
    eng::paths::set_data_root("");
    DataLoader::clear_cache_for_tests();
    eng::log::Capture quiet;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DataLoader::load_json("data/not_shipped.json"));
        quiet.clear();
    }
}
BENCHMARK(BM_MissingFileAskedAgain);

}  // namespace
