// The hub's own pictures over the player's development scene: a toast hangs above the
// collapsed message log without touching it, the death dialog covers the scene with its
// red title and its counting revive button, and the network-error dialog sits above it all.

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/hud/message_log.h"
#include "game/player_screens/death_dialog.h"
#include "game/hud/hud_picture_fixture.h"

namespace {

using HubPicture = testing_support::HudPictureTest;

/// Pixels whose red channel clearly leads green and blue.
int reddish(const std::vector<uint8_t>& px, eng::ui::Rect2 r) {
    int n = 0;
    for (int y = std::max(0, int(r.position.y)); y < std::min(720, int(r.end().y)); ++y)
        for (int x = std::max(0, int(r.position.x)); x < std::min(1280, int(r.end().x)); ++x) {
            const size_t i = (size_t(y) * 1280 + size_t(x)) * 4;
            n += px[i] > 180 && px[i] > px[i + 1] + 80 && px[i] > px[i + 2] + 80;
        }
    return n;
}

TEST_F(HubPicture, AToastHangsAboveTheCollapsedLog) {
    const std::vector<uint8_t> bare = shoot("hub_no_toast.png");
    p->_show_toast("获得 红药水 ×3");
    const std::vector<uint8_t> toast = shoot("hub_toast.png");
    auto* log = dynamic_cast<eng::ui::Control*>(p->_msg_log.get());
    const eng::ui::Rect2 log_rect = log->get_global_rect();
    EXPECT_GT(ink(bare, toast, eng::ui::Rect2(440, 720 - 200, 400, 30)), 200) << "the toast's text";
    const eng::ui::Rect2 toast_rect = p->_toast_label->get_global_rect();
    EXPECT_LE(toast_rect.end().y, log_rect.position.y) << "the toast ends above the log's header";
}

TEST_F(HubPicture, TheDeathDialogCoversTheSceneAndCountsTheReviveDown) {
    const std::vector<uint8_t> alive = shoot("hub_alive.png");
    p->_revive_in_place_cd = 125.0;
    p->_die();
    run_for(1.3);
    const std::vector<uint8_t> dead = shoot("hub_death_dialog.png");
    auto* revive = dynamic_cast<eng::ui::Button*>(p->_revive_btn.get());
    ASSERT_NE(revive, nullptr);
    EXPECT_EQ(revive->get_text(), "原地复活（2:04）");
    EXPECT_GT(reddish(dead, eng::ui::Rect2(440, 200, 400, 120)), 200) << "the red title and border";
    EXPECT_GT(ink(alive, dead, eng::ui::Rect2(0, 0, 200, 100)), 5000) << "the mask darkens the corner";

    p->_on_cloud_upload_kick();
    const std::vector<uint8_t> kicked = shoot("hub_net_kick.png");
    EXPECT_GT(ink(dead, kicked, eng::ui::Rect2(440, 250, 400, 200)), 500) << "the network dialog over the death dialog";
}

}  // namespace
