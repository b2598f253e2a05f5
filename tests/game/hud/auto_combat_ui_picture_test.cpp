// The automatic-combat screen and its skill-order dialog drawn over the player's outdoor
// development scene on the offscreen driver: each of their texts puts ink where its label is.

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/hud/auto_combat_ui.h"
#include "game/hud/skill_order_dialog.h"
#include "hud_picture_fixture.h"

namespace {

using game::AutoCombatUI;

// Checks that labels are really drawn by shooting the same scene twice, once with the chosen
// controls opaque and once with them transparent, and counting the ink that differs inside each
// control's rectangle. The test first sets up the player's skills, level and config, then opens
// the screen and measures its labels. The dialog is opened from that screen and measured
// afterwards, so the first picture is taken without it.
class AutoCombatPicture : public testing_support::HudPictureTest {
protected:
    /// The picture with these controls drawn, and without them; the ink each one made.
    std::vector<int> ink_of(const std::vector<eng::ui::Control*>& controls, const char* name) {
        const std::vector<uint8_t> with = shoot(name);
        // Alpha rather than visibility is changed, so the controls stay shown while their pixels
        // drop out of the second picture.
        for (eng::ui::Control* c : controls) c->modulate.a = 0.0f;
        const std::vector<uint8_t> without = shoot("auto_combat_blank.png");
        std::vector<int> out;
        for (eng::ui::Control* c : controls) {
            // Alpha ends at 1 whatever it was before, so controls meant to be translucent would
            // not get their own value back.
            c->modulate.a = 1.0f;
            out.push_back(ink(with, without, c->get_global_rect()));
        }
        return out;
    }
};

TEST_F(AutoCombatPicture, TheScreenAndTheSkillOrderDialogInkTheirLabels) {
    p->_learned_skills = {"arc_slash", "triple_slash", "fireball", "ice_cone", "lightning_chain"};
    // Level 20 opens slots 0 and 1, enough for the two listed skills; slot 2 opens at 30, so its
    // unlock text is measured too.
    p->level = 20;
    p->_refresh_skill_repo();
    eng::Dict config = p->get_auto_combat_config();
    config.set("skill_order", eng::Array{"fireball", "arc_slash"});
    config.set("auto_skill", true);
    p->set_auto_combat_config(config);
    p->set_auto_combat_settings_open(true);
    auto* screen = dynamic_cast<AutoCombatUI*>(p->_screen(&game::Player::_auto_ui));
    ASSERT_TRUE(screen && screen->is_visible());

    auto* title = dynamic_cast<eng::ui::Control*>(screen->card()->find_child("Title", false));
    const std::vector<eng::ui::Control*> labels = {
        title, screen->status_label(), screen->flag_switch("auto_attack"), screen->flag_switch("auto_skill"),
        screen->summary_label(), screen->hp_value_label(), screen->mana_value_label()};
    const std::vector<int> screen_ink = ink_of(labels, "auto_combat_ui.png");
    for (size_t i = 0; i < labels.size(); ++i) EXPECT_GT(screen_ink[i], 40) << labels[i]->display_text();

    screen->open_skill_order();
    game::SkillOrderDialog* dialog = screen->skill_order_dialog();
    ASSERT_NE(dialog, nullptr);
    // Five learned skills less the two listed leave three in the pool, which also makes index 0
    // below valid.
    ASSERT_EQ(dialog->pool_cells().size(), 3u);
    const std::vector<eng::ui::Control*> cells = {dialog->slot(0), dialog->slot(1), dialog->slot(2),
                                                  dialog->pool_cells()[0], dialog->done_button()};
    const std::vector<int> dialog_ink = ink_of(cells, "auto_combat_skill_order.png");
    for (size_t i = 0; i < cells.size(); ++i) EXPECT_GT(dialog_ink[i], 200) << cells[i]->name();
}

}  // namespace
