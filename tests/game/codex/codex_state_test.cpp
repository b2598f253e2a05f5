#include "game/codex/codex_state.h"

#include <gtest/gtest.h>

#include "engine/core/json.h"
#include "game/base/data_loader.h"

namespace {

namespace codex = game::codex_state;

TEST(CodexState, ExclusionCoversUniquesRefugeesCitizensAndDemonLords) {
    for (const char* id : {"hunter", "auctioneer", "pet_keeper", "blacksmith", "west_gate_guard_aa", "west_gate_guard_bb",
                           "exp_chick", "refugee_guard", "refugee_breeder", "citizen_c_1", "fire_demonlord"})
        EXPECT_TRUE(codex::is_excluded(id)) << id;
    for (const char* id : {"green_blob", "green_blob_worldboss", "hunter_big", ""})
        EXPECT_FALSE(codex::is_excluded(id)) << id;
}

TEST(CodexState, RestoreKeepsWhatTheSaveMeansAndDropsTheRest) {
    codex::reset();
    codex::unlock_equipment("old_sword");
    codex::restore(eng::json::parse_or_null(R"({
        "monsters": {
            "green_blob": {"discovered": true, "scenes": ["ForestEdge", 3], "drops": ["sword"], "fully_cleared": false, "claimed": true},
            "hunter": {"discovered": true},
            "citizen_c_1": {"discovered": true},
            "bat": "not an object",
            "cave_bat": {"scenes": "not a list"}
        },
        "equipment": {"sword": true, "hat": false, "potion": 1},
        "skills": ["fireball"],
        "world_boss_reward_claimed": true
    })"));
    const eng::Dict saved = codex::to_save();
    EXPECT_EQ(eng::dict_of(saved, "monsters").keys(), eng::Array({"green_blob", "cave_bat"}));
    EXPECT_EQ(eng::dict_of(eng::dict_of(saved, "monsters"), "green_blob"),
              eng::Dict({{"discovered", true}, {"scenes", eng::Array{"ForestEdge", "3.0"}}, {"drops", eng::Array{"sword"}},
                         {"fully_cleared", false}, {"claimed", true}}));
    EXPECT_EQ(eng::array_of(eng::dict_of(eng::dict_of(saved, "monsters"), "cave_bat"), "scenes").size(), 0);
    EXPECT_EQ(eng::dict_of(saved, "equipment"), eng::Dict({{"sword", true}}));
    EXPECT_FALSE(codex::equipment_discovered("old_sword")) << "restore starts from an empty codex";
    EXPECT_TRUE(eng::dict_of(saved, "skills").empty());
    EXPECT_TRUE(eng::flag(saved, "world_boss_reward_claimed"));

    // Round trip through the save form.
    codex::reset();
    EXPECT_FALSE(eng::flag(codex::to_save(), "world_boss_reward_claimed"));
    codex::restore(eng::json::parse_or_null(eng::json::print(saved)));
    EXPECT_EQ(codex::to_save(), saved);

    codex::restore(eng::Dict());
    EXPECT_TRUE(eng::dict_of(codex::to_save(), "equipment").empty());
}

TEST(CodexState, AnEditedSaveWithLongListsIsReadOnceKeepingTheNewestOfEachId) {
    // 200,000 drops, each id twice: read in one pass (timed by the readers' benchmark).
    eng::Array drops;
    for (int i = 0; i < 200000; ++i) drops.push_back("item" + std::to_string(i / 2));
    codex::restore(eng::Dict{{"monsters", eng::Dict{{"green_blob", eng::Dict{{"discovered", true}, {"drops", drops}}}}}});
    const eng::Array kept = codex::monster_discovered_drops("green_blob");
    ASSERT_EQ(kept.size(), 1024);
    EXPECT_EQ(kept[0], eng::Var("item98976"));
    EXPECT_EQ(kept[1023], eng::Var("item99999"));
    codex::unlock_monster("green_blob", "", eng::Array{"item99999", "item5"});
    EXPECT_EQ(codex::monster_discovered_drops("green_blob").size(), 1025);
    codex::reset();
}

TEST(CodexState, UnlocksIgnoreEmptyIdsAndRepeats) {
    codex::reset();
    codex::unlock_equipment("sword");
    codex::unlock_equipment("sword");
    codex::unlock_equipment("");
    codex::unlock_skill("fireball");
    codex::unlock_skill("");
    EXPECT_EQ(eng::dict_of(codex::to_save(), "equipment").size(), 1);
    EXPECT_EQ(eng::dict_of(codex::to_save(), "skills").size(), 1);
    EXPECT_TRUE(codex::skill_discovered("fireball"));
    codex::reset();
}

}  // namespace

namespace {

TEST(CodexState, AMonsterMetInASceneIsRecordedOnceUnlessTheCodexLeavesItOut) {
    // The shipped character table decides which types exist.
    codex::reset();
    struct Case {
        const char* scene;
        const char* type;
    } ignored[] = {{"ForestEdge", ""},         {"", "green_blob"},         {"ForestEdge", "hunter"},
                   {"ForestEdge", "citizen_7"}, {"DungeonFloor", "green_blob"}, {"JunglePractice", "green_blob"},
                   {"ForestEdge", "no_such_monster"}};
    for (const Case& c : ignored) codex::register_scene_monster(c.scene, c.type);
    for (const char* type : {"green_blob", "hunter", "citizen_7", "no_such_monster"})
        EXPECT_TRUE(codex::registered_scenes(type).empty()) << type;

    codex::register_scene_monster("ForestEdge", "green_blob");
    codex::register_scene_monster("Cave01", "green_blob");
    codex::register_scene_monster("ForestEdge", "green_blob");
    EXPECT_EQ(codex::registered_scenes("green_blob"), (eng::Array{"ForestEdge", "Cave01"}));
    codex::reset();
    EXPECT_TRUE(codex::registered_scenes("green_blob").empty());
}

TEST(CodexState, PetIconIsTheTypesPictureOrNothing) {
    // The shared table is edited in place for the odd rows and restored afterwards.
    eng::Dict types = eng::dict_of(game::DataLoader::load_json("data/pet_types.json").as_dict(), "types");
    ASSERT_TRUE(types.get("cat").is_dict());
    eng::Dict dog = types.get("dog").as_dict();
    const eng::Var dog_icon = dog.get("icon");
    dog.set("icon", 5);
    types.set("no_icon_pet", eng::Dict{{"name", "无图"}});
    types.set("not_a_record", "x");
    const struct {
        const char* type;
        const char* icon;
    } cases[] = {
        {"cat", "asserts/pets/cat.png"}, {"dog", ""}, {"no_icon_pet", ""}, {"not_a_record", ""},
        {"no_such_pet", ""},             {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(codex::pet_icon(c.type), c.icon) << c.type;
    dog.set("icon", dog_icon);
    types.erase("no_icon_pet");
    types.erase("not_a_record");
}

}  // namespace
