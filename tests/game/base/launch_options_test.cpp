#include "game/base/launch_options.h"

#include <gtest/gtest.h>

#include "engine/core/command_line.h"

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
    cmdline::set({"--save-path", "--headless"});
    EXPECT_EQ(options::save_path(), std::nullopt);
}
