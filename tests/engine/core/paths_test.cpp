/*
 * Checks where game data and user files are looked up and how game paths turn into file system
 * paths. The data root and user folder are process-wide settings, so the fixture resets them after
 * each test and gives each one its own temporary folder. Tests that depend on environment
 * variables change them through ScopedEnv first, then call the setter, and only then ask for the
 * folder.
 */
#include "engine/core/paths.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
namespace paths = eng::paths;

namespace {

using test_support::ScopedEnv;

class PathsTest : public testing::Test {
protected:
    void SetUp() override {
        tmp_ = paths::make_temp_dir("paths_test_");
        // A fatal failure here makes gtest skip the test body, so no test builds paths on a
        // missing folder.
        ASSERT_FALSE(tmp_.empty());
    }
    void TearDown() override {
        // Without these resets a later test would inherit a root or user folder that is deleted
        // just below.
        paths::set_data_root("");
        paths::set_user_dir("");
        fs::remove_all(tmp_);
    }
    std::string tmp_;
};

}  // namespace

TEST_F(PathsTest, DataRootComesFromEnvironmentThenBuildTree) {
    {
        ScopedEnv env("GAME_DATA_ROOT", "/opt/game_data");
        paths::set_data_root("");
        EXPECT_EQ(paths::data_root(), "/opt/game_data");
    }
    {
        // The test program lives in build/debug/tests; three folders up is the
        // source tree, which is also the compiled-in fallback.
        ScopedEnv env("GAME_DATA_ROOT", nullptr);
        paths::set_data_root("");
        // Compares the folders themselves, not their spelling, so a path with ".." steps or a
        // symbolic link still matches.
        EXPECT_TRUE(fs::equivalent(paths::data_root(), GAME_SOURCE_ROOT)) << paths::data_root();
    }
    paths::set_data_root(tmp_);
    EXPECT_EQ(paths::data_root(), tmp_);
}

TEST_F(PathsTest, UserDirFollowsXdgAndIsCreated) {
    const std::string id(paths::GAME_ID);
    // Keeps the fallback case below from creating folders in the real home of whoever runs the
    // tests.
    ScopedEnv home("HOME", (tmp_ + "/home").c_str());
    {
        ScopedEnv xdg("XDG_DATA_HOME", (tmp_ + "/xdg").c_str());
        paths::set_user_dir("");
        EXPECT_EQ(paths::user_dir(), tmp_ + "/xdg/" + id);
        EXPECT_TRUE(fs::is_directory(tmp_ + "/xdg/" + id));
    }
    {
        // A relative XDG_DATA_HOME is ignored, so the folder falls back to .local/share under
        // HOME.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored");
        paths::set_user_dir("");
        EXPECT_EQ(paths::user_dir(), tmp_ + "/home/.local/share/" + id);
        EXPECT_TRUE(fs::is_directory(paths::user_dir()));
    }
    paths::set_user_dir(tmp_ + "/chosen/deeper");
    // Must stay ahead of the user_dir() call, which creates both missing levels.
    EXPECT_FALSE(fs::exists(tmp_ + "/chosen")) << "created on first use, not before";
    EXPECT_EQ(paths::user_dir(), tmp_ + "/chosen/deeper");
    EXPECT_TRUE(fs::is_directory(tmp_ + "/chosen/deeper"));
}

TEST_F(PathsTest, ResolveMapsGamePathsIntoTheirFolders) {
    paths::set_data_root("/game");
    paths::set_user_dir(tmp_ + "/u");
    const std::string user = tmp_ + "/u";
    struct Case {
        std::string path, expected;
    } cases[] = {
        {"user://save.json", user + "/save.json"},
        {"user://cloud/queue.json", user + "/cloud/queue.json"},
        {"user://", user},
        {"res://data/skills.json", "/game/data/skills.json"},
        {"data/levels.json", "/game/data/levels.json"},
        {"scenes/GreenCity.json", "/game/scenes/GreenCity.json"},
        {"/tmp/elsewhere.json", "/tmp/elsewhere.json"},
        {"user://a/../b.json", user + "/b.json"},
        {"user:///etc/passwd", user + "/etc/passwd"},
        // Climbing out of the folder is refused rather than followed.
        {"user://../escape.json", ""},
        {"user://a/../../escape.json", ""},
        {"res://../../etc/passwd", ""},
        {"data/../../etc/passwd", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(paths::resolve(c.path), c.expected) << c.path;
}

TEST_F(PathsTest, TempDirsAreFreshAndDistinct) {
    const std::string a = paths::make_temp_dir("temp_dir_test_");
    const std::string b = paths::make_temp_dir("temp_dir_test_");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(fs::is_directory(a));
    EXPECT_TRUE(fs::is_empty(a));
    EXPECT_EQ(paths::make_temp_dir("../x"), "");
    fs::remove_all(a);
    fs::remove_all(b);
}
