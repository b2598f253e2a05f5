/*
 * Holds eng::format to printf's output for integers and reals, and to literal texts where its
 * rules go further. c_int and c_real run snprintf on the same format and value, so the loops over
 * formats need no hand-written answers. Fixed expectations cover values crossing between %d, %f
 * and %s, Var arguments and widths counted in characters. The fault cases read the error log
 * through a Capture, because a faulty call still returns text.
 */
#include "engine/core/format.h"

#include "engine/core/log.h"
#include "engine/core/var.h"

#include <gtest/gtest.h>

#include <cstdio>

using eng::format;
using eng::Var;

namespace {

// printf's answer for one of our integer formats ("%+03d" becomes "%+03lld").
std::string c_int(const char* fmt, long long v) {
    std::string f = fmt;
    // printf needs "ll" to read a long long. The search starts at the percent sign, so a d in the
    // text before it is passed over: "%-4d|" becomes "%-4lld|". The format must have a d or i
    // after the sign, or insert throws.
    f.insert(f.find_first_of("di", f.find('%')), "ll");
    char buf[1024];
    std::snprintf(buf, sizeof buf, f.c_str(), v);
    return buf;
}

std::string c_real(const char* fmt, double v) {
    // The longest result asked of this buffer is "%.400f" of 1e300: 301 digits, a point and 400
    // decimals, 702 characters. snprintf would cut a text past 1023.
    char buf[1024];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// True when the call compiles. A requires-expression looks at the signature and not the body, so
// format has to turn a type away in its signature.
template <class T>
concept Formattable = requires(const T& v) { eng::format("%s", v); };

static_assert(Formattable<int> && Formattable<uint8_t> && Formattable<int64_t> && Formattable<double> &&
              Formattable<float> && Formattable<bool> && Formattable<const char*> && Formattable<std::string> &&
              Formattable<std::string_view> && Formattable<Var>);
// A char is almost always a mistake for a text: it must not print as its code.
static_assert(!Formattable<char> && !Formattable<char32_t> && !Formattable<std::nullptr_t> &&
              !Formattable<std::vector<int>>);

}  // namespace

TEST(Format, IntegersMatchPrintf) {
    const char* formats[] = {"%d", "%+d", "%02d", "%05d", "%3d", "%-4d|", "% d", "%+03d", "%i", "<%d>"};
    const long long values[] = {0, 5, -5, 7, 42, -42, 12345, -1000000, INT64_MAX, INT64_MIN};
    for (const char* f : formats)
        for (long long v : values) EXPECT_EQ(format(f, v), c_int(f, v)) << f << " " << v;

    // The sign counts towards the width: -5 already fills "%02d", and "%03d" leaves room for one
    // zero.
    EXPECT_EQ(format("%+d", 0), "+0");
    EXPECT_EQ(format("%02d", -5), "-5");
    EXPECT_EQ(format("%03d", -5), "-05");
}

TEST(Format, RealsMatchPrintf) {
    const char* formats[] = {"%f", "%.0f", "%.1f", "%.2f", "%+.1f", "%08.3f", "%.1f%%", "%-8.2f|", "%.10f"};
    // 0.5, 1.5 and 2.5 are exact halves for "%.0f", as 0.125 is for "%.2f"; 0.05 is stored
    // slightly high, so "%.1f" gives 0.1. Negative zero must keep its sign.
    const double values[] = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.05, 0.125, -0.005, 3.14159, 1e10, -123.456, 1e-7};
    for (const char* f : formats)
        for (double v : values) EXPECT_EQ(format(f, v), c_real(f, v)) << f << " " << v;

    // Halves round to even, exactly as printf does.
    EXPECT_EQ(format("%.0f", 0.5), "0");
    EXPECT_EQ(format("%.0f", 1.5), "2");
    EXPECT_EQ(format("%.0f", 2.5), "2");
    EXPECT_EQ(format("%.1f", 0.25), "0.2");
}

TEST(Format, NumbersCrossOverBetweenDirectives) {
    // %d truncates a real toward zero; %f takes whole numbers.
    EXPECT_EQ(format("%d", 2.9), "2");
    EXPECT_EQ(format("%d", -2.9), "-2");
    EXPECT_EQ(format("%02d", 7.99f), "07");
    // 1e30 does not fit in 64 bits, where a plain cast is undefined, so the result must stop at
    // INT64_MAX.
    EXPECT_EQ(format("%d", 1e30), c_int("%d", INT64_MAX));
    EXPECT_EQ(format("%.1f", 3), "3.0");
    EXPECT_EQ(format("%f", -2), "-2.000000");
    EXPECT_EQ(format("%d %d", true, false), "1 0");

    EXPECT_EQ(format("%d", uint64_t(UINT64_MAX)), "18446744073709551615");
    EXPECT_EQ(format("%d", uint8_t(200)), "200");
    EXPECT_EQ(format("%d", int8_t(-100)), "-100");
    EXPECT_EQ(format("%d", short(-7)), "-7");
}

TEST(Format, TextsAndTheirPlaceInChineseSentences) {
    const std::string name = "史莱姆王";
    EXPECT_EQ(format("生命 %d/%d 点", 35, 120), "生命 35/120 点");
    EXPECT_EQ(format("使用%s，复活了 %d 个NPC", std::string("复活药水"), 3), "使用复活药水，复活了 3 个NPC");
    EXPECT_EQ(format("%s击败了%s！", "勇者", std::string_view(name)), "勇者击败了史莱姆王！");
    EXPECT_EQ(format("名字最多 %d 个字（当前 %d）", 10, 12), "名字最多 10 个字（当前 12）");
    EXPECT_EQ(format("暴击率 %.1f%%", 12.5), "暴击率 12.5%");
    EXPECT_EQ(format("%s +%s%%", "火增幅", "12"), "火增幅 +12%");
    EXPECT_EQ(format("无参数"), "无参数");
    // The variable gives the null its const char* type; a bare nullptr is not Formattable.
    const char* null_text = nullptr;
    EXPECT_EQ(format("[%s]", null_text), "[]");
}

TEST(Format, PercentSGivesEveryValueItsTextForm) {
    EXPECT_EQ(format("%s", 5), "5");
    EXPECT_EQ(format("%s", -5), "-5");
    EXPECT_EQ(format("%s", true), "true");
    EXPECT_EQ(format("%s", false), "false");
    // Plain reals print as Var prints them, so a value reads the same either way.
    const double reals[] = {5.0, 0.1, -2.5, 1e20, 1.0 / 3.0, 0.0};
    for (double r : reals) EXPECT_EQ(format("%s", r), Var(r).to_string()) << r;
    EXPECT_EQ(format("%s", 5.0), "5.0");
    EXPECT_EQ(format("%s", 0.1), "0.1");

    EXPECT_EQ(format("%s|%s|%s", Var(7), Var(2.5), Var("铁剑")), "7|2.5|铁剑");
    EXPECT_EQ(format("%s", Var(eng::Array{1, 2})), Var(eng::Array{1, 2}).to_string());
}

TEST(Format, VarNumbersWorkWithNumberDirectives) {
    EXPECT_EQ(format("%d", Var(7)), "7");
    EXPECT_EQ(format("%d", Var(7.9)), "7");
    EXPECT_EQ(format("%d", Var(-7.9)), "-7");
    EXPECT_EQ(format("%+d", Var(true)), "+1");
    EXPECT_EQ(format("%.2f", Var(3)), "3.00");
    EXPECT_EQ(format("%.2f", Var(0.125)), c_real("%.2f", 0.125));
}

TEST(Format, WidthOfTextsCountsCharacters) {
    // This character takes three UTF-8 bytes: width 4 must add three spaces, where counting bytes
    // would add one.
    EXPECT_EQ(format("[%4s]", "火"), "[   火]");
    EXPECT_EQ(format("[%-4s]", "火"), "[火   ]");
    EXPECT_EQ(format("[%2s]", "火球术"), "[火球术]");
    EXPECT_EQ(format("[%.2s]", "你好世界"), "[你好]");
    EXPECT_EQ(format("[%5s]", 42), "[   42]");
}

TEST(Format, ArgumentsAreNeverFormats) {
    const std::string hostile = "%d%s%n%%%";
    EXPECT_EQ(format("%s", hostile), hostile);
    EXPECT_EQ(format("玩家 %s 说：%s", "a%sb", "%d"), "玩家 a%sb 说：%d");
}

TEST(Format, FaultsKeepTheDirectiveAndReportOncePerFormat) {
    eng::log::Capture capture;

    EXPECT_EQ(format("%d/%d 击杀", 5), "5/%d 击杀");
    EXPECT_EQ(format("%d/%d 击杀", 6), "6/%d 击杀");  // same text: reported once
    // The count spans both calls above. Later cases use new format texts, since a repeated one
    // need not report again.
    EXPECT_EQ(capture.count(eng::log::Level::Error), 1);
    EXPECT_TRUE(capture.contains("too few arguments"));
    EXPECT_TRUE(capture.contains("%d/%d 击杀"));

    capture.clear();
    EXPECT_EQ(format("只要一个 %d", 1, 2), "只要一个 1");
    EXPECT_TRUE(capture.contains("too many arguments"));

    capture.clear();
    EXPECT_EQ(format("数量 %d 个", "三"), "数量 %d 个");
    EXPECT_EQ(format("数量 %.1f 个", Var("三")), "数量 %.1f 个");
    EXPECT_EQ(capture.count(eng::log::Level::Error), 2);

    capture.clear();
    EXPECT_EQ(format("十六进制 %x", 255), "十六进制 %x");  // and the unused argument
    EXPECT_EQ(format("结尾 %", 1), "结尾 %");
    EXPECT_EQ(format("宽度 %99999d", 1), "宽度 %99999d");
    // An unknown directive takes no argument, so the 4 is still there for %d.
    EXPECT_EQ(format("%q%d", 4), "%q4");
    // Four calls, four errors: an argument left unused by a bad directive adds no second report.
    EXPECT_EQ(capture.count(eng::log::Level::Error), 4);
}

TEST(Format, LargeFieldsAreNotCutShort) {
    EXPECT_EQ(format("%500d", 1), c_int("%500d", 1));
    EXPECT_EQ(format("%.400f", 1e300), c_real("%.400f", 1e300));
}
