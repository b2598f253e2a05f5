/*
 * Checks what becomes of a save, or of a new run, before the first scene opens. restore_saved_game
 * reads the save from disk and either fills the game's modules and names the scene to open, or
 * returns a kind that tells why it did not. The Continue tests start from one good record, change
 * a part of it where needed, write it and then question the modules. The NewGame tests leave
 * traces of an earlier run or lay out a small data folder, and check what prepare_new_game and the
 * warm-up lists make of them.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/startup/menu_flow.h"
#include "game/town/build_state.h"
#include "menu_fixture.h"

using namespace game;
using Kind = menu_flow::ContinueResult::Kind;

namespace {

// The tree carries a BuildState because the saved bag is restored into that node; hero, quests and
// portal are asked through free functions instead.
struct Continue : MenuTest {
    eng::SceneTree tree;
    BuildState* build = nullptr;
    eng::log::Capture log;

    void SetUp() override {
        MenuTest::SetUp();
        // The unique_ptr hands the node to the tree, so build is a borrowed pointer that is valid
        // only while the tree keeps the node.
        build = tree.add_shared_node(std::make_unique<BuildState>());
    }

    // A record the restore accepts: its app version 1.0.0 is below the running 1.1.0, and a
    // saved_at of 1000 seconds lies long in the past. Every call builds a new dictionary, so a
    // test can change one part and know that nothing else causes the result.
    static eng::Dict good_save() {
        return eng::Dict{
            {"version", 1},
            {"app_version", "1.0.0"},
            {"saved_at", 1000.0},
            {"character_id", "male_a"},
            {"scene", "scenes/ForestCamp"},
            {"cell", "E"},
            {"slain", eng::Array{"old_king"}},
            {"quests", eng::Dict{{"hunter_naming", eng::Dict{{"state", 1}, {"progress", 2}}}}},
            {"codex", eng::Dict()},
            {"daily", eng::Dict{{"entered", 2}}},
            {"build", eng::Dict{{"bag", eng::Array{eng::Dict{{"type", "lord_manor"}, {"count", 1}}}}}},
            {"dungeon", eng::Dict{{"record", 12}, {"claimed", 5}}},
            {"player", eng::Dict{{"level", 7}}},
        };
    }
};

}  // namespace

TEST_F(Continue, GoodSaveIsHandedToEveryModule) {
    eng::Dict record = good_save();
    write_save(record);
    // Raised beforehand so that the last check of this test shows the restore lowering it, not
    // merely finding it down.
    scene_portal::set_has_pending_arrival(true);

    auto result = menu_flow::restore_saved_game(&tree);
    ASSERT_EQ(result.kind, Kind::Ready);
    EXPECT_EQ(game_state::get_character_id(), "male_a");
    EXPECT_TRUE(game_state::has_pending_save());
    // The whole record is compared, so parts that no other check here reads, such as player and
    // codex, must also come through the file unchanged.
    EXPECT_EQ(eng::Var(game_state::take_pending_save()), eng::Var(record));
    EXPECT_TRUE(game_state::is_slain("old_king"));
    // Quest states are saved as numbers: the 1 in the record comes back as ACTIVE, and the 3 used
    // in later tests as DONE.
    EXPECT_EQ(quest_system::state_of("hunter_naming"), quest_system::State::ACTIVE);
    EXPECT_EQ(build->bag_count("lord_manor"), 1);
    EXPECT_EQ(game_state::dungeon_record(), 12);
    EXPECT_EQ(scene_portal::pending_cell(), "E");
    EXPECT_FALSE(scene_portal::has_pending_arrival());
}

TEST_F(Continue, OnlyAKnownPlaceOfTheWorldIsOpened) {
    // With its own data root the test decides which scene files exist, whatever the game's real
    // data holds.
    use_own_data_root();
    // Player, Arrow, Pickup, MonsterBoss and MainMenu get files as well, so their rows below show
    // that an existing file is not enough to be opened. ForestCamp gets none here, yet it is still
    // the fallback.
    for (const char* scene : {"GreenCity", "Cave07", "ForestDeep", "JunglePractice", "DungeonFloor", "IceCave", "Player",
                              "Arrow", "Pickup", "MonsterBoss", "MainMenu"})
        write_data("scenes/" + std::string(scene) + ".json", "{}");
    // Makes the target of "scenes/../data/characters" a real file, so that row falls back because
    // of its path and not because nothing is there.
    write_data("data/characters.json", "{}");
    struct Case {
        // A Var rather than a string, so the table can also hold a number and a null as a damaged
        // save might.
        eng::Var scene;
        const char* opened;
    };
    const Case cases[] = {
        {"scenes/GreenCity", "scenes/GreenCity"},
        {"scenes/Cave07", "scenes/Cave07"},
        {"scenes/ForestDeep", "scenes/ForestDeep"},
        {"scenes/JunglePractice", "scenes/JunglePractice"},
        {"scenes/DungeonFloor", "scenes/DungeonFloor"},
        {"scenes/IceCave", "scenes/IceCave"},
        {"scenes/Cave21", "scenes/ForestCamp"},  // no such cave
        // Pieces of scenes and the menu: no hero would be restored there.
        {"scenes/Player", "scenes/ForestCamp"},
        {"scenes/Arrow", "scenes/ForestCamp"},
        {"scenes/Pickup", "scenes/ForestCamp"},
        {"scenes/MonsterBoss", "scenes/ForestCamp"},
        {"scenes/MainMenu", "scenes/ForestCamp"},
        {"scenes/RemovedScene", "scenes/ForestCamp"},  // a scene that no longer exists
        {"scenes/../data/characters", "scenes/ForestCamp"},
        {"data/characters.json", "scenes/ForestCamp"},  // a file, but not a scene
        {"scenes/GreenCity.json", "scenes/GreenCity.json"},  // the same file
        {"scenes/./GreenCity", "scenes/ForestCamp"},
        {"/etc/passwd", "scenes/ForestCamp"},
        {"user://save", "scenes/ForestCamp"},
        {"", "scenes/ForestCamp"},
        {42, "scenes/ForestCamp"},
        {eng::Var(), "scenes/ForestCamp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene.to_string());
        eng::Dict record = good_save();
        record.set("scene", c.scene);
        write_save(record);
        auto result = menu_flow::restore_saved_game(&tree);
        // An unknown place does not refuse the save: the result stays Ready and only the scene is
        // replaced. ASSERT stops at the first row that breaks this, since its scene would mean
        // nothing.
        ASSERT_EQ(result.kind, Kind::Ready);
        EXPECT_EQ(result.scene, c.opened);
    }
}

TEST_F(Continue, RefusedSavesTouchNothingAndNameTheirReason) {
    eng::clock::set_fake_unix_time(1'700'000'000.0);
    // A hero that is already set makes "touch nothing" visible: after each refusal the id must
    // still read "before" and not the save's "male_a".
    game_state::set_character("before");
    struct Case {
        std::string content;
        const char* reason;
        const char* message_part;
    };
    // Each of the two records fails one check only. This one is 100 seconds ahead of the fake
    // clock but has the old version 1.0.0; the next is from 1.16.0 but was saved in the distant
    // past.
    eng::Dict future = good_save();
    future.set("saved_at", 1'700'000'100.0);
    eng::Dict newer = good_save();
    newer.set("app_version", "1.16.0");
    // The second row is valid JSON, but its top level is a list and not an object, which counts as
    // corrupt just like text that cannot be parsed.
    const Case cases[] = {
        {"{ broken", "corrupt", "存档文件已损坏，无法解析，已拒绝读取。\n\n可选择「开始新游戏」覆盖当前存档，或退出游戏。"},
        {"[1, 2]", "corrupt", "存档文件已损坏"},
        {eng::json::print(future), "timestamp", "检测到存档的保存时间晚于当前系统时间"},
        {eng::json::print(newer), "version",
         "该存档来自更高版本的游戏（1.16.0），当前版本（1.1.0）无法读取。\n\n请将游戏升级到 1.16.0 或以上版本后再继续游戏；"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        write_save_text(c.content);
        auto result = menu_flow::restore_saved_game(&tree);
        EXPECT_EQ(result.kind, Kind::Rejected);
        EXPECT_EQ(result.reason, c.reason);
        // Only a version refusal carries the save's version. Wrapping the literal in std::string
        // makes this compare text; two plain char pointers would compare addresses.
        EXPECT_EQ(result.save_version, c.reason == std::string("version") ? "1.16.0" : "");
        EXPECT_NE(menu_flow::_rejected_save_message(result.reason, result.save_version).find(c.message_part), std::string::npos)
            << menu_flow::_rejected_save_message(result.reason, result.save_version);
        EXPECT_EQ(game_state::get_character_id(), "before");
        EXPECT_FALSE(game_state::has_pending_save());
    }
    // The last two messages are asked for directly, without a file: the size limit's own text, and
    // the general one that a reason without a text of its own falls back to.
    EXPECT_EQ(menu_flow::_rejected_save_message("too_large"),
              "存档文件过大（超过 64 MiB），已拒绝读取。\n\n可选择「开始新游戏」覆盖当前存档，或退出游戏。");
    EXPECT_EQ(menu_flow::_rejected_save_message("weird"),
              "存档无法读取，已拒绝加载。\n\n可选择「开始新游戏」覆盖当前存档，或退出游戏。");
    // The loop uses EXPECT alone, so a failing row does not return early and the real clock is
    // still put back.
    eng::clock::use_real_clock();
}

TEST_F(Continue, NoSaveOrNoHeroDoesNothing) {
    game_state::set_character("before");
    // Has to run before the loop, which writes the first save of this test.
    EXPECT_EQ(menu_flow::restore_saved_game(&tree).kind, Kind::NoSave);
    // The hero can be missing in two ways: null stands for a record without the key, "" for a key
    // that is present but empty. Both must give NoCharacter and leave the earlier hero in place.
    for (eng::Var id : {eng::Var(), eng::Var("")}) {
        eng::Dict record = good_save();
        if (id.is_null()) record.erase("character_id");
        else record.set("character_id", id);
        write_save(record);
        EXPECT_EQ(menu_flow::restore_saved_game(&tree).kind, Kind::NoCharacter);
        EXPECT_EQ(game_state::get_character_id(), "before");
        EXPECT_FALSE(game_state::has_pending_save());
    }
}

TEST_F(Continue, DoneManorQuestWithoutAManorIsOfferedAgain) {
    for (bool has_manor : {false, true}) {
        SCOPED_TRACE(has_manor);
        eng::Dict record = good_save();
        record.set("quests", eng::Dict{{"frost_manor_grant", eng::Dict{{"state", 3}}}});
        // The good record already has one lord_manor in its bag, so only the round without a manor
        // replaces the build part. There the finished quest (state 3) must come back as NONE; with
        // the manor it stays DONE.
        if (!has_manor) record.set("build", eng::Dict{{"bag", eng::Array()}});
        write_save(record);
        ASSERT_EQ(menu_flow::restore_saved_game(&tree).kind, Kind::Ready);
        EXPECT_EQ(quest_system::state_of("frost_manor_grant"),
                  has_manor ? quest_system::State::DONE : quest_system::State::NONE);
    }
}

TEST_F(Continue, DailyTasksComeBackAfterTheQuestsAndStartTheNewDay) {
    // The daily dungeon quest is accepted again on a new day: that must land on top of the
    // restored quests, not be overwritten by them.
    struct Case {
        std::string last_date;
        int entered;
        quest_system::State practice;
    };
    // Both rows save a finished daily quest and entered = 2. With a date long past, a new day
    // starts: entered drops to 0 and the quest is ACTIVE again. With today's date the same values
    // are kept, 2 and DONE.
    for (const Case& c : {Case{"2000-01-01", 0, quest_system::State::ACTIVE},
                          Case{daily_system::today_text(), 2, quest_system::State::DONE}}) {
        SCOPED_TRACE(c.last_date);
        eng::Dict record = good_save();
        record.set("quests", eng::Dict{{std::string(daily_system::DAILY_QUEST_ID), eng::Dict{{"state", 3}}}});
        record.set("daily", eng::Dict{{"last_date", c.last_date}, {"entered", 2}});
        write_save(record);
        ASSERT_EQ(menu_flow::restore_saved_game(&tree).kind, Kind::Ready);
        eng::Dict daily = daily_system::to_save();
        EXPECT_EQ(eng::text(daily, "last_date"), daily_system::today_text());
        EXPECT_EQ(eng::whole(daily, "entered"), c.entered);
        EXPECT_EQ(quest_system::state_of(daily_system::DAILY_QUEST_ID), c.practice);
    }
}

TEST_F(Continue, MalformedPartsTakeTheirEmptyDefaults) {
    eng::Dict record = good_save();
    record.set("slain", "not a list");
    record.set("quests", eng::Array{1, 2});
    record.set("build", 5);
    record.set("dungeon", "deep");
    record.set("cell", eng::Var());
    write_save(record);
    // A value other than zero tells a skipped part from a reset one: the record must still be 3
    // after the restore, while the slain list and the bag become empty.
    game_state::set_dungeon_record(3);
    auto result = menu_flow::restore_saved_game(&tree);
    ASSERT_EQ(result.kind, Kind::Ready);
    EXPECT_TRUE(game_state::slain_list().empty());
    EXPECT_EQ(build->bag_count("lord_manor"), 0);
    EXPECT_EQ(game_state::dungeon_record(), 3) << "a dungeon value that is not an object is skipped";
    EXPECT_EQ(scene_portal::pending_cell(), "");
}

using NewGame = MenuTest;

TEST_F(NewGame, ResetsTheRunAndSetsTheHero) {
    // These three calls leave a pending save, a finished quest and a used daily count behind, so
    // each check below sees a real change, such as entered going from 3 to 0.
    game_state::set_pending_save(eng::Dict{{"character_id", "old"}});
    quest_system::from_save(eng::Dict{{"q1", eng::Dict{{"state", 3}}}});
    daily_system::from_save(eng::Dict{{"entered", 3}});

    // The tree may be null here; the hero, quests and daily state are reset without it. The
    // returned number is the hero's start level.
    int level = menu_flow::prepare_new_game(nullptr, "male_a");
    EXPECT_EQ(game_state::get_character_id(), "male_a");
    EXPECT_FALSE(game_state::has_pending_save());
    EXPECT_EQ(quest_system::state_of("q1"), quest_system::State::NONE);
    EXPECT_EQ(eng::whole(daily_system::to_save(), "entered"), 0);
    EXPECT_EQ(eng::text(daily_system::to_save(), "last_date"), daily_system::today_text());
    EXPECT_EQ(quest_system::state_of(daily_system::DAILY_QUEST_ID), quest_system::State::ACTIVE)
        << "the day starts after the run's quests were cleared, so its quest is accepted";
    EXPECT_EQ(level, 1);
}

TEST_F(NewGame, StartLevelIsAtLeastOne) {
    use_own_data_root();
    // The three heroes cover a level that is kept (12), one that is raised (0 becomes 1) and one
    // that is absent (also 1).
    write_data("data/characters.json",
               R"({"characters":{"vet":{"level":12},"zero":{"level":0},"none":{}}})");
    EXPECT_EQ(menu_flow::prepare_new_game(nullptr, "vet"), 12);
    EXPECT_EQ(menu_flow::prepare_new_game(nullptr, "zero"), 1);
    EXPECT_EQ(menu_flow::prepare_new_game(nullptr, "none"), 1);
}

TEST_F(NewGame, TheDailyKillQuestsArePickedForTheHerosStartLevel) {
    use_own_data_root();
    eng::log::Capture quiet;
    write_data("data/characters.json", R"({"characters":{"vet":{"level":12},"zero":{"level":0}}})");
    write_data("data/npc_types.json",
               R"({"types":{"slime":{"race":"monster"},"slime_big":{"race":"monster"},"slime_elite":{"race":"monster"}}})");
    // slime_elite lives only in ForestDeep and is in neither expected set, while the other two
    // share ForestCamp.
    write_data("data/monster_scenes.json", R"({"slime":["ForestCamp"],"slime_big":["ForestCamp"],"slime_elite":["ForestDeep"]})");
    write_data("data/quests.json", R"({"quests":{"daily_monster_hunt":{"objective":{"kind":"kill"}},
                                                "daily_forge_hunt":{"objective":{"kind":"kill"}}}})");
    // Being a set, the result folds equal ids together: one element means that the hunt and the
    // forge quest chose the same monster, two that they differ.
    auto picks = [] {
        eng::Dict daily = daily_system::to_save();
        return std::set<std::string>{eng::text(daily, "hunt_id"), eng::text(daily, "forge_id")};
    };

    // Level 1: one monster within reach, so the commission shares it.
    menu_flow::prepare_new_game(nullptr, "zero");
    EXPECT_EQ(picks(), (std::set<std::string>{"slime"}));
    EXPECT_EQ(quest_system::state_of(quest_system::DAILY_HUNT_ID), quest_system::State::ACTIVE);
    EXPECT_EQ(quest_system::state_of(quest_system::DAILY_FORGE_ID), quest_system::State::ACTIVE);

    // Level 12 reaches the big one too, and the commission takes the other monster.
    menu_flow::prepare_new_game(nullptr, "vet");
    EXPECT_EQ(picks(), (std::set<std::string>{"slime", "slime_big"}));
}

TEST_F(NewGame, WarmupQueuesTheFirstScenesCampModelsHeroesAndTheSavedScene) {
    use_own_data_root();
    write_data("data/characters.json", R"({"characters":{"a":{"model":"m/a.glb"},"b":{"model":"m/b.glb"}}})");
    write_data("data/npc_types.json", R"({"types":{"hunter":{"model":"m/hunter.glb","random_items":["bow"]},
                                                   "wolf":{"model":"m/wolf.glb"}, "cat":{"model":"m/no_cat.glb"}}})");
    write_data("data/equipment.json", R"({"bow":{"model":"m/bow.glb"}})");
    // These files only have to exist, so a stub is enough. The wolf has one and is still left out
    // of the list, whereas the heroes' models are listed without any file.
    for (const char* model : {"m/hunter.glb", "m/bow.glb", "m/wolf.glb"}) write_data(model, "glTF");
    write_data("scenes/ForestDeep.json", "{}");
    auto paths = menu_flow::start_warmup_paths(save_system::load_raw());
    EXPECT_EQ(paths, (std::vector<std::string>{"scenes/ForestCamp", "scenes/Player", "scenes/NPC", "m/hunter.glb",
                                               "m/bow.glb", "m/a.glb", "m/b.glb"}));
    // No save has been written yet, so there is nothing to continue and nothing extra to load.
    EXPECT_TRUE(menu_flow::continue_warmup_paths(save_system::load_raw()).empty());

    // A save in the deep forest brings the forest's models that exist.
    const std::string tree = "kenney_survival-kit/Models/GLB format/tree.glb";
    write_data(tree, "glTF");
    write_save(eng::Dict{{"character_id", "a"}, {"scene", "scenes/ForestDeep"}});
    EXPECT_EQ(menu_flow::continue_warmup_paths(save_system::load_raw()), (std::vector<std::string>{"scenes/ForestDeep", tree}));
    paths = menu_flow::start_warmup_paths(save_system::load_raw());
    // The saved scene and its models go to the end of the start list, behind what a new game
    // needs.
    EXPECT_EQ(std::vector<std::string>(paths.end() - 2, paths.end()), (std::vector<std::string>{"scenes/ForestDeep", tree}));

    // Any other saved scene comes alone; a removed one not at all.
    write_save(eng::Dict{{"character_id", "a"}, {"scene", "scenes/ForestCamp"}});
    // The saved scene must have a file to be queued for continuing, which the "Gone" save below
    // lacks.
    write_data("scenes/ForestCamp.json", "{}");
    EXPECT_EQ(menu_flow::continue_warmup_paths(save_system::load_raw()), (std::vector<std::string>{"scenes/ForestCamp"}));
    write_save(eng::Dict{{"character_id", "a"}, {"scene", "scenes/Gone"}});
    EXPECT_TRUE(menu_flow::continue_warmup_paths(save_system::load_raw()).empty());
}
