#include "game/pets/pet_db.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "support/game_data_fixture.h"

namespace {

namespace pet_db = game::pet_db;
using eng::log::Level;
using game::DataLoader;

class PetDb : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        use_own_data_root();
    }
};

}  // namespace

TEST_F(PetDb, AFileWithoutAnObjectIsReportedOnEveryCallUntilAGoodOneIsRead) {
    struct Case {
        const char* what;
        const char* text;  // null: no file
    } cases[] = {{"missing", nullptr}, {"not JSON", "{\"types\": {"}, {"text", "\"cat\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataLoader::clear_cache_for_tests();
        if (c.text) write_data("data/pet_types.json", c.text);
        else remove_data("data/pet_types.json");
        eng::log::Capture log;
        EXPECT_TRUE(pet_db::load_pet_config().empty());
        EXPECT_TRUE(pet_db::load_pet_config().empty());
        const auto lines = log.lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const eng::log::Line& l) {
                                    return l.level == Level::Error && l.text == "宠物配置文件 JSON 解析失败: data/pet_types.json";
                                }),
                  2);
    }

    DataLoader::clear_cache_for_tests();
    write_data("data/pet_types.json", R"({"types": {"cat": {"icon": "asserts/pets/cat.png"}}})");
    const eng::Dict table = pet_db::load_pet_config();
    EXPECT_EQ(eng::text(eng::dict_of(eng::dict_of(table, "types"), "cat"), "icon"), "asserts/pets/cat.png");

    // Kept from here on, whatever becomes of the file.
    remove_data("data/pet_types.json");
    DataLoader::clear_cache_for_tests();
    eng::log::Capture quiet;
    EXPECT_TRUE(pet_db::load_pet_config().same(table));
    EXPECT_EQ(quiet.count(Level::Error), 0);
}
