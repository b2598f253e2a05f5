/*
 * Checks how the game reads its command line: what counts as a script run, where the save path
 * comes from, which argument lists the launch check accepts, and that the usage text agrees with
 * the list of known options. The arguments are process-wide, so each fixture test sets its own and
 * the fixture puts the earlier ones back. Where the build names the game's executable, a last test
 * runs it as a child process and holds its exit code and output against the same usage text.
 */
#include "game/base/launch_options.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>

#include "engine/core/command_line.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "support/run_command.h"

namespace cmdline = eng::cmdline;
namespace options = game::launch_options;

namespace {

class LaunchOptionsTest : public testing::Test {
protected:
    void SetUp() override { saved_ = cmdline::args(); }
    void TearDown() override { cmdline::set(saved_); }
    std::vector<std::string> saved_;
};

}  // namespace

// The whole argument must equal a marker, at whatever position it stands. `-sx` and
// `--script=tests/run` merely begin like one and do not count.
TEST_F(LaunchOptionsTest, ScriptRunNeedsAnExactArgument) {
    struct Case {
        std::vector<std::string> args;
        bool script;
    } cases[] = {
        {{"--script"}, true},
        {{"-s"}, true},
        {{"--scene", "x", "-s"}, true},
        {{"--script=tests/run"}, false},
        {{"-sx"}, false},
        {{"--scripts"}, false},
        {{"s"}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        cmdline::set(c.args);
        EXPECT_EQ(options::is_script_run(), c.script) << testing::PrintToString(c.args);
    }
}

TEST_F(LaunchOptionsTest, SavePathInBothForms) {
    cmdline::set({"--save-path", "/tmp/t.json", "--frames", "3"});
    EXPECT_EQ(options::save_path(), "/tmp/t.json");
    cmdline::set({"--save-path=/tmp/存档.json"});
    EXPECT_EQ(options::save_path(), "/tmp/存档.json");
    // What follows is another option, not a value, so there is no save path at all rather than a
    // file called `--headless`.
    cmdline::set({"--save-path", "--headless"});
    EXPECT_EQ(options::save_path(), std::nullopt);
}

TEST_F(LaunchOptionsTest, TheLaunchCheckKnowsEveryOptionAndWantsAUserFolder) {
    const std::string dir = eng::paths::make_temp_dir("launch_options_test_");
    // A regular file, for the cases below where --user-dir points at a file or at something
    // beneath one.
    ASSERT_TRUE(eng::files::write_atomic(dir + "/a_file", "x"));
    struct Case {
        std::vector<std::string> args;
        bool ok;
        // A piece the message must contain, not the whole of it. The empty text of the accepted
        // cases is found in any message and so demands nothing.
        const char* error;
    } cases[] = {
        {{"--headless", "-s", "--save-path", dir + "/s.json", "--scene", "scenes/A", "--quit-after-frames", "2",
          "--frames", "1", "--screenshot", dir + "/x.png", "--fake-store-plugin", "--user-dir", dir + "/new/user"},
         true, ""},
        {{"--script", "--fake-store-plugin=login:200", "--fast", "--seed", "7"}, true, ""},
        {{"--gles", "--mobile", "--max-fps", "30"}, true, ""},
        {{"--user-dir", dir + "/a_file"}, false, "--user-dir "},
        {{"--user-dir", dir + "/a_file/below"}, false, "is not a folder and cannot be made one"},
        {{"--user-dir="}, false, "--user-dir needs a value, not an empty one"},
        {{"--save-path"}, false, "--save-path needs a value"},
        {{"--save-path", ""}, false, "--save-path needs a value, not an empty one"},
        {{"--screenshot="}, false, "--screenshot needs a value, not an empty one"},
        {{"--fast=1"}, false, "--fast takes no value, got \"1\""},
        {{"--quit-after-frames", "many"}, false, "got \"many\""},
        {{"--window-size", "2400x1080", "--mobile"}, true, ""},
        {{"--window-size", "wide"}, false, "--window-size expects WIDTHxHEIGHT (1 to 16384 each), got \"wide\""},
        {{"--headless", "--scene", "scenes/A", "--sceen", "scenes/B"}, false, "unknown option \"--sceen\""},
    };
    for (const Case& c : cases) {
        cmdline::set(c.args);
        // Made anew for each case, so the warnings counted below come from this one check.
        eng::log::Capture log;
        std::string error;
        EXPECT_EQ(options::check(&error), c.ok) << testing::PrintToString(c.args) << ": " << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(log.count(eng::log::Level::Warning), 0) << "every option of the game is known";
    }
    // The first case named two folder levels that did not exist yet. The check itself has to
    // create them, not just accept the path.
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/new/user"));
    std::filesystem::remove_all(dir);
}

TEST_F(LaunchOptionsTest, TheUsageNamesEveryOptionOnceOnALineOfItsOwn) {
    const std::string text = options::usage();
    for (const eng::cmdline::Option& o : options::known_options()) {
        int lines = 0;
        // Demanding a space or a bracket right after the name keeps an option from being counted
        // on the line of a longer one that begins with the same letters.
        for (const char* after : {" ", "["}) {
            const std::string line_start = "\n  " + std::string(o.name) + after;
            for (size_t at = text.find(line_start); at != std::string::npos; at = text.find(line_start, at + 1)) ++lines;
        }
        EXPECT_EQ(lines, 1) << o.name << " in\n" << text;
    }
}

#ifdef GAME_EXECUTABLE
TEST_F(LaunchOptionsTest, TheGamePrintsItsUsageForHelpAndRefusesAnUnknownOption) {
    // The child runs get a user folder of their own, so they never touch the one of whoever runs
    // the tests.
    const std::string dir = eng::paths::make_temp_dir("launch_options_run_");
    // A display or none, the run must not open a window nor wait: --help ends before either.
    const std::string game = "SDL_VIDEODRIVER=offscreen '" GAME_EXECUTABLE "' --user-dir '" + dir + "/user' ";
    for (const char* help : {"--help", "-h"}) {
        const testing_support::CommandRun run = testing_support::run_command(game + help);
        // WEXITSTATUS has a meaning only for a process that ended by itself, so a run killed by a
        // signal must stop the test here.
        ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
        EXPECT_EQ(run.output, options::usage()) << "the usage alone, nothing started";
    }
    // The other options are valid, so the refusal can only be due to `--fullscreen`. The frame
    // limit is there to end the run if it did start.
    const testing_support::CommandRun run = testing_support::run_command(game + "--headless --quit-after-frames 1 --fullscreen");
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    // Code 2 sets a refused command line apart from the 0 of a help run.
    EXPECT_EQ(WEXITSTATUS(run.status), 2) << run.output;
    EXPECT_NE(run.output.find("unknown option \"--fullscreen\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(options::usage()), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[Main]"), std::string::npos) << "the game does not start:\n" << run.output;
    std::filesystem::remove_all(dir);
}
#endif
