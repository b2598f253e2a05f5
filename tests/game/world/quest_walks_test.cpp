// A new game in the camp played by pointer: the naming offer with its popup refusing an empty
// and a banned name and taking a good one, the hunter touched again for his next link, the
// talent link answered by the hero's own skill list and claimed; then the quest log opened
// from its side button, a card folded out by its head and a reward claimed from it.

#include <cmath>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/test_driver.h"
#include "game/npc/npc.h"
#include "game/hud/side_buttons.h"
#include "game/player/player.h"
#include "game/player_screens/hud_rows.h"
#include "game/player_screens/quest_dialog.h"
#include "game/player_screens/quest_ui.h"
#include "game/quests/quest_system.h"
#include "game/startup/menu_flow.h"
#include "game/world/forest_camp.h"
#include "world_fixture.h"

namespace game::testing {
namespace {

using player_screens::QuestDialog;
using player_screens::QuestUI;
using State = quest_system::State;

class QuestWalk : public WorldTest {
protected:
    std::unique_ptr<eng::ui::UiDriver> ui;
    Player* p = nullptr;
    Npc* hunter = nullptr;
    QuestDialog* dialog = nullptr;

    void SetUp() override {
        WorldTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        // The skill screen has not landed: a stand-in opens and closes in its row.
        player_screens::set_row_factory("SkillRepoUI", [](Player&) -> std::unique_ptr<eng::ui::Control> {
            auto stand_in = std::make_unique<eng::ui::Control>("SkillRepoUI");
            stand_in->set_full_rect();
            stand_in->hide();
            return stand_in;
        });
    }
    void TearDown() override {
        ui.reset();
        player_screens::set_row_factory("SkillRepoUI", nullptr);
        WorldTest::TearDown();
    }
    /// A tap on the launcher's quest button.
    void tap_quest_button() {
        auto* strip = dynamic_cast<SideButtons*>(p->_side_buttons.get());
        ASSERT_TRUE(strip);
        for (const SideButtons::Cell& cell : strip->cells()) {
            if (SideButtons::BTN_IDS[size_t(cell.button)].caption != std::string_view("任务")) continue;
            const glm::vec2 at = strip->get_global_position() + cell.icon_centre;
            ui->touch(at, true);
            ui->touch(at, false);
            ui->step(1);
            return;
        }
        FAIL() << "no quest button";
    }
    void new_game_in_camp() {
        menu_flow::prepare_new_game(&tree, "male_a");
        ASSERT_TRUE(tree.change_scene_to_file("scenes/ForestCamp"));
        tree.step(0.0);
        ui = std::make_unique<eng::ui::UiDriver>(tree);
        ui->step(2);
        auto* camp = dynamic_cast<ForestCamp*>(tree.current_scene());
        ASSERT_TRUE(camp);
        p = dynamic_cast<Player*>(camp->_player.get());
        ASSERT_TRUE(p);
        dialog = dynamic_cast<QuestDialog*>(p->_screen(&game::Player::_quest_dialog));
        ASSERT_TRUE(dialog);
        for (eng::Node* n : tree.get_nodes_in_group("npc"))
            if (auto* c = dynamic_cast<Npc*>(n); c && c->self_type_id() == "hunter") hunter = c;
        ASSERT_TRUE(hunter);
        hunter->patrol_radius = 0;
    }
    /// Stands the hero `metres` in front of the hunter for a few frames.
    void stand_before_hunter(double metres) {
        const double yaw = hunter->facing_yaw();
        const glm::vec3 at = hunter->global_position() +
                             glm::vec3(float(-std::sin(yaw) * metres), 0.0f, float(-std::cos(yaw) * metres));
        for (int i = 0; i < 3; ++i) {
            p->set_global_position(at);
            ui->step(1);
        }
    }
    std::string spoken() const { return dialog->lines_label->get_text(); }
};

TEST_F(QuestWalk, ANewHeroIsNamedThenTalksTheTalentLinkThroughAndClaimsIt) {
    new_game_in_camp();
    ASSERT_TRUE(p->_quest_dialog_open) << "the naming offer";
    ASSERT_TRUE(p->operation_guide_open()) << "with the guide over it";
    p->close_operation_guide();
    ui->step_seconds(0.5);
    EXPECT_TRUE(ui->shows("年轻人，醒了？先告诉我，你叫什么名字？"));

    EXPECT_TRUE(ui->shows("奖励：经验 ×50"));
    ASSERT_EQ(p->level, 1);
    ASSERT_EQ(p->get_exp_to_next(), 50);
    ASSERT_TRUE(ui->click("确认"));
    ASSERT_TRUE(dialog->name_popup_open());
    const struct {
        const char* typed;
        const char* tip;
    } refused[] = {{"", "名字不能为空。"}, {"大笨蛋", "这个名字用不了，换一个吧。"}};
    for (const auto& r : refused) {
        dialog->name_field->set_text("");
        ASSERT_TRUE(ui->type_into(dialog->name_field, r.typed));
        ASSERT_TRUE(ui->click("确认改名"));
        EXPECT_EQ(dialog->name_tip->get_text(), r.tip) << r.typed;
        EXPECT_TRUE(dialog->name_popup_open());
    }
    dialog->name_field->set_text("");
    ASSERT_TRUE(ui->type_into(dialog->name_field, "阿明"));
    ASSERT_TRUE(ui->click("确认改名"));
    EXPECT_EQ(p->player_name, "阿明");
    EXPECT_EQ(quest_system::state_of("hunter_naming"), State::DONE);
    EXPECT_EQ(p->level, 2) << "the promised 50 experience, a whole first level";
    EXPECT_EQ(p->_exp, 0);
    EXPECT_FALSE(p->text_input_active()) << "the keyboard is given back";
    EXPECT_TRUE(ui->shows("记住了，以后营地里的人都这么叫你。"));
    ASSERT_TRUE(ui->click(dialog->close_button()));
    ui->step(1);
    EXPECT_FALSE(p->_quest_dialog_open);

    // Walking up to the hunter again: his next link.
    stand_before_hunter(6.0);
    stand_before_hunter(1.5);
    ASSERT_TRUE(p->_quest_dialog_open);
    EXPECT_EQ(dialog->quest_id(), "hunter_talent");
    if (quest_system::state_of("hunter_talent") == State::NONE) ASSERT_TRUE(ui->click("接受任务"));
    EXPECT_EQ(quest_system::state_of("hunter_talent"), State::ACTIVE);
    ASSERT_TRUE(ui->click(dialog->close_button()));
    ui->step(1);

    // Opening the skill screen reaches the goal; the hunter answers by the hero's skills.
    p->toggle_skill_repo();
    ui->step(1);
    p->toggle_skill_repo();
    ui->step(1);
    ASSERT_EQ(quest_system::state_of("hunter_talent"), State::READY);
    stand_before_hunter(6.0);
    stand_before_hunter(1.5);
    ASSERT_TRUE(p->_quest_dialog_open);
    EXPECT_EQ(spoken(), p->skill_repo().empty() ? "还没分配天赋点？回头记得去看看。" : "看过了？很好，天赋点记得分配。");
    const int64_t gold = p->gold;
    ASSERT_TRUE(ui->click("领取奖励"));
    EXPECT_EQ(quest_system::state_of("hunter_talent"), State::DONE);
    EXPECT_EQ(p->gold - gold, 20);
}

TEST_F(QuestWalk, TheLogOpensFromItsButtonFoldsACardAndClaimsIt) {
    new_game_in_camp();
    p->close_operation_guide();
    p->set_quest_dialog_open(false);
    quest_system::from_save(eng::Dict{{"hunter_naming", eng::Dict{{"state", 3}}},
                                      {"hunter_talent", eng::Dict{{"state", 2}}}});
    ui->step_seconds(0.5);
    tap_quest_button();
    auto* log = dynamic_cast<QuestUI*>(p->_screen(&game::Player::_quest_ui));
    ASSERT_TRUE(log && log->is_visible());
    EXPECT_TRUE(ui->shows("待领取的任务"));
    EXPECT_TRUE(ui->shows("已完成的任务"));
    const QuestUI::Card* card = log->card("hunter_talent");
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->detail->is_visible());
    // The ready group stands below the daily and unfinished ones: the wheel brings it up.
    auto* scroll = dynamic_cast<eng::ui::Control*>(log->list()->parent());
    const auto wheel_to = [&](eng::ui::Control* c) {
        for (int i = 0; i < 60 && c->get_global_rect().end().y > scroll->get_global_rect().end().y; ++i) {
            ui->wheel(scroll, -1.0f);
            ui->step(1);
        }
    };
    wheel_to(card->head);
    ASSERT_TRUE(ui->click(card->head));
    ui->step(1);
    EXPECT_TRUE(card->detail->is_visible());
    EXPECT_TRUE(ui->shows("目标已达成 —— 点击下方「领取奖励」即可领取。"));
    wheel_to(card->claim);
    ASSERT_TRUE(ui->click(card->claim));
    ui->step(1);
    EXPECT_EQ(quest_system::state_of("hunter_talent"), State::DONE);
    EXPECT_EQ(log->_group_ids().ready.size(), 0u);
    ASSERT_TRUE(log->card("hunter_talent"));
    EXPECT_TRUE(log->card("hunter_talent")->detail->is_visible()) << "still folded out in the done group";
    // The launcher folds to bag and skills while the log is open: its "×" closes it.
    EXPECT_EQ(dynamic_cast<SideButtons*>(p->_side_buttons.get())->cells().size(), 2u);
    ASSERT_TRUE(ui->tap(log->close_button()));
    ui->step(1);
    EXPECT_FALSE(log->is_visible()) << "its close button closes it";
}

}  // namespace
}  // namespace game::testing
