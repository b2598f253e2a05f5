#include <gtest/gtest.h>

#include <tuple>

#include "engine/core/utf8.h"
#include "engine/text/font.h"
#include "engine/text/text_layout.h"
#include "support/line_breaks.h"

using namespace eng::fonts;

namespace {

using testing_support::line_texts;

LayoutOptions wrapped(float width, Wrap wrap = Wrap::Word) {
    LayoutOptions o;
    o.width = width;
    o.wrap = wrap;
    return o;
}

}  // namespace

TEST(FontLibrary, FindsChineseAndTheGameSymbols) {
    FontLibrary& lib = FontLibrary::instance();
    ASSERT_TRUE(lib.has_cjk()) << "no CJK font installed (fonts-noto-cjk or fonts-wqy-microhei)";
    const FontSpec f{20, false};
    // Every symbol the game's texts use must get ink from some face of the chain.
    for (char32_t cp : std::u32string(U"中夜●◀▶×★🔒✕‹›↑↓…【】「」⌊⌋▸▾◂⚠✓│─→，。")) {
        const AtlasGlyph& g = lib.glyph(cp, f);
        EXPECT_GT(g.w * g.h, 0) << "no ink for U+" << std::hex << uint32_t(cp);
        EXPECT_GT(lib.advance(cp, f), 0) << std::hex << uint32_t(cp);
    }
    EXPECT_TRUE(lib.glyph(U'🔒', f).color);
    EXPECT_FALSE(lib.glyph(U'中', f).color);
    // An ideographic space is as wide as an ideograph and draws nothing.
    EXPECT_EQ(lib.glyph(0x3000, f).w, 0);
    EXPECT_NEAR(lib.advance(0x3000, f), lib.advance(U'中', f), 1.0f);
}

// Fonts found on the helper thread at start-up are the ones a first use would find, and
// they draw there: the library is handed over whole.
TEST(FontLibrary, DiscoveredInTheBackgroundLikeOnFirstUse) {
    FontLibrary::discover_in_background();
    FontLibrary::discover_in_background();  // a second start does nothing
    FontLibrary& lib = FontLibrary::instance();
    FontLibrary fresh;
    ASSERT_EQ(lib.face_count(), fresh.face_count());
    std::vector<std::pair<std::string, int>> shared, own;
    for (const FaceInfo& f : lib.faces()) shared.emplace_back(f.file, f.index);
    for (const FaceInfo& f : fresh.faces()) own.emplace_back(f.file, f.index);
    EXPECT_EQ(shared, own);
    const AtlasGlyph& g = lib.glyph(U'夜', {22, false});
    EXPECT_GT(g.w * g.h, 0);
    EXPECT_EQ(lib.advance(U'夜', {22, false}), fresh.advance(U'夜', {22, false}));
    EXPECT_EQ(&FontLibrary::instance(), &lib);
}

TEST(FontLibrary, OutlineAndBoldAreWiderThanPlain) {
    FontLibrary& lib = FontLibrary::instance();
    const AtlasGlyph plain = lib.glyph(U'夜', {24, false});
    const AtlasGlyph outlined = lib.glyph(U'夜', {24, false}, 2);
    const AtlasGlyph bold = lib.glyph(U'夜', {24, true});
    EXPECT_GE(outlined.w, plain.w + 3);
    EXPECT_GE(bold.w, plain.w);
    FontMetrics m = lib.metrics({24, false});
    EXPECT_GT(m.ascent, 15);
    EXPECT_GT(m.descent, 2);
    EXPECT_GE(m.line_height, m.ascent + m.descent);
}

TEST(TextLayout, BreaksChineseBetweenCharactersAndKeepsPunctuationOffLineStarts) {
    const FontSpec f{20, false};
    const float cw = FontLibrary::instance().advance(U'中', f);
    // Four ideographs fit per line; the comma may not start a line, so it pulls a character down with it.
    TextLayout l = layout("抵制不良游戏拒绝盗版", f, wrapped(cw * 4 + 1));
    EXPECT_EQ(line_texts(l), (std::vector<std::string>{"抵制不良", "游戏拒绝", "盗版"}));
    l = layout("抵制不良，游戏", f, wrapped(cw * 4 + 1));
    EXPECT_EQ(line_texts(l), (std::vector<std::string>{"抵制不", "良，游戏"}));
    // An opening bracket never ends a line, a closing one never starts one.
    l = layout("用户【协议】", f, wrapped(cw * 3 + 1));
    EXPECT_EQ(line_texts(l), (std::vector<std::string>{"用户", "【协", "议】"}));
}

// Both wraps (by word, and the character wrap most of the game's labels use) follow the rule,
// pulling a character down with a closer or pushing an opener down to the next line.
TEST(TextLayout, PunctuationKeepsToItsSideOfALineBreakInEitherWrap) {
    const FontSpec f{20, false};
    const float cw = FontLibrary::instance().advance(U'中', f);
    auto w = [&](std::string_view s) { return measure_width(s, f); };
    struct Case {
        const char* what;
        std::string text;
        float width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a comma pulls a character down", "抵制不良，游戏", cw * 4 + 1, {"抵制不", "良，游戏"}},
        {"a closing bracket pulls one down", "先去孵一只宠物）好", cw * 7 + 1, {"先去孵一只宠", "物）好"}},
        {"two closers in a row stay together", "他说好了。」走吧", cw * 5 + 1, {"他说好", "了。」走吧"}},
        {"an opening bracket goes down with its text", "只能靠复活药水（全体", cw * 8 + 1, {"只能靠复活药水", "（全体"}},
        {"an opening quote too", "他说“你好”", cw * 3 + 1, {"他说", "“你", "好”"}},
        {"an ASCII opener", "获得金币(100)", w("获得金币(") + 1, {"获得金币", "(100)"}},
        {"an ASCII comma", "获得金币,继续", cw * 4 + 1, {"获得金", "币,继续"}},
        {"mixed Latin", "使用 HP（生命）药水", w("使用 HP（") + 1, {"使用 HP", "（生命）", "药水"}},
        // A run with no allowed break still breaks where the line is full: nothing is lost.
        {"a line of only punctuation", "。。。。。。", cw * 4 + 1, {"。。。。", "。。"}},
        {"a line of only openers", "（（（（（（", cw * 4 + 1, {"（（（（", "（（"}},
    };
    for (Wrap wrap : {Wrap::Word, Wrap::Char})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (wrap == Wrap::Word ? ", word wrap" : ", character wrap"));
            const TextLayout l = layout(c.text, f, wrapped(c.width, wrap));
            EXPECT_EQ(line_texts(l), c.lines);
            for (const LayoutLine& line : l.lines) EXPECT_LE(line.width, c.width + 0.5f);
        }
    // A Latin word too long for its line breaks inside itself, and its closer still keeps a letter.
    const float narrow = w("abcde") + 0.5f;
    for (Wrap wrap : {Wrap::Word, Wrap::Char}) {
        const TextLayout l = layout("abcdefghijklmno）好", f, wrapped(narrow, wrap));
        EXPECT_GE(l.lines.size(), 3u);
        EXPECT_EQ(testing_support::line_break_faults(l), "");
        for (const LayoutLine& line : l.lines) EXPECT_LE(line.width, narrow + 0.5f);
    }
}

// The two texts seen broken on the game's screens, at their fonts, across every width the
// screens may give them: the pet merge page's empty pool line and a quest's red warning.
TEST(TextLayout, TheGamesBracketedLinesBreakCleanlyAtEveryWidth) {
    struct Seen {
        std::string text;
        int font_size;
        float width;
    };
    const Seen seen[] = {
        {"没有可合成的宠物：普通宠物需同类型 ≥2 只（史莱姆单只即可，可配任意副宠），先去孵蛋", 14, 500},
        {"没有同种类且未阵亡的副宠候选（换主宠，或先孵一只同类型的）", 14, 500},
        {"⚠ 警告：该目标为唯一NPC，击杀后将永久消失，只能靠复活药水（全体NPC复活 / 场景NPC复活）挽救！", 16, 480},
    };
    for (const Seen& s : seen)
        for (Wrap wrap : {Wrap::Word, Wrap::Char})
            for (float width = s.width * 0.4f; width <= s.width * 1.2f; width += 1) {
                const TextLayout l = layout(s.text, {s.font_size, false}, wrapped(width, wrap));
                const std::string faults = testing_support::line_break_faults(l);
                ASSERT_EQ(faults, "") << s.text << " at " << width << (wrap == Wrap::Word ? " by word" : " by character");
                ASSERT_EQ(testing_support::laid_out_text(l), s.text) << "nothing is lost at " << width;
            }
}

TEST(TextLayout, WrapsMixedTextAtSpacesAndInsideOverlongWords) {
    const FontSpec f{16, false};
    auto w = [&](std::string_view s) { return measure_width(s, f); };
    struct Case {
        std::string text;
        float width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"hello world", w("hello w"), {"hello ", "world"}},
        {"Lv.12 猎人", w("Lv.12 猎"), {"Lv.12 猎", "人"}},
        {"abcdefghij", w("abcde") + 0.5f, {"abcde", "fghij"}},
        {"版本 https://example.com/privacy", w("版本 https://ex"), {"版本 https://", "example.com/", "privacy"}},
        {"第一行\n\n第三行", 0, {"第一行", "", "第三行"}},
        // A joined emoji (a player's name may hold one) is never split.
        {"队伍👨‍👩‍👧", w("队伍👨‍👩") + 0.5f, {"队伍", "👨‍👩‍👧"}},
    };
    for (const Case& c : cases) {
        TextLayout l = layout(c.text, f, wrapped(c.width));
        EXPECT_EQ(line_texts(l), c.lines) << c.text;
        if (c.width > 0) {
            for (const LayoutLine& line : l.lines) EXPECT_LE(line.width, c.width + 0.5f) << c.text;
        }
    }
}

TEST(TextLayout, EllipsisOnOneLineAndOnTheLastKeptLine) {
    const FontSpec f{18, false};
    const float cw = FontLibrary::instance().advance(U'中', f);
    LayoutOptions one;
    one.width = cw * 5;
    one.overrun = Overrun::Ellipsis;
    TextLayout l = layout("完整内容可点击下方按钮查看", f, one);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_TRUE(l.truncated);
    EXPECT_EQ(l.glyphs.back().cp, U'…');
    EXPECT_LE(l.width, one.width + 0.5f);
    // Text that fits is left alone.
    l = layout("完整", f, one);
    EXPECT_FALSE(l.truncated);
    EXPECT_EQ(line_texts(l).front(), "完整");

    LayoutOptions two = wrapped(cw * 4 + 1);
    two.max_lines = 2;
    two.overrun = Overrun::Ellipsis;
    l = layout("一二三四五六七八九十", f, two);
    EXPECT_EQ(l.total_lines, 3);
    EXPECT_EQ(line_texts(l), (std::vector<std::string>{"一二三四", "五六七…"}));
}

TEST(TextLayout, MixedSizesShareALineAndAlignmentShiftsIt) {
    std::vector<TextRun> runs = {{"小", {14, false}, 0}, {"大", {30, false}, 1}};
    TextLayout l = layout(runs, {});
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.glyphs[0].baseline, l.glyphs[1].baseline);
    EXPECT_NEAR(l.lines[0].ascent, FontLibrary::instance().metrics({30, false}).ascent, 0.01);
    EXPECT_EQ(l.glyphs[1].run, 1);

    LayoutOptions c;
    c.width = 200;
    c.align = HAlign::Center;
    l = layout("中", {20, false}, c);
    EXPECT_NEAR(l.glyphs[0].x, (200 - l.lines[0].width) / 2, 1.0);
    c.align = HAlign::Right;
    l = layout("中", {20, false}, c);
    EXPECT_NEAR(l.glyphs[0].x + l.glyphs[0].advance, 200, 0.5);
}

TEST(TextLayout, CaretPositionsAndHitTests) {
    const FontSpec f{16, false};
    TextLayout l = layout("ab中", f);
    EXPECT_EQ(l.caret_x(0), 0);
    EXPECT_NEAR(l.caret_x(2), measure_width("ab", f), 0.01);
    EXPECT_NEAR(l.caret_x(99), l.width, 0.01);
    EXPECT_EQ(l.index_at_x(-5), 0);
    EXPECT_EQ(l.index_at_x(l.width + 10), 3);
    EXPECT_EQ(l.glyph_at({l.caret_x(2) + 2, l.lines[0].top + 2}), 2);
    EXPECT_EQ(l.glyph_at({l.width + 5, 2}), -1);
}


// Sizes of unwrapped text are remembered per font: asking again, or asking the same text in
// another size or weight, must give what a fresh layout gives.
TEST(TextLayout, RememberedSizesMatchAFreshLayoutForEveryFont) {
    const std::vector<std::string> texts = {"", "a", "开始游戏", "设置 → 显示性能角标", "HP 120/120", "两行\n文字"};
    const std::vector<FontSpec> fonts = {{16, false}, {16, true}, {17, false}, {8, true}, {32, false}};
    for (int round = 0; round < 2; ++round)
        for (const FontSpec& f : fonts)
            for (const std::string& t : texts) {
                const TextLayout fresh = layout(t, f);
                const std::string what = "'" + t + "' at " + std::to_string(f.size) + (f.bold ? " bold" : "");
                EXPECT_FLOAT_EQ(measure_width(t, f), fresh.width) << what << ", round " << round;
                EXPECT_EQ(measure(t, f), glm::vec2(fresh.width, fresh.height)) << what << ", round " << round;
            }
}

namespace {

// A glyph's texels as RGBA (a coverage-only page's as white with that coverage).
std::vector<uint8_t> texels(const FontLibrary& lib, const AtlasGlyph& g) {
    const AtlasPage& page = lib.page(g.page);
    const size_t n = size_t(page.channels);
    std::vector<uint8_t> out;
    for (int y = g.y; y < g.y + g.h; ++y)
        for (int x = g.x; x < g.x + g.w; ++x) {
            const uint8_t* t = &page.rgba[(size_t(y) * size_t(page.width) + size_t(x)) * n];
            if (n == 4) out.insert(out.end(), t, t + 4);
            else out.insert(out.end(), {255, 255, 255, t[0]});
        }
    return out;
}

}  // namespace

// Glyphs made for CPU pictures (3D labels) fill pages of their own, so the pages the UI
// draws from hold only its glyphs; both kinds are the same pixels. A page stores the rows
// its glyphs reach, not the whole page.
TEST(FontLibrary, PictureGlyphsKeepOffTheDrawnPages) {
    FontLibrary& lib = FontLibrary::instance();
    lib.clear_atlas();
    const FontSpec small{16, false}, large{72, false};
    const AtlasGlyph drawn = lib.glyph(U'夜', small);
    const int drawn_rows = lib.page(drawn.page).used_rows;
    const size_t full_page = size_t(FontLibrary::ATLAS_PAGE_SIZE) * FontLibrary::ATLAS_PAGE_SIZE * 4;
    EXPECT_LT(lib.page(drawn.page).rgba.size(), full_page / 4);

    // Enough large outlined glyphs to fill a page and more.
    std::vector<AtlasGlyph> pictures;
    for (char32_t cp = 0x4E00; cp < 0x4E00 + 260; ++cp) pictures.push_back(lib.picture_glyph(cp, large, 3));
    for (const AtlasGlyph& g : pictures) {
        ASSERT_NE(g.page, drawn.page);
        const AtlasPage& page = lib.page(g.page);
        ASSERT_EQ(page.channels, 1);  // plain glyphs for pictures keep coverage alone
        ASSERT_LE(size_t(g.y + g.h) * size_t(page.width), page.rgba.size());
    }
    // A full page of them is written over, not followed by another.
    EXPECT_EQ(pictures.back().page, pictures.front().page);
    EXPECT_EQ(lib.page(drawn.page).used_rows, drawn_rows);

    // The same glyph of either kind: equal pixels and placement, kept apart.
    for (char32_t cp : std::u32string(U"夜巡🔒")) {
        const AtlasGlyph& ui = lib.glyph(cp, large);
        const AtlasGlyph& pic = lib.picture_glyph(cp, large);
        EXPECT_NE(ui.page, pic.page);
        EXPECT_EQ(std::tie(ui.w, ui.h, ui.left, ui.top, ui.color), std::tie(pic.w, pic.h, pic.left, pic.top, pic.color));
        EXPECT_EQ(texels(lib, ui), texels(lib, pic)) << std::hex << uint32_t(cp);
        EXPECT_EQ(lib.page(pic.page).channels, pic.color ? 4 : 1);
    }

    // Starting over, the drawn page comes first again with its white block.
    lib.clear_atlas();
    EXPECT_EQ(lib.page_count(), 1);
    const AtlasPage& first = lib.page(0);
    EXPECT_EQ(first.rgba[(size_t(FontLibrary::WHITE_Y) * size_t(first.width) + FontLibrary::WHITE_X) * 4 + 3], 255);
    EXPECT_EQ(lib.picture_glyph(U'夜', large).page, 1);
    EXPECT_EQ(lib.glyph(U'夜', small).page, 0);
}
