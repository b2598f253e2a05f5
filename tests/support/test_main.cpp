#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/gl_context.h"
#include "game/world_events/world_announcement.h"

namespace {

// Each test process gets a temporary folder of its own, so suites of several builds and checkouts
// running side by side on one machine never read or delete each other's files.
std::string g_own_temp_dir;

void remove_own_temp_dir() {
    std::error_code ec;
    if (!g_own_temp_dir.empty()) std::filesystem::remove_all(g_own_temp_dir, ec);
}

void use_own_temp_dir() {
    if (std::getenv("TEST_TMPDIR")) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "night_patrol-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    g_own_temp_dir = pattern;
    const std::string with_slash = g_own_temp_dir + "/";
    setenv("TEST_TMPDIR", with_slash.c_str(), 1);
    setenv("TMPDIR", g_own_temp_dir.c_str(), 1);
    std::atexit(remove_own_temp_dir);
}

}  // namespace

int main(int argc, char** argv) {
    // Tests never need a real screen or sound card: SDL's offscreen video driver
    // still gives a GL context on Mesa, and the dummy audio driver plays nothing.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    use_own_temp_dir();
    // No test polls whatever server runs on the default port of this machine; the queue's
    // own tests turn the poll on against a server of their own.
    game::WorldAnnounce::POLL_ENABLED = false;
    ::testing::InitGoogleTest(&argc, argv);
    // `--gles`: every context of the run is OpenGL ES 3.0, the phone's GL (the suite runs the
    // programs that draw once on each).
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--gles") eng::set_preferred_gl_api(eng::GlApi::Es);
    return RUN_ALL_TESTS();
}
