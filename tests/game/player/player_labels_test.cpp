// What the hero tells the player: the overhead numbers and icons, the toast line and the
// message log's lines.

#include <gtest/gtest.h>

#include "game/combat/control_effects.h"
#include "game/combat/skill_effects.h"
#include "game/hud/hud_bars.h"
#include "game/hud/message_log.h"
#include "game/player/player_hud.h"
#include "support/player_fixture.h"

namespace {

using game::Player;

// The tests write the hero's state directly and then call the matching update method or let time
// run, so they check the way from state to text, colour and visibility without any combat. log()
// and toast_alpha() read the HUD parts the player itself holds.
class PlayerLabels : public testing_support::PlayerTest {
protected:
    Player* p = nullptr;
    void SetUp() override {
        PlayerTest::SetUp();
        p = spawn("male_a");
    }
    game::MessageLog* log() const { return dynamic_cast<game::MessageLog*>(p->_msg_log.get()); }
    float toast_alpha() const { return p->_toast_label->modulate.a; }
};

TEST_F(PlayerLabels, OverheadLabelsAndIconsStandInTheirOrderFacingTheCameraOverEverything) {
    struct Row {
        eng::SpriteBase3D* node;
        float height;
        bool visible;
    };
    // The heights rise from the name at 1.65 to the last icon at 3.35, so labels shown together do
    // not cover one another. Just the name and the hit points are visible on a fresh hero.
    const std::vector<Row> rows = {
        {p->_name_label.get(), 1.65f, true},      {p->_hp_label.get(), 2.1f, true},
        {p->_shield_label.get(), 2.4f, false},    {p->_stun_label.get(), 2.7f, false},
        {p->_mana_shield_icon.get(), 3.0f, false}, {p->_taiji_icon.get(), 3.35f, false},
    };
    for (const Row& r : rows) {
        ASSERT_NE(r.node, nullptr);
        SCOPED_TRACE(r.node->name());
        EXPECT_EQ(r.node->parent(), p);
        EXPECT_NEAR(r.node->position().y, r.height, 1e-5f);
        EXPECT_TRUE(r.node->billboard);
        // Without the depth test the labels are drawn over walls and bodies that stand in front of
        // them.
        EXPECT_TRUE(r.node->no_depth_test);
        EXPECT_EQ(r.node->is_visible(), r.visible);
    }
    EXPECT_EQ(p->_name_label->text, "Lv.1 亚瑟");
    EXPECT_EQ(p->_name_label->modulate, glm::vec4(0.82f, 0.94f, 1.0f, 1.0f));
    EXPECT_EQ(p->_shield_label->modulate, Player::SHIELD_COLOR);
    // Whatever the exact shade, the shield's blue must exceed its red by more than 0.2, which
    // keeps it apart from the orange hit points.
    EXPECT_GT(p->_shield_label->modulate.b - p->_shield_label->modulate.r, 0.2f);
    EXPECT_EQ(p->_stun_label->modulate, Player::STUN_COLOR);
    EXPECT_EQ(p->_hp_label->modulate, glm::vec4(0.95f, 0.6f, 0.3f, 1.0f));  // full hit points
    EXPECT_EQ(p->_hp_label->width, 420.0f);
    EXPECT_NEAR(p->_mana_shield_icon->pixel_size, 0.0037f, 1e-7f);

    // The icons follow the skill states from the next physics step.
    game::skill_effects::apply_timer(p, game::skill_effects::MANA_SHIELD_KEY, 5.0);
    step();
    EXPECT_TRUE(p->_mana_shield_icon->is_visible());
    EXPECT_FALSE(p->_taiji_icon->is_visible());
}

struct NumberCase {
    double hp, shield, timer;
    const char* hp_text;
    const char* shield_text;  ///< null: hidden
};

TEST_F(PlayerLabels, TheOverheadNumbersAreTheHudsAndTheShieldShowsItsSecondsLeft) {
    p->max_hp = 300.0;
    const std::vector<NumberCase> cases = {
        {200.0, 0.0, 0.0, "200", nullptr},
        {200.0, 60.0, 0.0, "200", "(60)"},
        {123.7, 8.4, 0.0, "124", "(8)"},
        {0.4, 0.0, 0.0, "1", nullptr},
        {0.0, 0.0, 0.0, "0", nullptr},
        {150.0, 60.0, 4.6, "150", "(60) 5s"},
        {150.0, 0.2, 0.0, "150", "(1)"},
    };
    auto* bars = dynamic_cast<game::HudBars*>(p->_hud_bars.get());
    ASSERT_NE(bars, nullptr);
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.hp_text);
        p->_hp = c.hp;
        p->_shield = c.shield;
        p->_shield_timer = c.timer;
        p->_update_hud();
        EXPECT_EQ(p->_hp_label->text, c.hp_text);
        EXPECT_EQ(p->_shield_label->is_visible(), c.shield_text != nullptr);
        if (c.shield_text) {
            EXPECT_EQ(p->_shield_label->text, c.shield_text);
        }
        // The shield has its own label, so its bracketed number must not leak into the hit point
        // text.
        EXPECT_EQ(p->_hp_label->text.find('('), std::string::npos);
        // Searching backwards from position 0 tests whether the bar's text starts with the same
        // number, which keeps the bar and the overhead label from rounding differently.
        EXPECT_EQ(bars->hp_row().text->get_text().rfind(c.hp_text, 0), 0u) << bars->hp_row().text->get_text();
    }
}

TEST_F(PlayerLabels, TheHitPointColourRunsFromRedWhenLowToOrangeWhenFull) {
    // The colour depends on the share of the total maximum, so the test asks for 1 % of that total
    // and not for a fixed number of points.
    p->_hp = p->_total_max_hp() * 0.01;
    p->_update_hp_label();
    EXPECT_GT(p->_hp_label->modulate.r, 0.95f);
    EXPECT_LT(p->_hp_label->modulate.g, 0.32f);
    // The hero is still at 1 % here: the shield keeps its own colour while the hit points are red.
    p->_shield = 10.0;
    p->_update_hp_label();
    EXPECT_EQ(p->_shield_label->modulate, Player::SHIELD_COLOR);
    p->_hp = p->_total_max_hp() * 2.0;  // above the maximum reads as full
    p->_update_hp_label();
    EXPECT_EQ(p->_hp_label->modulate, glm::vec4(0.95f, 0.6f, 0.3f, 1.0f));
}

TEST_F(PlayerLabels, TheStunCountdownShowsTenthsAndGoesWithTheStunOrDeath) {
    // The countdown is rounded to one decimal, 2.46 to 2.5, and is on the label at once, before
    // any step has run.
    p->apply_stun(2.46);
    EXPECT_TRUE(p->_stun_label->is_visible());
    EXPECT_EQ(p->_stun_label->text, "眩晕 2.5s");
    p->apply_stun(1.0);  // the longer stun stays
    EXPECT_DOUBLE_EQ(p->_stun_timer, 2.46);
    // 2.5 s is just longer than the 2.46 s stun. Had the shorter stun been added, 3.46 s would be
    // running and the label would still be visible.
    run_for(2.5);
    EXPECT_FALSE(p->_stun_label->is_visible());

    p->apply_stun(3.0);
    step();
    EXPECT_TRUE(p->_stun_label->is_visible());
    p->_die();
    EXPECT_FALSE(p->_stun_label->is_visible());
    p->apply_stun(5.0);  // the dead are not stunned
    // One step has taken the 3 s down a little and death left the rest in place; a value of 5
    // would mean the dead hero had accepted the new stun.
    EXPECT_LT(p->_stun_timer, 3.0);
}

TEST_F(PlayerLabels, ANewToastReplacesTheOldAtOnceAndStaysAFullSecondAndAHalf) {
    EXPECT_EQ(toast_alpha(), 0.0f);  // nothing shows before the first toast
    p->_show_toast("第一条");
    EXPECT_EQ(toast_alpha(), 1.0f);
    run_for(1.0);
    // The second toast comes while the first is still at full strength, so it must replace the
    // text and start the time again.
    p->_show_toast("第二条");
    EXPECT_EQ(p->_toast_label->get_text(), "第二条");
    // 2.4 s have passed since the first toast but 1.4 s since the second, so full opacity shows
    // that the first toast's fade was cancelled.
    run_for(1.4);
    EXPECT_EQ(toast_alpha(), 1.0f);  // the first toast's fade would have begun by now
    // At 1.75 s the fade that began at 1.5 s is about half done, hence the wide bounds; by 2.05 s
    // it must be over.
    run_for(0.35);
    EXPECT_GT(toast_alpha(), 0.2f);
    EXPECT_LT(toast_alpha(), 0.8f);
    run_for(0.3);
    EXPECT_EQ(toast_alpha(), 0.0f);
    // Drawn over everything on the HUD layer.
    eng::Node* parent = p->_toast_label->parent();
    // A child added later would be drawn above the label, so showing a toast has to move the label
    // back to the end of its parent's children.
    parent->make_child<eng::ui::Control>("ALaterScreen");
    p->_show_toast("第三条");
    EXPECT_EQ(parent->children().back(), p->_toast_label.get());
}

TEST_F(PlayerLabels, TheLogKeepsTheLast20LinesColouredByKind) {
    // Of 25 lines the first five are pushed out, so the oldest one left is number 6. Folded, the
    // log shows 5 of the 20 it keeps; expanding it shows them all.
    for (int i = 1; i <= 25; ++i) p->_log_message(i % 2 ? "item" : "exp", "获得 " + std::to_string(i));
    ASSERT_NE(log(), nullptr);
    const std::vector<std::string> texts = log()->texts();
    ASSERT_EQ(texts.size(), 20u);
    EXPECT_EQ(texts.front(), "获得 6");
    EXPECT_EQ(texts.back(), "获得 25");
    EXPECT_EQ(log()->visible_row_count(), 5);
    log()->toggle_expanded();
    EXPECT_EQ(log()->visible_row_count(), 20);

    p->_log_message("level", "");  // an empty line is ignored
    EXPECT_EQ(log()->entry_count(), 20);
    // A notice goes to two places, the toast and the log, where it is filed under "info". It is
    // entry 19, the last, because a full log drops its oldest line for the new one.
    p->show_notice("新委托：采药（林月）");
    const eng::Array entries = log()->entries();
    EXPECT_EQ(entries[19], (eng::Dict{{"kind", "info"}, {"text", "新委托：采药（林月）"}}));
    EXPECT_EQ(p->_toast_label->get_text(), "新委托：采药（林月）");

    const std::vector<eng::ui::Color> colours = {game::MessageLog::color_of("item"), game::MessageLog::color_of("exp"),
                                                 game::MessageLog::color_of("level"), game::MessageLog::color_of("use"),
                                                 game::MessageLog::COLOR_TEXT};
    // Each pair is compared once, so two kinds that share a colour are reported with their
    // indices. An unknown kind falls back to the plain text colour.
    for (size_t a = 0; a < colours.size(); ++a)
        for (size_t b = a + 1; b < colours.size(); ++b) EXPECT_NE(colours[a], colours[b]) << a << " " << b;
    EXPECT_EQ(game::MessageLog::color_of("whatever"), game::MessageLog::COLOR_TEXT);
}

TEST_F(PlayerLabels, ABodyWithoutAHudLosesItsToastsAndLinesQuietly) {
    // The builders are shared and not the body's own: they are emptied before the spawn, so this
    // body gets no HUD, and the scene types are registered again straight after it, before
    // anything is checked.
    game::player_hud::set_builders({});
    Player* bare = spawn("male_b");
    game::game_setup::register_scene_types();
    EXPECT_FALSE(bare->_toast_label);
    EXPECT_FALSE(bare->_msg_log);
    EXPECT_FALSE(bare->_auto_controller);
    // These calls reach for the toast, the log and the bars, so they have to cope with empty
    // references. The experience must still be counted when there is nowhere to show it.
    bare->show_notice("无处可显示");
    bare->gain_exp(10);
    bare->_update_hud();
    EXPECT_EQ(bare->_exp, 10);
}

}  // namespace
