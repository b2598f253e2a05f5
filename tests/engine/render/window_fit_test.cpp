/*
 * Checks where the first window is placed on a display: a table of usable areas and frames goes
 * through first_window, and the size, the position and the exact 16:9 ratio are compared as whole
 * numbers.
 */
#include "engine/render/window_fit.h"

#include <gtest/gtest.h>

namespace wf = eng::window_fit;

// Sizes go in steps of 16 by 9 and stop at 1280x720, even where 1920x1040 has room for more. In
// the 30 px title bar row, 77 steps give 1232x693, and 693 + 30 = 723 fits in 728 where 702 + 30
// would not. The 5 px left over are halved, so y is 30 + 2 = 32.
TEST(WindowFit, TheFirstWindowIsTheLargest16By9ThatFitsTheUsableAreaCentred) {
    struct Case {
        const char* display;
        wf::Rect usable;
        wf::Frame frame;
        wf::Rect window;
    } cases[] = {
        {"1920x1080, task bar 40 at the bottom", {{0, 0}, {1920, 1040}}, {}, {{320, 180}, {1280, 720}}},
        {"1366x768, task bar 40", {{0, 0}, {1366, 728}}, {}, {{75, 42}, {1216, 684}}},
        {"1366x768, task bar 40, a 30 px title bar as the window reports it",
         {{0, 0}, {1366, 728}}, {30, 0, 0, 0}, {{67, 32}, {1232, 693}}},
        {"960x540", {{0, 0}, {960, 540}}, {}, {{40, 42}, {880, 495}}},
        {"1280x720 with a title bar", {{0, 0}, {1280, 720}}, {}, {{40, 42}, {1200, 675}}},
        {"1280x720 without a frame", {{0, 0}, {1280, 720}}, {0, 0, 0, 0}, {{0, 0}, {1280, 720}}},
        {"2560x1080, task bar 60 at the left", {{60, 0}, {2500, 1080}}, {}, {{670, 200}, {1280, 720}}},
        {"1080x1920 portrait", {{0, 0}, {1080, 1920}}, {}, {{4, 678}, {1072, 603}}},
        {"a second display to the right", {{1920, 0}, {1920, 1080}}, {}, {{2240, 200}, {1280, 720}}},
        {"640x480: never below the least size", {{0, 0}, {640, 480}}, {}, {{0, 40}, wf::LEAST_SIZE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        const wf::Rect w = wf::first_window(c.usable, c.frame);
        EXPECT_EQ(w.size, c.window.size);
        EXPECT_EQ(w.position, c.window.position);
        EXPECT_EQ(w.size.x * 9, w.size.y * 16) << "exactly 16:9";
    }
}
