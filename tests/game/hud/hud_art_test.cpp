// The HUD's pictures under asserts/UI are what tools/make-hud-art draws now.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/ui/texture.h"

namespace {

namespace fs = std::filesystem;

#ifdef MAKE_HUD_ART_TOOL
TEST(HudArt, TheShippedPicturesAreWhatTheToolDrawsNow) {
    const fs::path out = fs::path(testing::TempDir()) / ("hud_art_again-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(out, ec);
    const std::string command = std::string("SDL_VIDEODRIVER=offscreen '") + MAKE_HUD_ART_TOOL + "' --out '" +
                                out.string() + "' > '" + out.string() + ".log' 2>&1";
    const int status = std::system(command.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) GTEST_SKIP() << "no GL context for the tool on this machine";
    ASSERT_EQ(status, 0) << "make-hud-art failed; see " << out.string() << ".log";
    int compared = 0;
    std::string stale;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(out)) {
        if (e.path().extension() != ".png") continue;
        const fs::path rel = fs::relative(e.path(), out);
        auto now = eng::ui::ImageTexture::load(e.path().string());
        auto shipped = eng::ui::ImageTexture::load((fs::path(GAME_SOURCE_ROOT) / rel).string());
        ++compared;
        if (!now || !shipped || now->width() != shipped->width() || now->height() != shipped->height()) {
            stale += rel.string() + ": missing or of another size\n";
            continue;
        }
        const std::vector<uint8_t>&a = *now->pixels(), &b = *shipped->pixels();
        int64_t total = 0;
        for (size_t i = 0; i < a.size(); ++i) total += std::abs(int(a[i]) - int(b[i]));
        if (double(total) / double(a.size()) > 1.0) stale += rel.string() + ": differs from what the tool draws now\n";
    }
    EXPECT_EQ(compared, 7);
    EXPECT_TRUE(stale.empty()) << "run tools/make-hud-art and commit its output:\n" << stale;
    fs::remove_all(out, ec);
}
#endif

}  // namespace
