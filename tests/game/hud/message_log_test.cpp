// The message log's rows: newest at the bottom, five collapsed and twenty expanded, the
// placeholder while empty, and a panel that grows upward from its bottom margin.

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "game/hud/message_log.h"

namespace {

using game::MessageLog;

struct MessageLogTest : ::testing::Test {
    eng::SceneTree tree;
    MessageLog* log = nullptr;
    void SetUp() override {
        eng::ui::GuiService::of(tree).set_viewport_size({1280, 720});
        auto* layer = tree.root()->make_child<eng::ui::CanvasLayer>("Hud");
        auto* root = layer->make_child<eng::ui::Control>("Root");
        root->set_full_rect();
        log = root->add_child(std::make_unique<MessageLog>());
        tree.step(0.0);
    }
    /// The visible rows' texts, top to bottom.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (eng::Node* c : log->children())
            if (auto* l = dynamic_cast<eng::ui::Label*>(c); l && l->name().starts_with("Row") && l->is_visible())
                out.push_back(l->get_text());
        return out;
    }
    eng::ui::Label* row(int i) const { return dynamic_cast<eng::ui::Label*>(log->find_child("Row" + std::to_string(i), false)); }
};

TEST_F(MessageLogTest, TheNewestLinesShowAtTheBottomFiveOrTwentyAtATime) {
    EXPECT_TRUE(log->find_child("Empty", false) && dynamic_cast<eng::ui::Control*>(log->find_child("Empty", false))->is_visible());
    for (int i = 1; i <= 7; ++i) log->add(i == 7 ? MessageLog::KIND_LEVEL : MessageLog::KIND_ITEM, "line " + std::to_string(i));
    EXPECT_FALSE(dynamic_cast<eng::ui::Control*>(log->find_child("Empty", false))->is_visible());
    EXPECT_EQ(shown(), (std::vector<std::string>{"line 3", "line 4", "line 5", "line 6", "line 7"}));
    EXPECT_EQ(row(19)->get_text(), "line 7");  // the bottom row
    EXPECT_EQ(row(19)->get_theme_color("font_color"), MessageLog::COLOR_LEVEL);
    EXPECT_EQ(row(18)->get_theme_color("font_color"), MessageLog::COLOR_ITEM);
    EXPECT_EQ(log->panel_height(), 148.0f);

    log->toggle_expanded();
    EXPECT_EQ(log->visible_row_count(), 7);
    EXPECT_EQ(log->panel_height(), 478.0f);
    EXPECT_EQ(dynamic_cast<eng::ui::Button*>(log->find_child("Toggle", false))->get_text(), MessageLog::TOGGLE_COLLAPSE);
    tree.step(0.0);
    eng::ui::GuiService::of(tree).ensure_layout();
    // Centred, its bottom 14 above the screen's edge, grown upward.
    EXPECT_NEAR(log->get_global_position().x, (1280 - 420) / 2.0f, 0.5f);
    EXPECT_NEAR(log->get_global_position().y + log->get_size().y, 720 - 14.0f, 0.5f);
    EXPECT_NEAR(log->get_size().y, 478.0f, 0.5f);

    log->clear_log();
    EXPECT_EQ(log->entry_count(), 0);
    EXPECT_TRUE(shown().empty());
}

}  // namespace

namespace {

// The panel follows the screen's width, also when the window is resized after it was built,
// and the title keeps its gap to the toggle button.
TEST_F(MessageLogTest, ThePanelFollowsTheScreenWidth) {
    struct Case {
        glm::vec2 screen;
        float width;
    } cases[] = {{{1280, 720}, MessageLog::PANEL_W}, {{800, 600}, 800 * MessageLog::MAX_W_RATIO}, {{1920, 1080}, MessageLog::PANEL_W}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.x);
        eng::ui::GuiService::of(tree).set_viewport_size(c.screen);
        tree.step(0.0);
        EXPECT_NEAR(log->get_size().x, c.width, 0.5f);
        EXPECT_NEAR(log->get_global_position().x, (c.screen.x - c.width) / 2, 0.5f);
        EXPECT_NEAR(log->get_global_position().y + log->get_size().y, c.screen.y - 14.0f, 0.5f);
        auto* title = dynamic_cast<eng::ui::Label*>(log->find_child("Title", false));
        ASSERT_TRUE(title);
        EXPECT_NEAR(title->get_size().x, c.width - 2 * MessageLog::PAD_X - MessageLog::TOGGLE_W - 6, 0.5f);
        auto* row0 = dynamic_cast<eng::ui::Label*>(log->find_child("Row0", false));
        EXPECT_NEAR(row0->get_size().x, c.width - 2 * MessageLog::PAD_X, 0.5f);
    }
}

}  // namespace
