#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

}  // namespace
}  // namespace eng
