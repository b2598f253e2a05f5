// Pictures of the main menu on the offscreen driver: the home screen, the consent
// gate and the character select are drawn as the game draws them (3D previews,
// then the interface) and checked for ink where their Chinese labels are.

#include <gtest/gtest.h>

#include <iostream>

#include "engine/render/gl_context.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_renderer.h"
#include "main_menu_fixture.h"

using namespace game;
using eng::ui::Color;
using eng::ui::Rect2;

namespace {

// A drawn frame as rows of four bytes per pixel. The size must match the buffer, since the index
// is computed from it: in a 1280 wide picture, pixel (10, 2) starts at byte (2 * 1280 + 10) * 4 =
// 10280.
struct Picture {
    std::vector<uint8_t> px;
    glm::ivec2 size;
    // Leaves out the fourth byte and does no range check, so callers keep x and y inside the
    // picture.
    glm::ivec3 at(int x, int y) const {
        const uint8_t* p = &px[(size_t(y) * size_t(size.x) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    /// Pixels of a rect that are close to a colour (the text's own).
    int ink(Rect2 r, Color c, int tolerance = 70) const {
        glm::ivec3 want(int(c.r * 255), int(c.g * 255), int(c.b * 255));
        int n = 0;
        for (int y = std::max(0, int(r.position.y)); y < std::min(size.y, int(r.end().y)); ++y)
            for (int x = std::max(0, int(r.position.x)); x < std::min(size.x, int(r.end().x)); ++x) {
                glm::ivec3 d = glm::abs(at(x, y) - want);
                // Adds one when the three channel differences together stay below the tolerance:
                // at 70, being off by 20 in each (60) counts, by 24 in each (72) does not.
                n += d.r + d.g + d.b < tolerance;
            }
        return n;
    }
};

struct MenuPictures : MainMenuTest {
    static constexpr glm::ivec2 SIZE{1280, 720};
    eng::RenderContext* ctx = nullptr;

    void SetUp() override {
        ctx = eng::shared_test_context();
        // The skip returns from SetUp at once, so without a context the menu fixture is not set
        // up.
        if (!ctx) GTEST_SKIP() << "no GL context on this machine: " << eng::shared_context_error();
        MainMenuTest::SetUp();
    }

    // Uses EXPECT throughout because ASSERT cannot be used in a function that returns a value.
    Picture draw(const std::string& name) {
        eng::RenderTarget target;
        EXPECT_TRUE(target.resize(SIZE));
        eng::TreeRenderer world;
        EXPECT_TRUE(world.ok()) << world.error();
        world.draw(*tree, target.framebuffer(), SIZE);
        eng::ui::UiRenderer ui_renderer;
        EXPECT_TRUE(ui_renderer.ok()) << ui_renderer.error();
        // Drawn second into the same framebuffer, so the interface lies over the 3D content.
        ui_renderer.draw(*tree, target.framebuffer(), SIZE);
        Picture pic{eng::read_pixels(target.framebuffer(), SIZE), SIZE};
        std::string path = std::string(::testing::TempDir()) + name + ".png";
        eng::write_png(path, pic.px, SIZE);
        std::cout << "[ picture  ] " << path << "\n";
        return pic;
    }

    /// Ink of the label's colour in each quarter of the label's text width.
    void expect_ink_per_character(const Picture& pic, eng::ui::Label* label, int min_per_part, int parts) {
        ASSERT_TRUE(label);
        Rect2 r = label->get_global_rect();
        float w = label->_get_minimum_size().x;
        float x0 = r.position.x;
        // A centred label's text starts half the spare width in: 200 px of text in a 400 px rect
        // begins at 100. Without this the first parts would cover empty space.
        if (label->get_horizontal_alignment() == eng::ui::HAlign::Center) x0 += (r.size.x - w) / 2;
        Color c = label->get_theme_color("font_color");
        for (int i = 0; i < parts; ++i) {
            Rect2 part(x0 + w * float(i) / float(parts), r.position.y, w / float(parts), r.size.y);
            EXPECT_GT(pic.ink(part, c), min_per_part) << label->get_text() << " part " << i;
        }
    }
    // Gives null both when no control has the text and when the one found is not a Label;
    // expect_ink_per_character then fails on it.
    eng::ui::Label* label(std::string_view text) { return dynamic_cast<eng::ui::Label*>(ui->find_by_text(text)); }
};

}  // namespace

TEST_F(MenuPictures, HomeScreen) {
    open_past_splash();
    Picture pic = draw("menu_home");
    expect_ink_per_character(pic, label("夜巡手札"), 150, 4);
    expect_ink_per_character(pic, label("选择你的英雄，进入这片大陆"), 10, 6);
    for (const char* text : {"开始游戏", "排行榜", "退出游戏"}) {
        auto* button = ui->find_by_text(text);
        ASSERT_TRUE(button) << text;
        EXPECT_GT(pic.ink(button->get_global_rect(), menu_ui::COLOR_TEXT), 40) << text;
    }
    expect_ink_per_character(pic, label("适龄 12+"), 4, 2);
    // The background between the column and the corners carries no ink.
    EXPECT_EQ(pic.ink(Rect2(40, 200, 300, 200), menu_ui::COLOR_GOLD), 0);
}

TEST_F(MenuPictures, ConsentGate) {
    open();
    // Runs past the splash but leaves the consent unanswered, so it is still up for the picture.
    step(180);
    ASSERT_TRUE(menu()->consent_visible());
    Picture pic = draw("menu_consent");
    expect_ink_per_character(pic, label("隐私政策与用户协议"), 20, 9);
    auto* agree = ui->find_by_text("同意并继续");
    ASSERT_TRUE(agree);
    EXPECT_GT(pic.ink(agree->get_global_rect(), menu_ui::COLOR_GOLD), 60);
    auto* summary = ui->find_by_name("Summary");
    ASSERT_TRUE(summary);
    // Only the part of the summary inside its scroll area is counted, since text scrolled out of
    // view is not drawn.
    EXPECT_GT(pic.ink(summary->get_global_rect().intersection(ui->find_by_name("SummaryScroll")->get_global_rect()),
                      menu_ui::COLOR_TEXT, 90),
              400)
        << "the summary's text";
}

TEST_F(MenuPictures, CharacterSelect) {
    open_past_splash();
    ASSERT_TRUE(click("开始游戏"));
    step(30);
    Picture pic = draw("menu_select");
    expect_ink_per_character(pic, label("选择角色"), 20, 4);
    auto& card = select()->cards()[0];
    expect_ink_per_character(pic, card.name_label.get(), 10, 2);
    // The turning hero in the selected card's preview: something other than the card's panel colour.
    Rect2 preview = card.svc->get_global_rect();
    // Every second pixel in both directions is sampled, so 300 differing samples stand for about
    // 1200 pixels of the preview.
    int differs = 0;
    glm::ivec3 panel(int(menu_ui::COLOR_CARD_SEL.r * 255), int(menu_ui::COLOR_CARD_SEL.g * 255),
                     int(menu_ui::COLOR_CARD_SEL.b * 255));
    for (int y = int(preview.position.y); y < int(preview.end().y); y += 2)
        for (int x = int(preview.position.x); x < int(preview.end().x); x += 2) {
            glm::ivec3 d = glm::abs(pic.at(x, y) - panel);
            differs += d.r + d.g + d.b > 60;
        }
    EXPECT_GT(differs, 300) << "the preview model is drawn";
    // Every other card on screen shows its hero's picture: its display holds more than the panel.
    glm::ivec3 card_panel(int(menu_ui::COLOR_CARD.r * 255), int(menu_ui::COLOR_CARD.g * 255), int(menu_ui::COLOR_CARD.b * 255));
    int cards_on_screen = 0;
    // Starts at 1 because card 0 is the selected one, checked above through its 3D preview.
    for (size_t i = 1; i < select()->cards().size(); ++i) {
        Rect2 r = select()->cards()[i].icon->get_global_rect();
        // Stops at the first card that passes the right edge: at() has no range check, and an x
        // beyond the width would read from the next row.
        if (r.end().x > SIZE.x) break;
        ++cards_on_screen;
        ASSERT_TRUE(select()->cards()[i].icon->get_texture()) << "card " << i;
        int picture = 0;
        for (int y = int(r.position.y); y < int(r.end().y); ++y)
            for (int x = int(r.position.x); x < int(r.end().x); ++x) {
                glm::ivec3 d = glm::abs(pic.at(x, y) - card_panel);
                picture += d.r + d.g + d.b > 60;
            }
        // More than a tenth of the icon must differ from the panel: for 100 by 120 pixels, over
        // 1200.
        EXPECT_GT(picture, 0.1 * r.size.x * r.size.y) << "card " << i << " shows its picture";
    }
    // Keeps the loop from passing with no card checked.
    EXPECT_GE(cards_on_screen, 2);
    EXPECT_GT(pic.ink(ui->find_by_name("Info")->get_global_rect(), menu_ui::COLOR_TEXT, 90), 200);
}
