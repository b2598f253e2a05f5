#include "engine/core/log.h"
#include "support/game_data_fixture.h"

namespace wf = game::word_filter;
using eng::log::Capture;
using eng::log::Level;

namespace {

// Categories in file order: a Latin one first, so it wins over later ones.
constexpr const char* TEST_LIST = R"({
    "_meta": ["not", "words"],
    "whitelist": ["傻瓜相机", "O K"],
    "latin": ["Ab", "x-y", "", "--"],
    "cn": ["傻瓜", "笨蛋"],
    "notes": "not a list, ignored"
})";

class WordFilterTest : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        use_own_data_root();
    }
};

TEST_F(WordFilterTest, FindsBannedWordsThroughSeparatorsWidthAndCase) {
    write_data(wf::WORD_LIST_PATH, TEST_LIST);
    struct Case {
        const char* text;
        const char* hit;
    };
    const Case cases[] = {
        {"", ""},
        {" .-_\u3000\u00B7", ""},             // separators only
        {"hello", ""},
        {"ab", "Ab"},                          // reported as the file writes it
        {"AB", "Ab"},
        {"\uFF21\uFF22", "Ab"},               // full-width capitals
        {"a b", "Ab"},
        {"a.b", "Ab"},
        {"a-b", "Ab"},
        {"a\u3002b", "Ab"},                    // ideographic full stop
        {"a*b", "Ab"},                         // ASCII asterisk is a separator
        {"a\uFF0Ab", ""},                      // full-width asterisk becomes '*' and stays
        {"xy", "x-y"},                         // the file's separators are dropped too
        {"我是大笨蛋", "笨蛋"},
        {"笨蛋ab", "Ab"},                      // the word earlier in the file wins
        {"我的傻瓜相机", ""},                  // only inside a whitelisted phrase
        {"傻瓜相机和傻瓜", "傻瓜"},            // the same word elsewhere still hits
        {"xoky", "x-y"},                       // cutting "ok" out joins x and y
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wf::find_hit(c.text), c.hit);
        EXPECT_EQ(wf::is_valid(c.text), std::string(c.hit).empty());
        EXPECT_EQ(wf::check(c.text), eng::Var(eng::Dict{{"hit", c.hit}}));
    }
}

TEST_F(WordFilterTest, NormalisationDropsSeparatorsBeforeWideningAndLowersCase) {
    EXPECT_EQ(wf::normalize("A b-C\uFF24\uFF0E\uFF01"), "abcd.");  // full-width '.' stays, '!' goes
    EXPECT_EQ(wf::normalize("名字 ·名"), "名字名");
    EXPECT_EQ(wf::normalize("\xff"), "\uFFFD");  // broken bytes become one replacement mark
}

TEST_F(WordFilterTest, MissingListWarnsOnceAndPassesEverythingUntilReloaded) {
    Capture log;
    EXPECT_EQ(wf::find_hit("ab"), "");
    EXPECT_EQ(wf::find_hit("笨蛋"), "");
    EXPECT_EQ(log.count(Level::Warning), 1);
    EXPECT_TRUE(log.contains("[WordFilter] 词库缺失：data/bad_words.json", Level::Warning));

    write_data(wf::WORD_LIST_PATH, TEST_LIST);
    EXPECT_EQ(wf::find_hit("ab"), "");  // still the empty lists of this run
    wf::reload_words();
    EXPECT_EQ(wf::find_hit("ab"), "Ab");
}

TEST_F(WordFilterTest, ListThatIsNotAnObjectWarnsAndPassesEverything) {
    for (const char* bytes : {R"(["ab"])", "{broken"}) {
        SCOPED_TRACE(bytes);
        game::DataLoader::clear_cache_for_tests();
        wf::reset();
        write_data(wf::WORD_LIST_PATH, bytes);
        Capture log;
        EXPECT_EQ(wf::find_hit("ab"), "");
        EXPECT_TRUE(log.contains("[WordFilter] 词库读取/解析失败：data/bad_words.json", Level::Warning));
    }
}

TEST_F(WordFilterTest, ReloadRebuildsFromTheLoadersCachedParse) {
    write_data(wf::WORD_LIST_PATH, TEST_LIST);
    EXPECT_EQ(wf::find_hit("ab"), "Ab");
    write_data(wf::WORD_LIST_PATH, R"({"cn": ["坏"]})");
    wf::reload_words();
    EXPECT_EQ(wf::find_hit("ab"), "Ab");
    EXPECT_EQ(wf::find_hit("坏"), "");
}

TEST_F(WordFilterTest, NonTextWordsAreTurnedIntoText) {
    write_data(wf::WORD_LIST_PATH, R"({"odd": [true, {"a": 1}]})");
    EXPECT_EQ(wf::find_hit("true"), "true");
}

class ShippedWordListTest : public GameDataTest {};

TEST_F(ShippedWordListTest, RefusesRealInsultsAndKeepsWhitelistedWords) {
    Capture log;
    EXPECT_EQ(wf::find_hit("大笨蛋"), "笨蛋");
    EXPECT_EQ(wf::find_hit("I D I O T"), "idiot");
    EXPECT_EQ(wf::find_hit("ＡＤＭＩＮ"), "admin");
    EXPECT_EQ(wf::find_hit("官方客服"), "官方");
    for (const char* fine : {"傻瓜相机", "笨鸟先飞", "废物利用", "Badminton王", "亚瑟", "小明123"})
        EXPECT_TRUE(wf::is_valid(fine)) << fine;
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
