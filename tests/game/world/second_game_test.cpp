// The game started in a user folder another game is using (here this test holds it, as a
// running game does): headless it says so in one line and ends with its own status, in a
// window it shows its notice; either way nothing in the folder is read, written or removed.
// Alone in the folder the same start runs.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "game/base/launch_options.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CommandRun;

CommandRun run_game(const std::string& args) {
    return testing_support::run_command("SDL_VIDEODRIVER=offscreen '" GAME_EXECUTABLE "' " + args);
}

/// Every entry of the folder with its bytes (hidden ones too: a temporary file counts).
std::map<std::string, std::string> contents(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out[e.path().filename().string()] = eng::files::read_file(e.path().string()).value_or("(not a file)");
    return out;
}

TEST(SecondGame, DoesNotStartInAFolderAnotherGameUses) {
    const std::string dir = eng::paths::make_temp_dir("second_game_");
    ASSERT_FALSE(dir.empty());
    const std::string user = dir + "/user";
    ASSERT_TRUE(eng::files::make_dirs(user));
    ASSERT_TRUE(eng::files::write_atomic(user + "/save.json", R"({"player":{"gold":12345}})"));
    ASSERT_TRUE(eng::files::write_atomic(user + "/.server_outbox.json.tmp-1-Ab3xQz", "a write under way"));
    eng::paths::set_user_dir(user);
    eng::paths::user_dir();
    const auto before = contents(user);

    const CommandRun headless = run_game("--headless --fast --quit-after-frames 30 --user-dir '" + user + "'");
    ASSERT_TRUE(WIFEXITED(headless.status)) << headless.output;
    EXPECT_EQ(WEXITSTATUS(headless.status), game::launch_options::FOLDER_IN_USE_STATUS) << headless.output;
    EXPECT_NE(headless.output.find("另一个夜巡手札正在使用存档文件夹"), std::string::npos) << headless.output;
    EXPECT_EQ(contents(user), before) << "nothing in the folder touched";

    const CommandRun window = run_game("--screenshot '" + dir + "/notice.png' --frames 20 --user-dir '" + user + "'");
    if (!(WIFEXITED(window.status) && WEXITSTATUS(window.status) == 2)) {  // 2: no GL context on this machine
        EXPECT_TRUE(fs::exists(dir + "/notice.png")) << window.output;
        EXPECT_NE(window.output.find("另一个夜巡手札正在使用存档文件夹"), std::string::npos) << window.output;
        EXPECT_EQ(contents(user), before) << "nothing in the folder touched";
    }

    eng::paths::set_user_dir(dir + "/elsewhere");
    eng::paths::user_dir();
    const CommandRun alone = run_game("--headless --fast --quit-after-frames 30 --user-dir '" + user + "'");
    EXPECT_EQ(alone.status, 0) << alone.output;

    eng::paths::set_user_dir("");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
