#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Tests never need a real screen or sound card: SDL's offscreen video driver
    // still gives a GL context on Mesa, and the dummy audio driver plays nothing.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
