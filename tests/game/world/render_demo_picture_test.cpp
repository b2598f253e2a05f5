// The render demo as the game draws it (`--scene scenes/RenderDemo --screenshot`), once on
// desktop OpenGL and once on OpenGL ES (`--gles`): the two pictures must agree closely.
// Drivers may round a little differently between the two, so the check is a per-pixel
// difference under a small threshold, not equality.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "support/run_command.h"

namespace {

using testing_support::CommandRun;

// The arguments are our own: the executable's path, fixed options and a temporary file name.
// Under the sanitizers the game's own leak check runs too: the game keeps the GL driver
// loaded to its exit, so a drawing run ends clean.
CommandRun run_game(const std::string& args) {
    return testing_support::run_command("SDL_VIDEODRIVER=offscreen '" GAME_EXECUTABLE "' " + args);
}

TEST(RenderDemoPicture, EsDrawsTheDemoAsDesktopGlDoes) {
    const std::string dir = eng::paths::make_temp_dir("render_demo_picture_");
    ASSERT_FALSE(dir.empty());
    const std::string common = "--scene scenes/RenderDemo --frames 60 --seed 1 --user-dir '" + dir + "/user'";
    const CommandRun desktop = run_game(common + " --screenshot '" + dir + "/demo-gl.png'");
    if (WIFEXITED(desktop.status) && WEXITSTATUS(desktop.status) == 2)
        GTEST_SKIP() << "no GL context for the game on this machine:\n" << desktop.output;
    ASSERT_EQ(desktop.status, 0) << desktop.output;
    const CommandRun es = run_game(common + " --gles --screenshot '" + dir + "/demo-es.png'");
    ASSERT_EQ(es.status, 0) << es.output;
    EXPECT_NE(es.output.find("OpenGL ES 3."), std::string::npos) << "the ES run names its GL:\n" << es.output;
    EXPECT_EQ(desktop.output.find("OpenGL ES"), std::string::npos) << desktop.output;

    auto a = eng::Texture::load(dir + "/demo-gl.png");
    auto b = eng::Texture::load(dir + "/demo-es.png");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->width(), 1280);
    ASSERT_EQ(a->height(), 720);
    ASSERT_EQ(b->width(), a->width());
    ASSERT_EQ(b->height(), a->height());
    const std::vector<uint8_t>& pa = a->pixels();
    const std::vector<uint8_t>& pb = b->pixels();
    long total = 0;
    int far_off = 0;
    for (size_t i = 0; i < pa.size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) {
            const int d = std::abs(int(pa[i + c]) - int(pb[i + c]));
            total += d;
            worst = std::max(worst, d);
        }
        if (worst > 16) ++far_off;
    }
    const int pixels = int(pa.size() / 4);
    const double mean = double(total) / double(pixels * 3);
    // A missing pass, a wrong blend or a broken shader on one GL changes far more than this.
    EXPECT_LT(mean, 0.5) << "mean difference per channel (0–255)";
    EXPECT_LT(far_off, pixels / 500) << "pixels more than 16 apart in some channel: " << far_off << " of " << pixels;
    std::printf("desktop GL against ES: mean difference %.4f per channel, %d of %d pixels more than 16 apart\n",
                mean, far_off, pixels);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST(GameCommandLine, AnEmptyValueOrAValueGivenToASwitchStopsTheGameWithStatusTwo) {
    const std::string dir = eng::paths::make_temp_dir("command_line_refusals_");
    ASSERT_FALSE(dir.empty());
    for (const char* args : {"--screenshot ''", "--screenshot=", "--save-path ''", "--headless=yes", "--fast=1",
                             "--scene scenes/MainMenu --headless=0"}) {
        SCOPED_TRACE(args);
        const CommandRun run = run_game(std::string(args) + " --quit-after-frames 1 --user-dir '" + dir + "/user'");
        ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
        EXPECT_EQ(WEXITSTATUS(run.status), 2) << run.output;
        EXPECT_NE(run.output.find("[CommandLine]"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("[Main]"), std::string::npos) << "nothing started:\n" << run.output;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST(GameCommandLine, AScreenshotThatCannotBeWrittenIsReportedAsAFailure) {
    // /dev/full takes the open and fails the flush, which the PNG library's writer ignores.
    const std::vector<uint8_t> pixels(4 * 4 * 4, 200);
    EXPECT_FALSE(eng::write_png("/dev/full", pixels, {4, 4}));
    const std::string dir = eng::paths::make_temp_dir("screenshot_write_");
    ASSERT_FALSE(dir.empty());
    EXPECT_FALSE(eng::write_png(dir + "/no_folder/x.png", pixels, {4, 4}));
    ASSERT_TRUE(eng::write_png(dir + "/x.png", pixels, {4, 4}));
    EXPECT_EQ(eng::Texture::load(dir + "/x.png")->width(), 4);

    const CommandRun run = run_game("--scene scenes/RenderDemo --frames 2 --seed 1 --user-dir '" + dir +
                                    "/user' --screenshot /dev/full");
    if (WIFEXITED(run.status) && WEXITSTATUS(run.status) == 2)
        GTEST_SKIP() << "no GL context for the game on this machine:\n" << run.output;
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("截图已保存"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("截图保存失败: /dev/full"), std::string::npos) << run.output;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
