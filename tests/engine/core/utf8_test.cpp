#include "engine/core/utf8.h"

#include <gtest/gtest.h>

namespace utf8 = eng::utf8;

namespace {

// "中" is E4 B8 AD; cut short, it is one fault, not two.
const std::string kCutShort = "名\xE4\xB8";
const std::string kOverlong = "a\xC0\xAF" "b";          // '/' written in two bytes
const std::string kSurrogate = "\xED\xA0\x80";          // U+D800 in UTF-8 form
const std::string kTooLarge = "\xF4\x90\x80\x80";       // past U+10FFFF
const std::string kStray = "\x80" "火";                 // continuation byte with no lead

}  // namespace

TEST(Utf8, LengthCountsCodePointsNotBytes) {
    struct Case {
        std::string text;
        int64_t length;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"你好，世界", 5},
        {"Lv.10 勇者", 8},
        {"🔥火焰", 3},
        {"\xEF\xBF\xBD", 1},  // a real U+FFFD
    };
    for (const Case& c : cases) EXPECT_EQ(utf8::length(c.text), c.length) << c.text;
}

TEST(Utf8, CutAndLeftWorkInCodePoints) {
    struct Case {
        std::string text;
        int64_t start, count;
        std::string expected;
    } cases[] = {
        {"寒冰箭·三连发", 0, 3, "寒冰箭"},
        {"寒冰箭·三连发", 4, 3, "三连发"},
        {"寒冰箭·三连发", 4, -1, "三连发"},
        {"寒冰箭·三连发", 4, 99, "三连发"},
        {"寒冰箭·三连发", 7, 1, ""},
        {"寒冰箭·三连发", 99, 1, ""},
        {"寒冰箭·三连发", -2, 2, "寒冰"},
        {"寒冰箭·三连发", 2, 0, ""},
        {"🔥a火", 1, 2, "a火"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8::cut(c.text, c.start, c.count), c.expected) << c.text << " " << c.start << "," << c.count;

    EXPECT_EQ(utf8::left("宠物名字很长很长", 4), "宠物名字");
    EXPECT_EQ(utf8::left("宠物", 10), "宠物");
    EXPECT_EQ(utf8::left("宠物名字", -1), "宠物名");
    EXPECT_EQ(utf8::left("宠物", -5), "");
}

TEST(Utf8, TrimDropsAsciiBlanksAndIdeographicSpace) {
    EXPECT_EQ(utf8::trim("\u3000 勇者 小明\t\r\n\u3000"), "勇者 小明");
    EXPECT_EQ(utf8::trim("  \u3000\u3000 "), "");
    EXPECT_EQ(utf8::trim(""), "");
    EXPECT_EQ(utf8::trim("名"), "名");
    // U+00A0 and other Unicode blanks are not trimmed: only the ones named above.
    EXPECT_EQ(utf8::trim("\xC2\xA0名"), "\xC2\xA0名");
}

TEST(Utf8, FindReturnsCodePointIndex) {
    const std::string s = "火球术·火球术";
    EXPECT_EQ(utf8::find(s, "火球"), 0);
    EXPECT_EQ(utf8::find(s, "火球", 1), 4);
    EXPECT_EQ(utf8::find(s, "术", 3), 6);
    EXPECT_EQ(utf8::find(s, "冰"), -1);
    EXPECT_EQ(utf8::find(s, "火球", 5), -1);
    EXPECT_EQ(utf8::find(s, "火", -3), 0);
    EXPECT_EQ(utf8::find(s, "", 2), 2);
    EXPECT_EQ(utf8::find(s, "", 99), 7);

    EXPECT_TRUE(utf8::contains("史莱姆王", "莱姆"));
    EXPECT_FALSE(utf8::contains("史莱姆王", "姆莱"));
    EXPECT_TRUE(utf8::contains("史莱姆王", ""));
}

TEST(Utf8, FindNeverMatchesInsideACodePoint) {
    // The tail bytes of "中" (B8 AD) must not be found as a stray needle inside it.
    EXPECT_EQ(utf8::find("中", "\xB8\xAD"), -1);
    EXPECT_EQ(utf8::find("中\xB8\xAD", "\xB8\xAD"), 1);
}

TEST(Utf8, CodePointsRoundTrip) {
    const std::string s = "勇者Lv.3 🔥";
    const std::u32string cps = utf8::code_points(s);
    EXPECT_EQ(cps, U"勇者Lv.3 🔥");
    EXPECT_EQ(utf8::from_code_points(cps), s);

    EXPECT_EQ(utf8::from_code_points(U"a\xD800" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(utf8::from_code_points(std::u32string(1, char32_t(0x110000))), "\xEF\xBF\xBD");
}

TEST(Utf8, ToLowerCoversAsciiAndLatin1Only) {
    EXPECT_EQ(utf8::to_lower("BOSS 魔王 ÀÉÞ"), "boss 魔王 àéþ");
    EXPECT_EQ(utf8::to_lower("×ΩＡ"), "×ΩＡ");  // multiplication sign, Greek and full-width stay
    EXPECT_EQ(utf8::to_lower(kStray), kStray);   // malformed bytes are left alone
}

TEST(Utf8, ValidityAndSanitizeAgree) {
    struct Case {
        std::string text;
        bool valid;
        std::string sanitized;
    } cases[] = {
        {"勇者", true, "勇者"},
        {"\xEF\xBF\xBD", true, "\xEF\xBF\xBD"},
        {kCutShort, false, "名\xEF\xBF\xBD"},
        {kOverlong, false, "a\xEF\xBF\xBD\xEF\xBF\xBD" "b"},
        {kSurrogate, false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {kTooLarge, false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {kStray, false, "\xEF\xBF\xBD火"},
        {"\xE4\xB8" "a", false, "\xEF\xBF\xBD" "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8::is_valid(c.text), c.valid) << testing::PrintToString(c.text);
        const std::string clean = utf8::sanitize(c.text);
        EXPECT_EQ(clean, c.sanitized) << testing::PrintToString(c.text);
        EXPECT_TRUE(utf8::is_valid(clean));
        // Counting, cutting and sanitizing all see the same code points.
        EXPECT_EQ(utf8::length(c.text), utf8::length(clean));
        EXPECT_EQ(utf8::sanitize(utf8::cut(c.text, 1)), utf8::cut(clean, 1));
    }
}

TEST(Utf8, TrimKeepsMalformedTextWhole) {
    // A broken byte next to the blanks is content, not a blank.
    EXPECT_EQ(utf8::trim("  " + kCutShort + "  "), kCutShort);
    EXPECT_EQ(utf8::trim(" \xE3\x80"), "\xE3\x80");  // a cut-short U+3000 is not a blank
}
