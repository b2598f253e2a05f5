#include "engine/core/files.h"

#include "engine/core/paths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
namespace files = eng::files;

namespace {

class FilesTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = eng::paths::make_temp_dir("files_test_");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        eng::paths::set_user_dir("");
        fs::remove_all(dir_);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Every entry of the folder, hidden ones included: leftovers show up here.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir_;
};

std::string all_bytes() {
    std::string bytes;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b) bytes += char(b);
    return bytes;
}

}  // namespace

TEST_F(FilesTest, WriteAtomicRoundTripsBinaryBytes) {
    const std::string p = path("save.json");
    std::string error;
    ASSERT_TRUE(files::write_atomic(p, all_bytes(), &error)) << error;
    EXPECT_EQ(files::read_file(p), all_bytes());

    ASSERT_TRUE(files::write_atomic(p, "{\"名字\":\"勇者\"}"));
    EXPECT_EQ(files::read_file(p), "{\"名字\":\"勇者\"}");

    ASSERT_TRUE(files::write_atomic(p, ""));
    EXPECT_EQ(files::read_file(p), "");
    EXPECT_EQ(entries(), std::vector<std::string>{"save.json"}) << "no temporary file left";
}

TEST_F(FilesTest, WriteAtomicKeepsThePermissionsOfTheOldFile) {
    const std::string p = path("settings.cfg");
    ASSERT_TRUE(files::write_atomic(p, "a"));
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    ::chmod(p.c_str(), 0600);
    ASSERT_TRUE(files::write_atomic(p, "b"));
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FilesTest, FailedWritesLeaveTheOldFileAndNoLeftovers) {
    // Root ignores permission bits, so the failures come from paths that cannot
    // be written by anyone.
    ASSERT_TRUE(files::write_atomic(path("blocker"), "a regular file"));
    ASSERT_TRUE(fs::create_directories(path("occupied/inner")));
    const std::vector<std::string> before = entries();

    struct Case {
        std::string target;
        const char* why;
    } cases[] = {
        {path("blocker/save.json"), "the parent is a regular file"},
        {path("missing/save.json"), "the parent does not exist"},
        {"/proc/game_save.json", "a folder no one may create files in"},
        {path("occupied"), "the target is a folder that rename cannot replace"},
        {"user://../escape.json", "a virtual path climbing out of its folder"},
    };
    eng::paths::set_user_dir(path("user"));
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(files::write_atomic(c.target, "new", &error)) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }

    EXPECT_EQ(files::read_file(path("blocker")), "a regular file");
    EXPECT_TRUE(fs::is_directory(path("occupied/inner")));
    std::vector<std::string> after = entries();
    std::erase(after, "user");  // made by set_user_dir's first use
    EXPECT_EQ(after, before);
}

TEST_F(FilesTest, ShortWriteKeepsTheOldContents) {
    // A file-size limit makes write() stop part way, as a full disk would.
    const std::string p = path("save.json");
    ASSERT_TRUE(files::write_atomic(p, "old save"));

    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    std::string error;
    const bool ok = files::write_atomic(p, std::string(100000, 'x'), &error);

    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(files::read_file(p), "old save");
    EXPECT_EQ(entries(), std::vector<std::string>{"save.json"});
}

TEST_F(FilesTest, ReadFileRefusesWhatIsNotAFile) {
    EXPECT_EQ(files::read_file(path("nothing.json")), std::nullopt);
    EXPECT_EQ(files::read_file(dir_), std::nullopt);
    EXPECT_EQ(files::read_file(""), std::nullopt);
    // Files whose size reads as 0 are still read to the end.
    const auto status = files::read_file("/proc/self/status");
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(status->find("Name:"), std::string::npos);
}

TEST_F(FilesTest, ListDirGivesSortedFileNamesByExtension) {
    for (const char* name : {"b.json", "a.json", "c.cfg", "Z.json", "json", ".json"})
        ASSERT_TRUE(files::write_atomic(path(name), "x"));
    ASSERT_TRUE(files::make_dirs(path("sub.json")));

    const std::vector<std::string> json = {"Z.json", "a.json", "b.json"};
    EXPECT_EQ(files::list_dir(dir_, "json"), json);
    EXPECT_EQ(files::list_dir(dir_, ".json"), json);
    EXPECT_EQ(files::list_dir(dir_), (std::vector<std::string>{".json", "Z.json", "a.json", "b.json", "c.cfg", "json"}));
    EXPECT_TRUE(files::list_dir(path("missing")).empty());
}

TEST_F(FilesTest, SmallOperations) {
    EXPECT_TRUE(files::make_dirs(path("a/b/c")));
    EXPECT_TRUE(files::make_dirs(path("a/b/c")));  // already there
    EXPECT_TRUE(files::is_dir(path("a/b")));
    EXPECT_TRUE(files::exists(path("a/b/c")));
    ASSERT_TRUE(files::write_atomic(path("a/f"), "x"));
    EXPECT_FALSE(files::make_dirs(path("a/f/g")));
    EXPECT_FALSE(files::is_dir(path("a/f")));

    EXPECT_TRUE(files::remove(path("a/f")));
    EXPECT_FALSE(files::remove(path("a/f")));
    EXPECT_FALSE(files::exists(path("a/f")));
    EXPECT_FALSE(files::remove(path("a/b"))) << "a folder with contents is not removed";
    EXPECT_TRUE(files::remove(path("a/b/c")));
}

TEST_F(FilesTest, VirtualPathsLandInTheUserFolder) {
    eng::paths::set_user_dir(path("user"));
    ASSERT_TRUE(files::write_atomic("user://legal_consent.json", "{}"));
    EXPECT_EQ(files::read_file(path("user/legal_consent.json")), "{}");
    EXPECT_TRUE(files::exists("user://legal_consent.json"));
    EXPECT_EQ(files::list_dir("user://", "json"), std::vector<std::string>{"legal_consent.json"});
}
