#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <epoxy/gl.h>

#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/ui/test_driver.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_renderer.h"

using namespace eng;
using namespace eng::ui;

namespace {

struct Image {
    std::vector<uint8_t> px;
    glm::ivec2 size;
    glm::ivec4 at(int x, int y) const {
        const uint8_t* p = &px[(size_t(y) * size_t(size.x) + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // Pixels in a rect that look like the gold text (red and green high, blue low).
    int gold_in(Rect2 r) const {
        int n = 0;
        for (int y = int(r.position.y); y < int(r.end().y); ++y)
            for (int x = int(r.position.x); x < int(r.end().x); ++x) {
                glm::ivec4 c = at(x, y);
                n += c.r > 150 && c.g > 120 && c.b < 120;
            }
        return n;
    }
};

}  // namespace

TEST(UiRendering, ChineseLabelLeavesInkWhereItIs) {
    RenderContext* ctx = shared_test_context();
    if (!ctx) GTEST_SKIP() << "no GL context on this machine: " << shared_context_error();
    const glm::ivec2 size(480, 200);
    RenderTarget target;
    ASSERT_TRUE(target.resize(size));

    SceneTree tree;
    UiDriver ui(tree, glm::vec2(size));
    auto* bg = tree.root()->make_child<ColorRect>("Bg", Color(0.11f, 0.13f, 0.18f, 1));
    bg->set_full_rect();
    auto* title = tree.root()->make_child<Label>("Title", "夜巡手札");
    title->set_font_size(48);
    title->set_font_color(Color(1.0f, 0.85f, 0.3f, 1));
    title->set_position({20, 20});
    auto* button = tree.root()->make_child<Button>("Start", "开始游戏 ▶");
    button->set_position({20, 120});
    button->set_size({220, 50});
    ui.step();

    UiRenderer renderer;
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    renderer.draw(tree, target.framebuffer(), size);
    EXPECT_GT(renderer.last_draw_calls(), 0);
    Image img{read_pixels(target.framebuffer(), size), size};
    write_png(std::string(::testing::TempDir()) + "ui_render_label.png", img.px, size);

    // Every character of the title gets ink in its quarter of the label; the background has none.
    Rect2 r = title->get_global_rect();
    ASSERT_GT(r.size.x, 150);
    for (int i = 0; i < 4; ++i) {
        Rect2 quarter(r.position.x + r.size.x * float(i) / 4, r.position.y, r.size.x / 4, r.size.y);
        EXPECT_GT(img.gold_in(quarter), 60) << "character " << i;
    }
    EXPECT_EQ(img.gold_in(Rect2(r.end().x + 10, 0, float(size.x) - r.end().x - 10, 110)), 0);
    glm::ivec4 corner = img.at(size.x - 5, 5);
    EXPECT_NEAR(corner.r, 28, 2);
    EXPECT_NEAR(corner.b, 46, 2);
    // The button's panel is drawn and its light text sits inside it.
    glm::ivec4 panel = img.at(25, 125);
    EXPECT_NE(panel, corner);
    int light = 0;
    for (int y = 125; y < 165; ++y)
        for (int x = 25; x < 235; ++x) light += img.at(x, y).r > 180;
    EXPECT_GT(light, 40);
}

TEST(UiRendering, DialogWithStylesRichTextAndSymbols) {
    RenderContext* ctx = shared_test_context();
    if (!ctx) GTEST_SKIP() << "no GL context on this machine: " << shared_context_error();
    const glm::ivec2 size(640, 420);
    RenderTarget target;
    ASSERT_TRUE(target.resize(size));
    SceneTree tree;
    UiDriver ui(tree, glm::vec2(size));
    auto* bg = tree.root()->make_child<ColorRect>("Bg", Color(0.11f, 0.13f, 0.18f, 1));
    bg->set_full_rect();
    auto* dialog = tree.root()->make_child<ModalDialog>("Dialog", 0.55f, glm::vec2(520, 0), 12);
    auto panel = make_flat_style(Color(0.16f, 0.18f, 0.24f, 0.95f), 6, 1, Color(1, 1, 1, 0.12f), 10, 6);
    panel->shadow_size = 8;
    panel->shadow_color = Color(0, 0, 0, 0.5f);
    dialog->panel()->add_theme_stylebox_override("panel", panel);
    auto* title = dialog->content()->make_child<Label>("Title", "隐私政策与用户协议 ★ 🔒");
    title->set_font_size(24);
    title->set_font_color(Color(1.0f, 0.85f, 0.3f, 1));
    title->set_outline(2, Color(0, 0, 0, 1));
    auto* rt = dialog->content()->make_child<RichTextLabel>("Summary");
    rt->set_fit_content(true);
    rt->set_font_size(15, 16);
    rt->set_text("[b]【用户协议（摘要）】[/b]\n[color=#4ade80]↑ 更好[/color]  [color=#ff4d4f]↓ 更差[/color]  ● ◀ ▶ × ✕ ‹ › ⚠ ✓ → …\n"
                 "[color=#c9a24b]最新版：[url]https://example.com/privacy[/url][/color]");
    auto* row = dialog->content()->make_child<HBoxContainer>("Row");
    row->set_separation(12);
    auto* check = row->make_child<CheckBox>("Check", "记住我");
    check->set_pressed_no_signal(true);
    auto* slider = row->make_child<HSlider>("Slider");
    slider->set_custom_minimum_size({160, 24});
    slider->set_max(1);
    slider->set_step(0.01);
    slider->set_value_no_signal(0.6);
    auto* bar = row->make_child<ProgressBar>("Bar");
    bar->set_custom_minimum_size({120, 22});
    bar->set_value_no_signal(40);
    auto* ok = dialog->content()->make_child<Button>("Agree", "同意并继续");
    ok->set_custom_minimum_size({240, 46});
    ok->set_h_size_flags(SIZE_SHRINK_CENTER);
    ok->set_font_size(18);
    ok->add_theme_color_override("font_color", Color(1.0f, 0.85f, 0.3f, 1));
    auto style = make_flat_style(Color(0.22f, 0.24f, 0.31f, 0.95f), 8, 2, Color(1.0f, 0.85f, 0.3f, 1), 10, 6);
    ok->add_theme_stylebox_override("normal", style);
    auto* edit = dialog->content()->make_child<LineEdit>("Name");
    edit->placeholder_text = "输入名字";
    ui.step();

    UiRenderer renderer;
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    renderer.draw(tree, target.framebuffer(), size);
    Image img{read_pixels(target.framebuffer(), size), size};
    write_png(std::string(::testing::TempDir()) + "ui_render_dialog.png", img.px, size);
    EXPECT_GT(img.gold_in(title->get_global_rect()), 100);
    // The rounded corner of the agree button leaves its very corner unpainted by the border.
    Rect2 br = ok->get_global_rect();
    glm::ivec4 corner = img.at(int(br.position.x), int(br.position.y));
    glm::ivec4 edge = img.at(int(br.center().x), int(br.position.y) + 1);
    EXPECT_GT(edge.r, corner.r + 60);
    // The lock emoji keeps its own colours (not the label's gold).
    EXPECT_TRUE(fonts::FontLibrary::instance().glyph(U'🔒', {24, false}).color);
}

// A picture read from a file lets go of its pixels once on the GPU and still draws the
// same, frame after frame and in a second renderer (which reads the file again); pixels
// made in code are kept; a file gone meanwhile gives a clear picture of the same size.
TEST(UiRendering, FilePictureLetsGoOfItsPixelsOnceUploaded) {
    RenderContext* ctx = shared_test_context();
    if (!ctx) GTEST_SKIP() << "no GL context on this machine: " << shared_context_error();
    const glm::ivec2 size(64, 32);
    const std::string file = std::string(::testing::TempDir()) + "ui_release_picture.png";
    std::vector<uint8_t> source(size_t(size.x) * size_t(size.y) * 4);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            uint8_t* p = &source[(size_t(y) * size_t(size.x) + size_t(x)) * 4];
            p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 8), p[2] = 200, p[3] = 255;
        }
    ASSERT_TRUE(write_png(file, source, size));
    std::shared_ptr<ImageTexture> picture = ImageTexture::load(file);
    ASSERT_TRUE(picture);
    auto made = std::make_shared<ImageTexture>(size.x, size.y, source);

    SceneTree tree;
    UiDriver ui(tree, glm::vec2(size.x * 2, size.y));
    tree.root()->make_child<TextureRect>("FromFile", picture)->set_position({0, 0});
    tree.root()->make_child<TextureRect>("Made", made)->set_position({float(size.x), 0});
    ui.step();
    RenderTarget target;
    ASSERT_TRUE(target.resize({size.x * 2, size.y}));
    auto draw = [&](UiRenderer& renderer) {
        renderer.draw(tree, target.framebuffer(), {size.x * 2, size.y});
        return read_pixels(target.framebuffer(), {size.x * 2, size.y});
    };
    UiRenderer renderer;
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    const std::vector<uint8_t> first = draw(renderer);
    EXPECT_TRUE(picture->pixels_released());
    EXPECT_FALSE(made->pixels_released());
    // Both halves show the same picture; later frames do not read the file again.
    for (int y = 0; y < size.y; y += 5)
        for (int x = 0; x < size.x; x += 7)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(first[(size_t(y) * size_t(size.x * 2) + size_t(x)) * 4 + c],
                          first[(size_t(y) * size_t(size.x * 2) + size_t(x + size.x)) * 4 + c]);
    EXPECT_EQ(draw(renderer), first);
    EXPECT_TRUE(picture->pixels_released());

    UiRenderer second;
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(draw(second), first);
    // Asked for, the pixels come back as they were.
    EXPECT_EQ(*picture->pixels(), source);

    picture->uploaded();
    std::remove(file.c_str());
    const std::vector<uint8_t>* gone = picture->pixels();
    ASSERT_EQ(gone->size(), source.size());
    EXPECT_TRUE(std::all_of(gone->begin(), gone->end(), [](uint8_t v) { return v == 0; }));
}

// A picture marked compact is kept at 16 bits a texel on the GPU: its colour reads back
// rounded to 5-6-5, within a step of each channel. A compact picture with a see-through texel,
// and a picture not marked, read back exactly.
TEST(UiRendering, OnlyAnOpaqueCompactPictureIsKeptAtSixteenBits) {
    RenderContext* ctx = shared_test_context();
    if (!ctx) GTEST_SKIP() << "no GL context on this machine: " << shared_context_error();
    const glm::ivec2 tile(8, 8);
    const glm::ivec4 colour(10, 200, 77, 255);
    auto picture = [&](bool compact, bool see_through) {
        std::vector<uint8_t> px;
        for (int i = 0; i < tile.x * tile.y; ++i)
            px.insert(px.end(), {uint8_t(colour.r), uint8_t(colour.g), uint8_t(colour.b), 255});
        if (see_through) px.back() = 128;  // the last texel, far from the one read
        auto t = std::make_shared<ImageTexture>(tile.x, tile.y, std::move(px));
        t->set_compact_on_gpu(compact);
        return t;
    };
    struct Case {
        const char* name;
        bool compact, see_through, exact;
    };
    const Case cases[] = {{"compact and opaque", true, false, false},
                          {"compact with a see-through texel", true, true, true},
                          {"not compact", false, false, true}};
    const glm::ivec2 size(tile.x * 3, tile.y);
    SceneTree tree;
    UiDriver ui(tree, glm::vec2(size));
    for (int i = 0; i < 3; ++i)
        tree.root()->make_child<TextureRect>(cases[i].name, picture(cases[i].compact, cases[i].see_through))
            ->set_position({float(i * tile.x), 0});
    ui.step();
    RenderTarget target;
    ASSERT_TRUE(target.resize(size));
    UiRenderer renderer;
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    renderer.draw(tree, target.framebuffer(), size);
    const Image img{read_pixels(target.framebuffer(), size), size};
    const int steps[3] = {255 / 31 + 1, 255 / 63 + 1, 255 / 31 + 1};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        const glm::ivec4 got = img.at(i * tile.x + 2, 2);
        if (cases[i].exact) {
            EXPECT_EQ(got, colour);
            continue;
        }
        EXPECT_NE(got, colour);
        for (int c = 0; c < 3; ++c) EXPECT_LE(std::abs(got[c] - colour[c]), steps[c]) << "channel " << c;
        EXPECT_EQ(got.a, 255);
    }
}

// A list built ahead of its draw (the windowed loop builds it while a software renderer is
// still drawing the frame before) draws what a draw that builds for itself draws, only once
// (the draw after it shows the GUI as it is then), and only at the size it was built for.
TEST(UiRendering, AListBuiltAheadDrawsAsOneBuiltAtTheDrawAndOnlyOnce) {
    RenderContext* ctx = shared_test_context();
    if (!ctx) GTEST_SKIP() << "no GL context on this machine: " << shared_context_error();
    const glm::ivec2 size(240, 120), smaller(160, 80);
    RenderTarget target;
    ASSERT_TRUE(target.resize(size));
    SceneTree tree;
    UiDriver ui(tree, glm::vec2(size));
    auto* bg = tree.root()->make_child<ColorRect>("Bg", Color(0.1f, 0.2f, 0.6f, 1));
    bg->set_full_rect();
    auto* title = tree.root()->make_child<Label>("Title", "夜巡");
    title->set_font_size(32);
    title->set_position({10, 10});
    ui.step();
    auto clear = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
        glViewport(0, 0, size.x, size.y);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    };

    UiRenderer fresh, ahead;
    clear();
    fresh.draw(tree, target.framebuffer(), size);
    const std::vector<uint8_t> expected = read_pixels(target.framebuffer(), size);
    clear();
    ahead.build(tree, size);
    ahead.draw(tree, target.framebuffer(), size);
    EXPECT_EQ(read_pixels(target.framebuffer(), size), expected);

    // The built list was used up: the next draw shows the new colour.
    bg->set_color(Color(0.7f, 0.1f, 0.1f, 1));
    clear();
    ahead.draw(tree, target.framebuffer(), size);
    Image img{read_pixels(target.framebuffer(), size), size};
    EXPECT_GT(img.at(size.x - 5, size.y - 5).r, 150);

    // Built at one size and drawn at another: laid out for the drawn size.
    clear();
    ahead.build(tree, size);
    ahead.draw(tree, target.framebuffer(), smaller);
    img = {read_pixels(target.framebuffer(), size), size};
    // The drawn size sits in the bottom-left corner of the target (the first rows read are its top).
    EXPECT_GT(img.at(smaller.x - 5, size.y - smaller.y + 5).r, 150) << "the background fills the drawn size";
    EXPECT_LT(img.at(smaller.x + 5, size.y - 5).r, 10) << "and nothing past it";
    EXPECT_LT(img.at(5, size.y - smaller.y - 5).r, 10);
}

// The GPU copy of a glyph page holds only the rows in use and grows with them: text drawn
// while the copy is small looks the same after more glyphs have made it grow, and in a
// renderer that meets the whole page at once.
TEST(UiRendering, TextStaysTheSameAsTheGlyphPageGrows) {
    RenderContext* ctx = shared_test_context();
    if (!ctx) GTEST_SKIP() << "no GL context on this machine: " << shared_context_error();
    fonts::FontLibrary& lib = fonts::FontLibrary::instance();
    lib.clear_atlas();
    const glm::ivec2 size(320, 120);
    RenderTarget target;
    ASSERT_TRUE(target.resize(size));
    SceneTree tree;
    UiDriver ui(tree, glm::vec2(size));
    tree.root()->make_child<ColorRect>("Bg", Color(0.1f, 0.1f, 0.1f, 1))->set_full_rect();
    auto* line = tree.root()->make_child<Label>("Line", "夜巡手札 🔒 ok");
    line->set_font_size(28);
    line->set_position({10, 10});
    ui.step();
    UiRenderer renderer;
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    renderer.draw(tree, target.framebuffer(), size);
    const std::vector<uint8_t> before = read_pixels(target.framebuffer(), size);
    ASSERT_LT(lib.page(0).used_rows, 64);

    // Large glyphs push the page's rows past several powers of two, and a label sits below.
    for (char32_t cp = 0x4E00; cp < 0x4E00 + 120; ++cp) lib.glyph(cp, {60, false});
    ASSERT_GT(lib.page(0).used_rows, 300);
    auto* low = tree.root()->make_child<Label>("Low", "夜");
    low->set_font_size(60);
    low->set_position({240, 40});
    ui.step();
    renderer.draw(tree, target.framebuffer(), size);
    const std::vector<uint8_t> grown = read_pixels(target.framebuffer(), size);
    int differ = 0;
    for (size_t i = 0; i < grown.size(); ++i) differ += grown[i] != before[i];
    EXPECT_GT(differ, 0);  // the new label shows
    low->hide();
    ui.step();
    renderer.draw(tree, target.framebuffer(), size);
    EXPECT_EQ(read_pixels(target.framebuffer(), size), before);
    UiRenderer fresh;
    ASSERT_TRUE(fresh.ok());
    low->show();
    ui.step();
    fresh.draw(tree, target.framebuffer(), size);
    EXPECT_EQ(read_pixels(target.framebuffer(), size), grown);
}
