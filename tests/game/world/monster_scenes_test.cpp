// data/monster_scenes.json is what the spawn tables place, type by type.

#include <gtest/gtest.h>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "game/world/monster_scenes.h"
#include "support/game_data_fixture.h"

namespace game::testing {
namespace {

class MonsterScenesTest : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
    }
};

TEST_F(MonsterScenesTest, TheShippedFileIsWhatTheTablesPlace) {
    const std::optional<eng::Dict> table = monster_scenes::from_tables();
    ASSERT_TRUE(table);
    const std::optional<std::string> shipped = eng::files::read_file(std::string(GAME_SOURCE_ROOT) + "/" + std::string(monster_scenes::PATH));
    ASSERT_TRUE(shipped);
    EXPECT_TRUE(*shipped == monster_scenes::file_text(*table)) << "run build/debug/gen_monster_scenes and commit the result";

    const auto scenes_of = [&](const char* type) { return table->get(type); };
    struct Case {
        const char* type;
        eng::Array scenes;
    } cases[] = {
        {"fish", {"MapleWestSuburb"}},
        {"fish_big", {"MapleWestSuburb"}},
        {"chicken", {"ForestCamp", "GreenOutskirts"}},
        {"chicken_elite", {"ForestEdge", "GreenOutskirts"}},
        {"chicken_boss", {"ForestEdge"}},                   // the edge's boss
        {"orc_raider_boss", {"MaplePath"}},                 // a table boss
        {"bunny_boss", {"RedMapleForestCenter"}},
        {"blue_demon_boss", {"GobiC"}},
        {"orc_boss", {"IceCave"}},
        {"pigeon", {"ForestEdge", "GreenOutskirts"}},
        {"alpaking", {"GobiSW"}},
    };
    for (const Case& c : cases) EXPECT_EQ(scenes_of(c.type), eng::Var(c.scenes)) << c.type;
    // Every monster of the data has a row; the residents and animals of no table none.
    int empty = 0;
    for (const auto& [id, scenes] : *table) empty += scenes.as_array().empty();
    EXPECT_GT(empty, 0) << "types no table places yet list no scene";
    EXPECT_FALSE(table->has("hunter")) << "a resident is no monster";
    // Bosses sent by the world-event schedulers have no scenes of their own.
    for (const auto& [id, scenes] : *table)
        EXPECT_FALSE(id.text_ref().ends_with("_worldboss") || id.text_ref().ends_with("_demonlord")) << id.as_text();
    EXPECT_EQ(table->size(), 235 - 78);
}

}  // namespace
}  // namespace game::testing
