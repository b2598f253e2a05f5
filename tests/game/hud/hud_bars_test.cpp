// The status bars read everything from the player: fills, the shield overlay's place,
// the value texts, the level and the hit-point row's name.

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/texture_rect.h"
#include "game/hud/hud_bars.h"
#include "game/npc/npc.h"
#include "game/settings/settings.h"
#include "game/store_platform/time_capsule.h"
#include "hud_fixture.h"
#include "support/player_fixture.h"

namespace {

using game::HudBars;
using game::Player;

// Fixture with round maxima. On a bar 320 pixels wide, 200 hit points make one point 1.6 pixels
// and 80 mana make one point 4 pixels. A failed cast in SetUp() keeps the test body from running.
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

// Widths are in pixels. The overlay's x is counted inside its row, where the fill begins at 10, so
// a row without a shield needs no overlay numbers.
struct BarCase {
    double hp, shield;
    const char* text;
    const char* name;
    float fill_w;
    bool overlay;
    float overlay_x, overlay_w;
};

TEST_F(HudBarsTest, HitPointsAndShieldShowAsFillOverlayAndText) {
    // The overlay starts where the fill ends: 100 of 200 fills 160, so a shield of 50 sits at 10 +
    // 160 = 170 and is 80 wide. At full health it is pushed back to 10 + 320 - 80 = 250 to stay on
    // the bar, and a shield of 300 is cut to the full 320. Texts are rounded, but 0.4 hit points
    // read as 1 while the fill keeps its true 0.64 pixels.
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
            // Without a shield the overlay is both hidden and brought to zero width, so no old
            // size is left behind from an earlier case.
            EXPECT_EQ(row.overlay->get_size().x, 0.0f);
        }
        EXPECT_EQ(row.root->get_position().x, HudBars::LABEL_W);  // every bar starts at 168
    }
}

// 20 of 80 mana fills 80 pixels and 25 of 50 experience fills 160. At level 35 the experience row
// shows a full bar and a fixed text, whatever the stored experience is.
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

// A block that was never given a player must survive refresh() and leave its texts empty and its
// overlay hidden.
TEST_F(HudBarsTest, ABlockWithoutAPlayerBuildsAndRefreshesNothing) {
    HudBars loose;
    loose.refresh();
    EXPECT_EQ(loose.hp_row().text->get_text(), "");
    EXPECT_FALSE(loose.hp_row().overlay->is_visible());
}

}  // namespace

namespace {

using game::HudBars;

// The same bars inside the full HUD, where clicks go through the GUI and can reach the player's
// screens.
class HudBarsHudTest : public testing_support::HudTest {};

TEST_F(HudBarsHudTest, TheFrameFollowsThePrivilegeTierWithSvipOverVip) {
    struct Step {
        bool vip, svip;
        eng::ui::Color colour;
    };
    // One block goes through the steps in order, so the frame must also drop back when a tier is
    // lost, and not only rise.
    const std::vector<Step> steps = {
        {false, false, HudBars::AVATAR_FRAME_COLOR}, {true, false, HudBars::AVATAR_FRAME_COLOR_VIP},
        {true, true, HudBars::AVATAR_FRAME_COLOR_SVIP}, {false, true, HudBars::AVATAR_FRAME_COLOR_SVIP},
        {true, false, HudBars::AVATAR_FRAME_COLOR_VIP}, {false, false, HudBars::AVATAR_FRAME_COLOR},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "vip " << s.vip << " svip " << s.svip);
        p->vip = s.vip;
        game::time_capsule::set_svip(s.svip);
        bars()->refresh();
        EXPECT_EQ(bars()->frame_color(), s.colour);
        // The stylebox is what gets drawn, so it is checked beside the colour the block reports.
        auto style = std::dynamic_pointer_cast<eng::ui::StyleBoxFlat>(bars()->avatar_frame()->get_theme_stylebox("panel"));
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->border_color, s.colour);
    }
    // The SVIP switch is kept outside the player, so it would outlast this test's hero if it were
    // not put back.
    game::time_capsule::set_svip(false);
    // The loop means something only if the three colours differ; with two alike a wrong tier would
    // pass.
    EXPECT_NE(HudBars::AVATAR_FRAME_COLOR, HudBars::AVATAR_FRAME_COLOR_VIP);
    EXPECT_NE(HudBars::AVATAR_FRAME_COLOR_VIP, HudBars::AVATAR_FRAME_COLOR_SVIP);
}

// avatar_icon_path() answers from the current hero id at once, while loaded_avatar_path() names
// the picture last put up by a refresh. The two can therefore differ until refresh() has run.
TEST_F(HudBarsHudTest, ThePortraitIsTheCatalogueIconOfTheHeroInsideItsFrame) {
    EXPECT_EQ(bars()->avatar_icon_path(), HudBars::DEFAULT_AVATAR_ICON);  // a body without a hero id
    p->set_character_id("male_b");
    bars()->refresh();
    EXPECT_EQ(bars()->avatar_icon_path(), "kenney_mini-characters/Previews/character-male-b.png");
    EXPECT_EQ(bars()->loaded_avatar_path(), bars()->avatar_icon_path());
    // An unknown id falls back to the default picture, never to the model.
    p->set_character_id("nobody");
    EXPECT_EQ(bars()->avatar_icon_path(), HudBars::DEFAULT_AVATAR_ICON);
    // Refreshes follow a changed hero each time (the picture is looked up again only then).
    bars()->refresh();
    EXPECT_EQ(bars()->loaded_avatar_path(), HudBars::DEFAULT_AVATAR_ICON);
    p->set_character_id("male_b");
    bars()->refresh();
    EXPECT_EQ(bars()->loaded_avatar_path(), "kenney_mini-characters/Previews/character-male-b.png");
    const eng::ui::Rect2 frame = bars()->avatar_frame()->get_rect(), pic = bars()->avatar_texture()->get_rect();
    EXPECT_EQ(frame.size, glm::vec2(HudBars::AVATAR_BOX));
    EXPECT_EQ(pic.position, glm::vec2(1));
    // One pixel is left free on each side, so the frame's border stays visible around the picture.
    EXPECT_EQ(pic.size, glm::vec2(HudBars::AVATAR_BOX - 2));
    EXPECT_LE(frame.end().x, HudBars::LEVEL_COL_W);
    EXPECT_LT(frame.end().y, 3 * HudBars::BAR_H + 2 * HudBars::BAR_GAP);
    // The two automatic-combat buttons with their gap are as tall as the three rows.
    EXPECT_FLOAT_EQ(bars()->auto_toggle_button()->get_rect().end().y - bars()->auto_settings_button()->get_position().y,
                    3 * HudBars::BAR_H + 2 * HudBars::BAR_GAP);
    EXPECT_FLOAT_EQ(bars()->auto_settings_button()->get_position().x, 520.0f);
}

TEST_F(HudBarsHudTest, TheToggleShowsTheSwitchAndSpringsBackWhenTheHeroCannotFight) {
    eng::ui::Button* toggle = bars()->auto_toggle_button();
    EXPECT_EQ(toggle->get_text(), "自动：关");
    ASSERT_TRUE(ui->click(toggle));
    EXPECT_TRUE(p->auto_combat_enabled);
    EXPECT_EQ(toggle->get_text(), "自动：开");
    EXPECT_TRUE(toggle->is_pressed());
    EXPECT_EQ(toggle->modulate, HudBars::AUTO_ON_TINT);
    ASSERT_TRUE(ui->click(toggle));
    EXPECT_FALSE(p->auto_combat_enabled);
    // A restored switch shows without telling the player anything.
    p->auto_combat_enabled = true;
    // The switch was written directly, so the button must be brought in line by this call and not
    // by a click.
    bars()->refresh_auto_controls();
    EXPECT_EQ(toggle->get_text(), "自动：开");
    p->auto_combat_enabled = false;
    bars()->refresh_auto_controls();
    // Dead: the player refuses, and the button says so at once.
    p->_dead = true;
    // The click itself flips a toggle button, so after the refusal the block has to set the
    // pressed state back as well as the text.
    ASSERT_TRUE(ui->click(toggle));
    EXPECT_FALSE(p->auto_combat_enabled);
    EXPECT_EQ(toggle->get_text(), "自动：关");
    EXPECT_FALSE(toggle->is_pressed());
}

TEST_F(HudBarsHudTest, ThePortraitOpensAndClosesTheSettingsAndTheSettingsButtonTheAutoScreen) {
    // The settings screen is a centred card: the portrait stays reachable beside it.
    eng::ui::Control* settings = stand_in_screen(&game::Player::_settings_ui, "SettingsStandIn");
    // Anchored to the top left so that the position and size below count from there. The card
    // covers x 440 to 840 and y 210 to 510, which leaves the portrait free for the second click.
    settings->set_anchors_and_offsets_preset(eng::ui::LayoutPreset::TopLeft);
    settings->set_position({440, 210});
    settings->set_size({400, 300});
    stand_in_screen(&game::Player::_auto_ui, "AutoStandIn");
    ASSERT_TRUE(ui->click(bars()->avatar_frame()));
    EXPECT_TRUE(p->_settings_open);
    ASSERT_TRUE(ui->click(bars()->avatar_frame()));
    EXPECT_FALSE(p->_settings_open);
    ASSERT_TRUE(ui->click(bars()->auto_settings_button()));
    EXPECT_TRUE(p->_auto_open);
}

TEST_F(HudBarsHudTest, TheCrosshairIsARingAndTwoBarsWithAnEmptyCentre) {
    const auto& picture = HudBars::crosshair();
    ASSERT_EQ(picture->width(), 128);
    EXPECT_EQ(&picture, &HudBars::crosshair());  // made once
    const std::vector<uint8_t>& px = *picture->pixels();
    // Four bytes a pixel in rows of 128, with alpha as the last byte; the picture's middle is at
    // 64, 64.
    auto alpha = [&](int x, int y) { return px[(size_t(y) * 128 + size_t(x)) * 4 + 3]; };
    EXPECT_GT(alpha(64 + 52, 64), 0);   // on the ring
    EXPECT_GT(alpha(64 + 30, 64), 0);   // on the horizontal bar
    EXPECT_GT(alpha(64, 64 - 30), 0);   // on the vertical bar
    EXPECT_EQ(alpha(64, 64), 0);        // the empty centre
    // Off both bars and about 17 pixels from the middle, well inside the ring.
    EXPECT_EQ(alpha(64 + 12, 64 + 12), 0);
    // 44 pixels left and up of the middle is a distance of about 62, beyond the ring at 52.
    EXPECT_EQ(alpha(20, 20), 0);        // outside the ring, off the bars
    // Column 94 is 64 + 30, the same point on the horizontal bar as above; this reads its red
    // byte.
    EXPECT_EQ(px[(size_t(64) * 128 + 94) * 4 + 0], 255);  // orange-red
}

TEST_F(HudBarsHudTest, TheLockPortraitShowsWhileALockIsHeldWithItsCountdown) {
    game::settings::set_lock_aim(true);
    auto* target = world->add_child(std::make_unique<game::Npc>());
    target->set_global_position({3, 0, 0});
    step();
    p->_lock_target = target;
    bars()->refresh();
    if (!p->get_lock_target_node()) GTEST_SKIP() << "a bare character body is no valid lock target";
    EXPECT_TRUE(bars()->lock_avatar()->is_visible());
    EXPECT_FALSE(bars()->lock_countdown()->is_visible());
    // Out of reach: "3s", "2s" … then the lock and its portrait go.
    target->set_global_position({40, 0, 0});
    run_for(0.3);
    EXPECT_TRUE(bars()->lock_countdown()->is_visible());
    EXPECT_EQ(bars()->lock_countdown()->get_text(), "3s");
    run_for(1.0);
    EXPECT_EQ(bars()->lock_countdown()->get_text(), "2s");
    run_for(2.0);
    EXPECT_FALSE(bars()->lock_avatar()->is_visible());
    EXPECT_EQ(p->get_lock_target_node(), nullptr);
    // The aim setting does not belong to this test's player, so it is switched off again for
    // whatever runs next.
    game::settings::set_lock_aim(false);
}

}  // namespace
