/*
 * Sets argument lists and checks what the typed readers, the strict check and the usage text make
 * of them. The list is shared by the whole process: set() replaces it and each reader looks at the
 * current one. The readers are lenient, answering a bad value with a fallback, while check()
 * compares the list with a table of known options and reports an error text.
 */
#include "engine/core/command_line.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

#include <cstdlib>
#include <optional>

namespace cmdline = eng::cmdline;

namespace {

// Keeps the arguments the test program was started with and puts them back afterwards, so no test
// sees a list left behind by another.
class CommandLineTest : public testing::Test {
protected:
    void SetUp() override { saved_ = cmdline::args(); }
    void TearDown() override { cmdline::set(saved_); }
    std::vector<std::string> saved_;
};

using test_support::ScopedEnv;

}  // namespace

TEST_F(CommandLineTest, ArgvDropsTheProgramName) {
    const char* argv[] = {"game", "--scene", "scenes/GreenCity", "-s"};
    // The cast only gives the literals the char** type of main's argv.
    cmdline::set(4, const_cast<char**>(argv));
    EXPECT_EQ(cmdline::args(), (std::vector<std::string>{"--scene", "scenes/GreenCity", "-s"}));
    EXPECT_EQ(cmdline::scene(), "scenes/GreenCity");
    EXPECT_EQ(cmdline::args().back(), "-s");
}

TEST_F(CommandLineTest, ValuesInBothForms) {
    // An empty value and a missing one are different answers: "--user-dir=" gives an empty string,
    // a bare "--user-dir" gives nullopt. A following option is not taken as the value, the last
    // occurrence wins, and a longer name such as "--user-dirs" does not match.
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> user_dir;
    } cases[] = {
        {{"--user-dir", "/tmp/u"}, "/tmp/u"},
        {{"--user-dir=/tmp/u"}, "/tmp/u"},
        {{"--user-dir="}, ""},
        {{"--user-dir"}, std::nullopt},
        {{"--user-dir", "--headless"}, std::nullopt},
        {{"--user-dir", "/a", "--user-dir=/b"}, "/b"},
        {{"--user-dirs", "/a"}, std::nullopt},
        {{"x", "--user-dir", "/存档/目录"}, "/存档/目录"},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        cmdline::set(c.args);
        EXPECT_EQ(cmdline::user_dir(), c.user_dir) << testing::PrintToString(c.args);
    }

    cmdline::set({"--save-path", "/tmp/t.json", "--screenshot=shot.png", "--frames", "3"});
    EXPECT_EQ(cmdline::value("--save-path"), "/tmp/t.json");
    EXPECT_EQ(cmdline::screenshot(), "shot.png");
    EXPECT_EQ(cmdline::frames(), 3);
    // -1 stands for an option that was not given; "--frames" must not be mistaken for it.
    EXPECT_EQ(cmdline::quit_after_frames(), -1);
    EXPECT_EQ(cmdline::scene(), std::nullopt);
}

TEST_F(CommandLineTest, HasMatchesWholeFlagsOnly) {
    cmdline::set({"--headless=1", "--verbose"});
    // The flag counts as present even when written with "=1"; the name is compared up to the
    // equals sign.
    EXPECT_TRUE(cmdline::has("--headless"));
    EXPECT_TRUE(cmdline::has("--verbose"));
    EXPECT_FALSE(cmdline::has("--verb"));
    EXPECT_FALSE(cmdline::has("--headless=1x"));
}

TEST_F(CommandLineTest, FrameCountsAreWholeNumbers) {
    // Absent and unusable counts both read as -1, while 0 is a real count. The whole text has to
    // be a number, so "10x" is refused instead of read as 10, and 99999999999 is refused because
    // it does not fit an int.
    struct Case {
        std::vector<std::string> args;
        int value;
    } cases[] = {
        {{"--quit-after-frames", "10"}, 10},
        {{"--quit-after-frames=0"}, 0},
        {{"--quit-after-frames", "-5"}, -1},
        {{"--quit-after-frames", "ten"}, -1},
        {{"--quit-after-frames", "10x"}, -1},
        {{"--quit-after-frames", "99999999999"}, -1},
        {{}, -1},
    };
    eng::log::Capture capture;
    for (const Case& c : cases) {
        cmdline::set(c.args);
        EXPECT_EQ(cmdline::quit_after_frames(), c.value) << testing::PrintToString(c.args);
    }
    // An unusable count is not dropped silently: the warning quotes the text that was given.
    EXPECT_TRUE(capture.contains("\"ten\"", eng::log::Level::Warning));
}

TEST_F(CommandLineTest, SeedsAreWholeNumbers) {
    // A seed may be any 64-bit value, 0 and UINT64_MAX included, so no number is free to mean
    // "none" and the result is an optional.
    struct Case {
        std::vector<std::string> args;
        std::optional<uint64_t> seed;
    } cases[] = {
        {{"--seed", "7"}, 7},
        {{"--seed=0"}, 0},
        {{"--seed", "18446744073709551615"}, UINT64_MAX},
        {{"--seed", "-1"}, std::nullopt},
        {{"--seed", "seven"}, std::nullopt},
        {{"--seed="}, std::nullopt},
        {{"--seed", "--fast"}, std::nullopt},
        {{}, std::nullopt},
    };
    eng::log::Capture capture;
    for (const Case& c : cases) {
        cmdline::set(c.args);
        EXPECT_EQ(cmdline::seed(), c.seed) << testing::PrintToString(c.args);
    }
    EXPECT_TRUE(capture.contains("\"seven\"", eng::log::Level::Warning));
}

TEST_F(CommandLineTest, HeadlessWithoutADisplay) {
    // Either display variable is enough for a window, but an empty one counts as unset. Without a
    // display, the "offscreen" driver still counts as able to draw and "dummy" does not. "--fast"
    // implies headless even with a display, unless a screenshot is asked for.
    struct Case {
        const char* display;
        const char* wayland;
        const char* driver;
        std::vector<std::string> args;
        bool headless;
    } cases[] = {
        {":0", nullptr, nullptr, {}, false},
        {nullptr, "wayland-0", nullptr, {}, false},
        {nullptr, nullptr, nullptr, {}, true},
        {"", "", nullptr, {}, true},
        {nullptr, nullptr, "offscreen", {}, false},
        {nullptr, nullptr, "dummy", {}, true},
        {":0", nullptr, nullptr, {"--headless"}, true},
        {":0", nullptr, nullptr, {"--fast"}, true},
        // A fast screenshot still needs its window.
        {":0", nullptr, nullptr, {"--fast", "--screenshot", "a.png"}, false},
    };
    for (const Case& c : cases) {
        // The three objects live for one pass of the loop, so they cover both the set() and the
        // headless() call.
        ScopedEnv d("DISPLAY", c.display), w("WAYLAND_DISPLAY", c.wayland), v("SDL_VIDEODRIVER", c.driver);
        cmdline::set(c.args);
        EXPECT_EQ(cmdline::headless(), c.headless)
            << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
            << (c.driver ? c.driver : "-");
    }
}

TEST_F(CommandLineTest, TheCheckRefusesUnknownOptionsMissingValuesAndBadCounts) {
    using cmdline::Takes;
    // An entry with no kind takes no value. The third field raises the largest count allowed:
    // "--seed" accepts 18446744073709551615, while "--quit-after-frames", which leaves it out,
    // already refuses 2147483648.
    const std::vector<cmdline::Option> known = {{"--headless"},
                                                {"--scene", Takes::Value},
                                                {"--quit-after-frames", Takes::Count},
                                                {"--plugin", Takes::OptionalValue},
                                                {"--seed", Takes::Count, UINT64_MAX}};
    // The expected text is a part of the message, so some rows spell out the prefix and others
    // only the end. In the escaping rows control bytes and the stray 0xff become \x sequences, the
    // valid Chinese character stays readable, and a backslash is doubled so it cannot be confused
    // with an escape.
    struct Case {
        std::vector<std::string> args;
        const char* error;  // empty: the check passes
    } cases[] = {
        {{"--headless", "--scene", "scenes/A", "--quit-after-frames", "30"}, ""},
        {{"--scene=scenes/A", "--quit-after-frames=0", "--plugin", "--plugin=x", "tests/run.gd"}, ""},
        {{"--plugin", "login:200"}, ""},
        {{"--headless=1"}, "[CommandLine] --headless takes no value, got \"1\""},
        {{"--headless=yes"}, "--headless takes no value, got \"yes\""},
        {{"--scene", ""}, "[CommandLine] --scene needs a value, not an empty one"},
        {{"--scene="}, "--scene needs a value, not an empty one"},
        // What the line repeats of the command line is escaped.
        {{"--quit-after-frames", "1\x1b[2J\n"}, "got \"1\\x1b[2J\\x0a\""},
        {{"--quit-after-frames", "帧\xff\\"}, "got \"帧\\xff\\\\\""},
        {{"--quit-after-frames"}, "[CommandLine] --quit-after-frames needs a value"},
        {{"--scene", "--headless"}, "[CommandLine] --scene needs a value, not the option \"--headless\""},
        {{"--quit-after-frames", "ten"}, "[CommandLine] --quit-after-frames expects a whole number >= 0, got \"ten\""},
        {{"--quit-after-frames", "-5"}, "expects a whole number >= 0, got \"-5\""},
        {{"--quit-after-frames=99999999999"}, "got \"99999999999\""},
        {{"--quit-after-frames="}, "got \"\""},
        {{"--quit-after-frames", "3", "--scene"}, "--scene needs a value"},
        {{"--quit-after-frames=2147483648"}, "got \"2147483648\""},
        {{"--seed", "18446744073709551615"}, ""},
        {{"--seed", "18446744073709551616"}, "--seed expects a whole number >= 0"},
        {{"--seed=-1"}, "--seed expects a whole number >= 0"},
    };
    for (const Case& c : cases) {
        cmdline::set(c.args);
        // A fresh capture for each row: check() has to report through the error string alone,
        // without the warnings that the lenient readers log for the same bad values.
        eng::log::Capture log;
        std::string error;
        EXPECT_EQ(cmdline::check(known, &error), std::string(c.error).empty()) << testing::PrintToString(c.args);
        // Searching for an empty string always succeeds, so for the passing rows the result of
        // check() above is what counts.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(log.count(eng::log::Level::Warning), 0) << testing::PrintToString(c.args);
    }

    // An unknown option stops the run, named as it was given (without its value).
    for (const auto& [args, name] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--headles"}, "--headles"},
             {{"--scene", "scenes/A", "-x"}, "-x"},
             {{"--verbose=2", "--headless"}, "--verbose"},
             {{"--help=me"}, ""},
         }) {
        cmdline::set(args);
        std::string error;
        EXPECT_FALSE(cmdline::check(known, &error)) << testing::PrintToString(args);
        // The row with an empty name pins only the refusal, not its wording.
        if (!name.empty()) {
            EXPECT_EQ(error, "[CommandLine] unknown option \"" + name + "\"");
        }
    }
    // A word that is no option is the game's own business.
    cmdline::set({"scenes/A", "-"});
    // A null error pointer is allowed, and a lone "-" counts as a word, not an option.
    EXPECT_TRUE(cmdline::check(known, nullptr));
}

TEST(CommandLine, TheUsageGivesEveryOptionOneLine) {
    const std::vector<cmdline::Option> known = cmdline::engine_options();
    const std::string text = cmdline::usage("night_patrol", known);
    std::vector<std::string> lines;
    // Only text that ends in a newline becomes a line, so a last line without one would make the
    // count below come out short.
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), known.size() + 1);
    EXPECT_EQ(lines[0], "Usage: night_patrol [OPTION]...");
    for (size_t i = 0; i < known.size(); ++i) {
        // rfind with position 0 can match only at the very start, which makes it a prefix test.
        // The space after the name keeps a longer option name from passing.
        EXPECT_EQ(lines[i + 1].rfind("  " + std::string(known[i].name) + " ", 0), 0u) << lines[i + 1];
        EXPECT_FALSE(known[i].help.empty()) << known[i].name;
    }
    // An option that takes a value shows a placeholder for it after its name.
    EXPECT_NE(text.find("  --user-dir DIR "), std::string::npos) << text;
}

// Both sides must lie between 1 and 16384, joined by a single "x" or "X". Spaces, a sign, a
// missing side or a third number make the whole value unusable; nothing is clamped or read in
// part.
TEST_F(CommandLineTest, TheWindowSizeReadsAsWidthByHeight) {
    struct Case {
        const char* text;
        std::optional<std::pair<int, int>> size;
    } cases[] = {
        {"2400x1080", std::pair(2400, 1080)}, {"960X540", std::pair(960, 540)}, {"1x1", std::pair(1, 1)},
        {"16384x16384", std::pair(16384, 16384)}, {"16385x100", std::nullopt}, {"0x720", std::nullopt},
        {"1280", std::nullopt}, {"1280x", std::nullopt}, {"x720", std::nullopt}, {"1280x720x3", std::nullopt},
        {"-1280x720", std::nullopt}, {"1280 x 720", std::nullopt},
    };
    for (const Case& c : cases) {
        cmdline::set({"--window-size", c.text});
        EXPECT_EQ(cmdline::window_size(), c.size) << c.text;
    }
    // With the option absent the answer is the same nullopt as for an unusable size.
    cmdline::set({});
    EXPECT_EQ(cmdline::window_size(), std::nullopt);
}
