// The four city lords and the training mentor, walked up to in their real scenes by the
// hero of a new game: each screen opens from its character's trigger, registers, sells
// its teleports and hands over to the quest dialog, first without a lord manor and then
// with one placed at home; the mentor's screen takes the hero into the daily dungeon; the
// green city's notice board opens the world-boss board once for each walk up to it.

#include <cmath>

#include "engine/ui/button.h"
#include "engine/ui/test_driver.h"
#include "game/npc/npc.h"
#include "game/player/player.h"
#include "game/player_screens/city_lord_ui.h"
#include "game/player_screens/daily_dungeon_ui.h"
#include "game/player_screens/quest_dialog.h"
#include "game/player_screens/world_boss_board_ui.h"
#include "game/quests/daily_system.h"
#include "game/quests/quest_system.h"
#include "game/startup/menu_flow.h"
#include "game/town/build_state.h"
#include "game/world/announcement_board.h"
#include "game/world/forest_camp.h"
#include "world_fixture.h"

namespace game::testing {
namespace {

using player_screens::CityLordUI;

class CityLordsWalk : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        quest_system::forget_defs();
        menu_flow::prepare_new_game(&tree, "male_a");
        ui = std::make_unique<eng::ui::UiDriver>(tree);
    }
    void TearDown() override {
        ui.reset();
        quest_system::forget_defs();
        WorldTest::TearDown();
    }

    Player* player() const {
        auto* driver = dynamic_cast<ForestCamp*>(tree.current_scene());
        return driver ? dynamic_cast<Player*>(driver->_player.get()) : nullptr;
    }
    Npc* resident(std::string_view type) const {
        for (eng::Node* n : tree.get_nodes_in_group("npc"))
            if (auto* npc = dynamic_cast<Npc*>(n); npc && npc->self_type_id() == type) return npc;
        return nullptr;
    }
    /// Lets the scene change the frames ask for happen; whether it arrived in `path`.
    bool arrive(const std::string& path) {
        for (int i = 0; i < 120 && tree.current_scene_path() != path; ++i) ui->step();
        ui->step(2);
        if (!player()) return false;
        // A new game opens the controls guide over everything; it fades away.
        player()->close_operation_guide();
        ui->step(60);
        return tree.current_scene_path() == path;
    }
    /// Puts the hero a step in front of the character, frame by frame (he may be walking his
    /// round), until a screen opens; whether one did.
    bool step_up_to(std::string_view type) {
        Npc* npc = resident(type);
        if (!npc || !player()) return false;
        // Far enough first to arm the trigger again.
        player()->set_global_position(npc->global_position() + glm::vec3(8.0f, 0.0f, 8.0f));
        ui->step(3);
        for (int i = 0; i < 120; ++i) {
            if (player()->panel_open()) return true;
            const double yaw = npc->facing_yaw();
            const glm::vec3 front(float(-std::sin(yaw)), 0.0f, float(-std::cos(yaw)));
            player()->set_global_position(npc->global_position() + front * 1.5f);
            ui->step();
        }
        return player()->panel_open();
    }
    CityLordUI* lord(eng::NodeRef<> Player::*field) const {
        return dynamic_cast<CityLordUI*>(player()->_screen(field));
    }
    BuildState& town() const { return build_state_ref::get_state(&tree); }

    std::unique_ptr<eng::ui::UiDriver> ui;
};

TEST_F(CityLordsWalk, EveryLordRegistersSellsTeleportsAndTalksWithAndWithoutAManor) {
    ASSERT_TRUE(tree.change_scene_to_file("scenes/MapleCity"));
    ASSERT_TRUE(arrive("scenes/MapleCity"));

    // Maple: register, then home to the green city for the price of gold alone.
    ASSERT_TRUE(step_up_to("maple_city_lord"));
    CityLordUI* maple = lord(&Player::_maple_lord_ui);
    ASSERT_TRUE(maple && maple->is_visible());
    EXPECT_EQ(maple->line_label->get_text(), "旋风精把枫叶都卷光了，去击退十五只。");
    ASSERT_TRUE(ui->click("登记回城点"));
    EXPECT_EQ(player()->bound_return_scene, "scenes/MapleCity");
    player()->gold = 10000;
    maple->refresh();
    ASSERT_TRUE(ui->click("传送绿缘城"));
    ASSERT_TRUE(arrive("scenes/GreenCity"));
    EXPECT_EQ(player()->gold, 0) << "paid, and the body of the new scene carries it";

    // Green: his maple row is unlocked but the purse is empty; register here, then his quest.
    ASSERT_TRUE(step_up_to("green_city_lord"));
    CityLordUI* green = lord(&Player::_city_lord_ui);
    ASSERT_TRUE(green && green->is_visible());
    EXPECT_EQ(green->row_text("TeleportButton0")->get_text(), "缴纳 10000 金币，直接传送到枫叶城");
    EXPECT_TRUE(green->row_button("TeleportButton0")->is_disabled());
    ASSERT_TRUE(ui->click("登记回城点"));
    EXPECT_EQ(player()->bound_return_scene, "scenes/GreenCity");
    ASSERT_TRUE(ui->click("谈谈委托"));
    auto* dialog = dynamic_cast<player_screens::QuestDialog*>(player()->_screen(&game::Player::_quest_dialog));
    ASSERT_TRUE(dialog && dialog->is_visible());
    EXPECT_FALSE(green->is_visible());
    ASSERT_TRUE(ui->click("接受任务"));
    ASSERT_TRUE(ui->click(dialog->close_button()));
    EXPECT_TRUE(green->is_visible()) << "the dialog hands back to the lord";
    EXPECT_EQ(quest_system::state_of("guide_1"), quest_system::State::ACTIVE);
    ASSERT_TRUE(ui->click("离开"));
    EXPECT_FALSE(player()->panel_open());

    // A lord manor placed at home: the return point stays there, registering only opens cities.
    town().add_placed("lord_manor", "scenes/ForestCamp", glm::vec3(0.0f), 0.0);
    player()->bound_return_scene = "scenes/ForestCamp";
    player()->gold = 10000;
    ASSERT_TRUE(step_up_to("green_city_lord"));
    EXPECT_EQ(green->row_button("RegisterButton")->get_text(), "已解锁传送");
    ASSERT_TRUE(ui->click("传送枫叶城"));
    ASSERT_TRUE(arrive("scenes/MapleCity"));
    ASSERT_TRUE(step_up_to("maple_city_lord"));
    EXPECT_EQ(lord(&Player::_maple_lord_ui)->row_button("RegisterButton")->get_text(), "已解锁传送");
    player()->set_maple_city_lord_open(false);

    // North waste: nothing leaves until the hero has registered in this city.
    ASSERT_TRUE(player()->teleport_to_city("scenes/NorthWasteCity", "北荒城", 0));
    ASSERT_TRUE(arrive("scenes/NorthWasteCity"));
    player()->gold = 30000;
    ASSERT_TRUE(step_up_to("north_waste_city_lord"));
    CityLordUI* north = lord(&Player::_north_waste_lord_ui);
    for (const char* row : {"TeleportButton0", "TeleportButton1", "TeleportButton2"})
        EXPECT_TRUE(north->row_button(row)->is_disabled()) << row;
    ASSERT_TRUE(ui->click("登记回城点"));
    EXPECT_EQ(player()->bound_return_scene, "scenes/ForestCamp");
    EXPECT_FALSE(north->row_button("TeleportButton0")->is_disabled());
    EXPECT_FALSE(north->row_button("TeleportButton1")->is_disabled());
    EXPECT_TRUE(north->row_button("TeleportButton2")->is_disabled()) << "the frost city is not registered";
    player()->set_north_waste_city_lord_open(false);

    // Frost: the manor stands, so he has no manor to sell and no entry for it.
    ASSERT_TRUE(player()->teleport_to_city("scenes/FrostCity", "极寒之城", 0));
    ASSERT_TRUE(arrive("scenes/FrostCity"));
    ASSERT_TRUE(step_up_to("frost_city_lord"));
    CityLordUI* frost = lord(&Player::_frost_lord_ui);
    ASSERT_TRUE(frost && frost->is_visible());
    EXPECT_FALSE(ui->shows("谈谈委托"));
    ASSERT_TRUE(ui->click("登记回城点"));
    EXPECT_FALSE(frost->row_button("TeleportButton0")->is_disabled());
    ASSERT_TRUE(ui->click("传送北荒城"));
    ASSERT_TRUE(arrive("scenes/NorthWasteCity"));
    EXPECT_EQ(player()->gold, 20000);
}

TEST_F(CityLordsWalk, TheMentorsScreenTakesTheHeroIntoTheDailyDungeon) {
    ASSERT_TRUE(tree.change_scene_to_file("scenes/ForestCamp"));
    ASSERT_TRUE(arrive("scenes/ForestCamp"));
    // The new game's naming offer and the controls guide come first.
    if (player()->_quest_dialog_open) player()->set_quest_dialog_open(false);
    player()->level = 5;
    ASSERT_TRUE(step_up_to("training_mentor"));
    auto* screen = dynamic_cast<player_screens::DailyDungeonUI*>(player()->_screen(&game::Player::_daily_dungeon_ui));
    ASSERT_TRUE(screen && screen->is_visible());
    EXPECT_TRUE(ui->shows("今日剩余进入次数：1"));
    EXPECT_EQ(screen->npc(), resident("training_mentor"));
    EXPECT_EQ(quest_system::state_of(daily_system::DAILY_QUEST_ID), quest_system::State::ACTIVE);
    ASSERT_TRUE(ui->click("进入副本"));
    ASSERT_TRUE(arrive("scenes/JunglePractice"));
    EXPECT_EQ(daily_system::remaining_entries(), 0);
}

TEST_F(CityLordsWalk, TheNoticeBoardOpensTheWorldBossBoardOncePerWalkIn) {
    ASSERT_TRUE(tree.change_scene_to_file("scenes/GreenCity"));
    ASSERT_TRUE(arrive("scenes/GreenCity"));
    auto* board = dynamic_cast<AnnouncementBoard*>(tree.current_scene()->get_node("AnnouncementBoard"));
    ASSERT_NE(board, nullptr);
    auto* screen = dynamic_cast<WorldBossBoardUI*>(player()->_screen(&game::Player::_world_boss_board_ui));
    ASSERT_NE(screen, nullptr);
    // Openings counted as the screen coming up, frame by frame.
    int openings = 0;
    const auto walk_to = [&](float metres_in_front, int frames) {
        player()->set_global_position(board->to_global({0.0f, 0.1f, metres_in_front}));
        for (int i = 0; i < frames; ++i) {
            const bool was = player()->_world_boss_board_open;
            ui->step();
            openings += !was && player()->_world_boss_board_open;
        }
    };
    walk_to(8.0f, 5);
    ASSERT_FALSE(player()->panel_open());

    walk_to(1.5f, 10);
    EXPECT_EQ(openings, 1);
    EXPECT_TRUE(screen->is_visible());
    EXPECT_EQ(screen->title(), "世界BOSS降临情报");

    // Closed while still standing there: it stays closed.
    ASSERT_TRUE(ui->click("关闭"));
    walk_to(1.5f, 120);
    EXPECT_EQ(openings, 1);
    EXPECT_FALSE(screen->is_visible());

    // Out past its reach and back: one more opening.
    walk_to(8.0f, 5);
    walk_to(1.5f, 10);
    EXPECT_EQ(openings, 2);
    EXPECT_TRUE(screen->is_visible());
}

}  // namespace
}  // namespace game::testing
