// The data tables checked once at load: each bad row (no object, an empty one, a number that
// is none or out of range) is one line and read with the readers' defaults; a good that would
// sell below nothing or names no item is left out of its shop; a level cap far above any level
// gives way to the default; ids a table names of another that the other lacks are one line each.

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.h"
#include "game/world/table_check.h"
#include "support/game_data_fixture.h"

namespace {

using eng::log::Level;

class TableCheck : public GameDataTest {};

// Writes tables with known bad rows and expects an exact number of warnings from each. In the
// equipment table the empty row, the list as growth, the negative chance and the bare string make
// 4, while sword passes.
TEST_F(TableCheck, EachBadRowIsOneLineAtLoadAndNoneAfter) {
    use_own_data_root();
    write_data("data/equipment.json", R"({"sword": {"name": "铁剑", "base": {"attack": 8}},
        "empty": {}, "bad_stats": {"growth": [1]}, "bad_chance": {"drop_chance": -1}, "text": "sword"})");
    write_data("data/skills.json", R"({"slash": {"name": "斩", "mana_cost": 10},
        "empty": {}, "bad_cost": {"name": "x", "mana_cost": "x"}, "bad_cooldown": {"cooldown": -3}, "list": [1]})");
    write_data("data/npc_types.json", R"({"types": {"slime": {"level": 2}, "empty": {}, "bad_level": {"level": "x"},
        "bad_range": {"attack_range": -2}}})");
    write_data("data/characters.json", R"({"characters": {"male_a": {"level": 1}, "broken": {}, "bad": {"level": 0}}})");
    // Six lines: five goods fail, for a negative price, an unknown item, a missing price, the bare
    // 7 and a price that is text, and the shop named empty is the sixth. Only the first good is
    // kept.
    write_data("data/shop.json", R"({"shops": {"hunter": {"goods": [{"type": "sword", "price": 10},
        {"type": "sword", "price": -100}, {"type": "no_such_item", "price": 5}, {"type": "sword"}, 7,
        {"type": "sword", "price": "free"}]}, "empty": {}}})");
    write_data("data/levels.json", R"({"max_level": 1e9, "exp_base": 60})");

    struct Case {
        const char* table;
        std::function<void()> read;
        int lines;
    };
    // The equipment table comes first because the shops check their goods against it. Read later,
    // its own warnings could fall into the shops' capture and spoil the exact count there.
    const Case cases[] = {
        {"data/equipment.json", [] { game::item_db::load_equip_config(); }, 4},
        {"data/skills.json", [] { game::skill_db::load_skills_config(); }, 4},
        {"data/npc_types.json", [] { game::npc::load_npc_config(); }, 3},
        {"data/characters.json", [] { game::character_catalog::load_config(); }, 2},
        {"data/shop.json", [] { game::shop_system::load_config(); }, 6},
        {"data/levels.json", [] { game::level_system::load_config(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        eng::log::Capture log;
        c.read();
        c.read();  // asked again: no more lines
        int lines = 0;
        for (const eng::log::Line& line : log.lines())
            if (line.text.starts_with(std::string("数据表 ") + c.table)) ++lines;
        EXPECT_EQ(lines, c.lines);
        // The total must equal the lines that name this table, so a warning about anything else
        // fails the case too.
        EXPECT_EQ(log.count(Level::Warning), c.lines);
    }

    // The rows stay, read with the defaults; what would do harm does not.
    EXPECT_EQ(game::skill_db::get_all_skill_ids(), (std::vector<std::string>{"slash", "empty", "bad_cost", "bad_cooldown", "list"}));
    // Both the empty row and the one with level 0 are still listed, in the order of the file.
    EXPECT_EQ(game::character_catalog::ids(), (std::vector<std::string>{"male_a", "broken", "bad"}));
    EXPECT_EQ(game::shop_system::goods("hunter").size(), 1);
    // The cap of 1e9 lies above the limit of 999 and falls back to 35. Only that one field is
    // replaced, as the exp_base of 60 is still read.
    EXPECT_EQ(game::level_system::max_level(), 35);
    EXPECT_EQ(game::level_system::exp_to_next(1), 60) << "the table's other numbers stay";

    eng::log::Capture log;
    // The tables are checked only when they are loaded, so they must be dropped first. Without
    // this the reads below would add no lines to the new capture.
    for (auto reset : {game::level_system::reset, game::item_db::reset, game::skill_db::reset}) reset();
    game::level_system::max_level();
    game::item_db::load_equip_config();
    game::skill_db::load_skills_config();
    for (const char* line : {"数据表 data/levels.json 的「max_level」有误：应为不大于 999 的数字，按默认值读取",
                             "数据表 data/equipment.json 的「bad_stats」有误：growth 应为对象，按默认值读取",
                             "数据表 data/skills.json 的「bad_cost」有误：mana_cost 应为不小于 0.0 的数字，按默认值读取",
                             "数据表 data/skills.json 的「empty」有误：是空对象，按默认值读取"})
        EXPECT_TRUE(log.contains(line, Level::Warning)) << line;
}

TEST_F(TableCheck, AGoodBelowZeroIsNamedWithItsShopAndPlace) {
    use_own_data_root();
    write_data("data/equipment.json", R"({"sword": {"name": "铁剑"}})");
    write_data("data/shop.json", R"({"shops": {"hunter": {"goods": [{"type": "sword", "price": 10}, {"type": "sword", "price": -100}]}}})");
    eng::log::Capture log;
    // Nothing loads the shop table beforehand: this first question does, so the capture has to
    // exist before it.
    EXPECT_EQ(game::shop_system::goods("hunter").size(), 1);
    // Here goods are counted from 0, but the message counts from 1: the bad good at index 1 is
    // reported as number 2.
    EXPECT_EQ(game::shop_system::good_price("hunter", 0), 10);
    EXPECT_TRUE(log.contains("数据表 data/shop.json 的「hunter」第 2 件商品有误：price 应为不小于 0.0 的数字，已略过", Level::Warning));
}

TEST_F(TableCheck, IdsATableNamesOfAnotherThatItLacksAreOneLineEach) {
    use_own_data_root();
    write_data("data/equipment.json", R"({"sword": {"name": "铁剑"}})");
    write_data("data/skills.json", R"({"slash": {"name": "斩"}})");
    write_data("data/characters.json", R"({"characters": {"male_a": {"level": 1, "skills": ["slash", "no_skill"],
        "random_skills": ["slash"], "items": [{"type": "sword"}, {"type": "no_item"}]}}})");
    write_data("data/npc_types.json", R"({"types": {"slime": {"birth_skills": ["gone_skill"], "random_items": ["sword", "gone_item"]}}})");
    write_data("data/monster_scenes.json", R"({"slime": ["ForestEdge"], "ghost": ["Cave01"]})");
    eng::log::Capture log;
    // The five are no_skill, no_item, gone_skill, gone_item and ghost, each in a table that is
    // otherwise well formed. The scene names ForestEdge and Cave01 add no line; in that table only
    // the keys are checked, as character types.
    EXPECT_EQ(game::table_check::report_unknown_ids(), 5);
    for (const char* line : {"数据表 data/characters.json 的「male_a」引用了未知技能「no_skill」",
                             "数据表 data/characters.json 的「male_a」引用了未知物品「no_item」",
                             "数据表 data/npc_types.json 的「slime」引用了未知技能「gone_skill」",
                             "数据表 data/npc_types.json 的「slime」引用了未知物品「gone_item」",
                             "数据表 data/monster_scenes.json 的「ghost」引用了未知角色类型「ghost」"})
        EXPECT_TRUE(log.contains(line, Level::Warning)) << line;
    EXPECT_EQ(game::character_catalog::ids(), std::vector<std::string>{"male_a"}) << "the row itself stays";
}

TEST_F(TableCheck, TheShippedTablesHaveNoBadRowAndNoUnknownId) {
    // This test reads the game's real tables instead of written ones, so an edit to the data can
    // make it fail.
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    eng::log::Capture log;
    game::item_db::load_equip_config();
    game::skill_db::load_skills_config();
    game::shop_system::load_config();
    game::set_db::load_set_config();
    // Asking for the cap is enough to load the level table.
    game::level_system::max_level();
    EXPECT_EQ(game::table_check::report_unknown_ids(), 0);
    EXPECT_EQ(log.count(Level::Warning), 0);
    EXPECT_EQ(log.count(Level::Error), 0);
    // Prints each captured line as a failure of its own, so the log shows which row is bad. A line
    // below warning level fails the test as well.
    for (const eng::log::Line& line : log.lines()) ADD_FAILURE() << line.text;
}

}  // namespace
