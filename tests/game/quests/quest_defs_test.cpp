/*
 * Checks how quest definitions are read from data/quests.json, kept, changed by the daily targets
 * and looked up by the feeders. Each test writes its file under a data root of its own and then
 * calls the quest system, which loads the definitions when they are first needed. Definitions and
 * states have separate lives: reset clears the states, while forget_defs drops the definitions. A
 * test that swaps the file after a load must also clear the loader's cache, or the old contents
 * could be served again.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "game/quests/quest_system.h"
#include "support/game_data_fixture.h"

namespace {

namespace quests = game::quest_system;
using eng::log::Level;
using game::DataLoader;

class QuestDefs : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        use_own_data_root();
    }
    void TearDown() override {
        quests::reset();
        GameDataTest::TearDown();
    }
    // Goes through load_defs on every call, so it shows what the setters have written into the
    // shared definitions since the last look.
    static eng::Dict objective(std::string_view quest_id) {
        return eng::dict_of(eng::dict_of(quests::load_defs(), eng::Var(quest_id)), "objective");
    }
};

}  // namespace

TEST_F(QuestDefs, AFileWithoutAnObjectGivesNoQuestsAndIsAskedForAgain) {
    struct Case {
        const char* what;
        const char* text;  // null: no file
        bool loader_complains;
    } cases[] = {{"missing", nullptr, true}, {"not JSON", "{\"quests\": {", true}, {"a list", "[1, 2]", false}};
    // Both caches are emptied per case, the loader's and the quest system's, so the previous
    // case's result cannot answer for this one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataLoader::clear_cache_for_tests();
        quests::forget_defs();
        if (c.text) write_data("data/quests.json", c.text);
        else remove_data("data/quests.json");

        eng::log::Capture log;
        EXPECT_TRUE(quests::load_defs().empty());
        EXPECT_FALSE(quests::has_quest(quests::DAILY_HUNT_ID));
        quests::set_daily_hunt_target("wolf", "狼");
        EXPECT_TRUE(quests::load_defs().empty());
        const auto lines = log.lines();
        // The four uses are load_defs, has_quest, set_daily_hunt_target and the second load_defs.
        // One message from each shows that a failed load is not remembered.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const eng::log::Line& l) { return l.text == "任务配置解析失败：data/quests.json"; }),
                  4)
            << "every use asks again";
        // A list is valid JSON, so the loader accepts it without an error; the complaint then
        // comes from the quest system, which needs an object.
        EXPECT_EQ(log.contains("DataLoader: ", Level::Error), c.loader_complains);
    }

    // Nothing was kept: a file that appears later is read.
    DataLoader::clear_cache_for_tests();
    write_data("data/quests.json", R"({"quests": {"daily_monster_hunt": {"objective": {"kind": "kill"}}}})");
    EXPECT_TRUE(quests::has_quest(quests::DAILY_HUNT_ID));
}

TEST_F(QuestDefs, AFileWithoutQuestsHasNoneAndNoError) {
    write_data("data/quests.json", R"({"version": 3})");
    eng::log::Capture log;
    EXPECT_TRUE(quests::load_defs().empty());
    EXPECT_EQ(log.count(Level::Error), 0);
}

TEST_F(QuestDefs, OnlyADefinitionWithContentCountsAsAQuest) {
    write_data("data/quests.json", R"({"quests": {"real": {"name": "真"}, "empty": {}, "number": 5}})");
    EXPECT_TRUE(quests::has_quest("real"));
    EXPECT_FALSE(quests::has_quest("empty"));
    EXPECT_FALSE(quests::has_quest("number"));
    EXPECT_FALSE(quests::has_quest("absent"));
    // load_defs hands back the entries as they stand in the file, while has_quest does the
    // filtering, so the two disagree on "empty" and "number".
    EXPECT_EQ(quests::load_defs().keys(), (eng::Array{"real", "empty", "number"})) << "file order";
}

TEST_F(QuestDefs, DailyTargetsAreWrittenIntoTheDefinitionEveryReaderShares) {
    write_data("data/quests.json", R"({"quests": {
        "daily_monster_hunt": {"objective": {"kind": "kill", "target": "__DAILY_HUNT__", "label": "指定怪物", "count": 10}},
        "daily_forge_hunt": {"objective": 7}}})");
    // Makes the quest ACTIVE before the target changes, so the later state check can show that
    // writing a target leaves the state alone.
    quests::reset_one(quests::DAILY_HUNT_ID);

    quests::set_daily_hunt_target("wolf", "狼");
    EXPECT_EQ(objective(quests::DAILY_HUNT_ID),
              eng::Dict({{"kind", "kill"}, {"target", "wolf"}, {"label", "狼"}, {"count", 10}}));
    // Reading the file again through the loader finds "wolf" too: the target was written into the
    // loader's cached document, not into a separate copy. The file on disk still holds the
    // placeholder.
    const eng::Dict file = DataLoader::load_json(std::string(quests::QUEST_PATH)).as_dict();
    EXPECT_EQ(eng::text(eng::dict_of(eng::dict_of(eng::dict_of(file, "quests"), "daily_monster_hunt"), "objective"), "target"),
              "wolf");
    EXPECT_EQ(quests::state_of(quests::DAILY_HUNT_ID), quests::State::ACTIVE) << "the state is the daily system's to reset";

    // An objective that is not an object is replaced by one holding the target.
    quests::set_daily_forge_target("bat", "蝙蝠");
    EXPECT_EQ(objective(quests::DAILY_FORGE_ID), eng::Dict({{"target", "bat"}, {"label", "蝙蝠"}}));

    // A new game or a load resets the states, never the definitions.
    quests::reset();
    EXPECT_EQ(eng::text(objective(quests::DAILY_HUNT_ID), "target"), "wolf");
}

TEST_F(QuestDefs, ATargetForAQuestTheFileLacksChangesNothing) {
    write_data("data/quests.json", R"({"quests": {"daily_monster_hunt": {}}})");
    quests::set_daily_hunt_target("wolf", "狼");
    quests::set_daily_forge_target("bat", "蝙蝠");
    // The hunt entry exists but is empty, so it does not count as a quest and gains no objective;
    // the forge entry is not created either.
    EXPECT_EQ(quests::load_defs(), eng::Dict({{"daily_monster_hunt", eng::Dict()}}));
}

TEST_F(QuestDefs, TheFeedersReadTheFileOnlyWhileAQuestIsActive) {
    // No file, nothing accepted: the player's hooks (a kill, a level, a use) stay quiet.
    DataLoader::clear_cache_for_tests();
    quests::forget_defs();
    remove_data("data/quests.json");
    {
        eng::log::Capture log;
        EXPECT_TRUE(quests::notify_kill("wolf").empty());
        EXPECT_TRUE(quests::notify_reach_level(5).empty());
        EXPECT_TRUE(quests::notify_use_item("return_scroll").empty());
        EXPECT_TRUE(quests::notify_pet_level(3).empty());
        EXPECT_EQ(log.count(Level::Error), 0);
    }
    // An accepted quest makes them look, and a missing file is then reported.
    quests::from_save(eng::Dict{{"hunt_wolves", eng::Dict{{"state", 1}}}});
    {
        eng::log::Capture log;
        EXPECT_TRUE(quests::notify_kill("wolf").empty());
        EXPECT_TRUE(log.contains("任务配置解析失败：data/quests.json", Level::Error));
    }
    // With the file, the active quest counts the kill.
    DataLoader::clear_cache_for_tests();
    write_data("data/quests.json",
               R"({"quests": {"hunt_wolves": {"objective": {"kind": "kill", "target": "wolf", "count": 2}}}})");
    // One kill of the two needed changes the progress but does not finish the quest; the id is
    // returned all the same.
    EXPECT_EQ(quests::notify_kill("wolf"), (eng::Array{"hunt_wolves"}));
    EXPECT_EQ(quests::progress_of("hunt_wolves"), 1);
}
