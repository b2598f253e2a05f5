// The notice of a game started in a user folder another game is using: it says why, and
// its one button ends the run with the status a headless run ends with.

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/ui/test_driver.h"
#include "game/base/launch_options.h"
#include "game/startup/folder_in_use.h"

namespace {

TEST(FolderInUseNotice, SaysWhyAndItsButtonQuits) {
    eng::SceneTree tree;
    game::open_folder_in_use_notice(tree, "另一个夜巡手札正在使用存档文件夹 /x。", game::launch_options::FOLDER_IN_USE_STATUS);
    eng::ui::UiDriver ui(tree, glm::vec2(1280, 720));
    ui.step(2, 1.0 / 60.0);
    EXPECT_TRUE(ui.shows("存档文件夹正在使用中"));
    EXPECT_TRUE(ui.shows("另一个夜巡手札正在使用存档文件夹 /x。"));
    EXPECT_FALSE(tree.quit_requested());
    ASSERT_TRUE(ui.click("退出游戏"));
    EXPECT_TRUE(tree.quit_requested());
    EXPECT_EQ(tree.exit_code(), game::launch_options::FOLDER_IN_USE_STATUS);
}

}  // namespace
