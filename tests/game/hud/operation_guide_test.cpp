// The controls guide: shown over everything, closed by any press that reaches nothing
// beneath it, reopened as often as wanted, and no screen of the player.

#include <gtest/gtest.h>

#include "engine/ui/canvas_layer.h"
#include "engine/ui/texture_rect.h"
#include "game/hud/operation_guide.h"
#include "game/player_screens/player_hud_layer.h"
#include "hud_fixture.h"

namespace {

using game::OperationGuide;

class OperationGuideTest : public testing_support::HudTest {
protected:
    OperationGuide* guide() const { return dynamic_cast<OperationGuide*>(p->_guide_ui.get()); }
};

TEST_F(OperationGuideTest, AnyPressClosesItWithinAFadeAndReachesNothingBeneath) {
    OperationGuide* g = guide();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->is_visible());
    auto* layer = dynamic_cast<eng::ui::CanvasLayer*>(p->_guide_layer.get());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->get_layer(), 200);
    EXPECT_GT(layer->get_layer(), game::player_screens::DRAG_PREVIEW_LAYER);
    g->open_panel();
    EXPECT_TRUE(g->is_open());
    // It covers the whole screen: the attack disc and the joystick's quarter are its.
    const glm::vec2 attack = on_panel(actions()->attack_center());
    EXPECT_EQ(ui->gui().control_at(attack), g);
    EXPECT_EQ(ui->gui().control_at({100, 600}), g);
    // A release alone leaves it open.
    ui->mouse_button({640, 360}, 1, false);
    EXPECT_TRUE(g->is_open());
    // The press that closes it starts no joystick; the guide is gone within 0.3 s.
    ui->touch({100, 600}, true, 0);
    EXPECT_FALSE(g->is_open());
    EXPECT_FALSE(touch()->joystick_active());
    ui->touch({100, 600}, false, 0);
    run_for(0.3);
    EXPECT_FALSE(g->is_visible());
    EXPECT_FLOAT_EQ(g->modulate.a, 1.0f);
    // Open again: a mouse press closes it just as well.
    g->open_panel();
    run_for(0.2);
    EXPECT_FLOAT_EQ(g->modulate.a, 1.0f);
    ui->mouse_button({640, 360}, 1, true);
    ui->mouse_button({640, 360}, 1, false);
    EXPECT_FALSE(g->is_open());
    run_for(0.3);
    EXPECT_FALSE(g->is_visible());
}

TEST_F(OperationGuideTest, ItIsNoScreenAndLeavesAnOpenScreenOpenBeneathIt) {
    eng::ui::Control* settings = stand_in_screen(&game::Player::_settings_ui, "SettingsStandIn");
    p->set_settings_open(true);
    guide()->open_panel();
    EXPECT_TRUE(p->_settings_open);
    EXPECT_TRUE(settings->is_visible());
    p->set_settings_open(false);
    EXPECT_TRUE(guide()->is_open());
    EXPECT_FALSE(p->gameplay_locked());
    // A death closes it.
    p->died.emit();
    EXPECT_FALSE(guide()->is_open());
}

TEST_F(OperationGuideTest, ItShowsTheShippedPictureAndOpensNothingBeforeItIsInATree) {
    OperationGuide loose;
    loose.open_panel();
    EXPECT_FALSE(loose.is_visible());
    ASSERT_NE(guide()->picture()->get_texture(), nullptr) << "asserts/UI/operation_guide.png is missing";
    const glm::vec2 size = guide()->picture()->get_texture()->size();
    EXPECT_GT(size.x, 1000.0f);
    EXPECT_GT(size.y, 600.0f);
    EXPECT_GT(size.x, size.y);
    // Opened in a 1280 × 720 window it draws at about its own size: no blur from stretching it
    // there, and no texels held on the GPU that the screen never shows.
    guide()->open_panel();
    ui->gui().ensure_layout();
    const glm::vec2 room = guide()->picture()->get_size();
    ASSERT_EQ(ui->gui().canvas_size(), glm::vec2(1280, 720));
    const float scale = std::min(room.x / size.x, room.y / size.y);
    EXPECT_NEAR(scale, 1.0f, 0.02f) << "drawn " << size.x * scale << " x " << size.y * scale;
}

}  // namespace
