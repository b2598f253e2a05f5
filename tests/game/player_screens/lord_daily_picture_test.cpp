// The green city lord's screen and the daily dungeon card drawn over the player's scene:
// the lord's title, line and rows show with their descriptions, and the card's entry line
// is drawn in its green while entries are left.

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/hud/hud_picture_fixture.h"
#include "game/player_screens/city_lord_ui.h"
#include "game/player_screens/daily_dungeon_ui.h"
#include "game/quests/daily_system.h"

namespace {

using game::player_screens::CityLordUI;
using game::player_screens::DailyDungeonUI;

class LordDailyPicture : public testing_support::HudPictureTest {
protected:
    /// Pixels of the rectangle close to the colour (each channel within 40 of 255 scale).
    static int near_colour(const std::vector<uint8_t>& px, eng::ui::Rect2 r, eng::ui::Color c) {
        int n = 0;
        // The rectangle is cut to the picture, so a control that reaches past an edge is counted
        // only where there are pixels to read.
        for (int y = std::max(0, int(r.position.y)); y < std::min(SIZE.y, int(r.end().y)); ++y)
            for (int x = std::max(0, int(r.position.x)); x < std::min(SIZE.x, int(r.end().x)); ++x) {
                // Pixels lie row by row, four bytes each. In a picture 1280 wide, x = 10 and y = 2
                // start at byte (2 * 1280 + 10) * 4 = 10280.
                const size_t i = (size_t(y) * SIZE.x + size_t(x)) * 4;
                bool close = true;
                // The first three channels must all be close, and the fourth is ignored. A channel
                // of 0.5 becomes 127, so bytes from 87 to 167 match.
                for (int k = 0; k < 3; ++k) close = close && std::abs(int(px[i + k]) - int(c[k] * 255.0f)) <= 40;
                n += close;
            }
        return n;
    }
};

TEST_F(LordDailyPicture, TheGreenLordsRowsAndTheDailyCardAreDrawn) {
    // The guide is closed and given time to go before the base picture, since later pictures are
    // compared with it and a vanished guide would count as ink.
    p->close_operation_guide();
    run_for(0.6);
    const std::vector<uint8_t> world = shoot("lord_closed.png");

    p->gold = 12000;
    p->_city_registered = eng::Array{"scenes/MapleCity"};
    ASSERT_TRUE(p->show_city_lord(nullptr));
    auto* lord = dynamic_cast<CityLordUI*>(p->_screen(&game::Player::_city_lord_ui));
    ASSERT_NE(lord, nullptr);
    run_for(0.2);
    const std::vector<uint8_t> shown = shoot("green_lord.png");
    EXPECT_GT(ink(world, shown, lord->title_label->get_global_rect()), 150) << "the title";
    EXPECT_GT(ink(world, shown, lord->line_label->get_global_rect()), 300) << "the lord's line";
    for (const char* row : {"RegisterButton", "QuestButton", "TeleportButton0", "ShopButton", "LeaveButton"}) {
        SCOPED_TRACE(row);
        EXPECT_GT(ink(world, shown, lord->row_button(row)->get_global_rect()), 200) << "the button";
    }
    EXPECT_GT(ink(world, shown, lord->row_text("TeleportButton0")->get_global_rect()), 200) << "its description";
    // The card is compared with the same base picture, so the lord's screen has to be gone or its
    // own pixels would be counted as the card's.
    p->set_city_lord_open(false);

    p->level = 6;
    // The record carries today's date and no used entries, so the card has entries left and draws
    // its status in C_OK.
    game::daily_system::from_save(eng::Dict{{"last_date", game::daily_system::today_text()}});
    ASSERT_TRUE(p->show_daily_dungeon(nullptr));
    auto* daily = dynamic_cast<DailyDungeonUI*>(p->_screen(&game::Player::_daily_dungeon_ui));
    ASSERT_NE(daily, nullptr);
    run_for(0.2);
    const std::vector<uint8_t> card = shoot("daily_card.png");
    auto* status = dynamic_cast<eng::ui::Control*>(daily->list->find_child("EntryStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_GT(near_colour(card, status->get_global_rect(), DailyDungeonUI::C_OK), 40) << "the entries left, in green";
    auto* enter = dynamic_cast<eng::ui::Control*>(daily->list->find_child("EnterButton"));
    EXPECT_GT(ink(world, card, enter->get_global_rect()), 300) << "the enter button";
}

}  // namespace
