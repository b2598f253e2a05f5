/*
 * Checks how the table of character types is read and kept, and which model files are listed for
 * warming up from it. Each test writes small JSON files into a data folder of its own, calls the
 * module and compares the result. Two layers hold data, the loader's cache and the table the
 * module keeps, so a test that swaps a file has to clear the loader before it reads again. Broken
 * input is expected to give empty results, not failures.
 */
#include "game/npc/npc_config.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "support/game_data_fixture.h"

namespace {

namespace npc = game::npc;
using eng::log::Level;
using game::DataLoader;
using Paths = std::vector<std::string>;

class NpcConfig : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        use_own_data_root();
    }
    // The span only borrows the ids of the braced list, which live until the calling expression
    // ends. The paths come back as strings of their own.
    Paths warm(std::initializer_list<std::string_view> ids) {
        return npc::warm_model_paths(std::span<const std::string_view>(ids.begin(), ids.size()));
    }
    // As a member, the capture lives as long as the test and collects what is logged meanwhile.
    eng::log::Capture log;
};

}  // namespace

TEST_F(NpcConfig, TheTableIsKeptAfterTheFirstGoodRead) {
    write_data("data/npc_types.json", R"({"types": {"chicken": {"name": "小鸡"}}})");
    const eng::Dict first = npc::load_npc_config();
    EXPECT_EQ(eng::text(eng::dict_of(eng::dict_of(first, "types"), "chicken"), "name"), "小鸡");

    // Kept by the module: even with the loader's copy and the file gone, the table stays.
    remove_data("data/npc_types.json");
    DataLoader::clear_cache_for_tests();
    EXPECT_TRUE(npc::load_npc_config().same(first));
}

TEST_F(NpcConfig, AFileWithoutAnObjectGivesAnEmptyTableAndOnlyTheLoadersMessage) {
    struct Case {
        const char* what;
        const char* text;  // null: no file
    } cases[] = {{"missing", nullptr}, {"not JSON", "{\"types\""}, {"a list", "[]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The loader could otherwise answer with its copy of the previous case's file.
        DataLoader::clear_cache_for_tests();
        if (c.text) write_data("data/npc_types.json", c.text);
        else remove_data("data/npc_types.json");
        // Cleared after the file is in place, so the check below sees only lines from the two
        // calls under test. Having no line at all passes too.
        log.clear();
        EXPECT_TRUE(npc::load_npc_config().empty());
        EXPECT_TRUE(warm({"chicken"}).empty());
        for (const eng::log::Line& line : log.lines()) EXPECT_TRUE(line.text.starts_with("DataLoader: ")) << line.text;
    }

    // Nothing was kept, so a good file is read on the next call.
    DataLoader::clear_cache_for_tests();
    write_data("data/npc_types.json", R"({"types": {}})");
    EXPECT_TRUE(npc::load_npc_config().has("types"));
}

TEST_F(NpcConfig, WarmPathsListExistingModelsOfKnownTypesAndTheirRandomItems) {
    // The type's own model comes first, then its random items in list order, given as an object
    // with a type or as a bare id. Entries without a usable id, unknown items and items without a
    // model drop out.
    write_data("data/npc_types.json", R"({"types": {
        "chicken": {"model": "models/chicken.glb",
                    "random_items": [{"type": "staff", "count": 1}, "bow", {"type": "ghost_blade"}, {"type": "plain"},
                                     {"count": 2}, 7, "unknown_item", {"type": "bow"}]},
        "cat": {"model": "models/cat_missing.glb", "random_items": "bow"},
        "hunter": {"random_items": ["bow"]},
        "escapee": {"model": "../outside.glb"},
        "odd": "not an entry"}})");
    write_data("data/equipment.json", R"({
        "staff": {"model": "models/staff.glb"}, "bow": {"model": "models/bow.glb"},
        "ghost_blade": {"model": "models/ghost_blade.glb"}, "plain": {"name": "朴素"}})");
    // Only these three files exist, so ghost_blade and cat name models that are not there. A few
    // bytes are enough, since the listing asks whether a file exists and does not parse it.
    for (const char* file : {"models/chicken.glb", "models/staff.glb", "models/bow.glb"}) write_data(file, "glTF");

    // The bow appears twice because it is listed twice; duplicates are not removed.
    EXPECT_EQ(warm({"chicken"}), (Paths{"models/chicken.glb", "models/staff.glb", "models/bow.glb", "models/bow.glb"}));
    // Only hunter adds a path: it has no model of its own, but its items still count. The bare
    // string given as cat's items is not read as a list of one, or the bow would appear twice.
    EXPECT_EQ(warm({"nobody", "cat", "odd", "hunter"}), (Paths{"models/bow.glb"}))
        << "unknown ids, missing models and a random-item list that is not a list are skipped";
    EXPECT_TRUE(warm({"escapee"}).empty()) << "a path out of the data folder is no resource";
    EXPECT_TRUE(warm({}).empty());
}
