// The player's whole saved record at its largest: a 216-slot backpack of forged items, forged
// gear in all six slots, 96 pets (a full warehouse and a full storage), quick bindings and
// cooldowns. Collecting the record, collecting it and printing it as JSON (what every scene
// change and save does), and restoring it into the body.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/json.h"
#include "game/items/item_db.h"
#include "hero_world.h"

namespace {

using game::Player;

constexpr int PETS_PER_LIST = 48;

/// Rolled stats of the type, forged as far as a patient player goes: enhanced with its log,
/// five sockets holding three gems, and two forge skills.
eng::Dict forged(const char* type, int seed) {
    eng::Dict stats = game::item_db::gen_item_stats(type, 30);
    stats.set("enh", 12 + seed % 8);
    eng::Array log;
    for (int i = 0; i < 12; ++i) log.push_back(eng::Dict{{"key", "attack"}, {"before", 10.0 + i}, {"skill", ""}});
    stats.set("enh_log", log);
    stats.set("sockets", 5);
    stats.set("gems", eng::Array{eng::Dict{{"key", "elem_amp_fire"}, {"value", 0.12}},
                                 eng::Dict{{"key", "crit"}, {"value", 0.05}},
                                 eng::Dict{{"key", "thorns_resist"}, {"value", 0.08}}});
    stats.set("fskills", eng::Array{"whirlwind", "power_strike"});
    stats.set("locked", seed % 4 == 0);
    return stats;
}

eng::Dict pet(int seed) {
    return eng::Dict{{"uid", "pet_" + std::to_string(seed)},
                     {"type", seed % 2 ? "cat" : "dog"},
                     {"level", 1 + seed % 60},
                     {"exp", seed * 37},
                     {"name", "小宠物" + std::to_string(seed)},
                     {"aptitude", 40 + seed % 60},
                     {"skills", eng::Array{"bite", "roar"}}};
}

struct World : hero_bench::HeroWorld {
    World() : HeroWorld("bench_record_", 5) { fill(add_hero()); }

    static void fill(Player& p) {
        int piece = 0;
        hero_bench::wear_six(p, "helmet_golden", "armor_golden", [&](const char* type) { return forged(type, ++piece); });
        p.inventory_capacity = Player::MAX_INVENTORY_CAPACITY;
        p.inventory.resize(Player::MAX_INVENTORY_CAPACITY);
        const char* kinds[] = {"sword", "bow", "staff", "helmet_golden", "armor_golden", "boots_golden", "necklace"};
        for (int i = 0; i < Player::MAX_INVENTORY_CAPACITY; ++i) {
            const char* type = kinds[i % 7];
            const eng::Dict stats = forged(type, i);
            p.inventory[i] = eng::Dict{{"type", type}, {"stats", stats}, {"count", 1}, {"locked", eng::flag(stats, "locked")}};
        }
        for (int i = 0; i < 9; ++i) p.quick_bindings[i] = eng::Dict{{"kind", "item"}, {"slot", i}, {"type", kinds[i % 7]}};
        p.pet_capacity = PETS_PER_LIST;
        p.pet_storage_capacity = PETS_PER_LIST;
        eng::Array warehouse, storage;
        for (int i = 0; i < PETS_PER_LIST; ++i) {
            warehouse.push_back(pet(i));
            storage.push_back(pet(PETS_PER_LIST + i));
        }
        p._pet_warehouse = warehouse;
        p.pet_storage = storage;
        p._item_cooldowns = eng::Dict{{"potion", 1.5}, {"return_scroll", 40.0}};
        p._skill_cooldowns = eng::Dict{{"triple_slash", 2.5}};
        p.bound_return_scene = "scenes/GreenCity";
        p.bound_return_pos = {4.0f, 0.0f, -3.0f};
        p._on_inventory_changed();
    }
};

void BM_CollectRecord(benchmark::State& state) {
    World w;
    for (auto _ : state) benchmark::DoNotOptimize(w.player->collect_save_state());
}
BENCHMARK(BM_CollectRecord)->Unit(benchmark::kMicrosecond);

void BM_CollectAndEncodeRecord(benchmark::State& state) {
    World w;
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = eng::json::print(w.player->collect_save_state());
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["json_bytes"] = double(bytes);
}
BENCHMARK(BM_CollectAndEncodeRecord)->Unit(benchmark::kMicrosecond);

void BM_DecodeAndRestoreRecord(benchmark::State& state) {
    World w;
    const std::string text = eng::json::print(eng::Dict{{"player", w.player->collect_save_state()}});
    for (auto _ : state) {
        const eng::Var record = eng::json::parse_or_null(text);
        w.player->apply_saved_state(record.as_dict(), false);
        // The replaced gear models and the deferred pet summons settle at the frame's end, as in play.
        state.PauseTiming();
        w.tree.step(0.0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DecodeAndRestoreRecord)->Unit(benchmark::kMicrosecond);

}  // namespace
