#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#if defined(GAME_MIXER_ON_DEMAND)
#include <dlfcn.h>
#endif

#include "engine/audio/audio_server.h"
#include "engine/platform/system_library.h"

namespace eng {
namespace {

#if defined(GAME_MIXER_ON_DEMAND)

bool mixer_loaded() {
    void* handle = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// The launch maps no SDL_mixer: the library comes in with the sound device, and the device
// then plays through it.
TEST(MixerLibrary, OpensWithTheDeviceNotAtLaunch) {
    if (mixer_loaded()) GTEST_SKIP() << "an earlier test in this process opened the device";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    audio_server().use_silent_backend();
    ASSERT_TRUE(audio_server().open_device());
    EXPECT_TRUE(mixer_loaded());
    EXPECT_STREQ(audio_server().backend_name(), "sdl2_mixer");
    audio_server().use_silent_backend();
}

#endif

// A library that is not there is a reason to keep quiet, not a crash.
TEST(SystemLibrary, MissingFileGivesTheLoadersReason) {
    std::string error;
    EXPECT_EQ(os::open_system_library("libnot-a-real-library-xyz.so.9", error), nullptr);
#if defined(__linux__) && !defined(__ANDROID__)
    EXPECT_NE(error.find("libnot-a-real-library-xyz.so.9"), std::string::npos) << error;
#endif
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(os::system_library_symbol(nullptr, "Mix_Init"), nullptr);
}

// How SDL_mixer and the network module are opened: the opener runs once however many
// threads ask at once, and every caller after a failure gets the first call's reason.
TEST(SystemLibrary, OpenedOnceOpensOnceAndKeepsTheReason) {
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "opens" : "fails");
        os::OpenedOnce once;
        std::atomic<int> runs{0};
        const auto opener = [&](std::string& why) {
            const int run = ++runs;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!opens) why = "reason of run " + std::to_string(run);
            return opens;
        };
        constexpr int CALLERS = 6;
        std::vector<std::string> errors(CALLERS, "untouched");
        std::vector<int> results(CALLERS, -1);
        std::vector<std::thread> threads;
        for (int i = 0; i < CALLERS; ++i) threads.emplace_back([&, i] { results[i] = once.open(errors[i], opener); });
        for (std::thread& t : threads) t.join();
        std::string later = "untouched";
        const bool again = once.open(later, opener);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(again, opens);
        EXPECT_EQ(later, opens ? "untouched" : "reason of run 1");
        for (int i = 0; i < CALLERS; ++i) {
            EXPECT_EQ(results[i], int(opens));
            EXPECT_EQ(errors[i], later);
        }
    }
    // A library that is not there: the loader's words, the same on every call.
    os::OpenedOnce missing;
    int tries = 0;
    const auto open_missing = [&](std::string& why) {
        ++tries;
        return os::open_system_library("libnot-a-real-library-xyz.so.9", why) != nullptr;
    };
    std::string first, second;
    EXPECT_FALSE(missing.open(first, open_missing));
    EXPECT_FALSE(missing.open(second, open_missing));
    EXPECT_EQ(tries, 1);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(second, first);
}

}  // namespace
}  // namespace eng
