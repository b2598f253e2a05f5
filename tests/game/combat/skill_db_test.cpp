// The skill table as its readers see it: lookups that hand out the one shared entry, the
// id lists in file order, and a broken file that costs the game its skills, never a crash.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "game/combat/skill_db.h"
#include "support/game_data_fixture.h"

namespace {

namespace skill_db = game::skill_db;

// The skill table outlives a single test, so it is reset on both sides: before, so that no earlier
// table is read, and after, so that this test's data does not leak into the next.
class SkillDbTest : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        skill_db::reset();
    }
    void TearDown() override {
        // Dropped before the base fixture takes its data away, in the reverse order of SetUp.
        skill_db::reset();
        GameDataTest::TearDown();
    }
};

TEST_F(SkillDbTest, TheShippedTableAnswersEntriesNamesIconsAndIdListsInFileOrder) {
    const std::vector<std::string> all = skill_db::get_all_skill_ids();
    const std::vector<std::string> active = skill_db::get_all_active_skill_ids();
    // Stops here on a missing or nearly empty table, for which the list comparisons below would
    // agree without proving anything.
    ASSERT_GT(all.size(), 100u);

    // The expected lists are rebuilt by walking the table itself, so adding or moving a shipped
    // skill does not break this test.
    const eng::Dict table = skill_db::load_skills_config();
    std::vector<std::string> file_order, expected_active;
    for (const auto& [id, entry] : table) {
        file_order.push_back(id.as_text());
        if (!eng::flag(entry.as_dict(), "passive")) expected_active.push_back(id.as_text());
    }
    EXPECT_EQ(all, file_order);
    EXPECT_EQ(active, expected_active);
    EXPECT_LT(active.size(), all.size()) << "passives are left out of the active list";
    EXPECT_NE(std::find(active.begin(), active.end(), "fireball"), active.end());
    EXPECT_EQ(std::find(active.begin(), active.end(), "eagle_eye"), active.end());

    EXPECT_EQ(skill_db::get_skill_name("sneak"), "潜行");
    EXPECT_EQ(skill_db::get_skill_icon("sneak"), "asserts/skills/sneak.png");
    // same() asks whether both are one and the same object, which equal contents would not show.
    EXPECT_TRUE(skill_db::get_skill_entry("fireball").same(skill_db::get_skill_entry("fireball")))
        << "every reader gets the one shared entry, not a copy";

    // An unknown or empty id is no error: the entry is empty, the icon is empty, and the name
    // falls back to the id itself.
    for (const char* unknown : {"no_such_skill", ""}) {
        EXPECT_TRUE(skill_db::get_skill_entry(unknown).empty()) << unknown;
        EXPECT_EQ(skill_db::get_skill_name(unknown), unknown);
        EXPECT_EQ(skill_db::get_skill_icon(unknown), "");
    }
}

TEST_F(SkillDbTest, EntriesWithoutNameOrWithOddValuesFallBackToTheReadersDefaults) {
    use_own_data_root();
    // Nothing has looked up a skill since SetUp reset the table, so the first lookup below loads
    // this file.
    write_data("data/skills.json", R"({
        "plain": {"passive": false},
        "odd": {"name": 7, "icon": ["x"], "passive": "yes"},
        "number": 5,
        "aura": {"passive": true, "name": "光环"}
    })");
    EXPECT_EQ(skill_db::get_skill_name("plain"), "plain");
    EXPECT_TRUE(skill_db::get_skill_entry("number").empty()) << "an entry that is no object is no skill";
    EXPECT_EQ(skill_db::get_skill_name("number"), "number");
    // The id lists go by key, so "number" is listed although its entry is empty. Having no
    // "passive" flag, it also counts as active, while the text "yes" makes "odd" a passive.
    EXPECT_EQ(skill_db::get_all_skill_ids(), (std::vector<std::string>{"plain", "odd", "number", "aura"}));
    EXPECT_EQ(skill_db::get_all_active_skill_ids(), (std::vector<std::string>{"plain", "number"}))
        << "a `passive` that counts as true leaves the skill out";
}

TEST_F(SkillDbTest, AFileThatGivesNoObjectLeavesTheTableEmptyAndIsAskedForAgain) {
    struct Case {
        const char* what;
        const char* bytes;  // null: no file at all
    };
    // Two of these are valid JSON whose top level is no object. They must end like the missing and
    // the truncated file.
    const Case cases[] = {
        {"missing", nullptr},
        {"an array", R"([{"fireball": {}}])"},
        {"truncated", R"({"fireball": {"name": "火球)"},
        {"a number", "42"},
    };
    use_own_data_root();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bytes)
            write_data("data/skills.json", c.bytes);
        else
            remove_data("data/skills.json");
        // Both the loader's cache and the skill table are cleared, so no case is answered from the
        // one before it.
        game::DataLoader::clear_cache_for_tests();
        skill_db::reset();
        eng::log::Capture log;
        // The second round checks that an empty outcome is not remembered as a loaded table.
        for (int call = 0; call < 2; ++call) {
            EXPECT_TRUE(skill_db::load_skills_config().empty());
            EXPECT_TRUE(skill_db::get_all_skill_ids().empty());
            EXPECT_TRUE(skill_db::get_skill_entry("fireball").empty());
            EXPECT_EQ(skill_db::get_skill_name("fireball"), "fireball");
        }
        int refusals = 0;
        for (const eng::log::Line& line : log.lines())
            if (line.text == "技能配置文件 JSON 解析失败: data/skills.json") ++refusals;
        EXPECT_GE(refusals, 2) << "every call that finds no table says so again";
    }

    // Once the file is repaired the next call finds it.
    write_data("data/skills.json", R"({"fireball": {"name": "火球术"}})");
    // The skill table is deliberately not reset here: the failed loads left nothing behind, so
    // clearing the loader's cache is enough for the next call to find the file.
    game::DataLoader::clear_cache_for_tests();
    EXPECT_EQ(skill_db::get_skill_name("fireball"), "火球术");
}

}  // namespace
