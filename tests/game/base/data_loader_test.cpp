/*
 * Checks the JSON loader from disk to cache: how a file is parsed, what is cached under which key,
 * what is logged when a file is missing or broken, and how the scrambled form is written and read
 * back. The first fixture works on files the tests write into their own data root, the second on
 * the files the game ships. The cache outlives a single load, so a test that reuses a path for new
 * content has to clear it first. A Capture counts only what is logged after it is opened, which is
 * why it stands just before the loads under test.
 */
#include <filesystem>
#include <string>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "support/game_data_fixture.h"

using game::DataLoader;
using eng::log::Capture;
using eng::log::Level;

namespace {

// Tests that write, replace and remove files under data/; the root of their own keeps them off the
// shipped ones.
class DataLoaderTest : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        use_own_data_root();
    }
};

TEST_F(DataLoaderTest, PlainFileParsesInFileOrderWithRealNumbers) {
    write_data("data/t.json", R"({"zeta": 1, "alpha": [2, "两"], "mid": {"b": true, "a": null}})");
    const eng::Var v = DataLoader::load_json("data/t.json");
    ASSERT_TRUE(v.is_dict());
    const eng::Dict d = v.as_dict();
    // The keys stay in file order, zeta before alpha, and are not sorted. The nested table below
    // keeps its order as well.
    EXPECT_EQ(eng::Var(d.keys()), eng::Var(eng::Array({"zeta", "alpha", "mid"})));
    // Written as 1 without a decimal point, the number is still read as a real.
    EXPECT_TRUE(d.get("zeta").is_real());
    EXPECT_EQ(d.get("alpha"), eng::Var(eng::Array({2.0, "两"})));
    EXPECT_EQ(eng::Var(eng::dict_of(d, "mid").keys()), eng::Var(eng::Array({"b", "a"})));
}

TEST_F(DataLoaderTest, EveryCallerSharesTheOneCachedValue) {
    write_data("data/t.json", R"({"hp": 10})");
    eng::Dict first = DataLoader::load_json("data/t.json").as_dict();
    // The dictionary is a handle on the cached value and not a copy, so this write changes what
    // later callers get, through get_config as well as load_json.
    first.set("hp", 99);
    const eng::Dict second = DataLoader::get_config("data/t.json").as_dict();
    EXPECT_TRUE(first.same(second));
    EXPECT_EQ(second.get("hp"), eng::Var(99));

    // The file is not read again: a rewrite on disk is not seen within the run.
    write_data("data/t.json", R"({"hp": 1})");
    // 99 is neither the 10 first read nor the 1 now on disk: the answer is still the changed value
    // in the cache.
    EXPECT_EQ(DataLoader::load_json("data/t.json").as_dict().get("hp"), eng::Var(99));
}

TEST_F(DataLoaderTest, CacheIsKeyedByThePathTextAsGiven) {
    write_data("data/t.json", "[1]");
    const eng::Array a = DataLoader::load_json("data/t.json").as_array();
    const eng::Array b = DataLoader::load_json("res://data/t.json").as_array();
    ASSERT_EQ(a.size(), 1);
    ASSERT_EQ(b.size(), 1);
    // Both spellings lead to the same file, but each has its own cache entry and its own parsed
    // array. A change made through one is not seen through the other.
    EXPECT_FALSE(a.same(b));
}

// A file asked for at every start of a screen is said missing once, not at each ask,
// and is still read as soon as it is there.
TEST_F(DataLoaderTest, MissingFileIsReportedOnceAndReadOnceItAppears) {
    Capture log;
    // A missing file is not cached as null, unlike a broken one. Only the fact that it was
    // reported is remembered, so each round looks for the file again without a second error.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(DataLoader::load_json("data/later.json").is_null());
    EXPECT_EQ(log.count(Level::Error), 1);
    EXPECT_TRUE(log.contains("DataLoader: 文件不存在: data/later.json", Level::Error));
    EXPECT_TRUE(DataLoader::load_json("data/other.json").is_null());
    EXPECT_EQ(log.count(Level::Error), 2) << "each missing path is said once";

    write_data("data/later.json", R"({"ok": true})");
    EXPECT_TRUE(eng::flag_true_only(DataLoader::load_json("data/later.json").as_dict(), "ok"));
    // The count is still 2, one for each missing path; the successful read adds none.
    EXPECT_EQ(log.count(Level::Error), 2);
}

TEST_F(DataLoaderTest, FoldersAndPathsOutsideTheRootCountAsMissing) {
    // A folder bearing the name of a data file: something exists at the path, but it cannot be
    // read as a file.
    eng::files::make_dirs(eng::paths::resolve("data/folder.json"));
    Capture log;
    EXPECT_TRUE(DataLoader::load_json("data/folder.json").is_null());
    // The dots climb out of the data root, and the loader answers as for a missing file, naming
    // the path as it was asked for.
    EXPECT_TRUE(DataLoader::load_json("../../etc/passwd").is_null());
    EXPECT_TRUE(log.contains("DataLoader: 文件不存在: data/folder.json", Level::Error));
    EXPECT_TRUE(log.contains("DataLoader: 文件不存在: ../../etc/passwd", Level::Error));
}

// Every broken file gives the one parse message at its first read and a cached
// null after that, and never brings the game down.
TEST_F(DataLoaderTest, BrokenFilesAreReportedOnceAndCachedAsNull) {
    const std::string key(game::DataLoader::XENC_KEY);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Some cases fail for less obvious reasons. The literal null parses, but null is also the
    // loader's answer for failure, so it is reported as one. Text beginning with XENC is taken for
    // the scrambled form, so the plain JSON after it is turned into garbage. The 100000 open
    // brackets must be refused and not exhaust the stack. The binary case passes its length of 5,
    // because its first byte is zero and would otherwise end the string at once.
    const Case cases[] = {
        {"empty", ""},
        {"only blanks", " \n\t "},
        {"the literal null", "null"},
        {"truncated", R"({"a": [1, 2, {"b": )"},
        {"trailing text", R"({"a": 1} x)"},
        {"bad UTF-8 inside a text", "{\"name\": \"\xff\xfe\"}"},
        {"bad UTF-8 outside texts", "\xc3\x28"},
        {"nested far too deep", std::string(100000, '[') + std::string(100000, ']')},
        {"plain JSON that begins with the magic", R"(XENC{"a": 1})"},
        {"only the magic", "XENC"},
        {"scrambled garbage", DataLoader::scramble("{\"a\": ") },
        {"scrambled null", DataLoader::scramble("null")},
        {"binary", std::string("\0\x01\x02\x03\x04", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one path, so without clearing the cache those after the first would get
        // the earlier null and log nothing.
        DataLoader::clear_cache_for_tests();
        write_data("data/broken.json", c.bytes);
        Capture log;
        EXPECT_TRUE(DataLoader::load_json("data/broken.json").is_null());
        // The second load is answered by the cached null, which is why the error count below stays
        // at 1.
        EXPECT_TRUE(DataLoader::load_json("data/broken.json").is_null());
        EXPECT_EQ(log.count(Level::Error), 1);
        EXPECT_TRUE(log.contains("DataLoader: JSON 解析失败: data/broken.json", Level::Error));
    }
}

TEST_F(DataLoaderTest, OversizedFileIsRefusedWithoutReadingIt) {
    const std::string file = eng::paths::resolve("data/huge.json");
    write_data("data/huge.json", "[");
    // Grows the one-byte file to one byte past the limit without writing the content out. The cast
    // makes the addition happen in the type resize_file takes.
    std::filesystem::resize_file(file, uintmax_t(game::DataLoader::MAX_DATA_FILE_BYTES) + 1);  // sparse
    Capture log;
    EXPECT_TRUE(DataLoader::load_json("data/huge.json").is_null());
    EXPECT_TRUE(log.contains("DataLoader: JSON 解析失败: data/huge.json", Level::Error));
}

// Both files, of 3 bytes and 1 byte, are shorter than the four-byte magic, so the check for it has
// to cope with a text that ends early.
TEST_F(DataLoaderTest, ShortFilesAreReadAsPlainText) {
    write_data("data/a.json", "[1]");
    write_data("data/b.json", "7");
    EXPECT_EQ(DataLoader::load_json("data/a.json"), eng::Var(eng::Array({1})));
    EXPECT_EQ(DataLoader::load_json("data/b.json"), eng::Var(7));
}

TEST_F(DataLoaderTest, ScrambledFileReadsLikeItsPlainText) {
    const std::string plain = R"({"name": "冰锥", "levels": [1, 2, 3], "nested": {"deep": [{"x": -1.5}]}})";
    write_data("data/plain.json", plain);
    // The scrambled copy has a path of its own, so its value is parsed from its own bytes and not
    // taken from the plain file's cache entry.
    write_data("data/scrambled.json", DataLoader::scramble(plain));
    const eng::Var a = DataLoader::load_json("data/plain.json");
    const eng::Var b = DataLoader::load_json("data/scrambled.json");
    ASSERT_TRUE(b.is_dict());
    EXPECT_EQ(a, b);
}

TEST_F(DataLoaderTest, ScrambledFormRestartsTheKeyAfterTheMagicAndRepeatsIt) {
    // 36 bytes of text: the 36th uses key byte 0 again, at offset 39 of the file.
    const std::string plain = "[\"" + std::string(32, 'a') + "\"]";
    ASSERT_EQ(plain.size(), 36u);
    const std::string bytes = DataLoader::scramble(plain);
    const std::string& key = std::string(game::DataLoader::XENC_KEY);
    ASSERT_EQ(bytes.size(), 40u);
    EXPECT_EQ(bytes.substr(0, 4), "XENC");
    // Byte i of the text lands at offset i + 4, combined by XOR with key byte i % 35. Offset 38 is
    // i = 34, the last key byte, and offset 39 is i = 35, where 35 % 35 is 0 again. XOR works on
    // int and char may be signed, so both sides are cut to uint8_t before they are compared.
    EXPECT_EQ(uint8_t(bytes[4]), uint8_t(plain[0] ^ key[0]));
    EXPECT_EQ(uint8_t(bytes[38]), uint8_t(plain[34] ^ key[34]));
    EXPECT_EQ(uint8_t(bytes[39]), uint8_t(plain[35] ^ key[0]));
    EXPECT_EQ(DataLoader::unscramble(bytes), plain);
    EXPECT_EQ(DataLoader::unscramble(plain), plain);  // no magic: unchanged
}

TEST_F(DataLoaderTest, PrefetchReadsEveryListedFileAheadOfUse) {
    for (std::string_view path : game::DataLoader::PREFETCH_LIST) write_data(path, R"({"from": "disk"})");
    DataLoader::prefetch();
    // With the files gone right after the prefetch, the loads below can be answered only from what
    // it had already read. A path it skipped would give null and a logged error.
    for (std::string_view path : game::DataLoader::PREFETCH_LIST) remove_data(path);

    Capture log;
    for (std::string_view path : game::DataLoader::PREFETCH_LIST) {
        SCOPED_TRACE(std::string(path));
        EXPECT_EQ(eng::text(DataLoader::load_json(std::string(path)).as_dict(), "from"), "disk");
    }
    EXPECT_TRUE(log.lines().empty());
}

// ---- the data files the game ships ---------------------------------------------

class ShippedDataTest : public GameDataTest {};

TEST_F(ShippedDataTest, EveryShippedFileParsesAndSurvivesTheScramblerRoundTrip) {
    const std::string data_dir = eng::paths::resolve("data");
    const std::vector<std::string> names = eng::files::list_dir(data_dir, "json");
    // An empty listing would let the loop pass without checking a single file.
    ASSERT_FALSE(names.empty());
    Capture log;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Takes the raw bytes past the loader, which would hide whether the file on disk is
        // scrambled.
        const std::string plain = *eng::files::read_file(data_dir + "/" + name);
        EXPECT_FALSE(DataLoader::is_scrambled(plain)) << "data files ship plain";
        const eng::Var value = DataLoader::load_json("data/" + name);
        EXPECT_TRUE(value.is_dict() || value.is_array());

        const std::string scrambled = DataLoader::scramble(plain);
        // Skips the four bytes of magic: the rest must differ from the plain text, so scrambling
        // is more than putting a prefix in front.
        EXPECT_NE(scrambled.substr(4), plain);
        EXPECT_EQ(DataLoader::unscramble(scrambled), plain);
        EXPECT_EQ(eng::json::parse_or_null(DataLoader::unscramble(scrambled)), value);
    }
    EXPECT_EQ(log.count(Level::Error), 0);
}

TEST_F(ShippedDataTest, SceneTitlesGiveEveryOutdoorSceneItsTitle) {
    const eng::Dict titles = DataLoader::load_json("data/scene_titles.json").as_dict();
    // An exact count, so a title added to or removed from the table has to change this number too.
    EXPECT_EQ(titles.size(), 96) << "one for each scene file";
    EXPECT_EQ(eng::text(titles, "ForestCamp"), "森林营地");
    EXPECT_EQ(eng::text(titles, "Cave05"), "废弃矿洞 5") << "the caves carry their scene files' titles";
    EXPECT_EQ(eng::text(titles, "RedMapleForestCenter"), "红枫森林·中");
    EXPECT_EQ(eng::text(titles, "FrostEmpty"), "极寒空地");
    // For these scenes only the presence of a title is checked, so its wording can change freely.
    for (const char* scene : {"GreenEastSuburb", "MaplePath", "MapleSouthSuburb", "MapleCity",
                              "MapleWestSuburb", "MapleEastSuburb", "MapleNorthSuburb"})
        EXPECT_FALSE(eng::text(titles, scene).empty()) << scene;
    // Checks the type of the value itself, so a number or a nested table in place of a title
    // fails.
    for (const auto& [scene, title] : titles) EXPECT_TRUE(title.is_text()) << scene.as_text();
}

}  // namespace
