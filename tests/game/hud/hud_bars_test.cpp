// The status bars read everything from the player: fills, the shield overlay's place,
// the value texts, the level and the hit-point row's name.

#include <gtest/gtest.h>

#include "engine/ui/texture_rect.h"
#include "game/hud/hud_bars.h"
#include "support/player_fixture.h"

namespace {

using game::HudBars;
using game::Player;

class HudBarsTest : public testing_support::PlayerTest {
protected:
    Player* p = nullptr;
    HudBars* bars = nullptr;
    void SetUp() override {
        PlayerTest::SetUp();
        p = spawn();
        p->max_hp = 200.0;
        p->max_mana = 80.0;
        bars = dynamic_cast<HudBars*>(p->_hud_bars.get());
        ASSERT_NE(bars, nullptr);
    }
};

struct BarCase {
    double hp, shield;
    const char* text;
    const char* name;
    float fill_w;
    bool overlay;
    float overlay_x, overlay_w;
};

TEST_F(HudBarsTest, HitPointsAndShieldShowAsFillOverlayAndText) {
    const std::vector<BarCase> cases = {
        {100, 0, "100/200", "血量", 160, false, 0, 0},
        {100, 50, "100(50)/200", "血量(护盾)", 160, true, 170, 80},
        {200, 50, "200(50)/200", "血量(护盾)", 320, true, 250, 80},
        {100, 300, "100(300)/200", "血量(护盾)", 160, true, 10, 320},
        {200, 0, "200/200", "血量", 320, false, 0, 0},
        {123.7, 8.4, "124(8)/200", "血量(护盾)", 320 * 123.7f / 200, true, 10 + 320 * 123.7f / 200, 320 * 8.4f / 200},
        {0.4, 0, "1/200", "血量", 320 * 0.4f / 200, false, 0, 0},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.text);
        p->_hp = c.hp;
        p->_shield = c.shield;
        bars->refresh();
        const HudBars::Row& row = bars->hp_row();
        EXPECT_EQ(row.text->get_text(), c.text);
        EXPECT_EQ(bars->hp_name()->get_text(), c.name);
        EXPECT_NEAR(row.fill->get_size().x, c.fill_w, 1e-3f);
        EXPECT_EQ(row.overlay->is_visible(), c.overlay);
        if (c.overlay) {
            EXPECT_NEAR(row.overlay->get_position().x, c.overlay_x, 1e-3f);
            EXPECT_NEAR(row.overlay->get_size().x, c.overlay_w, 1e-3f);
        } else {
            EXPECT_EQ(row.overlay->get_size().x, 0.0f);
        }
        EXPECT_EQ(row.root->get_position().x, HudBars::LABEL_W);  // every bar starts at 168
    }
}

TEST_F(HudBarsTest, ManaExperienceAndLevelFollowThePlayer) {
    p->_mana = 20.0;
    p->_exp = 25;  // half of the first level's 50
    p->level = 1;
    bars->refresh();
    EXPECT_EQ(bars->mana_row().text->get_text(), "20/80");
    EXPECT_NEAR(bars->mana_row().fill->get_size().x, 80.0f, 1e-3f);
    EXPECT_EQ(bars->exp_row().text->get_text(), "25/50");
    EXPECT_NEAR(bars->exp_row().fill->get_size().x, 160.0f, 1e-3f);
    EXPECT_EQ(bars->level_label()->get_text(), "Lv.1");
    p->_mana = 0.4;  // no minimum of 1 for mana
    p->level = 35;
    bars->refresh();
    EXPECT_EQ(bars->mana_row().text->get_text(), "0/80");
    EXPECT_EQ(bars->exp_row().text->get_text(), "已满级");
    EXPECT_NEAR(bars->exp_row().fill->get_size().x, 320.0f, 1e-3f);
    EXPECT_EQ(bars->level_label()->get_text(), "Lv.35");
}

TEST_F(HudBarsTest, ABlockWithoutAPlayerBuildsAndRefreshesNothing) {
    HudBars loose;
    loose.refresh();
    EXPECT_EQ(loose.hp_row().text->get_text(), "");
    EXPECT_FALSE(loose.hp_row().overlay->is_visible());
}

}  // namespace
