// An inventory-like screen (a grid of item cells with a header and a scroll area)
// rebuilt whole and laid out on every refresh, as the game's screens do; with and
// without building the frame's draw list. The rebuild takes a control count (200,
// 800 and 3,200): its time should grow in proportion to it.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "engine/core/format.h"
#include "engine/ui/ui.h"

namespace {

using namespace eng;
using namespace eng::ui;

constexpr int FRAME_CONTROLS = 8;  // the screen around the grid
constexpr int CELL_CONTROLS = 4;
constexpr int CELLS = 48;  // 48 cells × 4 controls + header and frame = 200 controls

int build_screen(Node* parent, int refresh, int cells = CELLS) {
    int count = 0;
    auto* root = parent->make_child<Control>("Inventory");
    root->set_full_rect();
    auto* margin = root->make_child<MarginContainer>("Margin");
    margin->set_full_rect();
    margin->set_margin_all(20);
    auto* column = margin->make_child<VBoxContainer>("Column");
    column->set_separation(14);
    auto* header = column->make_child<HBoxContainer>("Header");
    auto* title = header->make_child<Label>("Title", "背包");
    title->set_font_size(30);
    title->set_h_size_flags(SIZE_EXPAND_FILL);
    auto* close = header->make_child<Button>("Close", "关闭");
    close->set_custom_minimum_size({150, 40});
    auto* scroll = column->make_child<ScrollContainer>("Scroll");
    scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    scroll->horizontal_scroll_mode = ScrollMode::Disabled;
    auto* grid = scroll->make_child<GridContainer>("Grid", 8);
    grid->set_h_size_flags(SIZE_EXPAND_FILL);
    count += FRAME_CONTROLS;
    auto style = make_flat_style(Color(0.2f, 0.22f, 0.29f, 0.95f), 8, 1, Color(1, 1, 1, 0.1f), 10, 10);
    for (int i = 0; i < cells; ++i) {
        auto* cell = grid->make_child<PanelContainer>(format("Cell_%d", i));
        cell->add_theme_stylebox_override("panel", style);
        cell->set_custom_minimum_size({120, 120});
        auto* v = cell->make_child<VBoxContainer>("V");
        auto* name = v->make_child<Label>("Name", format("铁剑 +%d", (i + refresh) % 10));
        name->set_font_size(14);
        name->set_horizontal_alignment(HAlign::Center);
        auto* count_label = v->make_child<Label>("Count", format("×%d", i + 1));
        count_label->set_font_size(12);
        count_label->set_horizontal_alignment(HAlign::Right);
        count += CELL_CONTROLS;
    }
    return count;
}

// The argument is the screen's control count.
void BM_RebuildAndLayout(benchmark::State& state) {
    const int cells = std::max(0, int(state.range(0)) - FRAME_CONTROLS) / CELL_CONTROLS;
    SceneTree tree;
    GuiService& gui = GuiService::of(tree);
    gui.set_viewport_size({1280, 720});
    int refresh = 0, controls = 0;
    for (auto _ : state) {
        if (Node* old = tree.root()->find_child("Inventory", false)) tree.root()->remove_child(old);
        controls = build_screen(tree.root(), refresh++, cells);
        gui.ensure_layout();
    }
    state.counters["controls"] = controls;
    state.SetComplexityN(controls);
}
BENCHMARK(BM_RebuildAndLayout)->Arg(200)->Arg(800)->Arg(3200)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_RebuildLayoutAndDrawList(benchmark::State& state) {
    SceneTree tree;
    GuiService& gui = GuiService::of(tree);
    gui.set_viewport_size({1280, 720});
    DrawList list;
    int refresh = 0;
    for (auto _ : state) {
        if (Node* old = tree.root()->find_child("Inventory", false)) tree.root()->remove_child(old);
        build_screen(tree.root(), refresh++);
        gui.build_draw_list(list);
    }
    state.counters["triangles"] = double(list.triangle_count());
    state.counters["commands"] = double(list.commands.size());
}
BENCHMARK(BM_RebuildLayoutAndDrawList)->Unit(benchmark::kMicrosecond);

// A window resize: the same screen laid out again, nothing rebuilt.
void BM_RelayoutOnly(benchmark::State& state) {
    SceneTree tree;
    GuiService& gui = GuiService::of(tree);
    build_screen(tree.root(), 0);
    bool wide = false;
    for (auto _ : state) {
        gui.set_viewport_size(wide ? glm::vec2(1280, 720) : glm::vec2(1600, 900));
        wide = !wide;
        gui.ensure_layout();
    }
}
BENCHMARK(BM_RelayoutOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
