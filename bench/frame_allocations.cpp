// Heap allocations of a steady frame: 森林营地 with the hero and 20 green blobs fighting it
// (automatic combat with the basic attack and three skills, nobody dies), drawn at
// 1280 × 720 offscreen with its UI. Every `operator new`, malloc, calloc and realloc of the
// process is counted over 600 frames after the first second, split by phase (the tree's
// step: AI, physics, combat, UI layout; the 3D draw; the UI draw) and by whose code asked:
// the game's, the GL driver's or another library's. The aim is 0 from the game's code in
// each phase; the driver's figure is what Mesa does with the frame it is given.
//
// A second case turns the camera a full circle around the hero standing in the camp (no
// fight), so props cross the view's edge and merged cells are rebuilt for what shows:
// allocations and milliseconds per frame (step, 3D and UI, the GL's threads waited for)
// while turning.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>
#include <new>

#include <execinfo.h>
#include <link.h>

#include "bench_user_dir.h"
#include "hero_world.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/render/gl_context.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_renderer.h"
#include "game/npc/npc.h"
#include "game/npc/npc_config.h"
#include "game/player/player.h"
#include "game/settings/camera_placement.h"
#include "game/settings/settings.h"

extern "C" {
// glibc's own allocator, under the names it exports beside malloc's.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

/// Whose code asked for the memory: the game's (the game and the engine are linked into this
/// program), the GL driver's (Mesa and the LLVM it compiles shaders with) or another
/// library's (SDL, FreeType, fontconfig, Bullet, ...). The C++ library allocates on behalf of
/// its caller (a string's growth), so a request from it is put down to the first caller up
/// the stack that is not it.
enum Origin { GAME, DRIVER, LIBRARY, ORIGINS };
enum Kind { NEW, MALLOC, KINDS };  ///< `operator new`, or malloc, calloc and realloc

struct CodeRange {
    uintptr_t begin, end;
    int origin;  ///< an Origin, or PASS_ON for the C++ runtime
    int object;  ///< the loaded object's number (`g_objects`)
};
constexpr int PASS_ON = ORIGINS;
constexpr int MAX_RANGES = 512;
CodeRange g_ranges[MAX_RANGES];
std::atomic<int> g_range_count{0};
std::atomic<int64_t> g_counts[KINDS][ORIGINS];
// Each loaded object's file and the requests put down to it; the last is code in no loaded
// object (the GL driver's compiled shaders, a library loaded later).
constexpr int MAX_OBJECTS = 256;
const char* g_objects[MAX_OBJECTS + 1];
std::atomic<int64_t> g_object_counts[MAX_OBJECTS + 1];
thread_local bool t_in_hook = false;

const CodeRange* range_of(uintptr_t address) {
    const int n = g_range_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
        if (address >= g_ranges[i].begin && address < g_ranges[i].end) return &g_ranges[i];
    return nullptr;
}

void count(Kind kind, void* caller) {
    const CodeRange* r = range_of(uintptr_t(caller));
    if (r && r->origin == PASS_ON && !t_in_hook) {
        t_in_hook = true;
        void* frames[12];
        const int n = backtrace(frames, 12);
        // The stack holds this hook's own frames first, then the runtime's, then its caller.
        int i = 0;
        while (i < n && !(range_of(uintptr_t(frames[i])) && range_of(uintptr_t(frames[i]))->origin == PASS_ON)) ++i;
        r = nullptr;
        for (; i < n; ++i)
            if (const CodeRange* up = range_of(uintptr_t(frames[i])); !up || up->origin != PASS_ON) {
                r = up;
                break;
            }
        t_in_hook = false;
    }
    const Origin origin = r && r->origin != PASS_ON ? Origin(r->origin) : LIBRARY;
    g_counts[kind][origin].fetch_add(1, std::memory_order_relaxed);
    g_object_counts[r ? r->object : MAX_OBJECTS].fetch_add(1, std::memory_order_relaxed);
}

int64_t counted(Kind kind, Origin origin) { return g_counts[kind][origin].load(std::memory_order_relaxed); }

bool names_any(const char* file, std::initializer_list<const char*> parts) {
    for (const char* p : parts)
        if (std::strstr(file, p)) return true;
    return false;
}

/// Notes where each loaded object's code lies. Called once the GL driver is loaded; until
/// then every request counts as another library's.
void map_code() {
    void* warm[2];
    backtrace(warm, 2);  // loads the unwinder now, not inside an allocation
    g_range_count.store(0);
    static int objects = 0;
    objects = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* file = info->dlpi_name ? info->dlpi_name : "";
            if (objects >= MAX_OBJECTS) return 1;
            const int object = objects++;
            g_objects[object] = *file ? file : "(the program)";
            int origin = LIBRARY;
            if (!*file) origin = GAME;
            else if (names_any(file, {"libstdc++", "libgcc_s", "libc.so", "ld-linux"})) origin = PASS_ON;
            else if (names_any(file, {"mesa", "gallium", "LLVM", "glapi", "libGL", "libEGL", "_dri", "libdrm", "epoxy"}))
                origin = DRIVER;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
                const int n = g_range_count.load();
                if (n >= MAX_RANGES) return 1;
                g_ranges[n] = {info->dlpi_addr + ph.p_vaddr, info->dlpi_addr + ph.p_vaddr + ph.p_memsz, origin, object};
                g_range_count.store(n + 1, std::memory_order_release);
            }
            return 0;
        },
        nullptr);
    g_objects[MAX_OBJECTS] = "(code in no loaded object: compiled shaders, a library loaded later)";
}

/// Prints, beside the counters, the objects whose code asked most since `before`.
void print_askers(const std::vector<int64_t>& before, int frames) {
    std::vector<std::pair<int64_t, int>> asked;
    for (int i = 0; i <= MAX_OBJECTS; ++i)
        if (int64_t n = g_object_counts[i].load() - before[size_t(i)]; n > 0 && g_objects[i]) asked.push_back({n, i});
    std::sort(asked.rbegin(), asked.rend());
    std::fprintf(stderr, "allocations a frame by the code that asked:\n");
    for (size_t k = 0; k < asked.size() && k < 8; ++k)
        std::fprintf(stderr, "  %8.1f  %s\n", double(asked[k].first) / frames, g_objects[asked[k].second]);
}

std::vector<int64_t> object_counts() {
    std::vector<int64_t> out(MAX_OBJECTS + 1);
    for (int i = 0; i <= MAX_OBJECTS; ++i) out[size_t(i)] = g_object_counts[i].load();
    return out;
}

}  // namespace

// Every allocation of the program passes here, the GL driver's and its threads' too; the
// counting costs an atomic add and a look at which code asked.
extern "C" void* malloc(std::size_t n) {
    count(MALLOC, __builtin_return_address(0));
    return __libc_malloc(n);
}
extern "C" void* calloc(std::size_t n, std::size_t size) {
    count(MALLOC, __builtin_return_address(0));
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, std::size_t n) {
    count(MALLOC, __builtin_return_address(0));
    return __libc_realloc(p, n);
}

void* operator new(std::size_t n) {
    count(NEW, __builtin_return_address(0));
    if (void* p = __libc_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    count(NEW, __builtin_return_address(0));
    if (void* p = __libc_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
    count(NEW, __builtin_return_address(0));
    if (void* p = __libc_memalign(std::size_t(a), n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
    count(NEW, __builtin_return_address(0));
    if (void* p = __libc_memalign(std::size_t(a), n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }

namespace {

constexpr glm::ivec2 SIZE{1280, 720};
constexpr int MONSTERS = 20;
constexpr int MEASURED_FRAMES = 600;

/// Opens the camp in `tree`; false (the bench skipped) when it cannot.
bool open_camp(benchmark::State& state, eng::SceneTree& tree) {
    eng::RenderContext* ctx = eng::shared_test_context();
    if (!ctx) {
        state.SkipWithError(("no GL context: " + eng::shared_context_error()).c_str());
        return false;
    }
    if (!bench_support::open_world_scene(tree, *ctx, "scenes/ForestCamp", SIZE)) {
        state.SkipWithError("the camp did not open");
        return false;
    }
    return true;
}

/// The allocations counted so far, by kind and origin.
struct Counts {
    int64_t n[KINDS][ORIGINS] = {};
    static Counts now() {
        Counts c;
        for (int k = 0; k < KINDS; ++k)
            for (int o = 0; o < ORIGINS; ++o) c.n[k][o] = counted(Kind(k), Origin(o));
        return c;
    }
    /// What the game's code asked for, by `operator new` and by malloc, calloc and realloc.
    int64_t game() const { return n[NEW][GAME] + n[MALLOC][GAME]; }
    Counts operator-(const Counts& o) const {
        Counts d;
        for (int k = 0; k < KINDS; ++k)
            for (int g = 0; g < ORIGINS; ++g) d.n[k][g] = n[k][g] - o.n[k][g];
        return d;
    }
    Counts& operator+=(const Counts& o) {
        for (int k = 0; k < KINDS; ++k)
            for (int g = 0; g < ORIGINS; ++g) n[k][g] += o.n[k][g];
        return *this;
    }
};

/// Steps and draws frames, counting what each phase allocates in the frames asked to count.
struct CountedFrames {
    eng::RenderTarget target;
    eng::TreeRenderer renderer;
    eng::ui::UiRenderer ui;
    Counts in_step, in_draw, in_ui;
    CountedFrames() {
        target.resize(SIZE);
        map_code();  // the driver is loaded by now
    }
    void run(eng::SceneTree& tree, bool count) {
        eng::ui::GuiService::of(tree).set_viewport_size(glm::vec2(SIZE));
        const Counts a = Counts::now();
        tree.step(eng::SceneTree::PHYSICS_DELTA);
        const Counts b = Counts::now();
        renderer.draw(tree, target.framebuffer(), SIZE);
        const Counts c = Counts::now();
        ui.draw(tree, target.framebuffer(), SIZE);
        const Counts d = Counts::now();
        if (count) {
            in_step += b - a, in_draw += c - b, in_ui += d - c;
            const eng::RenderCounters& drawn = tree.service<eng::RenderService>().last_frame;
            kept_shadows += drawn.kept_shadow_tiles > 0;
            shadow_calls += drawn.shadow_draw_calls;
            shadow_triangles += drawn.shadow_primitives;
        }
    }
    void restart() {
        in_step = in_draw = in_ui = Counts();
        kept_shadows = shadow_calls = shadow_triangles = 0;
    }
    /// Frames whose sun shadow came from its kept copy; the shadow pass's calls and triangles.
    int64_t kept_shadows = 0, shadow_calls = 0, shadow_triangles = 0;
    void report(benchmark::State& state, eng::SceneTree& tree, int frames) const {
        Counts all = in_step;
        all += in_draw;
        all += in_ui;
        const double f = frames;
        // The game's code, whichever way it asked: the figure the aim of none is for.
        state.counters["allocs_per_frame"] = double(all.game()) / f;
        state.counters["step_allocs_per_frame"] = double(in_step.game()) / f;
        state.counters["draw3d_allocs_per_frame"] = double(in_draw.game()) / f;
        state.counters["ui_allocs_per_frame"] = double(in_ui.game()) / f;
        state.counters["game_news_per_frame"] = double(all.n[NEW][GAME]) / f;
        state.counters["game_mallocs_per_frame"] = double(all.n[MALLOC][GAME]) / f;
        // What the GL driver (on this thread and its own) and the other libraries asked for.
        state.counters["driver_allocs_per_frame"] = double(all.n[NEW][DRIVER] + all.n[MALLOC][DRIVER]) / f;
        state.counters["library_allocs_per_frame"] = double(all.n[NEW][LIBRARY] + all.n[MALLOC][LIBRARY]) / f;
        int64_t news = 0;
        for (int o = 0; o < ORIGINS; ++o) news += all.n[NEW][o];
        state.counters["all_news_per_frame"] = double(news) / f;
        state.counters["draw_calls"] = tree.service<eng::RenderService>().last_frame.draw_calls;
        state.counters["shadow_kept_share"] = double(kept_shadows) / f;
        state.counters["shadow_calls_mean"] = double(shadow_calls) / f;
        state.counters["shadow_triangles_mean"] = double(shadow_triangles) / f;
    }
};

void BM_SteadyFrameAllocations(benchmark::State& state) {
    eng::log::Capture quiet;
    bench_support::BenchUserDir user("bench_frame_allocations_");
    eng::SceneTree tree;
    if (!open_camp(state, tree)) return;
    tree.step(eng::SceneTree::PHYSICS_DELTA);
    auto* hero = dynamic_cast<game::Player*>(tree.get_first_node_in_group("player"));
    if (!hero) {
        state.SkipWithError("no hero in the camp");
        return;
    }
    std::vector<eng::NodeRef<game::Npc>> crowd;
    const glm::vec3 centre = hero->global_position();
    for (int i = 0; i < MONSTERS; ++i) {
        std::unique_ptr<eng::Node> made = tree.load_scene(game::npc::body_scene_for("green_blob"));
        std::unique_ptr<game::Npc> npc(dynamic_cast<game::Npc*>(made.release()));
        if (!npc) break;
        npc->apply_type_config("green_blob");
        npc->patrol_enabled = false;
        npc->is_aggressive = true;
        game::Npc* placed = tree.current_scene()->add_child(std::move(npc));
        const double angle = 6.2831853 * i / MONSTERS;
        const glm::vec3 at = centre + glm::vec3(5.0f * float(std::cos(angle)), 0.5f, 5.0f * float(std::sin(angle)));
        placed->set_global_position(at);
        placed->set_patrol_home(at);
        placed->_add_threat(hero, 1.0, false);
        crowd.emplace_back(placed);
    }
    hero->max_hp = 1e12;
    hero_bench::fight_automatically(*hero);
    auto heal = [&] {
        hero->set_hp(1e12);
        for (const auto& ref : crowd)
            if (game::Npc* npc = ref.get()) npc->set_hp(1e12);
    };

    CountedFrames frames;
    heal();
    for (int i = 0; i < 60; ++i) frames.run(tree, false);  // the first second: lists grow to their size
    const std::vector<int64_t> asked_before = object_counts();
    for (auto _ : state) {
        frames.restart();
        for (int i = 0; i < MEASURED_FRAMES; ++i) {
            if (i % 120 == 0) {
                state.PauseTiming();
                heal();
                state.ResumeTiming();
            }
            frames.run(tree, true);
        }
    }
    int fighting = 0;
    for (const auto& ref : crowd) fighting += ref.get() != nullptr;
    state.counters["monsters"] = fighting;
    frames.report(state, tree, MEASURED_FRAMES);
    print_askers(asked_before, MEASURED_FRAMES);
    game::settings::reset();
}
BENCHMARK(BM_SteadyFrameAllocations)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int TURN_FRAMES = 360;  ///< one full circle, 6 s at 60 frames a second

void BM_TurningCameraFrames(benchmark::State& state) {
    eng::log::Capture quiet;
    bench_support::BenchUserDir user("bench_turning_camera_");
    eng::SceneTree tree;
    if (!open_camp(state, tree)) return;
    game::settings::set_camera_mode(game::settings::CAMERA_FIXED);
    CountedFrames frames;
    game::Player* hero = nullptr;
    double drag = 0.0;  ///< pixels of drag a frame
    auto frame = [&](bool count) {
        if (hero) hero->camera_drag_dx += drag;
        frames.run(tree, count);
        eng::read_pixels(frames.target.framebuffer(), {1, 1});  // waits for the frame to finish
    };
    for (int i = 0; i < 90; ++i) {
        frame(false);
        hero = dynamic_cast<game::Player*>(tree.get_first_node_in_group("player"));
        if (hero && hero->operation_guide_open()) hero->close_operation_guide();
    }
    if (!hero) {
        state.SkipWithError("no hero in the camp");
        return;
    }
    // A first circle, so every view of it has been seen once.
    drag = 6.2831853 / TURN_FRAMES / game::settings::CAMERA_DRAG_SENS;
    for (int i = 0; i < TURN_FRAMES; ++i) frame(false);
    double seconds = 0.0;
    for (auto _ : state) {
        frames.restart();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < TURN_FRAMES; ++i) frame(true);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms_per_frame"] = 1000.0 * seconds / TURN_FRAMES;
    frames.report(state, tree, TURN_FRAMES);
    game::settings::reset();
}
BENCHMARK(BM_TurningCameraFrames)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
