// The world-boss board as a notice board opens it: its title, one row per line of the
// scheduler's board text, and closing by its button or Escape.

#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include "engine/ui/test_driver.h"
#include "game/player/player.h"
#include "game/player_screens/world_boss_board_ui.h"
#include "game/world_events/world_boss_board_text.h"
#include "support/player_fixture.h"

namespace {

using game::WorldBossBoardUI;

/// A scheduler that answers one fixed board text.
class BoardSource : public eng::Node, public game::WorldBossBoardText {
public:
    BoardSource() : eng::Node(game::WorldBossBoardText::NODE_NAME) {}
    std::string text;
    std::string board_text() const override { return text; }
};

class WorldBossBoardTest : public testing_support::PlayerTest {
protected:
    game::Player* p = nullptr;
    std::unique_ptr<eng::ui::UiDriver> ui;

    void SetUp() override {
        PlayerTest::SetUp();
        ui = std::make_unique<eng::ui::UiDriver>(tree);
        p = spawn();
        step();
        p->close_operation_guide();
    }
    void TearDown() override {
        ui.reset();
        PlayerTest::TearDown();
    }
    WorldBossBoardUI* board() const {
        return dynamic_cast<WorldBossBoardUI*>(p->_screen(&game::Player::_world_boss_board_ui));
    }
};

TEST_F(WorldBossBoardTest, WithoutASchedulerTheBoardSaysSoUnderItsDefaultTitle) {
    ASSERT_NE(board(), nullptr);
    EXPECT_FALSE(board()->is_visible());
    ASSERT_TRUE(p->show_world_boss_board("green", ""));
    step();
    EXPECT_TRUE(board()->is_visible());
    EXPECT_TRUE(p->_world_boss_board_open);
    EXPECT_EQ(board()->title(), "世界BOSS降临情报");
    EXPECT_EQ(board()->rows(), std::vector<std::string>{"（世界BOSS降临信息暂不可用）"});
}

TEST_F(WorldBossBoardTest, EveryLineIsOneRowAndTheBlankOnesAreLeftOut) {
    auto* source = tree.add_shared_node(std::make_unique<BoardSource>());
    source->text = "【当前降临的世界BOSS】\n· 【绿缘地区】世界BOSS·绿史莱姆王 降临于 森林边缘\n\n【待降临】\n· 枫叶地区 世界BOSS降临剩余时间：即将降临\n\n【魔王】\n· 魔王下次降临剩余时间：即将降临";
    // Three boards open in one frame (one per city): only the last body stays.
    for (const char* region : {"green", "maple", "northwaste"}) p->show_world_boss_board(region, "世界BOSS公告板");
    step();
    EXPECT_EQ(board()->title(), "世界BOSS公告板");
    const std::vector<std::string> rows = board()->rows();
    ASSERT_EQ(rows.size(), 6u);
    for (const std::string& row : rows) EXPECT_FALSE(row.empty());
    EXPECT_EQ(rows[0], "【当前降临的世界BOSS】");
    EXPECT_EQ(rows[5], "· 魔王下次降临剩余时间：即将降临");

    // The text stays as it was at opening.
    source->text = "changed";
    board()->refresh();
    step();
    EXPECT_EQ(board()->rows().size(), 6u);
}

TEST_F(WorldBossBoardTest, EscapeClosesOnlyAShownBoardAndTheButtonClosesItToo) {
    ui->key(SDLK_ESCAPE);
    EXPECT_FALSE(board()->is_visible());
    EXPECT_FALSE(p->_world_boss_board_open);

    p->show_world_boss_board("maple", "");
    step();
    ui->key(SDLK_ESCAPE);
    step();
    EXPECT_FALSE(board()->is_visible());
    EXPECT_FALSE(p->_world_boss_board_open);

    p->show_world_boss_board("maple", "");
    step();
    ASSERT_TRUE(ui->click("关闭"));
    EXPECT_FALSE(board()->is_visible());
    EXPECT_FALSE(p->_world_boss_board_open);
}

}  // namespace
