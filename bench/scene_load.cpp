// Loading a scene whose instances fan out: a field of rows of rocks, three files
// and tens of thousands of nodes, as a generated level would be.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "engine/scene/scene_files.h"

namespace {

// Builds a scene file's text: a root with count children, each an instance of child. For count 2
// the children are I0 and I1, with a comma before every one but the first; count 0 leaves a valid
// empty array.
std::string instancing(const std::string& child, int count) {
    std::string kids;
    for (int i = 0; i < count; ++i)
        kids += std::string(i ? "," : "") + "{\"name\": \"I" + std::to_string(i) + "\", \"instance\": \"" + child + "\"}";
    return R"({"root": {"name": "N", "kind": "Node3D", "children": [)" + kids + "]}}";
}

// The argument is used at both levels, so rocks grow with its square while the files stay at
// three: 250 rows of 250 make 62,500 rocks.
void BM_LoadFanOutScene(benchmark::State& state) {
    const int per_file = int(state.range(0));
    const std::string root = eng::paths::make_temp_dir("bench_scene_load_");
    eng::files::make_dirs(root + "/scenes");
    eng::files::write_atomic(root + "/scenes/Rock.json",
                             R"({"root": {"name": "Rock", "kind": "Node3D", "position": [1, 0, 2], "meta": {"tag": "rock"}}})");
    eng::files::write_atomic(root + "/scenes/Row.json", instancing("scenes/Rock", per_file));
    eng::files::write_atomic(root + "/scenes/Field.json", instancing("scenes/Row", per_file));
    // The files were written by full path, but load() gets names relative to this root.
    eng::paths::set_data_root(root);

    eng::scene_files::LoadCost cost;
    for (auto _ : state) {
        std::string error;
        // The loaded scene is released at the end of each pass, so freeing its nodes is timed too.
        auto field = eng::scene_files::load("scenes/Field", &error, &cost);
        if (!field) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(field.get());
    }
    state.counters["nodes"] = cost.nodes;
    state.counters["files"] = cost.files;
    state.counters["MiB"] = double(cost.bytes) / (1 << 20);

    // Changed before the directory is removed, so the root never names a deleted path.
    eng::paths::set_data_root("");
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_LoadFanOutScene)->Arg(50)->Arg(100)->Arg(250)->Unit(benchmark::kMillisecond);

}  // namespace
