// The HUD's pictures under asserts/UI are what tools/make-hud-art draws now.

#include <gtest/gtest.h>

#include "support/redrawn_pictures.h"

namespace {

#ifdef MAKE_HUD_ART_TOOL
// Built only where the tool's path is defined. A machine without a GL context skips before the
// other checks, because nothing was drawn there to compare.
TEST(HudArt, TheShippedPicturesAreWhatTheToolDrawsNow) {
    const testing_support::RedrawnPictures run = testing_support::redraw_and_compare(MAKE_HUD_ART_TOOL, "hud_art_again");
    if (run.no_gl) GTEST_SKIP() << "no GL context for the tool on this machine";
    ASSERT_TRUE(run.drawn) << "make-hud-art failed; see " << run.log;
    // Without this count an empty stale list could also mean that no picture was compared.
    EXPECT_EQ(run.compared, 7);
    EXPECT_TRUE(run.stale.empty()) << "run tools/make-hud-art and commit its output:\n" << run.stale;
}
#endif

}  // namespace
