/*
 * Drives the UI widgets through simulated mouse, touch, wheel, key and IME input and checks the
 * state, signals and draw lists that come out. A test builds controls under the root of a scene
 * tree, lets the driver step so that they are laid out, sends input at positions taken from the
 * controls, and reads the result. Signal handlers write into locals captured by reference, so a
 * test can check how often something fired as well as what it carried. Steps also sit between
 * freeing or hiding nodes and the checks that follow. The glyph library is the one thing shared
 * beyond a single test, since it is reached through a global instance.
 */
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <functional>
#include <vector>

#include "engine/core/utf8.h"
#include "engine/ui/test_driver.h"
#include "engine/ui/ui.h"

using namespace eng;
using namespace eng::ui;

namespace {

// Googletest builds a new fixture for each TEST_F, so a test starts with its own tree. The order
// of the two members matters: `ui` is constructed from `tree`, so `tree` has to be declared first,
// and it is then also destroyed last.
struct WidgetTest : ::testing::Test {
    SceneTree tree;
    UiDriver ui{tree};
    // Passes its arguments on to make_child on the root. The tests never delete the pointer they
    // get; a test that drops a node early calls queue_free and then steps the driver.
    template <class T, class... A>
    T* add(A&&... args) {
        return tree.root()->make_child<T>(std::forward<A>(args)...);
    }
};

// Flattens parsed rich text into one string so that a whole parse can be compared at once. A span
// becomes its text in parentheses followed by its marks in a fixed order: bold, colour, size,
// link. Bold 名 in #ffd94d reads `(名 b #ffd94d)`. The expected strings below depend on that order
// and on the single spaces.
std::string spans_of(const RichText& rt) {
    std::string out;
    for (const RichSpan& s : rt.spans) {
        out += "(" + s.text;
        if (s.bold) out += " b";
        // The hex text comes without its leading mark and in lower case, so `#FFD15C` in the
        // markup is expected back as `#ffd15c`.
        if (s.has_color) out += " #" + color_to_hex(s.color);
        if (s.font_size) out += " " + std::to_string(s.font_size);
        // A span holds an index into the links of the whole text, not the target itself; a
        // negative index means the span is no link.
        if (s.link >= 0) out += " ->" + rt.links[size_t(s.link)];
        out += ")";
    }
    return out;
}

}  // namespace

TEST(RichTextParse, TheGamesSubset) {
    struct Case {
        const char* markup;
        const char* spans;
    };
    // Span borders matter as much as styles. Unstyled text between two tags is a span of its own,
    // even when it is two spaces, and a line break after a closing tag belongs to the span that
    // follows. Tags that are not recognised stay inside the surrounding text and do not split it.
    const Case cases[] = {
        {"[b]【用户协议（摘要）】[/b]\n正文", "(【用户协议（摘要）】 b)(\n正文)"},
        {"[color=#FFD15C]金[/color][color=#4ade80]绿[/color]", "(金 #ffd15c)(绿 #4ade80)"},
        {"[b][color=#ffd94d]名[/color][/b]  [color=#a8b3c7]Lv.3[/color]", "(名 b #ffd94d)(  )(Lv.3 #a8b3c7)"},
        {"[font_size=20]大[/font_size]小", "(大 20)(小)"},
        {"最新版：[url]https://a.example/p[/url]", "(最新版：)(https://a.example/p ->https://a.example/p)"},
        {"[url=适龄提示说明]查看[/url]", "(查看 ->适龄提示说明)"},
        // What is not markup stays as written.
        {"[x]甲[/x] [color=nope]乙[/color] 丙[/b]", "([x]甲[/x] [color=nope]乙[/color] 丙[/b])"},
        {"未闭合[b]粗", "(未闭合)(粗 b)"},
        {"[color=#ff4d4f]↓[/color] 数组[0]", "(↓ #ff4d4f)( 数组[0])"},
    };
    for (const Case& c : cases) EXPECT_EQ(spans_of(parse_rich_text(c.markup)), c.spans) << c.markup;
    // plain() joins the span texts and leaves the markup out.
    EXPECT_EQ(parse_rich_text("[b]甲[/b][color=#fff]乙[/color]").plain(), "甲乙");
}

TEST_F(WidgetTest, RichTextFitsItsContentAndClicksLinks) {
    auto* box = add<VBoxContainer>();
    // Only the width is given. The box hands its 300 px to the labels, which wrap at that width,
    // and the heights then come from their content.
    box->set_size({300, 0});
    auto* rt = box->make_child<RichTextLabel>("Summary");
    rt->set_fit_content(true);
    rt->set_font_size(15, 16);
    rt->set_text("[b]标题[/b]\n一段较长的说明文字，会在三百像素的宽度里折成好几行。最新版：[url]https://x.example/privacy[/url]");
    ui.step();
    EXPECT_GE(rt->get_line_count(), 3);
    // The control takes the content height rounded up to a whole pixel, hence the ceil.
    EXPECT_NEAR(rt->get_size().y, std::ceil(rt->get_content_height()), 1.0);
    std::vector<std::string> clicked;
    rt->meta_clicked.connect([&](const std::string& m) { clicked.push_back(m); });
    // Click the last glyph, which is part of the link.
    const fonts::TextLayout& l = rt->text_layout();
    const fonts::PlacedGlyph& g = l.glyphs.back();
    // Half an advance to the right of the glyph's origin and 4 px above its baseline is a point on
    // the glyph. Layout coordinates can be added straight to the control's position here because
    // this label has no style with margins.
    glm::vec2 p = rt->get_global_position() + glm::vec2(g.x + g.advance / 2, g.baseline - 4);
    ui.mouse_button(p, 1, true);
    ui.mouse_button(p, 1, false);
    EXPECT_EQ(clicked, std::vector<std::string>{"https://x.example/privacy"});
    // Near the top left corner lies the title, which is not a link, so the count has to stay at
    // one.
    ui.mouse_button(rt->get_global_position() + glm::vec2(2, 4), 1, true);
    ui.mouse_button(rt->get_global_position() + glm::vec2(2, 4), 1, false);
    EXPECT_EQ(clicked.size(), 1u);

    // Inside a framed style the text keeps to the content margins, for size, drawing and links.
    auto* framed = box->make_child<RichTextLabel>("Framed");
    // The last two numbers are the content margins, 12 at the sides and 10 above and below. The
    // sums further down rest on them.
    framed->add_theme_stylebox_override("normal", make_flat_style(Color(0, 0, 0, 0.5f), 6, 2, Color(1), 12, 10));
    framed->set_fit_content(true);
    framed->set_text("[url=codex]图鉴[/url]里记着每一种怪物的习性、出没之处和掉落的物品，翻开看看吧。");
    ui.step();
    // Two side margins of 12 leave 300 - 24 = 276 px for a line; the half pixel is rounding slack.
    EXPECT_LE(framed->text_layout().width, 300 - 24 + 0.5f);
    // The height is the content plus the margins above and below, 2 * 10.
    EXPECT_NEAR(framed->get_size().y, std::ceil(framed->get_content_height()) + 20, 1.0);
    const fonts::PlacedGlyph& first = framed->text_layout().glyphs.front();
    // Glyph positions are relative to the content area, so the margins 12 and 10 have to be added
    // before the press lands on the link's first glyph.
    glm::vec2 at = framed->get_global_position() + glm::vec2(12 + first.x + first.advance / 2, 10 + first.baseline - 4);
    framed->meta_clicked.connect([&](const std::string& m) { clicked.push_back(m); });
    ui.mouse_button(at, 1, true);
    ui.mouse_button(at, 1, false);
    EXPECT_EQ(clicked.back(), "codex");

    auto* scroller = add<RichTextLabel>("Body");
    // A fixed height of 60 with twenty lines of text leaves something to scroll.
    scroller->set_size({200, 60});
    std::string many;
    for (int i = 0; i < 20; ++i) many += "第" + std::to_string(i) + "行\n";
    scroller->set_text(many);
    ui.step();
    scroller->scroll_to_line(5);
    EXPECT_NEAR(scroller->get_v_scroll(), scroller->text_layout().lines[5].top, 0.01);
    // A line past the end is not an error: the scroll stops where the last 60 px of the content
    // fill the control.
    scroller->scroll_to_line(999);
    EXPECT_NEAR(scroller->get_v_scroll(), scroller->get_content_height() - 60, 0.5);
}

TEST_F(WidgetTest, LineEditCountsCharactersPastesAndSubmits) {
    auto* e = add<LineEdit>("Name");
    e->set_size({300, 40});
    e->placeholder_text = "输入名字";
    e->set_max_length(12);
    std::vector<std::string> changes, rejected, submitted;
    e->text_changed.connect([&](const std::string& t) { changes.push_back(t); });
    e->text_change_rejected.connect([&](const std::string& t) { rejected.push_back(t); });
    e->text_submitted.connect([&](const std::string& t) { submitted.push_back(t); });
    ui.step();
    EXPECT_EQ(ui.find("输入名字"), nullptr);  // the placeholder is not the text
    EXPECT_TRUE(ui.click(e));
    EXPECT_TRUE(e->has_focus());
    ui.type("夜巡的旅人");
    EXPECT_EQ(e->get_text(), "夜巡的旅人");
    // Twelve characters, whatever their byte length.
    ui.type("一二三四五六七八");
    EXPECT_EQ(eng::utf8::length(e->get_text()), 12);
    EXPECT_EQ(e->get_text(), "夜巡的旅人一二三四五六七");
    // Five characters were there, so seven of the eight fit under the limit of 12. The signal
    // carries only the part that was refused, not the whole input.
    EXPECT_EQ(rejected, std::vector<std::string>{"八"});
    // With everything selected, the paste replaces the text instead of running into the length
    // limit.
    e->select_all();
    ui.gui().set_clipboard("新名字\n");
    ui.key(SDLK_v, true);
    // The line break at the end of the clipboard text is dropped, as the field holds a single
    // line.
    EXPECT_EQ(e->get_text(), "新名字");
    ui.key(SDLK_BACKSPACE);
    EXPECT_EQ(e->get_text(), "新名");
    ui.key(SDLK_RETURN);
    EXPECT_EQ(submitted, std::vector<std::string>{"新名"});
    EXPECT_EQ(changes.back(), "新名");
    // Programmatic text is cut too, and does not signal.
    size_t n = changes.size();
    e->set_text("abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(e->get_text(), "abcdefghijkl");
    EXPECT_EQ(changes.size(), n);
}

TEST_F(WidgetTest, LineEditImeCompositionAndTextInputFollowsFocus) {
    std::vector<bool> text_input;
    ui.gui().text_input_hook = [&](bool on, Rect2) { text_input.push_back(on); };
    auto* e = add<LineEdit>("Code");
    e->set_size({300, 40});
    // The button sits at the right end of the field; the presses at the end of the test land 8 px
    // in from the right edge and half way down the 40 px height.
    e->clear_button_enabled = true;
    auto* other = add<Button>("Other", "别处");
    other->set_position({0, 100});
    other->set_size({100, 40});
    ui.click(e);
    ui.step();
    ui.compose("ye");
    // Text still being composed is kept apart from the field's text until it is committed by
    // typing.
    EXPECT_EQ(e->get_composition(), "ye");
    EXPECT_EQ(e->get_text(), "");
    ui.type("夜");
    EXPECT_EQ(e->get_composition(), "");
    EXPECT_EQ(e->get_text(), "夜");
    ui.click(other);
    ui.step();
    EXPECT_FALSE(e->has_focus());
    // One switch on and one switch off are expected, so composing and typing in between must not
    // call the hook again. The extra parentheses keep the comma inside the braces from splitting
    // the macro's arguments.
    EXPECT_EQ(text_input, (std::vector<bool>{true, false}));
    // The clear button empties the field.
    ui.mouse_button(e->get_global_rect().end() - glm::vec2(8, 20), 1, true);
    ui.mouse_button(e->get_global_rect().end() - glm::vec2(8, 20), 1, false);
    EXPECT_EQ(e->get_text(), "");
}

// A field in a dialog over a dimmed view, as the game's screens stand them: every way out of
// the field gives the keys back to the game, and a letter typed after it lands nowhere.
TEST_F(WidgetTest, EveryWayOutOfAFieldGivesTheKeysBack) {
    struct Way {
        const char* name;
        // The nodes are passed in at the call because they do not exist yet when the table is
        // built; each way gets a newly made set.
        std::function<void(LineEdit*, Control* dialog, Control* dimmer)> leave;
    };
    const std::vector<Way> ways = {
        {"Enter", [&](LineEdit*, Control*, Control*) { ui.key(SDLK_RETURN); }},
        {"keypad Enter", [&](LineEdit*, Control*, Control*) { ui.key(SDLK_KP_ENTER); }},
        {"Escape", [&](LineEdit*, Control*, Control*) { ui.key(SDLK_ESCAPE); }},
        {"a press on the dialog's empty area",
         [&](LineEdit*, Control* dialog, Control*) { ui.click(dialog); }},
        {"a press on the dimmer",
         [&](LineEdit*, Control*, Control*) {
             // The dialog covers x 400 to 800 and y 200 to 400, so this point is on the full-size
             // dimmer alone.
             ui.mouse_button({20, 20}, 1, true);
             ui.mouse_button({20, 20}, 1, false);
         }},
        {"a touch on the dimmer",
         [&](LineEdit*, Control*, Control*) {
             ui.touch({20, 700}, true);
             ui.touch({20, 700}, false);
         }},
        {"a press on a button that keeps no focus",
         [&](LineEdit*, Control* dialog, Control*) { ui.click(dynamic_cast<Control*>(dialog->find_child("Ok", true))); }},
        {"its dialog hidden", [&](LineEdit*, Control* dialog, Control*) { dialog->hide(); }},
        {"the field freed", [&](LineEdit* field, Control*, Control*) { field->queue_free(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Each way gets its own screen, so whatever state one leaves behind is not carried into
        // the next.
        auto* layer = add<CanvasLayer>("Screen", 10);
        auto* dimmer = layer->make_child<ColorRect>("Dimmer", Color{0, 0, 0, 0.45f});
        dimmer->set_full_rect();
        dimmer->mouse_filter = MouseFilter::Stop;
        auto* dialog = layer->make_child<Panel>("Dialog");
        dialog->set_position({400, 200});
        dialog->set_size({400, 200});
        dialog->mouse_filter = MouseFilter::Stop;
        auto* field = dialog->make_child<LineEdit>("Field");
        // The field ends at y 60 and the button covers only x 20 to 120 from y 120 on, which
        // leaves the middle of the dialog empty for the press on its empty area.
        field->set_position({20, 20});
        field->set_size({300, 40});
        auto* ok = dialog->make_child<Button>("Ok", "确认");
        ok->set_position({20, 120});
        ok->set_size({100, 40});
        // Since the button does not take the focus, the field cannot rely on losing it to another
        // control; the press itself has to end the editing.
        ok->focus_mode = FocusMode::None;
        ui.step();
        ASSERT_TRUE(ui.click(field));
        ui.type("小屋");
        // Checks the starting point: without the field holding the keys, the checks after leaving
        // it would pass for nothing.
        ASSERT_EQ(ui.gui().text_field(), field);

        // After the step that follows, the raw `field` pointer may point to a freed node. The
        // reference gives null in that case and is the only way the field is reached from there
        // on.
        const eng::NodeRef<LineEdit> kept(field);  // one way frees it
        way.leave(field, dialog, dimmer);
        ui.step();
        EXPECT_EQ(ui.gui().text_field(), nullptr);
        EXPECT_FALSE(tree.text_holds_keys());
        // When the field is gone there is no text left to compare; the two checks above still
        // cover that way.
        if (LineEdit* still = kept.get()) {
            ui.type("i");
            EXPECT_EQ(still->get_text(), "小屋") << "a letter typed after the field was left";
        }
        // The step carries out the queued free, so the old dimmer does not cover the next round's
        // dialog.
        layer->queue_free();
        ui.step();
    }
}

// The field's edit menu: Escape closes it and the field keeps the keys; a press on the field
// while it is open closes it and still reaches the field, so the next letter lands there.
TEST_F(WidgetTest, AFieldsPopupClosesWithoutTakingItsKeys) {
    auto* field = add<LineEdit>("Field");
    field->set_position({100, 100});
    field->set_size({300, 40});
    // The menu is a child of the field, and opening it must not count as leaving the field.
    auto* menu = field->make_child<PopupMenu>("Menu");
    menu->add_item("粘贴");
    ui.step();
    ASSERT_TRUE(ui.click(field));
    ui.type("礼包");

    menu->popup({100, 150});
    ui.step();
    ui.key(SDLK_ESCAPE);
    ui.step();
    EXPECT_FALSE(menu->is_open());
    EXPECT_EQ(ui.gui().text_field(), field) << "Escape closed the menu only";
    ui.type("码");
    EXPECT_EQ(field->get_text(), "礼包码");

    menu->popup({100, 150});
    ui.step_seconds(0.5);
    // The point is 2 px inside the field's left edge and half way down it, while the menu opened
    // at y 150, below the field. The press is therefore outside the menu and, on the field, before
    // the first character.
    ui.mouse_button({102, 120}, 1, true);
    ui.mouse_button({102, 120}, 1, false);
    EXPECT_FALSE(menu->is_open());
    EXPECT_EQ(field->get_caret_column(), 0) << "the press at the field's start placed the caret there";
    ui.type("新");
    EXPECT_EQ(field->get_text(), "新礼包码");

    // A press elsewhere closes the menu and leaves the field as well.
    menu->popup({100, 150});
    ui.step();
    // Outside both the menu and the field, which ends at (400, 140).
    ui.mouse_button({900, 600}, 1, true);
    ui.mouse_button({900, 600}, 1, false);
    EXPECT_FALSE(menu->is_open());
    EXPECT_EQ(ui.gui().text_field(), nullptr);
}

// A field for a number refuses every other character, typed or pasted.
TEST_F(WidgetTest, ADigitsOnlyFieldTakesDigitsAlone) {
    auto* e = add<LineEdit>("Price");
    e->set_size({300, 40});
    e->digits_only = true;
    e->set_max_length(4);
    ui.step();
    ASSERT_TRUE(ui.click(e));
    // The full-width ２ is refused along with the letter and the dash, so only the ASCII digits 1
    // and 3 get in.
    ui.type("1a２-3");
    EXPECT_EQ(e->get_text(), "13");
    // The digits in the clipboard are 4, 5 and 6. The field already holds two of its four
    // characters, so 45 is taken and 6 is cut: 1345.
    ui.gui().set_clipboard("x45 6");
    e->paste();
    EXPECT_EQ(e->get_text(), "1345");
    ui.compose("ba");
    EXPECT_EQ(e->get_composition(), "") << "no letters shown while composing either";
}

TEST_F(WidgetTest, SliderValueWithoutSignalAndWhileDragging) {
    auto* s = add<HSlider>("Volume");
    s->set_size({216, 24});
    s->set_min(0);
    s->set_max(1);
    s->set_step(0.05);
    std::vector<double> values;
    s->value_changed.connect([&](double v) { values.push_back(v); });
    s->set_value_no_signal(0.8);
    EXPECT_DOUBLE_EQ(s->get_value(), 0.8);
    EXPECT_TRUE(values.empty());
    // Setting the value the slider already has is no change and sends nothing, even through the
    // signalling setter.
    s->set_value(0.8);
    EXPECT_TRUE(values.empty());
    s->set_value(0.333);
    ASSERT_EQ(values.size(), 1u);
    // 0.333 is 6.66 steps of 0.05, which rounds to 7 steps, or 0.35. The signal carries the
    // rounded value, not the one asked for.
    EXPECT_NEAR(values[0], 0.35, 1e-9);
    s->set_value(7);
    // Values beyond the maximum are clamped to it.
    EXPECT_DOUBLE_EQ(s->get_value(), 1.0);
    // Drops the values sent so far, so that the count below is the drag's alone.
    values.clear();
    bool ended_changed = false;
    s->drag_ended.connect([&](bool changed) { ended_changed = changed; });
    // Drag from the left end to the middle: values arrive during the drag.
    glm::vec2 left = s->get_global_position() + glm::vec2(8, 12);
    // Starting 8 px from the left end and moving 100 px ends at x 108, the middle of the 216 px
    // control.
    ui.drag_by(left, {100, 0}, false, 4);
    EXPECT_GE(values.size(), 3u);
    // The tolerance is one step of 0.05 and a little more, because the value snaps to a step near
    // the middle.
    EXPECT_NEAR(s->get_value(), 0.5, 0.051);
    EXPECT_TRUE(ended_changed);
}

TEST_F(WidgetTest, ScrollContainerSwipesThroughPassingChildrenAndSignals) {
    auto* sc = add<ScrollContainer>("Strip");
    sc->set_size({400, 200});
    sc->vertical_scroll_mode = ScrollMode::Disabled;
    auto* row = sc->make_child<HBoxContainer>("Row");
    row->set_separation(24);
    std::vector<Control*> cards;
    for (int i = 0; i < 6; ++i) {
        auto* slot = row->make_child<Control>("Slot" + std::to_string(i));
        slot->set_custom_minimum_size({230, 180});
        // Pass lets a touch that begins on a slot reach the container, which can then turn it into
        // a swipe. The end of the test switches one slot to Stop to show the difference.
        slot->mouse_filter = MouseFilter::Pass;
        cards.push_back(slot);
    }
    ui.step();
    // Six slots of 230 and five gaps of 24 make 1500 px of content, and 400 of it are visible, so
    // the scroll ends at 1100.
    EXPECT_EQ(sc->get_h_scroll_max(), 6 * 230 + 5 * 24 - 400);
    EXPECT_TRUE(sc->is_h_bar_visible());
    int started = 0, ended = 0;
    sc->scroll_started.connect([&] { ++started; });
    sc->scroll_ended.connect([&] { ++ended; });
    // The finger moves left and the content follows it, so a drag of -150 raises the scroll offset
    // by 150.
    ui.drag_by(ui.centre_of(cards[0]), {-150, 0}, true, 5);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_NEAR(sc->get_h_scroll(), 150, 0.01);
    // The mouse does not swipe by default; the wheel scrolls.
    ui.drag_by(ui.centre_of(cards[1]), {-100, 0}, false, 5);
    EXPECT_NEAR(sc->get_h_scroll(), 150, 0.01);
    ui.wheel(sc, -1);
    EXPECT_NEAR(sc->get_h_scroll(), 150 + ScrollContainer::WHEEL_STEP_PX, 0.01);
    sc->set_h_scroll(1e6);
    EXPECT_EQ(sc->get_h_scroll(), sc->get_h_scroll_max());
    // A child that stops input keeps the swipe to itself.
    cards[2]->mouse_filter = MouseFilter::Stop;
    // A slot and its gap take 230 + 24 = 254 px, so this offset brings the third slot to the left
    // edge, where the drag can start on it.
    sc->set_h_scroll(254 * 2);
    ui.step();
    float before = sc->get_h_scroll();
    ui.drag_by(ui.centre_of(cards[2]), {-60, 0}, true, 3);
    EXPECT_EQ(sc->get_h_scroll(), before);
}

// A wheel over a list of sliders scrolls the list; the slider under the pointer takes the
// wheel only once it holds the focus, and a wheel nobody takes never reaches the world.
TEST_F(WidgetTest, TheWheelScrollsAListAndTurnsOnlyAFocusedSlider) {
    auto* sc = add<ScrollContainer>("Settings");
    sc->set_size({300, 200});
    auto* column = sc->make_child<VBoxContainer>("Column");
    std::vector<HSlider*> sliders;
    for (int i = 0; i < 8; ++i) {
        auto* s = column->make_child<HSlider>("Slider" + std::to_string(i));
        // Eight rows of 60 px in a view of 200 px make the list longer than the view; the
        // assertion below checks that.
        s->set_custom_minimum_size({280, 60});
        s->set_max(1.0);
        s->set_step(0.01);
        s->set_value(0.8);
        sliders.push_back(s);
    }
    ui.step();
    ASSERT_GT(sc->get_v_scroll_max(), 0);

    // Stands in for the game world behind the UI: it counts the wheel events that no control has
    // taken. The inherited constructors let make_child build it with a name.
    struct Seen : Node {
        using Node::Node;
        int wheels = 0;
        void _unhandled_input(InputEvent& e) override { wheels += e.kind == InputEvent::Kind::MouseWheel; }
    };
    auto* world = add<Seen>("World");

    ui.wheel(sliders[1], -1);
    EXPECT_NEAR(sc->get_v_scroll(), ScrollContainer::WHEEL_STEP_PX, 0.01) << "the list scrolls";
    for (HSlider* s : sliders) EXPECT_DOUBLE_EQ(s->get_value(), 0.8) << s->name();

    // Back at the top the list could scroll down again, so an offset that stays at 0 shows the
    // focused slider kept the wheel for itself.
    sc->set_v_scroll(0);
    ui.step();
    ui.focus(sliders[1]);
    ui.wheel(sliders[1], -1);
    // One notch down is one step of 0.01, from 0.8 to 0.79.
    EXPECT_NEAR(sliders[1]->get_value(), 0.79, 1e-9) << "a picked slider turns";
    EXPECT_EQ(sc->get_v_scroll(), 0.0f);

    // At the end of the list the wheel scrolls nothing, and still stays in the screen.
    ui.gui().set_focus(nullptr);
    sc->set_v_scroll(1e6);
    ui.step();
    ui.wheel(sliders[7], -1);
    // The count runs over the whole test, so this covers the two earlier wheels as well as the one
    // at the end of the list.
    EXPECT_EQ(world->wheels, 0);
}

TEST_F(WidgetTest, SwipeFollowsTheFingerOnAScaledScreenAndClicksNothing) {
    // A phone window twice the design size: the canvas is scaled by 2.
    ui.gui().set_base_size({1280, 720});
    // Twice the base size in both directions gives a scale of 2, which is asserted once the layout
    // has run.
    ui.gui().set_viewport_size({2560, 1440});
    auto* sc = add<ScrollContainer>("List");
    sc->set_size({400, 300});
    sc->horizontal_scroll_mode = ScrollMode::Disabled;
    auto* col = sc->make_child<VBoxContainer>("Column");
    std::vector<Button*> rows;
    int clicks = 0;
    for (int i = 0; i < 10; ++i) {
        auto* b = col->make_child<Button>("Row" + std::to_string(i), "物品" + std::to_string(i));
        b->set_custom_minimum_size({0, 80});
        // With Pass a swipe can begin on a row and still move the list, while a tap that does not
        // move still presses the row.
        b->mouse_filter = MouseFilter::Pass;
        b->pressed.connect([&] { ++clicks; });
        rows.push_back(b);
    }
    ui.step();
    ASSERT_FLOAT_EQ(ui.gui().ui_scale(), 2.0f);
    // The drag and the scroll offset are both in canvas units, so 120 must give 120; applying the
    // scale of 2 once more on either side would show here.
    ui.drag_by(ui.centre_of(rows[2]), {0, -120}, true, 6);
    EXPECT_NEAR(sc->get_v_scroll(), 120, 0.01);  // the content moved as far as the finger
    EXPECT_EQ(clicks, 0);                        // the row under the lifted finger did not fire
    EXPECT_TRUE(ui.tap(rows[3]));
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTest, OptionButtonPopupPicksItemsAndClosesOnOutsidePress) {
    auto* opt = add<OptionButton>("Quality");
    opt->set_position({100, 100});
    opt->add_item("低", 0);
    opt->add_item("中", 1);
    opt->add_item("高", 2);
    opt->set_item_disabled(2, true);
    opt->select(1);
    std::vector<int> picked;
    // Connected after select(1), so the list holds only what is picked in the popup.
    opt->item_selected.connect([&](int i) { picked.push_back(i); });
    ui.step();
    EXPECT_EQ(opt->get_text(), "中");
    ui.click(opt);
    ASSERT_TRUE(opt->get_popup()->is_open());
    PopupMenu* pm = opt->get_popup();
    EXPECT_GE(pm->get_size().x, opt->get_size().x);
    ui.step();
    // Takes the popup as three rows of equal height and returns the middle of row i: for i = 2
    // that is 2.5 rows down. The rectangle is read again at each call.
    auto item_centre = [&](int i) {
        Rect2 r = pm->get_global_rect();
        float h = r.size.y / 3;
        return glm::vec2(r.center().x, r.position.y + h * (float(i) + 0.5f));
    };
    ui.mouse_button(item_centre(2), 1, true);  // disabled: nothing
    ui.mouse_button(item_centre(2), 1, false);
    EXPECT_TRUE(pm->is_open());
    ui.mouse_button(item_centre(0), 1, true);
    ui.mouse_button(item_centre(0), 1, false);
    EXPECT_FALSE(pm->is_open());
    EXPECT_EQ(picked, std::vector<int>{0});
    EXPECT_EQ(opt->get_selected_id(), 0);
    // A press outside closes it and does nothing else.
    auto* under = add<Button>("Under", "下面");
    under->set_position({600, 600});
    under->set_size({100, 40});
    int under_presses = 0;
    under->pressed.connect([&] { ++under_presses; });
    ui.click(opt);
    EXPECT_TRUE(pm->is_open());
    // The press is used up by closing the popup, so the button under the pointer is not pressed.
    ui.click(under);
    EXPECT_FALSE(pm->is_open());
    EXPECT_EQ(under_presses, 0);
}

TEST_F(WidgetTest, ModalDialogsStackAndSwallowWhatLiesBeneath) {
    auto* home = add<Button>("Continue", "继续游戏");
    home->set_position({20, 20});
    home->set_size({260, 58});
    int home_presses = 0;
    home->pressed.connect([&] { ++home_presses; });
    auto* first = add<ModalDialog>("OverwriteDialog", 0.55f, glm::vec2(440, 190), 16);
    auto* title = first->content()->make_child<Label>("Title", "已有存档");
    title->set_font_size(24);
    auto* cancel = first->content()->make_child<Button>("Cancel", "取消");
    int cancels = 0;
    cancel->pressed.connect([&] { ++cancels; });
    ui.step();
    // click() reports whether the control got the press; under the dialog it does not.
    EXPECT_FALSE(ui.click(home));
    EXPECT_EQ(home_presses, 0);
    // Added later, the second dialog lies over the first, whose own button is now out of reach
    // too.
    auto* second = add<ModalDialog>("LegalOverlay", 0.94f, glm::vec2(720, 0), 12);
    auto* close = second->content()->make_child<Button>("Close", "关 闭");
    close->pressed.connect([second] { second->close(); });
    ui.step();
    EXPECT_FALSE(ui.click(cancel));
    EXPECT_EQ(cancels, 0);
    EXPECT_TRUE(ui.click("关 闭"));
    ui.step();
    EXPECT_FALSE(ui.shows("LegalOverlay"));
    // With the upper dialog closed, the first one takes input again.
    EXPECT_TRUE(ui.click(cancel));
    EXPECT_EQ(cancels, 1);
    EXPECT_GE(first->panel()->get_size().x, 440);
}

TEST_F(WidgetTest, KeysDoNotReachControlsBeneathAModalDialog) {
    auto* home = add<Button>("NewGame", "新游戏");
    home->set_position({20, 20});
    home->set_size({260, 58});
    int home_presses = 0;
    home->pressed.connect([&] { ++home_presses; });
    // The focus is on the covered button before the dialog opens. If focus alone decided where
    // keys go, Return would start a new game through the dialog.
    ui.focus(home);
    auto* dialog = add<ModalDialog>("OverwriteDialog");
    auto* ok = dialog->content()->make_child<Button>("Confirm", "确定");
    int oks = 0;
    ok->pressed.connect([&] { ++oks; });
    ui.step();
    ui.key(SDLK_RETURN);
    EXPECT_EQ(home_presses, 0);
    // Tab walks only the dialog's controls.
    ui.key(SDLK_TAB);
    EXPECT_TRUE(ok->has_focus());
    // The dialog has a single control that takes focus, so the walk comes round to it again
    // instead of stepping out to the button beneath.
    ui.key(SDLK_TAB);
    EXPECT_TRUE(ok->has_focus());
    ui.key(SDLK_RETURN);
    EXPECT_EQ(oks, 1);
    dialog->close();
    ui.step();
    // The focus is set again by hand, so the test does not depend on where closing the dialog
    // leaves it.
    ui.focus(home);
    ui.key(SDLK_RETURN);
    EXPECT_EQ(home_presses, 1);
}

TEST_F(WidgetTest, CustomDrawingRunsOnDemandAndModulatesAndClips) {
    auto* parent = add<Control>("Clip");
    parent->set_position({10, 10});
    parent->set_size({50, 50});
    parent->clip_contents = true;
    parent->modulate = Color(1, 1, 1, 0.5f);
    auto* c = parent->make_child<Control>("Drawn");
    // Larger than its clipping parent on purpose: the clip rectangle has to come from the parent's
    // 50 by 50, not from what is drawn.
    c->set_size({100, 100});
    int draws = 0;
    // The function records into a canvas and the recording is reused, so the counter tells
    // recordings apart from draw list builds.
    c->draw_fn = [&](Canvas& cv) {
        ++draws;
        cv.draw_rect(Rect2(0, 0, 100, 100), Color(1, 0, 0, 1));
        cv.draw_circle({50, 50}, 20, Color(0, 1, 0, 1));
        cv.draw_arc({50, 50}, 30, 0, 3.14f, 16, Color(1), 2, true);
        // The fourth point pulls the lower edge inwards, so the polygon is concave and a plain fan
        // from an arbitrary corner would not do.
        cv.draw_colored_polygon({{0, 0}, {40, 0}, {40, 40}, {20, 10}, {0, 40}}, Color(0, 0, 1, 1));
    };
    DrawList list;
    ui.gui().build_draw_list(list);
    ui.gui().build_draw_list(list);
    EXPECT_EQ(draws, 1);
    ASSERT_FALSE(list.commands.empty());
    EXPECT_EQ(list.commands.back().clip, Rect2(10, 10, 50, 50));
    // The parent's modulate multiplies into the child's colours: an alpha of 1 times 0.5.
    EXPECT_FLOAT_EQ(list.vertices.front().color.a, 0.5f);
    // The rectangle begins at the child's origin, which the parent's position moves to (10, 10).
    EXPECT_EQ(list.vertices.front().pos, glm::vec2(10, 10));
    // Without this request a further build would go on using the stored recording, as the second
    // build above did.
    c->queue_redraw();
    ui.gui().build_draw_list(list);
    EXPECT_EQ(draws, 2);
    // The UI scale multiplies everything into window pixels.
    ui.gui().set_ui_scale(2);
    ui.gui().build_draw_list(list);
    // Position and size of the clip both double, from (10, 10, 50, 50).
    EXPECT_EQ(list.commands.back().clip, Rect2(20, 20, 100, 100));
}

TEST_F(WidgetTest, TextUnderAScaledControlIsRasterisedAtItsSizeOnScreen) {
    // A card shown at 0.6 and at full size, with the same name on it.
    auto glyph_quads = [&](float scale) {
        auto* card = add<Control>("Card");
        // The fractional position is deliberate: quads on whole pixels can then only come from
        // snapping, not from a tidy layout.
        card->set_position({100.3f, 40.7f});
        card->set_size({230, 340});
        // Half the card's size, so scaling keeps its centre in place.
        card->pivot_offset = {115, 170};
        card->set_scale(glm::vec2(scale));
        auto* name = card->make_child<Label>("Name");
        name->set_text("王城剑士");
        name->set_font_size(19);
        name->set_size({200, 30});
        DrawList list;
        ui.gui().build_draw_list(list);
        std::vector<std::pair<Rect2, glm::vec2>> quads;  // on screen, and the texels they show
        // Texture coordinates are fractions of an atlas page; multiplied by the page size, their
        // differences become texels that compare with screen pixels.
        const float page = float(fonts::FontLibrary::ATLAS_PAGE_SIZE);
        // A quad is four vertices in a row, and the first and third are opposite corners, which is
        // enough for its rectangle. Nothing but the label draws here, so the list should hold one
        // quad for each of the four characters.
        for (size_t q = 0; q + 4 <= list.vertices.size(); q += 4) {
            const Vertex &a = list.vertices[q], &c = list.vertices[q + 2];
            quads.push_back({Rect2(a.pos, c.pos - a.pos), (c.uv - a.uv) * page});
        }
        // The card has to be gone before the next call, or its glyphs would be in that call's draw
        // list as well.
        card->queue_free();
        ui.step();
        return quads;
    };
    const auto full = glyph_quads(1.0f), small = glyph_quads(0.6f);
    ASSERT_EQ(full.size(), 4u);
    ASSERT_EQ(small.size(), 4u);
    float full_width = 0, small_width = 0;
    for (size_t i = 0; i < 4; ++i) {
        for (const auto& [rect, texels] : {full[i], small[i]}) {
            // A large glyph merely shrunk on screen would cover more texels than pixels; equal
            // sizes show it was rasterised for the scale in use.
            EXPECT_NEAR(rect.size.x, texels.x, 1e-3f) << "one texel per screen pixel, glyph " << i;
            EXPECT_NEAR(rect.size.y, texels.y, 1e-3f) << "glyph " << i;
            EXPECT_FLOAT_EQ(rect.position.x, std::round(rect.position.x)) << "on whole pixels, glyph " << i;
            EXPECT_FLOAT_EQ(rect.position.y, std::round(rect.position.y)) << "glyph " << i;
        }
        full_width += full[i].first.size.x;
        small_width += small[i].first.size.x;
    }
    EXPECT_NEAR(small_width, full_width * 0.6f, 4.0f) << "the small card's glyphs are drawn from a smaller font";
    EXPECT_NEAR(small[3].first.end().x - small[0].first.position.x,
                (full[3].first.end().x - full[0].first.position.x) * 0.6f, 3.0f) << "and laid out at that size";
}

TEST_F(WidgetTest, ViewportContainerDrawsItsViewOnlyWhileVisible) {
    auto* card = add<PanelContainer>("Card");
    card->set_custom_minimum_size({230, 340});
    auto* display = card->make_child<SubViewportContainer>("Preview3D");
    auto* vp = display->make_child<SubViewport>("World");
    vp->transparent_bg = true;
    ui.step();
    EXPECT_TRUE(vp->visible);
    // The view takes on the size the layout gave its container.
    EXPECT_EQ(vp->size, glm::ivec2(display->get_size()));
    display->hide();
    EXPECT_FALSE(vp->visible);
    display->show();
    // The container itself is shown again and only its ancestor is hidden, so the view has to
    // follow visibility through the whole chain, not the container's own flag.
    card->hide();
    ui.step();
    EXPECT_FALSE(vp->visible);
}

TEST_F(WidgetTest, ViewportContainerCanKeepItsViewSizeAndDrawItScaled) {
    // Stretched, the view follows the control; unstretched, the view's size is the least the
    // control takes; scaled, the view keeps its size while the control asks for nothing.
    struct Case {
        bool stretch, scale_view;
        glm::ivec2 view_after;
        glm::vec2 minimum;
    };
    // All four combinations of the two flags. Scaling decides the outcome whenever it is on: the
    // view stays at 384 by 384 and the control asks for no space, stretched or not.
    for (const Case& c : {Case{true, false, {300, 200}, {0, 0}}, Case{false, false, {384, 384}, {384, 384}},
                          Case{true, true, {384, 384}, {0, 0}}, Case{false, true, {384, 384}, {0, 0}}}) {
        auto* box = add<SubViewportContainer>("Preview");
        box->stretch = c.stretch;
        box->scale_view = c.scale_view;
        auto* vp = box->make_child<SubViewport>("World");
        vp->size = {384, 384};
        box->set_size({300, 200});
        ui.step();
        // The message prints both flags as digits, so `10` means stretched and not scaled.
        EXPECT_EQ(vp->size, c.view_after) << c.stretch << c.scale_view;
        EXPECT_EQ(box->get_combined_minimum_size(), c.minimum) << c.stretch << c.scale_view;
        box->queue_free();
        ui.step();
    }
}

TEST_F(WidgetTest, DrawingsRecordAgainWhenTheGlyphAtlasStartsOver) {
    auto* l = add<Label>("L", "夜巡手札");
    DrawList list;
    ui.gui().build_draw_list(list);
    EXPECT_EQ(l->draw_count(), 1);
    ui.gui().build_draw_list(list);
    EXPECT_EQ(l->draw_count(), 1);
    // Clearing the atlas makes the texture coordinates in the stored recording stale. No redraw is
    // requested here, so building the draw list has to notice the change by itself.
    fonts::FontLibrary::instance().clear_atlas();
    ui.gui().build_draw_list(list);
    EXPECT_EQ(l->draw_count(), 2);
    // The recording points at glyphs rasterised again: the quads sample inside the first page.
    ASSERT_FALSE(list.vertices.empty());
    for (const Vertex& v : list.vertices) EXPECT_LE(v.uv.x, 1.0f);
    // Asking for the glyph again gives one with a width, so the atlas is usable after the reset.
    EXPECT_GT(fonts::FontLibrary::instance().glyph(U'夜', {16, false}).w, 0);
}
