/*
 * Checks the settings store and its text format: values set in memory are written out, parsed back
 * and compared, and hand-made texts probe what the parser takes and refuses. Sections and keys
 * keep the order in which they first appeared, and a value keeps its type through the text. A
 * parse or load that fails must leave the earlier contents as they were, which several tests
 * verify by comparing to_text() before and after.
 */
#include "engine/core/config_file.h"

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using eng::ConfigFile;
using eng::Var;

namespace {

// The settings file as the game writes it, plus a few values that are easy to get wrong.
ConfigFile sample() {
    ConfigFile cfg;
    cfg.set_value("settings", "music_volume", 0.8);
    cfg.set_value("settings", "camera_mode", 0);
    // A whole-valued real beside the integer above it: the text must keep the two types apart.
    cfg.set_value("settings", "camera_distance", 1.0);
    cfg.set_value("settings", "show_damage", true);
    // Quotes, backslashes and line breaks all need escaping, or the value would end early or spill
    // onto another line.
    cfg.set_value("settings", "player_name", "勇者 \"小明\"\\路径\n第二行\r\t");
    cfg.set_value("audio", "offset", -12);
    // Too large for a 64-bit integer, so it comes back intact only if it is read as a real.
    cfg.set_value("audio", "big", 1e20);
    cfg.set_value("audio", "tiny", -0.5e-10);
    // Its magnitude is one more than INT64_MAX, so a reader that parsed the digits first and then
    // negated them would overflow.
    cfg.set_value("audio", "huge_int", INT64_MIN);
    // An empty string is a value of its own and must not come back as a missing key.
    cfg.set_value("audio", "empty", "");
    return cfg;
}

}  // namespace

TEST(ConfigFile, TextRoundTripKeepsTypesOrderAndChinese) {
    const ConfigFile cfg = sample();
    ConfigFile back;
    ASSERT_TRUE(back.parse(cfg.to_text())) << back.last_error();

    EXPECT_EQ(back.get_sections(), (std::vector<std::string>{"settings", "audio"}));
    EXPECT_EQ(back.get_section_keys("settings"),
              (std::vector<std::string>{"music_volume", "camera_mode", "camera_distance", "show_damage", "player_name"}));
    for (const std::string& section : cfg.get_sections()) {
        for (const std::string& key : cfg.get_section_keys(section)) {
            const Var a = cfg.get_value(section, key), b = back.get_value(section, key);
            // The type is checked apart from the value, so the test does not rest on how Var
            // compares an integer with a real.
            EXPECT_EQ(a.type(), b.type()) << section << "/" << key;
            EXPECT_EQ(a, b) << section << "/" << key;
        }
    }
    EXPECT_TRUE(back.get_value("settings", "camera_distance").is_real()) << "1.0 stays a real";
    EXPECT_TRUE(back.get_value("settings", "camera_mode").is_int());
    // Writing the parsed copy again must give the same text, so repeated loading and saving does
    // not alter a file.
    EXPECT_EQ(back.to_text(), cfg.to_text());
}

TEST(ConfigFile, WrittenForm) {
    ConfigFile cfg;
    cfg.set_value("settings", "music_volume", 0.8);
    cfg.set_value("settings", "quality", 1);
    cfg.set_value("settings", "camera_distance", 1.0);
    cfg.set_value("settings", "name", "勇者\n\"二号\"");
    cfg.set_value("other", "on", false);
    // Sections are separated by one blank line with none at the end, and 1.0 keeps its ".0", which
    // is what makes it a real when read again.
    EXPECT_EQ(cfg.to_text(),
              "[settings]\n"
              "music_volume=0.8\n"
              "quality=1\n"
              "camera_distance=1.0\n"
              "name=\"勇者\\n\\\"二号\\\"\"\n"
              "\n"
              "[other]\n"
              "on=false\n");
}

TEST(ConfigFile, ReadsHandWrittenFiles) {
    ConfigFile cfg;
    // Mixes what editors and people leave behind: a byte order mark, both kinds of line ending,
    // two comment signs, spaces around names and values, and a section opened twice.
    const std::string text =
        "\xEF\xBB\xBF; settings edited by hand\r\n"
        "# another comment\n"
        "\n"
        "  [ settings ]  \r\n"
        "music_volume = 0.5\r\n"
        "sfx_volume=1e-1\n"
        "quality=+2\n"
        "camera_distance=2.\n"
        "name = \"带 空格 \"   \n"
        "[settings]\n"
        "quality=3\n";
    ASSERT_TRUE(cfg.parse(text)) << cfg.last_error();
    // The second "[settings]" header continues the first section, so its quality=3 replaces the 2
    // read earlier.
    EXPECT_EQ(cfg.get_sections(), std::vector<std::string>{"settings"});
    EXPECT_EQ(cfg.get_value("settings", "music_volume"), Var(0.5));
    EXPECT_EQ(cfg.get_value("settings", "sfx_volume"), Var(0.1));
    EXPECT_TRUE(cfg.get_value("settings", "quality").is_int());
    EXPECT_EQ(cfg.get_value("settings", "quality"), Var(3)) << "a repeated key: the last one wins";
    // A decimal point with no digits after it is enough to make a real.
    EXPECT_TRUE(cfg.get_value("settings", "camera_distance").is_real());
    // Spaces inside the quotes belong to the value; those after the closing quote are dropped.
    EXPECT_EQ(cfg.get_value("settings", "name"), Var("带 空格 "));
}

TEST(ConfigFile, MalformedTextFailsAndKeepsTheOldContents) {
    struct Case {
        std::string text;
        const char* line;  // the line the error names
    } cases[] = {
        {"[settings]\nvolume\n", "line 2"},
        {"volume=1\n", "line 1"},
        {"[settings\n", "line 1"},
        {"[]\n", "line 1"},
        {"[a]b]\n", "line 1"},
        {"[s]\n=1\n", "line 2"},
        {"[s]\nkey=\n", "line 2"},
        {"[s]\nkey=abc\n", "line 2"},
        {"[s]\nkey=\"open\n", "line 2"},
        {"[s]\nkey=\"a\" tail\n", "line 2"},
        {"[s]\nkey=\"bad \\q escape\"\n", "line 2"},
        {"[s]\nkey=\"ends in backslash\\\"\n", "line 2"},
        {"[s]\nkey=99999999999999999999\n", "line 2"},
        {"[s]\nkey=1.2.3\n", "line 2"},
        {"[s]\nkey=0x10\n", "line 2"},
        {"[s]\nkey=+-1\n", "line 2"},
        {"[s]\nkey=TRUE\n", "line 2"},
        {"[s]\nkey=Vector2(1, 2)\n", "line 2"},
        {"[s]\nok=1\n\n[t]\nbroken line\n", "line 5"},
    };
    for (const Case& c : cases) {
        // Starts from filled settings, so anything a failed parse had already stored would show.
        // The last row tests this hardest: ok=1 is valid and is read before the error.
        ConfigFile cfg = sample();
        const std::string before = cfg.to_text();
        EXPECT_FALSE(cfg.parse(c.text)) << testing::PrintToString(c.text);
        EXPECT_NE(cfg.last_error().find(c.line), std::string::npos)
            << testing::PrintToString(c.text) << ": " << cfg.last_error();
        EXPECT_EQ(cfg.to_text(), before) << "no half state after " << testing::PrintToString(c.text);
    }
}

TEST(ConfigFile, AHugeHandEditedFileReadsEveryKeyOnceWithTheLastValueWinning) {
    // 200,000 key lines over 20,000 sections, every key set twice: one pass through the
    // indexes (the readers' benchmark times it); the later line's value wins, the first
    // line's place stays.
    std::string text;
    for (int s = 0; s < 20000; ++s) {
        text += "[s" + std::to_string(s) + "]\n";
        for (int k = 0; k < 5; ++k) text += "k" + std::to_string(k) + "=" + std::to_string(s) + "\n";
        // The second round repeats the same five keys with the sign turned, so section s7 first
        // gets 7 and must end with -7.
        for (int k = 0; k < 5; ++k) text += "k" + std::to_string(k) + "=" + std::to_string(-s) + "\n";
    }
    ConfigFile cfg;
    ASSERT_TRUE(cfg.parse(text)) << cfg.last_error();
    EXPECT_EQ(cfg.get_sections().size(), 20000u);
    // Ten key lines leave five keys, in the order of the first round.
    EXPECT_EQ(cfg.get_section_keys("s19999"), (std::vector<std::string>{"k0", "k1", "k2", "k3", "k4"}));
    EXPECT_EQ(cfg.get_value("s19999", "k4"), Var(-19999));
    EXPECT_EQ(cfg.get_value("s7", "k0"), Var(-7));

    // Erasing keeps the indexes right for what follows.
    EXPECT_TRUE(cfg.erase_section_key("s7", "k1"));
    // k1 stood second of five, so the keys behind it change place and must still be found by name.
    EXPECT_EQ(cfg.get_value("s7", "k2"), Var(-7));
    EXPECT_TRUE(cfg.erase_section("s3"));
    // Every section after s3 has moved up by one; the last one must still answer with its own
    // value.
    EXPECT_EQ(cfg.get_value("s19999", "k4"), Var(-19999));
    EXPECT_TRUE(cfg.set_value("s3", "k0", 1));
    // An erased section that is set again is new and goes to the end, not back to its old place.
    EXPECT_EQ(cfg.get_sections().back(), "s3");
}

TEST(ConfigFile, SaveAndLoadThroughFiles) {
    const std::string dir = eng::paths::make_temp_dir("config_test_");
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/settings.cfg";

    ConfigFile cfg = sample();
    ASSERT_TRUE(cfg.save(path)) << cfg.last_error();
    ConfigFile back;
    ASSERT_TRUE(back.load(path)) << back.last_error();
    EXPECT_EQ(back.to_text(), cfg.to_text());

    // A missing file and a broken file both leave the loaded settings alone.
    EXPECT_FALSE(back.load(dir + "/missing.cfg"));
    EXPECT_NE(back.last_error().find("missing.cfg"), std::string::npos);
    ASSERT_TRUE(eng::files::write_atomic(dir + "/broken.cfg", "[settings]\nmusic_volume=loud\n"));
    EXPECT_FALSE(back.load(dir + "/broken.cfg"));
    // A load error names the file as well as the line.
    EXPECT_NE(back.last_error().find("broken.cfg: line 2"), std::string::npos) << back.last_error();
    EXPECT_EQ(back.to_text(), cfg.to_text());

    // A file over 1 MiB is refused unread, whatever it holds.
    std::string big = "[settings]\n";
    while (big.size() <= size_t(ConfigFile::MAX_FILE_BYTES)) big += "; padding padding padding padding padding\n";
    ASSERT_TRUE(eng::files::write_atomic(dir + "/big.cfg", big));
    EXPECT_FALSE(back.load(dir + "/big.cfg"));
    EXPECT_NE(back.last_error().find("larger than 1 MiB"), std::string::npos) << back.last_error();
    EXPECT_EQ(back.to_text(), cfg.to_text());
    // Cut to exactly the limit, the same text loads: the bound itself is still allowed.
    ASSERT_TRUE(eng::files::write_atomic(dir + "/big.cfg", big.substr(0, size_t(ConfigFile::MAX_FILE_BYTES))));
    EXPECT_TRUE(back.load(dir + "/big.cfg")) << back.last_error();

    // A save that cannot be written says so and leaves the old file.
    EXPECT_FALSE(cfg.save(path + "/not_a_folder.cfg"));
    EXPECT_FALSE(cfg.last_error().empty());
    EXPECT_EQ(eng::files::read_file(path), cfg.to_text());
    std::filesystem::remove_all(dir);
}

TEST(ConfigFile, ValuesAndNames) {
    ConfigFile cfg;
    // The third argument is returned when the key is missing; without it the answer is null.
    // Neither lookup creates the section, as the check below shows.
    EXPECT_EQ(cfg.get_value("settings", "music_volume", 0.8), Var(0.8));
    EXPECT_TRUE(cfg.get_value("settings", "missing").is_null());
    EXPECT_FALSE(cfg.has_section("settings"));

    cfg.set_value("settings", "a", 1);
    cfg.set_value("settings", "b", 2);
    // A new value may have another type than the old one.
    cfg.set_value("settings", "a", "替换");
    EXPECT_EQ(cfg.get_section_keys("settings"), (std::vector<std::string>{"a", "b"})) << "replacing keeps the place";
    EXPECT_EQ(cfg.get_value("settings", "a"), Var("替换"));
    EXPECT_TRUE(cfg.has_section_key("settings", "b"));
    EXPECT_FALSE(cfg.has_section_key("settings", "c"));
    EXPECT_FALSE(cfg.has_section_key("other", "b"));
    EXPECT_TRUE(cfg.get_section_keys("other").empty());

    EXPECT_TRUE(cfg.erase_section_key("settings", "a"));
    EXPECT_FALSE(cfg.erase_section_key("settings", "a"));
    EXPECT_TRUE(cfg.set_value("settings", "b", Var()));  // null erases
    EXPECT_FALSE(cfg.has_section_key("settings", "b"));
    // Erasing the last key leaves an empty section behind; only erase_section removes it.
    EXPECT_TRUE(cfg.has_section("settings"));
    EXPECT_TRUE(cfg.erase_section("settings"));
    EXPECT_TRUE(cfg.get_sections().empty());

    // What the text form cannot hold is refused, not written broken.
    eng::log::Capture capture;
    // Each name would read back as something else: "]" closes the header early, "=" ends the key,
    // a leading "[" or ";" turns the line into a header or a comment, and outer spaces are
    // trimmed.
    const std::pair<std::string, std::string> bad_names[] = {
        {"", "k"}, {"a]b", "k"}, {"s\n", "k"}, {" s", "k"}, {"s", ""}, {"s", "a=b"},
        {"s", "k\n"}, {"s", "[k"}, {"s", ";k"}, {"s", "k "},
    };
    for (const auto& [section, key] : bad_names) EXPECT_FALSE(cfg.set_value(section, key, 1)) << section << "/" << key;
    EXPECT_FALSE(cfg.set_value("s", "list", eng::Array{1, 2}));
    EXPECT_FALSE(cfg.set_value("s", "dict", eng::Dict{}));
    // Refused calls must not leave an empty section "s" behind either.
    EXPECT_TRUE(cfg.get_sections().empty());
    EXPECT_TRUE(capture.contains("[ConfigFile]", eng::log::Level::Error));

    cfg.set_value("s", "nan", std::nan(""));
    cfg.set_value("s", "inf", -HUGE_VAL);
    ConfigFile back;
    ASSERT_TRUE(back.parse(cfg.to_text())) << back.last_error();
    // NaN is unequal even to itself, so it needs isnan where the infinity below can be compared
    // directly.
    EXPECT_TRUE(std::isnan(back.get_value("s", "nan").as_real()));
    EXPECT_EQ(back.get_value("s", "inf").as_real(), -HUGE_VAL);
}
