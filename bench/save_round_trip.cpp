// How long one save takes, written and read back, for a player well into the game
// (late_game_save.h). The disk round trip includes the flush that makes each write
// durable; the encode/decode case shows the share of printing and parsing alone.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/core/json.h"
#include "late_game_save.h"

namespace {

using late_game::SaveBench;

void BM_SaveWriteAndRead(benchmark::State& state) {
    SaveBench bench;
    for (auto _ : state) {
        if (!game::save_system::save(bench.scene, bench.player)) {
            state.SkipWithError("save failed");
            break;
        }
        const eng::Dict record = game::save_system::load_raw();
        if (record.empty()) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(record);
        bench.quiet.clear();
    }
    state.SetBytesProcessed(state.iterations() * bench.file_bytes() * 2);
    state.counters["file_KiB"] = double(bench.file_bytes()) / 1024.0;
}
// The writes wait for the disk: their runs are timed on the wall clock, or one long enough in
// CPU time waits five times as long.
BENCHMARK(BM_SaveWriteAndRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveWrite(benchmark::State& state) {
    SaveBench bench;
    for (auto _ : state) {
        benchmark::DoNotOptimize(game::save_system::save(bench.scene, bench.player));
        bench.quiet.clear();
    }
    state.SetBytesProcessed(state.iterations() * bench.file_bytes());
}
BENCHMARK(BM_SaveWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveRead(benchmark::State& state) {
    SaveBench bench;
    game::save_system::save(bench.scene, bench.player);
    for (auto _ : state) benchmark::DoNotOptimize(game::save_system::load_raw());
    state.SetBytesProcessed(state.iterations() * bench.file_bytes());
}
BENCHMARK(BM_SaveRead)->Unit(benchmark::kMillisecond);

void BM_SaveEncodeDecodeOnly(benchmark::State& state) {
    SaveBench bench;
    game::save_system::save(bench.scene, bench.player);
    const eng::Dict record = game::save_system::load_raw();
    int64_t bytes = 0;
    for (auto _ : state) {
        const std::string text = eng::json::print(record, {.indent = "\t", .sort_keys = true});
        benchmark::DoNotOptimize(eng::json::parse_or_null(text));
        bytes = int64_t(text.size());
    }
    state.SetBytesProcessed(state.iterations() * bytes * 2);
}
BENCHMARK(BM_SaveEncodeDecodeOnly)->Unit(benchmark::kMillisecond);

}  // namespace
