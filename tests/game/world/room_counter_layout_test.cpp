// The kill counter of the rooms won by clearing them (the dungeon floor, the practice
// ground) lies clear of the status bars and the automatic-combat buttons on the screens
// the game runs at.

#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "game/hud/hud_bars.h"
#include "game/player/player.h"
#include "game/startup/menu_flow.h"
#include "game/world/forest_camp.h"
#include "world_fixture.h"

namespace game::testing {
namespace {

class RoomCounterLayout : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        menu_flow::prepare_new_game(&tree, "male_a");
    }
};

TEST_F(RoomCounterLayout, TheKillCounterAndTheAutomaticCombatButtonsBothShow) {
    for (const char* scene : {"scenes/DungeonFloor", "scenes/JunglePractice"}) {
        for (const glm::vec2 screen : {glm::vec2(1280, 720), glm::vec2(960, 540)}) {
            SCOPED_TRACE(::testing::Message() << scene << " at " << screen.x << "×" << screen.y);
            eng::ui::GuiService::of(tree).set_viewport_size(screen);
            ASSERT_TRUE(tree.change_scene_to_file(scene));
            tree.step(0.0);
            tree.step(1.0 / 60.0);
            auto* driver = dynamic_cast<ForestCamp*>(tree.current_scene());
            ASSERT_TRUE(driver);
            auto* counter = dynamic_cast<eng::ui::Label*>(driver->find_child("MonsterCount", true));
            auto* p = dynamic_cast<Player*>(driver->_player.get());
            ASSERT_TRUE(counter && p);
            auto* bars = dynamic_cast<HudBars*>(p->_hud_bars.get());
            ASSERT_TRUE(bars);

            const eng::ui::Rect2 shown = counter->get_global_rect();
            EXPECT_EQ(eng::ui::Rect2({0, 0}, screen).intersection(shown), shown) << "on the screen";
            EXPECT_GE(shown.size.x, counter->get_combined_minimum_size().x) << "wide enough for its text";
            for (eng::ui::Control* button : {static_cast<eng::ui::Control*>(bars->auto_settings_button()),
                                             static_cast<eng::ui::Control*>(bars->auto_toggle_button())})
                EXPECT_FALSE(shown.intersects(button->get_global_rect())) << button->name();
            // The bars' rows end where the buttons beside them do.
            const float bars_bottom = bars->auto_toggle_button()->get_global_rect().end().y;
            EXPECT_GE(shown.position.y, bars_bottom);
        }
    }
}

}  // namespace
}  // namespace game::testing
