/*
 * Checks the character catalogue from two sides: against small characters.json texts written into
 * a data root of the tests' own, and against the twelve characters the game ships. A test on its
 * own root writes the file first and then calls the readers, since what the shared loader has once
 * parsed is not read again. Where the log matters, a Capture is opened before the calls it has to
 * watch. The stat formatting tests pass their tables in directly and need no file.
 */
#include <set>

#include "engine/core/log.h"
#include "support/game_data_fixture.h"

namespace cc = game::character_catalog;
using eng::log::Capture;
using eng::log::Level;

namespace {

// Tests that write their own characters.json; a root of their own keeps those writes apart from
// the shipped data.
class CharacterCatalogTest : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        // Comes after the base SetUp, so it decides which root the test body reads and writes.
        use_own_data_root();
    }
};

TEST_F(CharacterCatalogTest, ReadersGiveTheEntryOrTheirFallback) {
    // Three shapes of entry: one with its fields filled in, one whose model and icon are present
    // but empty, and one that is a number instead of a table.
    write_data(cc::CHARACTERS_PATH, R"({"characters": {
        "knight_b": {"name": "骑士", "title": "守护者", "desc": "说明", "model": "m/knight.glb",
                     "icon": "i/knight.png", "level": 3, "base": {"attack": 20}, "growth": {"hp": 5},
                     "skills": ["fireball"], "items": [{"type": "sword"}]},
        "female_c": {"model": "", "icon": ""},
        "odd": 5
    }})");
    // The ids keep the order of the file; sorted, female_c would stand before knight_b. The
    // malformed "odd" is listed and counted too, although it has no record to read.
    EXPECT_EQ(cc::ids(), (std::vector<std::string>{"knight_b", "female_c", "odd"}));
    EXPECT_EQ(cc::count(), 3);
    EXPECT_TRUE(cc::has_character("knight_b"));
    EXPECT_FALSE(cc::has_character("nope"));

    EXPECT_EQ(cc::display_name("knight_b"), "骑士");
    EXPECT_EQ(cc::title("knight_b"), "守护者");
    EXPECT_EQ(cc::description("knight_b"), "说明");
    EXPECT_EQ(cc::model_path("knight_b"), "m/knight.glb");
    EXPECT_EQ(cc::icon_path("knight_b"), "i/knight.png");
    EXPECT_EQ(cc::get_character("knight_b").level(), 3);
    EXPECT_DOUBLE_EQ(eng::num(cc::base_stats("knight_b"), "attack"), 20.0);
    EXPECT_DOUBLE_EQ(eng::num(cc::growth_stats("knight_b"), "hp"), 5.0);
    EXPECT_EQ(eng::Var(cc::skills("knight_b")), eng::Var(eng::Array({"fireball"})));
    EXPECT_EQ(cc::items("knight_b").size(), 1);

    // An empty model or icon takes the model pack's path, as a missing one does.
    EXPECT_EQ(cc::model_path("female_c"), "kenney_mini-characters/Models/GLB format/character-female-c.glb");
    EXPECT_EQ(cc::icon_path("female_c"), "kenney_mini-characters/Previews/character-female-c.png");
    // With no name in the entry the id itself is shown, and a missing level reads as 1.
    EXPECT_EQ(cc::display_name("female_c"), "female_c");
    EXPECT_EQ(cc::get_character("female_c").level(), 1);

    // An unknown id and an entry that is no table answer alike: the id as the display name, empty
    // texts and empty tables.
    for (const char* id : {"nope", "odd"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(cc::get_character(id).empty());
        EXPECT_EQ(cc::display_name(id), id);
        EXPECT_EQ(cc::title(id), "");
        EXPECT_EQ(cc::description(id), "");
        EXPECT_TRUE(cc::base_stats(id).empty());
        EXPECT_TRUE(cc::growth_stats(id).empty());
        EXPECT_TRUE(cc::skills(id).empty());
        EXPECT_TRUE(cc::items(id).empty());
    }
    // The path is built from the id without asking whether the character exists, so a model path
    // that is not empty proves nothing about the id.
    EXPECT_EQ(cc::model_path("nope"), "kenney_mini-characters/Models/GLB format/character-nope.glb");

    // The default is the model of the first id in file order. The full list has one path for each
    // id, the malformed "odd" included.
    EXPECT_EQ(cc::default_model_path(), "m/knight.glb");
    EXPECT_EQ(cc::all_model_paths(),
              (std::vector<std::string>{"m/knight.glb",
                                        "kenney_mini-characters/Models/GLB format/character-female-c.glb",
                                        "kenney_mini-characters/Models/GLB format/character-odd.glb"}));
}

TEST_F(CharacterCatalogTest, ReadersHandOutTheCataloguesOwnTables) {
    write_data(cc::CHARACTERS_PATH, R"({"characters": {"a": {"base": {"hp": 1}, "skills": ["x"]}}})");
    // same() asks for one shared table, where == would accept an equal copy. A caller that writes
    // into what a reader returned therefore changes the catalogue for the others.
    EXPECT_TRUE(cc::base_stats("a").same(cc::get_character("a").base()));
    EXPECT_TRUE(cc::skills("a").same(cc::skills("a")));
    EXPECT_TRUE(cc::get_character("a").record().same(cc::load_config().get("a").as_dict()));
}

TEST_F(CharacterCatalogTest, EntryViewAppliesTheGamesDefaults) {
    const game::CharacterEntry none;
    EXPECT_EQ(none.level(), 1);
    EXPECT_EQ(none.random_skill_min(), 0);
    EXPECT_EQ(none.random_skill_max(), 0);
    EXPECT_EQ(none.name(), "");
    // A level below 1 is raised to 1, and 2.9 is cut down to 2 and not rounded to 3.
    const game::CharacterEntry odd(eng::Dict{{"level", -4}, {"random_skill_max", 2.9}, {"name", 7.5}});
    EXPECT_EQ(odd.level(), 1);
    EXPECT_EQ(odd.random_skill_max(), 2);
    EXPECT_EQ(odd.name(), "7.5");  // any value reads as its printed form
}

TEST_F(CharacterCatalogTest, UnusableFileGivesAnEmptyCatalogueAndAnErrorEveryCall) {
    // nullptr means no file at all and has to come first, because the later rounds leave a file
    // behind. The cast gives the list one element type. "[]" is valid JSON but not a dictionary,
    // and "{oops" does not parse.
    for (const char* bytes : {static_cast<const char*>(nullptr), "[]", "{oops"}) {
        SCOPED_TRACE(bytes ? bytes : "missing");
        // Without this the "{oops" round would be answered from the value cached for "[]" under
        // the same path.
        game::DataLoader::clear_cache_for_tests();
        cc::reset();
        if (bytes) write_data(cc::CHARACTERS_PATH, bytes);
        Capture log;
        EXPECT_EQ(cc::count(), 0);
        EXPECT_TRUE(cc::ids().empty());
        EXPECT_EQ(cc::default_model_path(), "");
        EXPECT_EQ(cc::display_name("male_a"), "male_a");
        EXPECT_TRUE(log.contains("角色配置文件 JSON 解析失败: data/characters.json", Level::Error));
        // Unlike the loader, which reports a broken file once, the catalogue complains again at
        // each call, so one more count() must raise the number of errors.
        const int errors = log.count(Level::Error);
        cc::count();
        EXPECT_GT(log.count(Level::Error), errors);
    }
}

TEST_F(CharacterCatalogTest, FileWithoutCharactersIsAnEmptyCatalogueWithoutError) {
    write_data(cc::CHARACTERS_PATH, R"({"heroes": {"a": {}}})");
    // A dictionary that merely lacks the "characters" key is valid: the count is 0 and nothing is
    // logged at any level.
    Capture log;
    EXPECT_EQ(cc::count(), 0);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(CharacterCatalogTest, StatLineFollowsTheTableOrderAndFormats) {
    struct Case {
        eng::Dict stats;
        const char* line;
    };
    // The order comes from the formatter's table and not from the dictionary: speed, crit, attack
    // prints as attack, crit, speed. Crit is a percentage, so 0.125 becomes 12.5 and prints as
    // 13%, while speed and the ranges carry a sign and one decimal. Zero, values as small as
    // 0.00005 and values that are not numbers are left out, and a line with nothing to show reads
    // "无".
    const Case cases[] = {
        {{}, "无"},
        {{{"hp_regen", 3}, {"elem_res_fire", 0.2}}, "无"},  // keys the line does not show
        {{{"speed", 0.5}, {"crit", 0.05}, {"attack", 15}}, "攻击 15  暴击 5%  移速 +0.5"},
        {{{"attack", 0.00005}, {"defense", 3}}, "防御 3"},
        {{{"attack", 1.5}}, "攻击 2"},
        {{{"attack", -2.5}}, "攻击 -3"},  // halves away from zero
        {{{"crit", 0.125}}, "暴击 13%"},
        {{{"melee_range", 1.6}, {"speed", -0.3}}, "移速 -0.3  攻击距离 +1.6"},
        {{{"range", 0}, {"thorns_resist", 0.3}}, "反伤抗性 30%"},
        {{{"hp", "lots"}, {"mana", 40}}, "魔法 40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(eng::Var(c.stats).to_string());
        EXPECT_EQ(cc::format_stats(c.stats), c.line);
    }
    EXPECT_EQ(cc::format_stat("magic_attack", 18), "魔攻 18");
    EXPECT_EQ(cc::format_stat("attack_speed", 0.1), "攻速 10%");
    // Formatting a single stat does not drop a zero as the whole line does. Only a key it does not
    // know, such as hp_regen, gives an empty text.
    EXPECT_EQ(cc::format_stat("range", 0), "射程 +0.0");
    EXPECT_EQ(cc::format_stat("hp_regen", 1), "");
}

// Does not switch the root, so these tests read the data the base fixture provides.
class ShippedCharactersTest : public GameDataTest {};

TEST_F(ShippedCharactersTest, TwelveHeroesWithEverythingTheScreensShow) {
    Capture log;
    const std::vector<std::string> ids = cc::ids();
    ASSERT_EQ(ids.size(), 12u);
    EXPECT_EQ(cc::count(), 12);
    for (const char* id : {"male_a", "male_b", "male_c", "female_a", "female_c"})
        EXPECT_TRUE(cc::has_character(id)) << id;
    EXPECT_EQ(cc::default_model_path(), cc::model_path(ids.front()));
    EXPECT_EQ(cc::all_model_paths().size(), 12u);

    std::set<std::string> names;
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        const game::CharacterEntry hero = cc::get_character(id);
        // Spells out the expected file names by hand: male_a becomes male-a, then
        // character-male-a.glb and character-male-a.png.
        std::string spelled = id;
        std::replace(spelled.begin(), spelled.end(), '_', '-');
        std::string model(cc::MODEL_FOLDER), icon(cc::PREVIEW_FOLDER);
        model.append("character-").append(spelled).append(".glb");
        icon.append("character-").append(spelled).append(".png");
        EXPECT_EQ(cc::model_path(id), model);
        EXPECT_EQ(cc::icon_path(id), icon);
        EXPECT_FALSE(hero.name().empty());
        EXPECT_FALSE(hero.title().empty());
        EXPECT_FALSE(hero.desc().empty());
        // A set keeps a repeated name once, so the size of 12 checked after the loop means no two
        // heroes share a name.
        names.insert(hero.name());
        EXPECT_GE(hero.level(), 1);

        const eng::Dict base = hero.base();
        for (const char* key : {"attack", "hp", "mana", "melee_range"}) EXPECT_GT(eng::num(base, key), 0.0) << key;
        EXPECT_NE(cc::format_stats(base), "无");
        EXPECT_FALSE(hero.growth().empty());

        EXPECT_FALSE(hero.skills().empty());
        for (const eng::Var& skill : hero.skills()) EXPECT_TRUE(skill.is_text());
        // Keeps 'min <= max <= size of the pool', so the upper bound never asks for more skills
        // than the pool lists. The pool must also not repeat a skill the hero already has.
        EXPECT_LE(hero.random_skill_min(), hero.random_skill_max());
        EXPECT_LE(hero.random_skill_max(), hero.random_skills().size());
        for (const eng::Var& skill : hero.random_skills()) EXPECT_FALSE(hero.skills().has(skill));

        // Asserted first, because the loop below would pass without checking anything on an empty
        // list.
        ASSERT_FALSE(hero.items().empty());
        for (const eng::Var& item : hero.items()) {
            EXPECT_FALSE(eng::text(item.as_dict(), "type").empty());
            // A missing count is taken as 1, so only a written count below 1 fails.
            EXPECT_GE(eng::whole(item.as_dict(), "count", 1), 1);
        }
    }
    EXPECT_EQ(names.size(), 12u);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
