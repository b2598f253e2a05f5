// The frame every full-view screen is built in: where it stands on views of every size, which
// of its parts take a press, and the order of the title row a screen fills.

#include "game/hud/screen_frame.h"

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/test_driver.h"
#include "engine/ui/texture_rect.h"
#include "game/hud/ui_widgets.h"

namespace {

using namespace eng::ui;
namespace sf = game::screen_frame;

// Opens a bare screen, puts a frame in it and compares the laid-out rectangles with figures worked
// out from the view size, the margins and the launcher's band. The fixture owns the tree and the
// driver that steps it. open_screen sets the view first and hands back a hidden screen; a test
// then adds its frame, shows the screen and steps once before it reads a rectangle or sends a
// press. One test runs a table of looks over several views, the other fills the title row and
// checks its order.
struct ScreenFrameTest : ::testing::Test {
    eng::SceneTree tree;
    UiDriver ui{tree};

    Control* open_screen(glm::vec2 view) {
        ui.gui().set_viewport_size(view);
        auto* screen = tree.root()->make_child<Control>("Screen");
        sf::make_full_view(*screen);
        EXPECT_FALSE(screen->is_visible()) << "a screen starts closed";
        return screen;
    }
};

struct Case {
    const char* name;
    glm::vec2 view;
    sf::Look look;
};

const Case CASES[] = {
    {"filled, design view", {1280, 720}, {}},
    {"filled, wide margin, large view", {1920, 1080}, {.margin = {40, 40}}},
    {"filled, small view, less room above and below", {960, 540}, {.margin = {40, 30}}},
    {"centred card", {1280, 720}, {.margin = {40, 40}, .card_size = {920, 600}}},
    {"centred card, large view", {1920, 1080}, {.margin = {40, 40}, .card_size = {920, 600}}},
};

TEST_F(ScreenFrameTest, TheFrameKeepsItsMarginsAndTheLaunchersBandFreeOnEveryView) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Control* screen = open_screen(c.view);
        const sf::Frame frame = sf::add_frame(*screen, "标题", c.look);
        screen->show();
        ui.step();

        const float band = sf::right_inset();
        const glm::vec2 m = c.look.margin;
        // The band takes the place of the right margin, while top and bottom each lose m.y. A 960
        // x 540 view with margin {40, 30} gives a room at (40, 30), 540 - 60 = 480 high and 960 -
        // 40 - band wide.
        const Rect2 room(m.x, m.y, c.view.x - m.x - band, c.view.y - 2 * m.y);
        EXPECT_EQ(frame.room->get_global_rect(), room);
        const Rect2 panel = frame.panel->get_global_rect();
        if (c.look.card_size.x > 0) {
            EXPECT_EQ(panel.size, c.look.card_size);
            EXPECT_EQ(panel.center(), room.center()) << "centred in the room, not in the whole view";
        } else {
            EXPECT_EQ(panel, room);
        }
        EXPECT_LE(panel.end().x, c.view.x - band);

        // The backdrop dims the whole view; a press on it, or in the band beside the frame,
        // is the screen's own (it takes every press), one on the frame the frame's.
        auto* backdrop = dynamic_cast<ColorRect*>(screen->find_child("Backdrop", false));
        ASSERT_NE(backdrop, nullptr);
        EXPECT_EQ(backdrop->get_global_rect(), Rect2(0, 0, c.view.x, c.view.y));
        // Half the left margin in, at mid height: with a margin of 40 that is x = 20, outside the
        // room.
        EXPECT_EQ(ui.gui().control_at({m.x / 2, c.view.y / 2}), screen);
        EXPECT_EQ(ui.gui().control_at({c.view.x - band / 2, c.view.y / 2}), screen);
        EXPECT_EQ(ui.gui().control_at(panel.position + glm::vec2(4, panel.size.y - 4)), frame.panel);

        // The free is only queued, so the step carries it out before the next case adds another
        // screen to the same tree.
        screen->queue_free();
        ui.step();
    }
}

TEST_F(ScreenFrameTest, TheTitleRowLeadsTheColumnAndHoldsWhatTheScreenAddsInOrder) {
    Control* screen = open_screen({1280, 720});
    const sf::Frame frame = sf::add_frame(*screen, "背包", {.title_font = 24, .title_color = {1.0f, 0.85f, 0.45f, 1}});
    Label* gold = game::ui_widgets::add_label(*frame.title_row, "Gold", "金币 0", 18, {1, 1, 1, 1});
    // The label takes the spare width of the row, which pushes the button added after it to the
    // right end checked below.
    gold->set_h_size_flags(SIZE_EXPAND_FILL);
    Button* close = frame.title_row->add_child(game::ui_widgets::make_close_button());
    auto* body = sf::add_column(*frame.column, "Body", 8);
    body->set_custom_minimum_size({0, 100});
    screen->show();
    ui.step();

    EXPECT_EQ(frame.column->child(0), frame.title_row);
    EXPECT_EQ(frame.title->get_text(), "背包");
    EXPECT_EQ(frame.title->get_theme_font_size(), 24);
    const Rect2 title = frame.title->get_global_rect(), row = frame.title_row->get_global_rect();
    EXPECT_LT(title.end().x, gold->get_global_rect().position.x);
    EXPECT_EQ(close->get_global_rect().end().x, row.end().x) << "the × closes the row, at the frame's right";
    EXPECT_GT(body->get_global_rect().position.y, row.end().y);
    EXPECT_TRUE(ui.click(close));
}

}  // namespace
