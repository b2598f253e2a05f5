// One picture of every screen of the walk at 1280 × 720, opened with the launcher unfolded
// and a world announcement scrolling, for a person to look at: each is written to the test's
// folder. The picture shows the screen (its area differs from the bare HUD's), and the
// banner's line runs beneath it.

#include "game/player_screens/screen_walk.h"

#include "support/offscreen_picture.h"

namespace {

using namespace screen_walk;

using ScreenPictures = ScreenWalkOn<testing_support::OffscreenPictureTest>;

TEST_F(ScreenPictures, EveryScreenAt1280x720WithTheLauncherUnfoldedAndABannerLine) {
    fresh_view();
    seconds(1.5);
    const std::vector<uint8_t> bare = shoot("screen_00_hud.png");
    int n = 0;
    for (const Way& way : ways()) {
        SCOPED_TRACE(way.name);
        fresh_view();
        Control* screen = way.open(*this, *body);
        seconds(1.5);
        keep_banner_running();
        ASSERT_TRUE(screen && screen->is_visible_in_tree());
        const std::string name = eng::format("screen_%02d_%s.png", ++n, std::string(way.row));
        const std::vector<uint8_t> shot = shoot(name.c_str());
        // The screen changed what the view shows where it lies.
        const eng::ui::Rect2 r = screen->get_global_rect().intersection(eng::ui::Rect2(0, 0, 1280, 720));
        EXPECT_GT(ink(bare, shot, r), int(r.size.x * r.size.y / 50)) << name;
        // The banner's line runs beneath the screen.
        const std::map<const Control*, int> ranks = draw_ranks(tree);
        EXPECT_TRUE(banner()->is_playing());
        EXPECT_LT(ranks.at(banner()), ranks.at(screen)) << name;
    }
}

}  // namespace
