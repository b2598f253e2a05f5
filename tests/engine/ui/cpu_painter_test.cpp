// A draw list painted on the CPU looks as the GL backend draws it, keeps pixels only where
// shapes lie over the last full-window backdrop, and refuses what only the GPU can draw.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <epoxy/gl.h>

#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/ui/cpu_painter.h"
#include "engine/ui/test_driver.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_renderer.h"

using namespace eng;
using namespace eng::ui;

namespace {

/// A screen with every kind of shape the UI draws: a backdrop, text at several sizes with an
/// outline, see-through rounded panels with a shadow, controls, and a picture scaled up (its
/// texels filtered).
void build_screen(SceneTree& tree) {
    auto* bg = tree.root()->make_child<ColorRect>("Bg", Color(0.06f, 0.07f, 0.11f, 1.0f));
    bg->set_full_rect();
    auto* title = tree.root()->make_child<Label>("Title", "健康忠告");
    title->set_font_size(38);
    title->set_font_color(Color(1.0f, 0.85f, 0.3f, 1));
    title->set_position({40, 16});
    std::vector<uint8_t> ramp;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ramp.insert(ramp.end(), {uint8_t(x * 36), uint8_t(y * 36), 200, uint8_t(255 - x * 20)});
    auto* picture = tree.root()->make_child<TextureRect>("Picture", std::make_shared<ImageTexture>(8, 8, ramp));
    picture->expand_mode = ExpandMode::IgnoreSize;
    picture->set_position({420, 20});
    picture->set_size({90, 60});
    auto* dialog = tree.root()->make_child<ModalDialog>("Dialog", 0.55f, glm::vec2(420, 0), 12);
    auto panel = make_flat_style(Color(0.16f, 0.18f, 0.24f, 0.9f), 6, 1, Color(1, 1, 1, 0.12f), 10, 6);
    panel->shadow_size = 8;
    panel->shadow_color = Color(0, 0, 0, 0.5f);
    dialog->panel()->add_theme_stylebox_override("panel", panel);
    auto* label = dialog->content()->make_child<Label>("Line", "抵制不良游戏 拒绝盗版游戏 ★");
    label->set_font_size(18);
    label->set_outline(2, Color(0, 0, 0, 1));
    auto* row = dialog->content()->make_child<HBoxContainer>("Row");
    auto* check = row->make_child<CheckBox>("Check", "记住我");
    check->set_pressed_no_signal(true);
    auto* slider = row->make_child<HSlider>("Slider");
    slider->set_custom_minimum_size({140, 24});
    slider->set_max(1);
    slider->set_value_no_signal(0.6);
    auto* ok = dialog->content()->make_child<Button>("Agree", "同意并继续");
    ok->set_custom_minimum_size({200, 44});
    ok->set_h_size_flags(SIZE_SHRINK_CENTER);
}

/// The largest gap of the colour channels between pixel `i` of `a` and pixel `j` of `b`.
int channel_gap(const std::vector<uint8_t>& a, size_t i, const std::vector<uint8_t>& b, size_t j) {
    int gap = 0;
    for (size_t c = 0; c < 3; ++c) gap = std::max(gap, std::abs(int(a[i * 4 + c]) - int(b[j * 4 + c])));
    return gap;
}

/// A picture that lives on the GPU only, as a sub-viewport's target does.
struct GpuOnly : eng::ui::Texture {
    int width() const override { return 4; }
    int height() const override { return 4; }
    uint32_t gl_texture() const override { return 1; }
};

}  // namespace

TEST(CpuPainter, PaintsWhatTheGlBackendDraws) {
    RenderContext* ctx = shared_test_context();
    if (!ctx) GTEST_SKIP() << "no GL context on this machine: " << shared_context_error();
    const glm::ivec2 size(560, 360);
    RenderTarget target;
    ASSERT_TRUE(target.resize(size));
    SceneTree tree;
    UiDriver ui(tree, glm::vec2(size));
    build_screen(tree);
    ui.step();

    UiRenderer renderer;
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    const Color under(0.3f, 0.2f, 0.1f, 1.0f);  // what the window holds before the UI: hidden by the backdrop
    PaintedFrame frame;
    ASSERT_TRUE(paint_draw_list(renderer.build(tree, size), size, under, PixelOrder::Rgba, frame));
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
    glClearColor(under.r, under.g, under.b, under.a);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer.draw(tree, target.framebuffer(), size);
    const std::vector<uint8_t> gl = read_pixels(target.framebuffer(), size);
    const std::vector<uint8_t> cpu = frame.whole();
    ASSERT_EQ(cpu.size(), gl.size());

    // Text, shapes and the filtered picture land on the same pixels; GL's filtering and
    // blending round a little otherwise. A pixel centre exactly on a shape's top or bottom
    // edge (a one-pixel outline at half a pixel) goes to the top edge on the window, which
    // GL draws flipped, as the painter gives it, and to the bottom one in an image like this
    // one: such a pixel matches the one above or below it.
    const auto gap_at = [&](size_t pixel, size_t other) { return channel_gap(cpu, pixel, gl, other); };
    size_t off = 0, unexplained = 0;
    for (size_t i = 0; i < gl.size() / 4; ++i) {
        if (gap_at(i, i) <= 2) continue;
        ++off;
        const size_t row = size_t(size.x);
        const bool shifted =
            (i >= row && gap_at(i, i - row) <= 2) || (i + row < gl.size() / 4 && gap_at(i, i + row) <= 2);
        unexplained += !shifted;
    }
    EXPECT_EQ(unexplained, 0u);
    EXPECT_LE(off, gl.size() / 4 / 1000) << "pixels more than 2 apart";
    if (::testing::Test::HasFailure()) {
        write_png(std::string(::testing::TempDir()) + "cpu_painter_gl.png", gl, size);
        write_png(std::string(::testing::TempDir()) + "cpu_painter_cpu.png", cpu, size);
    }
}

TEST(CpuPainter, KeepsPixelsOnlyOverTheLastBackdropAndBlendsEachPixelOnce) {
    const glm::ivec2 size(200, 120);
    SceneTree tree;
    UiDriver ui(tree, glm::vec2(size));
    tree.root()->make_child<ColorRect>("Under", Color(1, 0, 0, 1))->set_full_rect();
    auto* hidden = tree.root()->make_child<ColorRect>("Hidden", Color(0, 1, 0, 1));
    hidden->set_position({10, 10});
    hidden->set_size({20, 20});
    tree.root()->make_child<ColorRect>("Backdrop", Color(0.2f, 0.2f, 0.2f, 1))->set_full_rect();
    // A see-through square: its two triangles meet along the diagonal, which a painter that
    // blended the shared centres twice would show darker.
    auto* veil = tree.root()->make_child<ColorRect>("Veil", Color(1, 1, 1, 0.5f));
    veil->set_position({60, 30});
    veil->set_size({40, 40});
    ui.step();
    DrawList list;
    GuiService::of(tree).build_draw_list(list);

    for (const PixelOrder order : {PixelOrder::Rgba, PixelOrder::Bgra}) {
        PaintedFrame frame;
        ASSERT_TRUE(paint_draw_list(list, size, Color(0, 0, 1, 1), order, frame));
        EXPECT_EQ(frame.x0, 60);
        EXPECT_EQ(frame.y0, 30);
        EXPECT_LE(frame.x1, 101);
        EXPECT_LE(frame.y1, 71);
        const std::vector<uint8_t> px = frame.whole();
        const auto at = [&](int x, int y) {
            const uint8_t* p = &px[size_t(y * size.x + x) * 4];
            return glm::ivec4(p[0], p[1], p[2], p[3]);
        };
        EXPECT_EQ(at(15, 15), glm::ivec4(51, 51, 51, 255)) << "the square under the backdrop is gone";
        const glm::ivec4 veiled = at(61, 31);
        EXPECT_EQ(veiled.r, 153);
        for (int y = 30; y < 70; ++y)
            for (int x = 60; x < 100; ++x) ASSERT_EQ(at(x, y), veiled) << x << "," << y;
        EXPECT_EQ(at(100, 50), at(150, 50)) << "nothing past the square";
    }
}

TEST(CpuPainter, RefusesAListThatSamplesWhatOnlyTheGpuHolds) {
    const glm::ivec2 size(64, 64);
    SceneTree tree;
    UiDriver ui(tree, glm::vec2(size));
    tree.root()->make_child<ColorRect>("Backdrop", Color(0.2f, 0.2f, 0.2f, 1))->set_full_rect();
    auto* view = tree.root()->make_child<TextureRect>("View", std::make_shared<GpuOnly>());
    view->set_size({32, 32});
    ui.step();
    DrawList list;
    GuiService::of(tree).build_draw_list(list);
    PaintedFrame frame;
    EXPECT_FALSE(paint_draw_list(list, size, Color(0, 0, 0, 1), PixelOrder::Rgba, frame));
    EXPECT_FALSE(frame.pixels) << "nothing begun";
    EXPECT_FALSE(paint_draw_list(list, {0, 64}, Color(0, 0, 0, 1), PixelOrder::Rgba, frame));
}
