// The HUD drawn over the player's outdoor development scene on the offscreen driver: there
// is ink where the bars and their texts, the attack disc, the quick slots, the log rows and
// the launcher captions are, and, opened, where the guide's picture is.

#include <gtest/gtest.h>

#include "engine/ui/canvas_layer.h"
#include "engine/ui/gui.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/test_driver.h"
#include "engine/ui/ui_renderer.h"
#include "game/hud/action_buttons.h"
#include "game/hud/hud_bars.h"
#include "game/hud/message_log.h"
#include "game/hud/operation_guide.h"
#include "game/hud/settings_ui.h"
#include "game/hud/char_swap.h"
#include "game/hud/side_buttons.h"
#include "hud_picture_fixture.h"

namespace {

using HudPicture = testing_support::HudPictureTest;

// The checks rest on three pictures taken in order: one with the HUD layer hidden, one with it
// shown, one with the guide open. Each check compares two of them inside one rectangle, so a part
// counts only by what it changes there, not by the scene behind it.
TEST_F(HudPicture, TheHudInksItsBarsDiscsLogAndLauncherAndTheGuideItsPicture) {
    // Something to show: a bound potion stack of three, a few log lines.
    p->inventory[0] = eng::Dict{{"type", "potion"}, {"stats", eng::Dict{{"heal", 30}}}, {"count", 3}, {"locked", false}};
    auto* actions = dynamic_cast<game::ActionButtons*>(p->_action_buttons.get());
    auto* side = dynamic_cast<game::SideButtons*>(p->_side_buttons.get());
    auto* log = dynamic_cast<game::MessageLog*>(p->_msg_log.get());
    ASSERT_TRUE(actions && side && log);
    // The binding names inventory index 0 and the type of the stack put there above, so the first
    // quick slot has an item to draw.
    actions->apply_external_bindings(eng::Array{eng::Dict{{"kind", "item"}, {"slot", 0}, {"type", "potion"}}});
    log->add("exp", "获得经验 +10");
    log->add("level", "等级提升！Lv.2");

    auto* hud = dynamic_cast<eng::ui::CanvasLayer*>(p->_hud_layer.get());
    ASSERT_NE(hud, nullptr);
    // Hiding the whole layer takes everything on it out of the baseline at once; it must be shown
    // again before the second picture.
    hud->hide();
    const std::vector<uint8_t> bare = shoot("hud_bare.png");
    hud->show();
    const std::vector<uint8_t> shown = shoot("hud.png");

    const glm::vec2 bars = game::HudBars::PANEL_ORIGIN;
    EXPECT_GT(ink(bare, shown, eng::ui::Rect2(bars + glm::vec2(game::HudBars::LABEL_W, 0), {340, 90})), 5000) << "bars";
    EXPECT_GT(ink(bare, shown, eng::ui::Rect2(bars + glm::vec2(game::HudBars::LEVEL_COL_W, 0), {70, 90})), 150)
        << "row names";
    EXPECT_GT(ink(bare, shown, eng::ui::Rect2(bars + glm::vec2(520, 0), {140, 90})), 3000) << "automatic-combat buttons";
    const glm::vec2 panel = actions->get_global_position();
    EXPECT_GT(ink(bare, shown, around(panel + actions->attack_center(), {30, 18})), 80) << "攻击";
    for (int i = 0; i < game::ActionButtons::QUICK_COUNT; ++i)
        EXPECT_GT(ink(bare, shown, around(panel + actions->quick_center(i), glm::vec2(game::ActionButtons::quick_radius(i)))), 200)
            << "slot " << i;
    const eng::ui::Rect2 log_rect = log->get_global_rect();
    // The strip is found from the log's bottom right corner: back by the full width, up by 6 + 2 *
    // 22 = 50, and 44 high. It therefore ends 6 above the panel's bottom edge and holds two rows
    // of 22, one for each line added above.
    EXPECT_GT(ink(bare, shown, eng::ui::Rect2(log_rect.end() - glm::vec2(log_rect.size.x, 6 + 2 * 22), {log_rect.size.x, 44})), 200)
        << "the two newest log rows";
    // Caption centres are relative to the launcher, so its global position is added to each.
    for (const game::SideButtons::Cell& c : side->cells())
        EXPECT_GT(ink(bare, shown, around(side->get_global_position() + c.caption_centre, {26, 14})), 40)
            << game::SideButtons::BTN_IDS[size_t(c.button)].caption;

    auto* guide = dynamic_cast<game::OperationGuide*>(p->_guide_ui.get());
    ASSERT_NE(guide, nullptr);
    guide->open_panel();
    // Gives the guide's fade time to end, so that the picture is taken at full opacity.
    run_for(0.3);
    const std::vector<uint8_t> guided = shoot("hud_guide.png");
    // The picture fills the screen less its margins: the bars and the disc are under it.
    EXPECT_GT(ink(shown, guided, eng::ui::Rect2(200, 200, 880, 320)), 100000) << "guide";
    // The baseline here already has the disc in it, so a difference shows that the guide covers
    // the disc.
    EXPECT_GT(ink(shown, guided, around(panel + actions->attack_center(), {30, 18})), 200);
}

// The three dialogs are reached one from another: the settings screen opens the swap popup, and
// the popup's confirm button leads to the hero selection. Each has to be pictured before the step
// that opens the next.
TEST_F(HudPicture, TheSettingsScreenAndTheSwapPopupInkTheirLabelsOverTheHud) {
    // Ink of each control's text: the same screen drawn with and without its card's content.
    const auto expect_labels_inked = [this](eng::ui::ModalDialog& dialog, const char* name,
                                            const std::vector<eng::ui::Control*>& labels, int at_least) {
        // Only the content is hidden, so the dialog's own backdrop is in both pictures and doesn't
        // count as ink. The content is shown again before the second picture and stays shown for
        // the presses that follow.
        dialog.content()->hide();
        const std::vector<uint8_t> blank = shoot((std::string(name) + "_blank.png").c_str());
        dialog.content()->show();
        const std::vector<uint8_t> shown = shoot((std::string(name) + ".png").c_str());
        for (eng::ui::Control* label : labels) {
            // A failed ASSERT in a lambda leaves only the lambda: the remaining labels of this
            // dialog are skipped, but the test goes on to the next dialog.
            ASSERT_NE(label, nullptr);
            EXPECT_GT(ink(blank, shown, label->get_global_rect()), at_least) << label->display_text();
        }
    };
    p->set_settings_open(true);
    auto* settings = dynamic_cast<game::SettingsUI*>(p->_screen(&game::Player::_settings_ui));
    ASSERT_NE(settings, nullptr);
    step(2);
    eng::ui::UiDriver driver(tree, glm::vec2(SIZE));
    expect_labels_inked(*settings, "settings_ui",
                        std::vector<eng::ui::Control*>{driver.find_by_text("设置"), driver.find_by_text("更新公告"), driver.find_by_text("账号信息"),
                         driver.find_by_text("用户ID"), settings->user_id_value(), driver.find_by_text("更换角色"),
                         driver.find_by_text("音乐音量"), settings->music_value()},
                        40);

    settings->_open_char_swap();
    game::CharSwapPopup* popup = settings->swap_popup();
    ASSERT_NE(popup, nullptr);
    step(2);
    expect_labels_inked(*popup, "swap",
                        std::vector<eng::ui::Control*>{popup->count_label(), popup->ad_button(), popup->confirm_button(), driver.find_by_text("关闭")},
                        40);

    // The selection is asked for only after this press, which calls the button directly and needs
    // no pointer position.
    popup->confirm_button()->press();
    game::CharSwapSelect* select = settings->swap_select();
    ASSERT_NE(select, nullptr);
    step(2);
    // These are whole cards, a details area and a button rather than single captions, so more ink
    // is asked of each: 200 instead of 40.
    expect_labels_inked(*select, "swap_select",
                        std::vector<eng::ui::Control*>{select->hero_card(0), select->hero_card(1), select->details(), select->exchange_button()}, 200);
}

}  // namespace
