/*
 * Checks which folder is picked for the compose cache, and then that naming one creates it and
 * sets the environment variable. The first test feeds the choice from a map and leaves the process
 * environment alone. The second changes the real XCOMPOSECACHE and a temporary folder, so the
 * order of its set, check and unset steps matters.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "engine/platform/compose_cache.h"

namespace {

namespace fs = std::filesystem;

TEST(ComposeCache, FolderFollowsTheCacheRulesAndLeavesAChosenOneAlone) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        bool root;
        std::optional<std::string> folder;
    };
    const Case cases[] = {
        {"cache home", {{"XDG_CACHE_HOME", "/c"}, {"HOME", "/h"}}, false, "/c/night_patrol/compose"},
        {"home only", {{"HOME", "/h"}}, false, "/h/.cache/night_patrol/compose"},
        {"relative cache home is ignored", {{"XDG_CACHE_HOME", "c"}, {"HOME", "/h"}}, false,
         "/h/.cache/night_patrol/compose"},
        {"the user's own folder", {{"XCOMPOSECACHE", "/mine"}, {"HOME", "/h"}}, false, std::nullopt},
        {"an empty choice is no choice", {{"XCOMPOSECACHE", ""}, {"HOME", "/h"}}, false,
         "/h/.cache/night_patrol/compose"},
        {"root keeps the system's folder", {{"HOME", "/root"}}, true, std::nullopt},
        {"no home", {{"HOME", "relative"}}, false, std::nullopt},
        {"nothing set", {}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives null for a name that is not in the map and an empty text for one set to nothing,
        // as getenv does, so the two cases stay apart.
        const auto env = [&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(eng::compose_cache::folder_for(env, c.root, "night_patrol"), c.folder);
    }
}

TEST(ComposeCache, NamedFolderIsMadeOwnerOnlyAndAChosenOneWins) {
    const fs::path base = fs::temp_directory_path() / ("compose_cache_test_" + std::to_string(getpid()));
    fs::remove_all(base);
    // A value inherited from the shell would count as a name chosen before, and the folder below
    // would not be the one named.
    unsetenv("XCOMPOSECACHE");

    // Made with its parents, and an existing folder others could write in is closed off.
    const fs::path folder = base / "game" / "compose";
    fs::create_directories(folder);
    // The mode is set apart from the creation because the umask trims what create_directories
    // gives. Starting from 0777, the 0700 found later must come from name_folder.
    chmod(folder.c_str(), 0777);
    ASSERT_TRUE(eng::compose_cache::name_folder(folder.string()));
    struct stat st{};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_NE(std::getenv("XCOMPOSECACHE"), nullptr);
    EXPECT_EQ(std::string(std::getenv("XCOMPOSECACHE")), folder.string());

    // A name chosen before is kept.
    EXPECT_TRUE(eng::compose_cache::name_folder((base / "other").string()));
    EXPECT_EQ(std::string(std::getenv("XCOMPOSECACHE")), folder.string());
    unsetenv("XCOMPOSECACHE");

    // A folder that cannot be made names nothing.
    std::ofstream(base / "file") << "x";
    // A plain file stands where a parent folder is needed, so the folder cannot be created.
    EXPECT_FALSE(eng::compose_cache::name_folder((base / "file" / "compose").string()));
    EXPECT_EQ(std::getenv("XCOMPOSECACHE"), nullptr);

    fs::remove_all(base);
}

}  // namespace
