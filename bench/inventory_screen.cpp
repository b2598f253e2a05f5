// The inventory screen: a full refresh of 216 forged items (195 usable cells and the 21
// locked ones), a page change, one frame of the drag highlight over every cell, the card of
// a worn set piece, and one frame of the turning preview.

#include <benchmark/benchmark.h>

#include "engine/ui/gui.h"
#include "game/item_screens/character_preview.h"
#include "game/item_screens/inventory_ui.h"
#include "game/item_screens/item_card.h"
#include "game/items/forge_system.h"
#include "game/items/item_db.h"
#include "hero_world.h"

namespace {

using game::InventoryUI;
using game::Player;

struct InventoryBench {
    hero_bench::HeroWorld world{"bench_inventory_", 11};
    Player* p = nullptr;
    InventoryUI* ui = nullptr;

    InventoryBench() {
        world.add_ground(100);
        eng::ui::GuiService::of(world.tree).set_viewport_size({1280, 720});
        p = &world.add_hero();
        p->inventory_capacity = 195;
        p->inventory.resize(195);
        const char* types[] = {"gold_sword", "helmet_golden", "boots_golden", "shield_golden", "armor_golden", "necklace"};
        for (int64_t i = 0; i < 195; ++i) {
            const char* type = types[i % 6];
            eng::Dict stats = game::item_db::gen_item_stats(type, 20);
            game::forge_system::set_enhance(stats, 1 + i % 12);
            p->inventory[i] = eng::Dict{{"type", type}, {"stats", stats}, {"count", 1}};
        }
        p->equip_right = Player::W::GOLD_SWORD;
        p->equip_right_stats = game::item_db::gen_item_stats("gold_sword", 20);
        p->equip_armor_stats = game::item_db::gen_item_stats("armor_golden", 20);
        ui = dynamic_cast<InventoryUI*>(p->_screen(&game::Player::_inv_ui));
        p->set_inventory_open(true);
        world.tree.step(1.0 / 60.0);
    }
};

// Made once for every benchmark and left to the end of the process: destroyed among the
// statics at exit, after some of the game's own, its tree crashed on leaving the scene.
InventoryBench& bench_world() {
    static InventoryBench* b = new InventoryBench;
    return *b;
}

void BM_FullRefreshOf216ForgedItems(benchmark::State& state) {
    InventoryBench& b = bench_world();
    b.ui->select_slot(b.ui->inv_slot(3));
    for (auto _ : state) b.ui->_refresh();
}
BENCHMARK(BM_FullRefreshOf216ForgedItems)->Unit(benchmark::kMillisecond);

void BM_PageChange(benchmark::State& state) {
    InventoryBench& b = bench_world();
    int dir = 1;
    for (auto _ : state) {
        if (b.ui->page() + dir < 0 || b.ui->page() + dir >= b.ui->page_count()) dir = -dir;
        b.ui->change_page(dir);
    }
}
BENCHMARK(BM_PageChange)->Unit(benchmark::kMicrosecond);

void BM_DragHighlightFrame(benchmark::State& state) {
    InventoryBench& b = bench_world();
    eng::ui::GuiService& gui = eng::ui::GuiService::of(b.world.tree);
    gui.start_drag(b.ui->equip_slot("right"),
                   eng::Dict{{"type", "gold_sword"}, {"stats", b.p->equip_right_stats}, {"count", 1},
                             {"source_kind", "equip"}, {"source_index", -1}, {"source_hand", "right"}});
    for (auto _ : state) b.world.tree.step(1.0 / 60.0);
    gui.cancel_drag();
    b.world.tree.step(1.0 / 60.0);
}
BENCHMARK(BM_DragHighlightFrame)->Unit(benchmark::kMicrosecond);

void BM_SetPieceCard(benchmark::State& state) {
    InventoryBench& b = bench_world();
    const eng::Dict stats = game::item_db::gen_item_stats("helmet_golden", 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(game::item_card::describe(b.p, true, "helmet_golden", stats, 1));
}
BENCHMARK(BM_SetPieceCard)->Unit(benchmark::kMicrosecond);

void BM_PreviewFrame(benchmark::State& state) {
    InventoryBench& b = bench_world();
    game::CharacterPreview* preview = b.ui->preview();
    for (auto _ : state) {
        preview->refresh();
        b.world.tree.step(1.0 / 60.0);
    }
}
BENCHMARK(BM_PreviewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
