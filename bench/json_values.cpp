// JSON text into the game's values: a generated file of up to 5.6 MB of the game's own table
// shapes (every shipped data table, copied under new ids until the file is that big,
// printed in the data files' tab form), a late-game save record (late_game_save.h),
// and every shipped data file. Besides the speed each reports the memory the value
// tree holds once parsed ("tree_x_text") and the highest the heap rose while parsing
// ("peak_x_text"), both against the text's size; every allocation of the program is
// counted, through its own operator new.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "late_game_save.h"

// ---- the heap meter ----------------------------------------------------------

namespace {
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

void note_alloc(void* p) {
    const int64_t live = g_live.fetch_add(int64_t(malloc_usable_size(p))) + int64_t(malloc_usable_size(p));
    int64_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
}
void* counted_alloc(size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    note_alloc(p);
    return p;
}
void counted_free(void* p) {
    if (!p) return;
    g_live.fetch_sub(int64_t(malloc_usable_size(p)));
    std::free(p);
}
}  // namespace

void* operator new(size_t n) { return counted_alloc(n); }
void* operator new[](size_t n) { return counted_alloc(n); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, size_t) noexcept { counted_free(p); }
void operator delete[](void* p, size_t) noexcept { counted_free(p); }

namespace {

/// Live heap bytes while one value is built: what it keeps and the highest point on the way.
struct HeapUse {
    int64_t kept = 0;
    int64_t peak = 0;
};

/// Built on a thread of its own, so the peak includes the buffers a reader keeps per
/// thread, and what is kept counts the value alone once that thread is gone.
template <class Build>
HeapUse measure_heap(Build build) {
    std::optional<decltype(build())> value;
    const int64_t before = g_live.load();
    g_peak.store(before);
    std::thread([&] { value.emplace(build()); }).join();
    HeapUse use{g_live.load() - before, g_peak.load() - before};
    benchmark::DoNotOptimize(value);
    return use;
}

void report(benchmark::State& state, const std::string& text, HeapUse use) {
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
    state.counters["text_MB"] = double(text.size()) / 1e6;
    state.counters["tree_x_text"] = double(use.kept) / double(text.size());
    state.counters["peak_x_text"] = double(use.peak) / double(text.size());
}

// ---- the texts ---------------------------------------------------------------

constexpr size_t GENERATED_BYTES = 5600000;

std::vector<std::string> shipped_data_files() {
    std::vector<std::string> texts;
    const std::string dir = eng::paths::resolve("data");
    for (const std::string& name : eng::files::list_dir(dir, "json"))
        if (auto text = eng::files::read_file(dir + "/" + name)) texts.push_back(*text);
    return texts;
}

/// Every shipped table's entries copied under new ids ("sword#3") into one object per
/// table until the printed file reaches GENERATED_BYTES.
const std::string& generated_tables() {
    static const std::string text = [] {
        std::vector<eng::Dict> tables;
        for (const std::string& file : shipped_data_files()) {
            eng::Var v = eng::json::parse_or_null(file);
            if (v.is_dict() && !v.as_dict().empty()) tables.push_back(v.as_dict());
        }
        if (tables.empty()) return std::string();
        // Copies of the entries while their printed size (the file's, closely) stays within the goal.
        std::vector<eng::Dict> copies(tables.size());
        size_t bytes = 0;
        bool full = false;
        for (size_t copy = 0; !full; ++copy)
            for (size_t t = 0; t < tables.size() && !full; ++t)
                for (const auto& [id, record] : tables[t]) {
                    const std::string key = id.as_text() + "#" + std::to_string(copy);
                    const std::string printed = eng::json::print(record, {.indent = "\t"});
                    // Two levels deeper in the file: two more tabs on every line.
                    const size_t add = key.size() + printed.size() +
                                       2 * size_t(std::count(printed.begin(), printed.end(), '\n')) + 8;
                    if (bytes + add > GENERATED_BYTES) {
                        full = true;
                        break;
                    }
                    bytes += add;
                    copies[t].set(key, record.duplicate(true));
                }
        eng::Dict all;
        for (size_t t = 0; t < copies.size(); ++t) all.set("table_" + std::to_string(t), copies[t]);
        return eng::json::print(all, {.indent = "\t"});
    }();
    return text;
}

const std::string& save_record() {
    static const std::string text = [] {
        eng::log::Capture quiet;
        return late_game::saved_text();
    }();
    return text;
}

// ---- the benchmarks ----------------------------------------------------------

void parse_into_values(benchmark::State& state, const std::string& text) {
    if (text.empty()) {
        state.SkipWithError("no text to parse");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(eng::json::parse(text));
    report(state, text, measure_heap([&] { return eng::json::parse(text); }));
}

void BM_GeneratedTablesIntoValues(benchmark::State& state) { parse_into_values(state, generated_tables()); }
BENCHMARK(BM_GeneratedTablesIntoValues)->Unit(benchmark::kMillisecond);

void BM_SaveRecordIntoValues(benchmark::State& state) { parse_into_values(state, save_record()); }
BENCHMARK(BM_SaveRecordIntoValues)->Unit(benchmark::kMicrosecond);

void BM_DataFilesIntoValues(benchmark::State& state) {
    const std::vector<std::string> files = shipped_data_files();
    size_t bytes = 0;
    for (const std::string& f : files) bytes += f.size();
    for (auto _ : state)
        for (const std::string& f : files) benchmark::DoNotOptimize(eng::json::parse(f));
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
    state.counters["files"] = double(files.size());
}
BENCHMARK(BM_DataFilesIntoValues)->Unit(benchmark::kMicrosecond);

// The JSON library's own tree of the generated file, for comparison.
void BM_GeneratedTablesIntoLibraryTree(benchmark::State& state) {
    const std::string& text = generated_tables();
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
    report(state, text, measure_heap([&] { return nlohmann::json::parse(text); }));
}
BENCHMARK(BM_GeneratedTablesIntoLibraryTree)->Unit(benchmark::kMillisecond);

// The tokenizer alone: the library's event reader with nothing built.
void BM_GeneratedTablesTokensOnly(benchmark::State& state) {
    const std::string& text = generated_tables();
    for (auto _ : state) {
        nlohmann::detail::json_sax_acceptor<nlohmann::json> acceptor;
        benchmark::DoNotOptimize(nlohmann::json::sax_parse(text, &acceptor));
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_GeneratedTablesTokensOnly)->Unit(benchmark::kMillisecond);

}  // namespace
