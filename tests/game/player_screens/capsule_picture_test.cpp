// The time capsule's screen drawn over the player's scene: with six and with eighteen chest
// cells, items show in both grids and the footer's line and buttons are drawn.

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/hud/hud_picture_fixture.h"
#include "game/items/item_db.h"
#include "game/player_screens/time_capsule_ui.h"
#include "game/store_platform/time_capsule.h"

namespace {

namespace tc = game::time_capsule;

/// The rectangle from one cell's top left to another's bottom right.
eng::ui::Rect2 span(const eng::ui::Control* first, const eng::ui::Control* last) {
    // Covers a whole grid when last lies to the right of first and below it, as the end cells of
    // full rows do.
    const eng::ui::Rect2 a = first->get_global_rect(), b = last->get_global_rect();
    return eng::ui::Rect2(a.position, b.end() - a.position);
}

class CapsulePicture : public testing_support::HudPictureTest {
protected:
    void TearDown() override {
        // The capsule's entries and SVIP state live outside the fixture, so they are cleared for
        // the next test.
        tc::reset(true);
        HudPictureTest::TearDown();
    }
};

TEST_F(CapsulePicture, BothGridsAndTheFooterShowWithSixAndEighteenCells) {
    tc::reset(true);
    p->close_operation_guide();
    auto* screen = dynamic_cast<game::TimeCapsuleUI*>(p->_screen(&game::Player::_capsule_ui));
    ASSERT_NE(screen, nullptr);
    tc::set_entry(0, tc::make_entry("sword", game::item_db::gen_item_stats("sword", 1)));
    tc::set_entry(2, tc::make_entry("arrows", {}, 3));
    p->inventory[0] = eng::Dict{{"type", "potion"}, {"stats", eng::Dict()}, {"count", 4}};
    // The baseline: the checks on the six-cell picture compare it with this one inside a
    // rectangle, so they measure what the screen added to the scene.
    const std::vector<uint8_t> closed = shoot("capsule_closed.png");
    ASSERT_TRUE(p->show_time_capsule());
    // Gives the screen time to lay itself out before the picture is taken and the cells'
    // rectangles are read.
    run_for(0.2);
    const std::vector<uint8_t> six = shoot("capsule_six.png");
    const eng::ui::Rect2 chest = span(screen->capsule_cell(0), screen->capsule_cell(5));
    const eng::ui::Rect2 bag = screen->bag_cells().front()->get_global_rect();
    EXPECT_GT(ink(closed, six, chest), 2000) << "the chest grid";
    EXPECT_GT(ink(closed, six, bag), 300) << "the bag cell";
    EXPECT_GT(ink(closed, six, screen->info_label()->get_global_rect()), 200) << "the information line";
    EXPECT_GT(ink(closed, six, screen->deposit_button()->get_global_rect()), 300) << "the deposit button";

    tc::set_svip(true);
    // The open screen has to be told about the SVIP state before cells 6 to 17 can be measured.
    screen->refresh();
    run_for(0.2);
    const std::vector<uint8_t> eighteen = shoot("capsule_eighteen.png");
    const eng::ui::Rect2 lower = span(screen->capsule_cell(6), screen->capsule_cell(17));
    // Measured against the six-cell picture rather than the closed one, so what was already drawn
    // there does not count.
    EXPECT_GT(ink(six, eighteen, lower), 2000) << "the twelve SVIP cells";
}

}  // namespace
