/*
 * Checks the sizes and positions that containers, anchors and text give to controls, and how
 * window pixels map to the canvas they are laid out on. Each test puts controls under a full-rect
 * screen on a canvas of 1280 by 720, runs the layout and compares rects with numbers worked out by
 * hand. Where text is involved, the expected sizes come from the font library, since they depend
 * on the font. The later tests change window size, base size and scale, then check that drawing
 * and presses still agree.
 */
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/test_driver.h"

using namespace eng;
using namespace eng::ui;

namespace {

// Provides the scene and the helpers that keep the tests short. The screen control fills the
// viewport, so sizes given by anchors follow the window.
struct LayoutTest : ::testing::Test {
    SceneTree tree;
    UiDriver ui{tree};
    Control* screen = nullptr;

    void SetUp() override {
        screen = tree.root()->make_child<Control>("Screen");
        screen->set_full_rect();
    }
    // Forwards its arguments to the constructor of T through make_child; the parent holds the new
    // node and the pointer returned is for the test to use.
    template <class T, class... A>
    T* add(Node* parent, A&&... args) {
        return parent->make_child<T>(std::forward<A>(args)...);
    }
    // A bare control with a fixed minimum, standing in for any child, so the results depend on the
    // container alone. By default it fills its space without asking for a share of what is free.
    Control* box(Node* parent, glm::vec2 min, int hflags = SIZE_FILL, int vflags = SIZE_FILL) {
        auto* c = add<Control>(parent);
        c->set_custom_minimum_size(min);
        c->set_h_size_flags(hflags);
        c->set_v_size_flags(vflags);
        return c;
    }
    // Brings the layout up to date on the spot, without running a frame.
    void layout() { ui.gui().ensure_layout(); }
};

}  // namespace

TEST_F(LayoutTest, VBoxStacksWithSeparationAndSharesFreeSpaceByRatio) {
    auto* v = add<VBoxContainer>(screen, "Column");
    v->set_position({10, 20});
    v->set_size({300, 500});
    v->set_separation(14);
    Control* a = box(v, {100, 40});
    Control* b = box(v, {50, 60}, SIZE_SHRINK_CENTER, SIZE_EXPAND_FILL);
    Control* c = box(v, {0, 10}, SIZE_FILL, SIZE_EXPAND_FILL);
    c->size_flags_stretch_ratio = 3;
    Control* hidden = box(v, {0, 999});
    // A hidden child takes no room and no separation: the minimum below has neither its 999 nor a
    // third gap of 14.
    hidden->hide();
    layout();
    EXPECT_EQ(v->get_combined_minimum_size(), glm::vec2(100, 40 + 14 + 60 + 14 + 10));
    EXPECT_EQ(a->get_rect(), Rect2(0, 0, 300, 40));
    // 500 - 40 - 2*14 = 432 free for the two expanding children, 1:3, but b keeps its 60 minimum... 108 >= 60.
    EXPECT_EQ(b->get_rect(), Rect2(125, 54, 50, 108));
    // The top is 54 + 108 + 14 = 176, and three quarters of 432 is 324, which ends exactly at 500.
    EXPECT_EQ(c->get_rect(), Rect2(0, 176, 300, 324));
    EXPECT_EQ(v->get_global_position(), glm::vec2(10, 20));
    EXPECT_EQ(c->get_global_rect().position, glm::vec2(10, 196));
}

TEST_F(LayoutTest, ExpandingChildNeverDropsBelowItsMinimum) {
    auto* h = add<HBoxContainer>(screen);
    h->set_size({200, 30});
    h->set_separation(0);
    Control* big = box(h, {150, 10}, SIZE_EXPAND_FILL);
    Control* small = box(h, {0, 10}, SIZE_EXPAND_FILL);
    layout();
    // Equal shares of 200 would be 100 each, less than the 150 minimum here, so this child is held
    // at 150 and the other gets the 50 that remain.
    EXPECT_EQ(big->get_size().x, 150);
    EXPECT_EQ(small->get_size().x, 50);
    EXPECT_EQ(small->get_position().x, 150);
}

TEST_F(LayoutTest, BoxAlignmentWithoutExpandingChildren) {
    auto* h = add<HBoxContainer>(screen);
    h->set_size({300, 40});
    h->set_separation(10);
    h->alignment = BoxAlignment::Center;
    Control* a = box(h, {40, 20});
    Control* b = box(h, {60, 20}, SIZE_FILL, SIZE_SHRINK_END);
    layout();
    // The row needs 40 + 10 + 60 = 110 of 300, and half of the 190 left over is 95.
    EXPECT_EQ(a->get_rect(), Rect2(95, 0, 40, 40));
    // It follows at 95 + 40 + 10 = 145, and shrinking to the end puts its 20 px at the bottom of
    // the 40 px row.
    EXPECT_EQ(b->get_rect(), Rect2(145, 20, 60, 20));
    h->alignment = BoxAlignment::End;
    // The alignment is assigned directly, so the test itself asks for a new layout.
    GuiService::invalidate_layout();
    layout();
    EXPECT_EQ(b->get_rect().end().x, 300);
}

TEST_F(LayoutTest, GridColumnsRowsSeparationsAndExpandingColumn) {
    auto* g = add<GridContainer>(screen, "Grid", 3);
    g->add_theme_constant_override("h_separation", 5);
    g->add_theme_constant_override("v_separation", 7);
    std::vector<Control*> cells;
    // Minimum sizes run from (10, 20) to (50, 24), so cells 0 to 2 form the first row and cells 3
    // and 4 the second.
    for (int i = 0; i < 5; ++i) cells.push_back(box(g, {float(10 + 10 * i), float(20 + i)}));
    layout();
    // Columns: max(10, 40)=40, max(20, 50)=50, 30; rows: 22, 24.
    EXPECT_EQ(g->get_combined_minimum_size(), glm::vec2(40 + 50 + 30 + 10, 22 + 24 + 7));
    // Second column, second row: x = 40 + 5 and y = 22 + 7. The cell fills its column and its row.
    EXPECT_EQ(cells[4]->get_rect(), Rect2(45, 29, 50, 24));
    EXPECT_EQ(cells[2]->get_rect(), Rect2(100, 0, 30, 22));
    g->set_size({400, 53});
    cells[2]->set_h_size_flags(SIZE_EXPAND_FILL);
    layout();
    // The expanding column takes all the spare width, 300 px, while the other two stay at 40 and
    // 50.
    EXPECT_EQ(cells[2]->get_rect().size.x, 400 - 40 - 50 - 10);
}

TEST_F(LayoutTest, MarginCenterAndPanelContainers) {
    auto* m = add<MarginContainer>(screen);
    m->set_full_rect();
    m->set_margin_all(20);
    auto* center = add<CenterContainer>(m);
    auto* panel = add<PanelContainer>(center);
    panel->add_theme_stylebox_override("panel", make_flat_style(Color(0.2f), 6, 1, Color(1), 10, 6));
    Control* inner = box(panel, {200, 100});
    layout();
    EXPECT_EQ(center->get_rect(), Rect2(20, 20, 1240, 680));
    // The style's margins are added on both sides: 200 + 2 * 10 and 100 + 2 * 6.
    EXPECT_EQ(panel->get_size(), glm::vec2(220, 112));
    EXPECT_EQ(panel->get_position(), glm::vec2((1240 - 220) / 2, (680 - 112) / 2));
    EXPECT_EQ(inner->get_rect(), Rect2(10, 6, 200, 100));
    // Minimums add up from the inside out: the panel's 220 by 112 plus 20 on each side.
    EXPECT_EQ(m->get_combined_minimum_size(), glm::vec2(260, 152));
}

TEST_F(LayoutTest, AnchorPresetsKeepCornersAsContentGrows) {
    // A label in the bottom-right corner grows up and to the left; one at the bottom centre grows both ways.
    auto* corner = add<Label>(screen, "Badge", "适龄 12+");
    corner->set_anchors_and_offsets_preset(LayoutPreset::BottomRight, 16);
    auto* bottom = add<Label>(screen, "Hint", "短");
    bottom->set_anchors_and_offsets_preset(LayoutPreset::CenterBottom, 8);
    layout();
    EXPECT_NEAR(corner->get_global_rect().end().x, 1280 - 16, 0.01);
    EXPECT_NEAR(corner->get_global_rect().end().y, 720 - 16, 0.01);
    // The texts change after a first layout, so this checks that growth keeps the anchored edges
    // where they were.
    corner->set_text("适龄 12+ 和一段更长的说明");
    bottom->set_text("一段更长的提示文字");
    layout();
    EXPECT_NEAR(corner->get_global_rect().end().x, 1280 - 16, 0.01);
    EXPECT_NEAR(corner->get_global_rect().end().y, 720 - 16, 0.01);
    EXPECT_NEAR(bottom->get_global_rect().center().x, 640, 1.0);
    EXPECT_NEAR(bottom->get_global_rect().end().y, 720 - 8, 0.01);

    auto* full = add<Control>(screen);
    full->set_full_rect(12);
    layout();
    EXPECT_EQ(full->get_rect(), Rect2(12, 12, 1256, 696));
    // The anchors hold the 12 px inset in the new window: 800 - 24 = 776 and 600 - 24 = 576.
    ui.gui().set_viewport_size({800, 600});
    layout();
    EXPECT_EQ(full->get_rect(), Rect2(12, 12, 776, 576));
}

TEST_F(LayoutTest, WrappedLabelHeightFollowsTheWidthItGets) {
    auto* v = add<VBoxContainer>(screen);
    // A height of 0 leaves the column at its minimum, so its height shows what the wrapped label
    // asked for.
    v->set_size({130, 0});
    auto* l = add<Label>(v, "Advice", "抵制不良游戏 拒绝盗版游戏 注意自我保护 谨防受骗上当");
    l->set_font_size(26);
    l->set_autowrap_mode(AutowrapMode::Word);
    auto* after = box(v, {10, 10});
    layout();
    const float line = fonts::FontLibrary::instance().metrics({26, false}).line_height;
    EXPECT_GE(l->get_line_count(), 4);
    EXPECT_NEAR(l->get_size().y, std::ceil(line * float(l->get_line_count())), 1.0);
    // The 4 is the column's separation, which this test leaves at its default.
    EXPECT_EQ(after->get_position().y, l->get_size().y + 4);
    // Wider: fewer lines, and the column shrinks back.
    v->set_size({1000, 0});
    layout();
    EXPECT_EQ(l->get_line_count(), 1);
    EXPECT_NEAR(v->get_size().y, std::ceil(line) + 4 + 10, 1.0);
}

TEST_F(LayoutTest, ButtonAndLabelMinimumSizes) {
    auto* b = add<Button>(screen, "Start", "开始游戏");
    b->set_font_size(24);
    b->add_theme_stylebox_override("normal", make_flat_style(Color(0.2f), 4, 0, Color(0), 10, 6));
    b->set_custom_minimum_size({260, 58});
    layout();
    EXPECT_EQ(b->get_size(), glm::vec2(260, 58));
    b->set_text("一个非常非常非常非常长的按钮文字");
    layout();
    EXPECT_GT(b->get_size().x, 260);
    // The 20 is the style's 10 px margin on both sides. The custom minimum of 260 is a floor that
    // longer text may pass.
    EXPECT_NEAR(b->get_size().x, std::ceil(fonts::measure_width("一个非常非常非常非常长的按钮文字", {24, false})) + 20, 1.0);

    auto* l = add<Label>(screen, "L", "第一行\n第二行");
    layout();
    EXPECT_EQ(l->get_line_count(), 2);
    l->set_text_overrun_behavior(OverrunBehavior::Ellipsis);
    l->set_size({10, 10});
    layout();
    // A label that may be cut no longer demands room for its whole text.
    EXPECT_LT(l->get_combined_minimum_size().x, 30);
}

TEST_F(LayoutTest, PivotAndScaleMoveTheDrawnRectAndTheHitArea) {
    auto* card = add<Control>(screen, "Card");
    card->set_position({100, 100});
    card->set_size({230, 340});
    card->pivot_offset = {115, 170};
    card->set_scale({0.6f, 0.6f});
    layout();
    Rect2 r = card->get_global_rect();
    // Scaling about the pivot leaves it in place: the left edge moves in from 100 to 146 and the
    // width drops from 230 to 138.
    EXPECT_NEAR(r.position.x, 100 + 115 * 0.4f, 0.01);
    EXPECT_NEAR(r.size.x, 230 * 0.6f, 0.01);
    // This point is inside the unscaled rect but outside the drawn one, so the card must not be
    // found. What is found instead depends on the screen's own filter.
    EXPECT_EQ(ui.gui().control_at({110, 110}), screen->mouse_filter == MouseFilter::Ignore ? nullptr : screen);
    EXPECT_EQ(ui.gui().control_at({215, 270}), card);
}

TEST_F(LayoutTest, BaseSizeFitsTheWindowAndPointerPositionsFollow) {
    ui.gui().set_base_size({1280, 720});
    ui.gui().set_viewport_size({2560, 1080});  // a wide phone: the shorter side sets the scale
    // The sides give 2560 / 1280 = 2 and 1080 / 720 = 1.5, and the smaller one wins.
    EXPECT_FLOAT_EQ(ui.gui().ui_scale(), 1.5f);
    EXPECT_EQ(ui.gui().canvas_size(), glm::vec2(2560 / 1.5f, 720));
    auto* b = add<Button>(screen, "Ok", "确定");
    b->set_anchors_and_offsets_preset(LayoutPreset::BottomRight, 20);
    int presses = 0;
    b->pressed.connect([&] { ++presses; });
    layout();
    EXPECT_NEAR(b->get_global_rect().end().x, 2560 / 1.5f - 20, 0.01);
    EXPECT_TRUE(ui.click(b));  // the driver converts canvas points to window pixels
    EXPECT_EQ(presses, 1);
    ui.gui().set_ui_scale(0.5f);
    // The user scale multiplies the fitted one: 1.5 * 0.5.
    EXPECT_FLOAT_EQ(ui.gui().ui_scale(), 0.75f);
}

TEST_F(LayoutTest, AShrinkingBaseNeverLaysOutOnLessThanItsSize) {
    using Fit = GuiService::BaseFit;
    // A desktop window smaller on either side shrinks the whole design; a larger one is more
    // canvas at scale 1. A phone scales it both ways.
    struct Case {
        // Scale is the smaller of width / 1280 and height / 720, held to 1 at most for Shrink, and
        // the canvas is the window divided by it. For 800x600 the ratios are 0.625 and 0.833, so
        // the canvas is 1280 by 960: the side with room to spare gets more canvas.
        glm::vec2 window;
        Fit fit;
        float scale;
        glm::vec2 canvas;
    } cases[] = {
        {{960, 540}, Fit::Shrink, 0.75f, {1280, 720}},   {{800, 600}, Fit::Shrink, 0.625f, {1280, 960}},
        {{1024, 720}, Fit::Shrink, 0.8f, {1280, 900}},   {{1229, 691}, Fit::Shrink, 691 / 720.0f, {1229 * 720 / 691.0f, 720}},
        {{1280, 720}, Fit::Shrink, 1.0f, {1280, 720}},   {{2560, 1080}, Fit::Shrink, 1.0f, {2560, 1080}},
        {{1920, 600}, Fit::Shrink, 600 / 720.0f, {1920 * 720 / 600.0f, 720}},
        {{2400, 1080}, Fit::Both, 1.5f, {1600, 720}},    {{960, 540}, Fit::Both, 0.75f, {1280, 720}},
    };
    auto* b = add<Button>(screen, "Corner", "角");
    b->set_anchors_and_offsets_preset(LayoutPreset::BottomRight, 10);
    int presses = 0;
    b->pressed.connect([&] { ++presses; });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.x << "x" << c.window.y);
        ui.gui().set_base_size({1280, 720}, c.fit);
        ui.gui().set_viewport_size(c.window);
        layout();
        EXPECT_FLOAT_EQ(ui.gui().ui_scale(), c.scale);
        EXPECT_NEAR(ui.gui().canvas_size().x, c.canvas.x, 0.01f);
        EXPECT_NEAR(ui.gui().canvas_size().y, c.canvas.y, 0.01f);
        // The corner button is drawn in the window's corner and a press there, in window
        // pixels, reaches it.
        const Rect2 r = b->get_global_rect();
        // The 10 px offset is in canvas units and scales too: at 0.75 the edge is at 1270 * 0.75 =
        // 952.5, which is 960 - 7.5.
        EXPECT_NEAR(r.end().x * c.scale, c.window.x - 10 * c.scale, 0.05f);
        EXPECT_NEAR(r.end().y * c.scale, c.window.y - 10 * c.scale, 0.05f);
        const int before = presses;
        MouseButtonEvent e;
        // The event goes to the GUI directly, so the test turns the canvas point into window
        // pixels itself.
        e.position = (r.position + r.size * 0.5f) * c.scale;
        e.button = 1;
        e.pressed = true;
        ui.gui().input(e);
        e.pressed = false;
        ui.gui().input(e);
        EXPECT_EQ(presses, before + 1);
    }
}

TEST_F(LayoutTest, TheCanvasTellsEverySizeChangeAndOnlyThose) {
    std::vector<glm::vec2> told;
    ui.gui().canvas_resized.connect([&told](glm::vec2 size) { told.push_back(size); });
    ui.gui().set_viewport_size({1280, 420});  // a plain window resize, scale 1
    ui.gui().set_viewport_size({1280, 420});
    ui.gui().set_base_size({1280, 720});      // the fit scales 420 up to 720
    ui.gui().set_viewport_size({2560, 840});  // twice the size: the same canvas
    ui.gui().set_ui_scale(2.0f);
    // Five calls, three reports: the repeated size and the doubled window leave the canvas as it
    // was.
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0], glm::vec2(1280, 420));
    // The fit scales by 420 / 720, so the canvas is about 2194.29 wide; doubling the user scale
    // then halves both sides.
    EXPECT_NEAR(told[1].x, 1280 * 720 / 420.0f, 0.01f);
    EXPECT_FLOAT_EQ(told[1].y, 720);
    EXPECT_NEAR(told[2].x, 1280 * 360 / 420.0f, 0.01f);
    EXPECT_FLOAT_EQ(told[2].y, 360);
}

TEST_F(LayoutTest, LabelsCutWithEllipsisAtTheWidthTheyGet) {
    auto* row = add<HBoxContainer>(screen);
    row->set_size({240, 30});
    auto* name = add<Label>(row, "Name", "一个非常非常长的宠物名字会被截断");
    name->set_text_overrun_behavior(OverrunBehavior::Ellipsis);
    name->set_h_size_flags(SIZE_EXPAND_FILL);
    auto* tail = add<Label>(row, "Lv", "Lv.30");
    layout();
    // The tail keeps its place at the row's right edge: the long name is cut instead of pushing it
    // out.
    EXPECT_EQ(tail->get_rect().end().x, 240);
    const fonts::TextLayout& l = name->text_layout();
    ASSERT_FALSE(l.glyphs.empty());
    EXPECT_TRUE(l.truncated);
    EXPECT_EQ(l.glyphs.back().cp, U'…');
    EXPECT_LE(l.width, name->get_size().x + 0.5f);

    auto* body = add<Label>(screen, "Body", "第一句话很长很长很长很长。第二句话也很长很长很长。第三句话还是很长很长。");
    body->set_autowrap_mode(AutowrapMode::Word);
    body->set_max_lines_visible(2);
    body->set_text_overrun_behavior(OverrunBehavior::Ellipsis);
    body->set_custom_minimum_size({160, 0});
    body->set_position({0, 100});
    body->set_size({160, 0});
    layout();
    EXPECT_GT(body->get_line_count(), 2);
    // The full count still includes the lines that are cut off, while the visible count and the
    // height stop at two.
    EXPECT_EQ(body->get_visible_line_count(), 2);
    EXPECT_EQ(body->text_layout().glyphs.back().cp, U'…');
    const float line = fonts::FontLibrary::instance().metrics(body->font()).line_height;
    EXPECT_NEAR(body->get_size().y, std::ceil(2 * line), 1.0);
}
