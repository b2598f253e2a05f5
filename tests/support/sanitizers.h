#pragma once
// Whole scenes run for thousands of frames cost ten times as long under the sanitizers as
// in the debug build, past the suite's time limit; the debug and optimised runs keep them,
// and the shorter scene tests still walk the same code under the sanitizers.

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define SKIP_LONG_SCENE_RUN_UNDER_SANITIZERS() \
    GTEST_SKIP() << "a long whole-scene run: left to the debug and optimised suites"
#else
#define SKIP_LONG_SCENE_RUN_UNDER_SANITIZERS() (void)0
#endif
