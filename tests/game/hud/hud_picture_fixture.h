#pragma once
// The player's outdoor development scene with its HUD, drawn on the offscreen driver at
// 1280 × 720: pictures are written to the test's folder and compared pixel by pixel.

#include "game/player/player_demo.h"
#include "support/offscreen_picture.h"

namespace testing_support {

class HudPictureTest : public OffscreenPictureTest {
protected:
    game::Player* p = nullptr;

    void SetUp() override {
        OffscreenPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(tree.change_scene_to_file("scenes/PlayerDemo"));
        tree.step(0.0);
        auto* demo = dynamic_cast<game::PlayerDemo*>(tree.current_scene());
        ASSERT_NE(demo, nullptr);
        p = demo->player();
        ASSERT_NE(p, nullptr);
    }
};

}  // namespace testing_support
