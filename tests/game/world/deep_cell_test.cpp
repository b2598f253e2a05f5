/*
 * Pins down which model files deep_cell::warm_paths offers for loading ahead: the layout models
 * that exist on disk, in table order, whatever order they were written in. The test fills a data
 * root in two rounds and compares the whole list each time.
 */
#include "game/world/deep_cell.h"

#include <gtest/gtest.h>

#include "support/game_data_fixture.h"

namespace {

namespace deep_cell = game::deep_cell;

class DeepCellWarm : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        use_own_data_root();
    }
};

}  // namespace

TEST_F(DeepCellWarm, ListsOnlyTheLayoutModelsWhoseFilesExistInTableOrder) {
    EXPECT_TRUE(deep_cell::warm_paths().empty()) << "stand-ins have no file to load ahead";

    const std::string sk = "kenney_survival-kit/Models/GLB format/", mf = "kenney_mini-forest_1.0/Models/GLB format/";
    // Written in a different order from the one expected below, and tree.glb goes into both kits,
    // so the check shows that the list follows the table and tells the kits apart by full path.
    for (const std::string& p : {sk + "signpost-single.glb", sk + "rock-flat.glb", mf + "tree.glb", sk + "tree.glb"})
        write_data(p, "glTF");
    EXPECT_EQ(deep_cell::warm_paths(),
              (std::vector<std::string>{sk + "tree.glb", mf + "tree.glb", sk + "rock-flat.glb", sk + "signpost-single.glb"}));

    // With every file present: trees, rocks, decor, then the signpost.
    const std::vector<std::string> all = {
        sk + "tree.glb",        sk + "tree-tall.glb",  sk + "tree-autumn.glb",  sk + "tree-autumn-tall.glb",
        mf + "tree.glb",        mf + "tree-high.glb",  sk + "rock-a.glb",       sk + "rock-b.glb",
        sk + "rock-c.glb",      mf + "stones.glb",     mf + "rocks-low.glb",    mf + "rocks-high.glb",
        sk + "grass.glb",       sk + "grass-large.glb", mf + "plant.glb",       sk + "patch-grass.glb",
        mf + "patch-grass.glb", sk + "rock-flat.glb",  sk + "signpost-single.glb",
    };
    for (const std::string& p : all) write_data(p, "glTF");
    EXPECT_EQ(deep_cell::warm_paths(), all);
}
