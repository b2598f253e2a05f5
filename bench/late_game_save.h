/*
 * Builds a large player record and game state from fixed index arithmetic, saves it through the
 * game's own save system and returns the file as text. `SaveBench` points the user folder at a
 * temporary one, makes a scene with a `LateGamePlayer` and fills the quest, codex, dungeon, daily
 * and town state; `saved_text` then runs the save and reads the file before the bench is torn
 * down. The user folder and the quest and codex state are set without going through the tree, so
 * two benches alive at once would overwrite each other's.
 */
#pragma once
// A player well into the game, for the benchmarks that save or parse a record: a
// full 216-slot backpack, a pet warehouse, the quest log, a filled codex and a town.

#include <filesystem>
#include <string>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "game/base/game_state.h"
#include "game/base/player_record_source.h"
#include "game/base/save_sections.h"
#include "game/base/save_system.h"
#include "game/codex/codex_state.h"
#include "game/game_setup.h"
#include "game/quests/daily_system.h"
#include "game/quests/quest_system.h"
#include "game/town/build_state.h"

namespace late_game {

constexpr int BACKPACK_SLOTS = 216;
constexpr int PETS = 40;
constexpr int QUESTS = 80;

// Takes 2 to 7 neighbouring keys, starting at `seed % 8` and wrapping round; with 8 keys to choose
// from, none comes twice. Values run from 3.5 to 52.25 in steps of 1.25. Seed 10 gives the six
// stats from "hp" to "speed", with hp at 3.5 + 30 * 1.25 = 41.
inline eng::Dict rolled_stats(int seed) {
    eng::Dict stats;
    const char* keys[] = {"attack", "defense", "hp", "crit", "crit_damage", "lifesteal", "elem_amp_fire", "speed"};
    for (int k = 0; k < 2 + seed % 6; ++k) stats.set(keys[(seed + k) % 8], 3.5 + (seed * 7 + k) % 40 * 1.25);
    stats.set("enhance", seed % 12);
    stats.set("sockets", eng::Array{"ruby", "", "sapphire"});
    return stats;
}

// The same seed gives the same item. The backpack counts from 0, worn gear from 300, pet collars
// from 500 and citizens' gear from 700, but types repeat after 90 seeds: 10 and 100 are both
// "equip_10", with different stats.
inline eng::Dict item(int seed) {
    return eng::Dict{{"type", "equip_" + std::to_string(seed % 90)}, {"stats", rolled_stats(seed)},
                     {"count", 1 + seed % 3}, {"locked", seed % 5 == 0}};
}

// A pet's four variances are equal, between 0.9 and 1.09, and so are its four bonuses, 0 to 8. The
// uid ties it to the rest of the record: the active pet "p_3" is the one made from seed 3.
inline eng::Dict pet(int seed) {
    eng::Dict variances, bonuses;
    for (const char* k : {"attack", "defense", "hp", "speed"}) {
        variances.set(k, 0.9 + (seed % 20) * 0.01);
        bonuses.set(k, seed % 9);
    }
    return eng::Dict{{"uid", "p_" + std::to_string(seed)}, {"type", "pet_type_" + std::to_string(seed % 25)},
                     {"level", 1 + seed % 60}, {"name", "小宠物" + std::to_string(seed)}, {"variances", variances},
                     {"bonuses", bonuses}, {"synth_count", seed % 4}, {"aptitude", 0.5 + seed % 10 * 0.05},
                     {"skill_slots", eng::Array{"bite", "", "roar", "heal_pulse"}}, {"exp", seed * 37},
                     {"gear", eng::Dict{{"collar", item(seed + 500)}}}};
}

/// A player body with a late-game record.
class LateGamePlayer : public eng::Node, public game::PlayerRecordSource {
public:
    LateGamePlayer() : eng::Node("Player") {
        eng::Array inventory;
        // Every ninth slot holds an empty value, so the 216 slots carry 192 items and 24 gaps.
        for (int i = 0; i < BACKPACK_SLOTS; ++i) inventory.push_back(i % 9 == 8 ? eng::Var() : eng::Var(item(i)));
        eng::Array warehouse;
        for (int i = 0; i < PETS; ++i) warehouse.push_back(pet(i));
        eng::Dict equip;
        // The size is read before the new slot goes in, so the six slots take seeds 300 to 305.
        for (const char* slot : {"right", "left", "boots", "hat", "armor", "accessory"}) equip.set(slot, item(int(equip.size()) + 300));
        eng::Array learned;
        for (int i = 0; i < 30; ++i) learned.push_back("skill_" + std::to_string(i));
        record_ = eng::Dict{
            {"level", 58}, {"exp", 1234567}, {"hp", 4210.5}, {"mana", 880.0}, {"attack_speed", 1.35},
            {"player_name", "夜巡者"}, {"position", eng::Array{0.0, 0.0, 0.0}}, {"facing_yaw", 1.57},
            {"equip", equip}, {"inventory", inventory}, {"inventory_capacity", BACKPACK_SLOTS},
            {"ad_slots_unlocked", 12}, {"passive_equipped", eng::Array{"skill_1", "skill_4", "skill_9"}},
            {"gold", 9876543}, {"vip", true}, {"learned_skills", learned}, {"pet_warehouse", warehouse},
            {"active_pet", "p_3"}, {"pet_slots", eng::Array{"p_3", "p_7", "p_11"}}, {"pet_capacity", 60},
            {"skill_cooldowns", eng::Dict{{"skill_1", 2.5}, {"skill_4", 0.75}}},
            {"auto_combat", eng::Dict{{"enabled", false}, {"config", eng::Dict{{"potion_hp", 0.3}}}}},
            {"return_scene", "scenes/GreenCity"}, {"return_pos", eng::Array{10.0, 0.1, -3.0}},
        };
    }

    eng::Dict collect_save_state(std::optional<glm::vec3> override_pos) override {
        // The position is rewritten at each call, so the constructor's zeros never reach the
        // returned record; without an override this fixed point is used.
        const glm::vec3 p = override_pos.value_or(glm::vec3(12.5f, 0.1f, -40.25f));
        record_.set("position", eng::Array{double(p.x), double(p.y), double(p.z)});
        return record_;
    }
    std::string character_id() const override { return "male_a"; }

private:
    eng::Dict record_;
};

/// Fills the quest log, codex, dungeon, daily tasks, town and unique characters.
inline void fill_run_state(game::BuildState& town) {
    eng::Dict quests;
    for (int i = 0; i < QUESTS; ++i)
        quests.set("quest_" + std::to_string(i), eng::Dict{{"state", i % 4}, {"progress", i % 10}, {"stage", i % 3},
                                                         {"sub", eng::Dict{{"kills", i}}}});
    game::quest_system::from_save(quests);

    eng::Dict monsters, equipment;
    // Claimed monsters are multiples of 6 and cleared ones multiples of 3, so no entry is claimed
    // without being fully cleared.
    for (int i = 0; i < 120; ++i)
        monsters.set("monster_" + std::to_string(i),
                     eng::Dict{{"discovered", true}, {"scenes", eng::Array{"ForestEdge", "Cave01", "GreenCity"}},
                               {"drops", eng::Array{"sword", "hat", "potion"}}, {"fully_cleared", i % 3 == 0},
                               {"claimed", i % 6 == 0}});
    for (int i = 0; i < 250; ++i) equipment.set("equip_" + std::to_string(i), true);
    game::codex_state::restore(eng::Dict{{"monsters", monsters}, {"equipment", equipment}});

    game::game_state::dungeon_restore(eng::Dict{{"record", 140}, {"floor", 141}, {"claimed", 135}});
    for (int i = 0; i < 6; ++i) game::game_state::register_slain("unique_" + std::to_string(i));
    game::game_state::set_unique_state("apprentice_knight", eng::Dict{{"level", 30}, {"inventory", eng::Array{item(1), item(2)}}});
    game::daily_system::from_save(eng::Dict{{"last_date", "2024-03-09"}, {"entered", 1}});

    // Emptied first because the loops below append to its lists.
    town.reset();
    for (int i = 0; i < 40; ++i)
        town.placed.push_back(eng::Dict{{"uid", "b_" + std::to_string(i + 1)}, {"type", i == 0 ? "lord_manor" : "house_small"},
                                        {"scene", "scenes/GreenCity"}, {"pos", eng::Array{i * 3.0, 0.0, i * -2.0}},
                                        {"yaw", 0.785}, {"hp", 1200.0}, {"beds", eng::Array{nullptr}}, {"ever_occupied", true}});
    // Houses run from b_2 to b_21: all are among the 40 buildings placed above, and nobody is
    // housed in the manor, b_1.
    for (int i = 0; i < 20; ++i)
        town.citizens.push_back(eng::Dict{{"uid", "c_" + std::to_string(i)}, {"house", "b_" + std::to_string(i + 2)},
                                          {"gear_pool", eng::Array{item(i + 700)}}, {"last_produce", 1700000000}});
    for (int i = 0; i < 30; ++i) town.add_to_bag("build_" + std::to_string(i), 1 + i % 4);
}

struct SaveBench {
    SaveBench() {
        game::game_setup::register_save_sections();
        user_dir = eng::paths::make_temp_dir("bench_save_");
        eng::paths::set_user_dir(user_dir);
        scene = tree.root()->make_child<eng::Node>("GreenCity");
        scene->scene_file_path = "scenes/GreenCity";
        player = scene->make_child<LateGamePlayer>();
        fill_run_state(game::build_state_ref::get_state(&tree));
    }
    ~SaveBench() {
        // The tree is still whole here, since members are destroyed only after this body.
        game::save_sections::reset_all(&tree);
        eng::paths::set_user_dir("");
        std::error_code ec;
        // With an error code passed in, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::filesystem::remove_all(user_dir, ec);
    }
    // Needs a save made beforehand: `file_size` throws when the file is missing.
    int64_t file_bytes() const { return int64_t(std::filesystem::file_size(game::save_system::default_path())); }

    // Declared first and so destroyed last; `scene` and `player` are plain pointers to nodes in
    // it.
    eng::SceneTree tree;
    eng::Node* scene = nullptr;
    LateGamePlayer* player = nullptr;
    std::string user_dir;
    // As a member it is in place before the constructor's body starts and lasts through the
    // destructor's body.
    eng::log::Capture quiet;
};

/// The save file that `SaveBench` writes, as text.
inline std::string saved_text() {
    SaveBench bench;
    // Empty text means that the save or the read failed. The text is taken before `bench` goes,
    // whose destructor deletes the temporary folder.
    if (!game::save_system::save(bench.scene, bench.player)) return {};
    return eng::files::read_file(game::save_system::default_path()).value_or("");
}

}  // namespace late_game
