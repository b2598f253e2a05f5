// One picture of every screen of the walk at 1280 × 720, opened with the launcher unfolded
// and a world announcement scrolling, for a person to look at: each is written to the test's
// folder. The picture shows the screen (its area differs from the bare HUD's), and the
// banner's line runs beneath it.

#include "game/player_screens/screen_walk.h"

#include "support/offscreen_picture.h"

#include <functional>

#include "engine/ui/containers.h"

namespace {

using namespace screen_walk;

using ScreenPictures = ScreenWalkOn<testing_support::OffscreenPictureTest>;

/// Pixels of a rectangle that differ at all between two pictures: a line faintly through a
/// panel counts.
int faint_ink(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, eng::ui::Rect2 r) {
    constexpr glm::ivec2 size{1280, 720};
    int n = 0;
    for (int y = std::max(0, int(r.position.y)); y < std::min(size.y, int(r.end().y)); ++y)
        for (int x = std::max(0, int(r.position.x)); x < std::min(size.x, int(r.end().x)); ++x) {
            const size_t i = (size_t(y) * size.x + size_t(x)) * 4;
            n += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 12;
        }
    return n;
}

/// The widest shown panel under `screen` that crosses `strip`: what the screen lays over it.
eng::ui::Rect2 widest_panel_across(const Control& screen, const eng::ui::Rect2& strip) {
    eng::ui::Rect2 best;
    std::function<void(const Control&)> walk = [&](const Control& c) {
        for (const eng::Node* n : c.children()) {
            const auto* child = dynamic_cast<const Control*>(n);
            if (!child || !child->is_visible()) continue;
            const eng::ui::Rect2 r = child->get_global_rect();
            if (dynamic_cast<const eng::ui::PanelContainer*>(child) && r.intersects(strip) && r.size.x > best.size.x) best = r;
            walk(*child);
        }
    };
    walk(screen);
    return best;
}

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
        // Nothing of the banner's line shows through the screen's panel where it crosses it.
        const eng::ui::Rect2 strip = banner()->get_global_rect();
        const eng::ui::Rect2 over = widest_panel_across(*screen, strip).intersection(strip);
        if (!over.has_area()) continue;
        banner()->hide();
        const std::vector<uint8_t> quiet = shoot(eng::format("screen_%02d_%s_no_banner.png", n, std::string(way.row)).c_str());
        banner()->show();
        EXPECT_LE(faint_ink(shot, quiet, over), int(over.size.x * over.size.y / 1000)) << name << ": the banner shows through the panel";
    }
}

}  // namespace
