// The blacksmith's forge page rebuilt over 216 forgeable pieces (6 worn, 210 in the
// backpack), a shop refresh over a full backpack, one buy-ten of potions with the shop open,
// and the learned-skills screen's refresh with 100 skills and all 120 loadout slots usable.

#include <benchmark/benchmark.h>

#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "game/combat/skill_db.h"
#include "game/item_screens/forge_ui.h"
#include "game/item_screens/shop_ui.h"
#include "game/item_screens/skill_repo_ui.h"
#include "game/items/forge_system.h"
#include "game/items/item_db.h"
#include "hero_world.h"

namespace {

using game::Player;

constexpr const char* GEAR[] = {"gold_sword", "helmet_golden", "boots_golden", "shield_golden", "armor_golden", "necklace"};

struct ScreensBench {
    hero_bench::HeroWorld world{"bench_trade_screens_", 17};
    Player* p = nullptr;

    ScreensBench() {
        world.add_ground(100);
        eng::ui::GuiService::of(world.tree).set_viewport_size({1280, 720});
        p = &world.add_hero();
        p->level = 20;
        p->equip_right = Player::W::GOLD_SWORD;
        p->equip_right_stats = game::item_db::gen_item_stats("gold_sword", 20);
        p->equip_left_stats = game::item_db::gen_item_stats("shield_golden", 20);
        p->equip_hat_stats = game::item_db::gen_item_stats("helmet_golden", 20);
        p->equip_boots_stats = game::item_db::gen_item_stats("boots_golden", 20);
        p->equip_armor_stats = game::item_db::gen_item_stats("armor_golden", 20);
        p->equip_accessory_stats = game::item_db::gen_item_stats("necklace", 20);
    }
    /// A backpack of `n` forged pieces.
    void fill_backpack(int64_t n) {
        p->inventory_capacity = n;
        p->inventory.resize(n);
        for (int64_t i = 0; i < n; ++i) {
            const char* type = GEAR[i % 6];
            eng::Dict stats = game::item_db::gen_item_stats(type, 20);
            game::forge_system::set_enhance(stats, 1 + i % 12);
            p->inventory[i] = eng::Dict{{"type", type}, {"stats", stats}, {"count", 1}};
        }
        p->_on_inventory_changed();
    }
    void frame() { world.tree.step(1.0 / 60.0); }
};

// Made once for every benchmark and left to the end of the process: destroyed among the
// statics at exit, after some of the game's own, its tree crashed on leaving the scene.
ScreensBench& bench_world() {
    static ScreensBench* b = new ScreensBench;
    return *b;
}

void BM_ForgePageRebuildWith216Targets(benchmark::State& state) {
    ScreensBench& b = bench_world();
    b.fill_backpack(210);
    b.p->set_forge_open(true);
    auto* forge = dynamic_cast<game::ForgeUI*>(b.p->_screen(&game::Player::_forge_ui));
    forge->show_page("forge");
    forge->select_target(0);
    b.frame();
    if (forge->targets().size() != 216) state.SkipWithError("expected 216 forge targets");
    for (auto _ : state) {
        forge->refresh();
        b.frame();  // the page taken down goes with the frame
    }
    b.p->set_forge_open(false);
}
BENCHMARK(BM_ForgePageRebuildWith216Targets)->Unit(benchmark::kMillisecond);

void BM_ShopRefreshOverAFullBackpack(benchmark::State& state) {
    ScreensBench& b = bench_world();
    b.fill_backpack(195);
    b.p->show_shop(nullptr, "blacksmith");
    auto* shop = dynamic_cast<game::ShopUI*>(b.p->_screen(&game::Player::_shop_ui));
    b.frame();
    for (auto _ : state) {
        shop->refresh();
        b.frame();
    }
    b.p->set_shop_open(false);
}
BENCHMARK(BM_ShopRefreshOverAFullBackpack)->Unit(benchmark::kMillisecond);

void BM_BuyTenWithTheShopOpen(benchmark::State& state) {
    ScreensBench& b = bench_world();
    b.fill_backpack(195);
    b.p->inventory[0] = eng::Var();  // room for the potions' stack
    b.p->show_shop(nullptr, "pet_keeper");
    auto* shop = dynamic_cast<game::ShopUI*>(b.p->_screen(&game::Player::_shop_ui));
    b.frame();
    for (auto _ : state) {
        b.p->gold = 1'000'000;
        shop->buy_many(1, game::ShopUI::BUY_TEN);
        b.frame();
    }
    b.p->set_shop_open(false);
}
BENCHMARK(BM_BuyTenWithTheShopOpen)->Unit(benchmark::kMillisecond);

void BM_SkillScreenRefreshWith100SkillsAnd120Slots(benchmark::State& state) {
    ScreensBench& b = bench_world();
    eng::Array learned;
    for (const std::string& id : game::skill_db::get_all_skill_ids()) {
        if (learned.size() >= 100) break;
        learned.push_back(id);
    }
    b.p->_learned_skills = learned;
    b.p->passive_ad_unlocked = Player::PASSIVE_AD_SLOTS;
    b.p->passive_scroll_expand = Player::PASSIVE_SCROLL_MAX;
    b.p->_refresh_skill_repo();
    b.p->set_skill_repo_open(true);
    auto* repo = dynamic_cast<game::SkillRepoUI*>(b.p->_screen(&game::Player::_skill_ui));
    repo->show_tab("passive");
    b.frame();
    if (repo->loadout_grid()->child_count() != 120) state.SkipWithError("expected 120 loadout cells");
    for (auto _ : state) {
        repo->refresh();
        b.frame();
    }
    b.p->set_skill_repo_open(false);
}
BENCHMARK(BM_SkillScreenRefreshWith100SkillsAnd120Slots)->Unit(benchmark::kMillisecond);

}  // namespace
