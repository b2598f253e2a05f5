// The start screens on windows smaller and wider than the 1280 × 720 they are made for, and
// on a phone's screen: the consent, the phone's store gate, the home screen with its documents and version line, and
// the character select with its arrows and 开始游戏 keep every control inside the window and
// within reach of the pointer, and a new game can be started by pressing where it is drawn.

#include <gtest/gtest.h>

#include "engine/platform/os.h"
#include "game/game_setup.h"
#include "main_menu_fixture.h"
#include "support/controls_in_window.h"

namespace {

struct Window {
    glm::vec2 pixels;
    bool phone;
};

const Window WINDOWS[] = {{{960, 540}, false}, {{800, 600}, false}, {{1024, 720}, false}, {{2400, 1080}, true}};

std::string name_of(const Window& w) {
    return std::to_string(int(w.pixels.x)) + "x" + std::to_string(int(w.pixels.y)) + (w.phone ? " phone" : "");
}

struct StartScreensOnWindows : MainMenuTest {
    void TearDown() override {
        eng::os::set_mobile_override(std::nullopt);
        MainMenuTest::TearDown();
    }
    /// The menu as the game opens it on a window of `w`.
    void open_on(const Window& w) {
        eng::os::set_mobile_override(w.phone);
        // Each window meets the game as a new player: no consent, no save.
        std::filesystem::remove(eng::paths::resolve(game::legal_consent::CONSENT_PATH));
        std::filesystem::remove(game::save_system::save_path());
        // A phone starts behind the store's gate, which the stand-in plug-in opens.
        open(w.phone ? std::optional(game::FakeStoreScript{}) : std::nullopt);
        game::game_setup::fit_screens_to_window(*tree);
        ui->gui().set_viewport_size(w.pixels);
        step(180);
    }
    void expect_all_in_reach(const char* screen) {
        for (const std::string& fault : testing_support::controls_out_of_reach(*tree)) ADD_FAILURE() << screen << ": " << fault;
    }
    /// The label's drawn rectangle lies inside the window.
    void expect_label_shown(std::string_view text) {
        eng::ui::Control* c = ui->find_by_text(text, false);
        ASSERT_TRUE(c) << text << " is not shown: " << visible();
        const eng::ui::Rect2 r = c->get_global_rect();
        const float s = ui->gui().ui_scale();
        EXPECT_GE(r.position.x * s, -0.5f) << text;
        EXPECT_GE(r.position.y * s, -0.5f) << text;
        EXPECT_LE(r.end().x * s, ui->gui().viewport_pixels().x + 0.5f) << text;
        EXPECT_LE(r.end().y * s, ui->gui().viewport_pixels().y + 0.5f) << text;
    }
};

TEST_F(StartScreensOnWindows, EveryControlIsInsideTheWindowAndTakesThePressWhereItIsDrawn) {
    for (const Window& w : WINDOWS) {
        SCOPED_TRACE(name_of(w));
        open_on(w);
        ASSERT_TRUE(menu()->consent_visible()) << visible();
        expect_all_in_reach("consent");
        ASSERT_TRUE(click("同意并继续"));
        if (w.phone) {
            ASSERT_TRUE(shows("需要登录")) << visible();
            expect_all_in_reach("store gate");
        }
        step(2);

        expect_all_in_reach("home");
        for (const char* text : {"用户协议", "隐私政策", "版本 "}) expect_label_shown(text);

        ASSERT_TRUE(click("开始游戏")) << visible();
        step(30);
        ASSERT_TRUE(select() && select()->is_visible_in_tree());
        expect_all_in_reach("character select");
        expect_label_shown("选择角色");

        // The press a player makes on the drawn 开始游戏 (the driver presses at its window pixels)
        // starts the game.
        ASSERT_TRUE(ui->click(ui->find_by_name("StartButton")));
        EXPECT_TRUE(wait_for_scene_change()) << "a new game starts from the press on 开始游戏: " << visible();
        tree.reset();
    }
}

}  // namespace
