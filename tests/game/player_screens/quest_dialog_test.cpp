// The quest dialog on a real player body: the naming conversation with its popup, the
// talent tutorial's two ways of speaking, gold paid in parts, backpack items handed in
// slot by slot and in batches, a claim the backpack cannot take, the finished
// gatekeeper's bare card and his record rewards paid by the claim button once, and a
// refugee's finished chain that takes him into the town only once a bed of the city is free.

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/test_driver.h"
#include "game/base/game_state.h"
#include "game/base/word_filter.h"
#include "game/citizens/refugee_system.h"
#include "game/player_screens/quest_dialog.h"
#include "game/quests/quest_system.h"
#include "game/town/build_state.h"
#include "support/inventory_fixture.h"
#include "support/line_breaks.h"
#include "tests/game/citizens/citizen_fixture.h"

namespace {

using game::player_screens::QuestDialog;
namespace quests = game::quest_system;
using State = quests::State;

// A small quest table, one quest for each objective kind the tests drive. The keys under
// "dialogue" are the conversation keys passed to open(), apart from ready_yes and ready_no, which
// take the place of the "ready" line depending on the skill list. A quest may lack lines for a
// key: herbs has none for "progress", yet its dialog opens under it.
constexpr const char* QUESTS = R"({"quests": {
  "naming": {"name": "报上名来", "giver": "hunter", "giver_name": "老猎人", "auto": true, "summary": "名字",
             "objective": {"kind": "rename"},
             "dialogue": {"offer": ["你叫什么？"], "progress": ["想好了吗？"], "done": ["记住了。"]}},
  "talent": {"name": "天赋初识", "giver": "mentor", "giver_name": "导师", "summary": "天赋",
             "objective": {"kind": "open_skill", "count": 1}, "reward": {"type": "potion", "count": 3},
             "dialogue": {"ready": ["看过了？"], "ready_yes": ["很好。"], "ready_no": ["还没有技能？"], "done": ["去吧。"]}},
  "manor": {"name": "地契", "giver": "frost_city_lord", "summary": "缴金",
            "objective": {"kind": "submit_gold", "count": 100}, "reward": {"type": "lord_manor", "count": 1},
            "dialogue": {"offer": ["交钱。"], "progress": ["还没交齐。"]}},
  "herbs": {"name": "送药", "giver": "healer", "summary": "药水",
            "objective": {"kind": "turn_in_item", "target": "potion", "count": 5, "label": "药水"},
            "dialogue": {"offer": ["要药水。"], "done": ["多谢。"]}},
  "floors": {"name": "守墓", "giver": "ghost_gatekeeper", "giver_name": "守墓人", "summary": "地牢",
             "objective": {"kind": "dungeon_floor", "level": 1}, "dialogue": {"done": ["你做到了。"]}},
  "hit": {"name": "暗杀", "giver": "refugee_a", "summary": "刺杀",
          "objective": {"kind": "kill", "target": "lord", "label": "绿缘城主", "assassinate": true},
          "dialogue": {"offer": ["替我除掉他。"]}}
}})";

// Every test gets a freshly spawned player and that player's own quest dialog, so presses go
// through the same body whose gold, backpack and name are then checked.
class QuestDialogTest : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        // Both data files are replaced before the player is spawned, so the body and its dialog
        // only ever meet the quests of this table.
        use_data_with({{"data/quests.json", QUESTS},
                       {std::string(game::word_filter::WORD_LIST_PATH), R"({"cn": ["笨蛋"]})"}});
        // The word list has to be read again after the file is swapped, otherwise the filter could
        // still hold words loaded earlier and the refused name below would not be refused.
        game::word_filter::reload_words();
        p = spawn();
        step();
        // The body hands out its screens by member pointer and as a more general type; the cast
        // gives null if the screen is of another class.
        dialog = dynamic_cast<QuestDialog*>(p->_screen(&game::Player::_quest_dialog));
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests may use
        // dialog without a null check.
        ASSERT_NE(dialog, nullptr);
    }
    // Puts one quest straight into a stage by way of the save format: the whole save is read, one
    // entry is replaced and everything is loaded back, so other quests keep their entries. The
    // numbers are the saved form of State: 1 is ACTIVE, 2 is READY, 3 is DONE. Leaving out
    // progress resets it to 0.
    void set_state(const char* id, int state, int progress = 0) {
        eng::Dict all = quests::to_save();
        all.set(id, eng::Dict{{"state", state}, {"progress", progress}});
        quests::from_save(all);
    }
    // Opens one named conversation directly, without asking which topic the giver would choose;
    // false means that nothing was opened.
    bool open(const char* giver, const char* quest, const char* key) {
        return p->show_quest_topic(nullptr, giver, quest, key);
    }
    std::string action() const { return dialog->action_btn->get_text(); }
    std::string spoken() const { return dialog->lines_label->get_text(); }
    QuestDialog* dialog = nullptr;
};

TEST_F(QuestDialogTest, NamingTakesTheQuestOnAndANameFinishesIt) {
    // A naming quest not yet taken on offers the same "确认": the press takes it on and opens
    // the popup, so the name completes it.
    ASSERT_TRUE(open("hunter", "naming", "offer"));
    EXPECT_TRUE(p->_quest_dialog_open);
    EXPECT_EQ(dialog->speaker_label()->get_text(), "老猎人");
    EXPECT_EQ(dialog->quest_title->get_text(), "【任务】报上名来");
    EXPECT_EQ(spoken(), "你叫什么？");
    EXPECT_EQ(action(), "确认");
    dialog->press_action();
    EXPECT_EQ(quests::state_of("naming"), State::ACTIVE);
    ASSERT_TRUE(dialog->name_popup_open());
    EXPECT_TRUE(p->text_input_active());
    // The field starts with the player's present name, so confirming without typing would keep it.
    EXPECT_EQ(dialog->name_field->get_text(), p->player_name);

    // Neither refusal closes the popup or moves the quest, so both cases run in the same open
    // popup. Three spaces count as empty because the name is trimmed first; the second name is
    // refused for merely containing the listed word.
    struct Case { const char* typed; const char* tip; };
    for (const Case& c : {Case{"   ", "名字不能为空。"}, Case{"大笨蛋", "这个名字用不了，换一个吧。"}}) {
        dialog->confirm_name(c.typed);
        EXPECT_EQ(dialog->name_tip->get_text(), c.tip) << c.typed;
        EXPECT_TRUE(dialog->name_popup_open());
        EXPECT_EQ(quests::state_of("naming"), State::ACTIVE);
    }
    // The surrounding spaces are cut before the name is stored. The quest goes from ACTIVE to DONE
    // in this one call, with no reward to claim in between.
    dialog->confirm_name("  阿明 ");
    EXPECT_EQ(p->player_name, "阿明");
    EXPECT_EQ(quests::state_of("naming"), State::DONE);
    EXPECT_FALSE(dialog->name_popup_open());
    EXPECT_FALSE(p->text_input_active());
    // The dialog moves on to the closing lines by itself; it is not opened again.
    EXPECT_EQ(dialog->conversation_key(), "done");
    EXPECT_TRUE(p->quest_dialog_is_done_chat());
    EXPECT_EQ(spoken(), "记住了。");

    // Closing by the "×" ends the conversation through the body.
    dialog->close_button()->pressed.emit();
    EXPECT_FALSE(p->_quest_dialog_open);
    EXPECT_FALSE(dialog->is_visible());
}

// The red warning of a stage whose target is a unique character wraps at the card's width
// without leaving an opening bracket at a line's end or a closing one at a line's start.
TEST_F(QuestDialogTest, TheAssassinationWarningKeepsItsBracketsWithTheirText) {
    ASSERT_TRUE(open("refugee_a", "hit", "offer"));
    // The label needs its final width before its line breaks mean anything, so frames run before
    // the layout is read.
    step(2);
    eng::ui::Label* warning = dialog->warning_label;
    ASSERT_TRUE(warning->is_visible_in_tree());
    EXPECT_EQ(warning->get_text(), quests::ASSASSINATE_WARN);
    const eng::fonts::TextLayout& l = warning->text_layout();
    // With a single line there would be no break to judge and the check below would pass for
    // nothing.
    ASSERT_GE(l.lines.size(), 2u) << "the warning wraps at " << warning->get_size().x;
    EXPECT_EQ(testing_support::line_break_faults(l), "") << "at " << warning->get_size().x;
    // The laid out lines must still add up to the full warning, so a bracket cannot be kept in
    // place by dropping text.
    EXPECT_EQ(testing_support::laid_out_text(l), std::string(quests::ASSASSINATE_WARN));
}

TEST_F(QuestDialogTest, CancellingThePopupKeepsTheDialogAndClosingReleasesTheKeyboard) {
    set_state("naming", 1);
    ASSERT_TRUE(open("hunter", "naming", "progress"));
    dialog->press_action();
    ASSERT_TRUE(dialog->name_popup_open());
    dialog->cancel_name_input();
    EXPECT_FALSE(p->text_input_active());
    EXPECT_TRUE(dialog->is_visible());
    // The popup is opened a second time so that closing the dialog meets it open; after the cancel
    // alone, the two checks at the end would already hold.
    dialog->press_action();
    p->set_quest_dialog_open(false);
    EXPECT_FALSE(dialog->name_popup_open());
    EXPECT_FALSE(p->text_input_active());
}

TEST_F(QuestDialogTest, TheTalentClaimSpeaksByTheSkillListAndPays) {
    set_state("talent", 2);
    ASSERT_TRUE(open("mentor", "talent", "ready"));
    // Which line is right depends on whether the spawned body has any skills, so the expectation
    // asks the same question of the same list.
    EXPECT_EQ(spoken(), p->skill_repo().empty() ? "还没有技能？" : "很好。");
    EXPECT_EQ(action(), "领取奖励");
    dialog->press_action();
    EXPECT_EQ(quests::state_of("talent"), State::DONE);
    EXPECT_EQ(dialog->conversation_key(), "done");
    EXPECT_EQ(spoken(), "去吧。");
    EXPECT_EQ(action(), "知道了");
    dialog->press_action();
    EXPECT_FALSE(p->_quest_dialog_open);
}

TEST_F(QuestDialogTest, AClaimTheBackpackCannotTakeStaysReady) {
    // A sword in every slot leaves neither an empty slot nor a potion stack to add to. The three
    // potions of the reward fit in one stack, hence the single slot named in the toast.
    for (eng::Var& slot : p->inventory) slot = eng::Dict{{"type", "sword"}, {"count", 1}};
    set_state("talent", 2);
    ASSERT_TRUE(open("mentor", "talent", "ready"));
    dialog->press_action();
    // A refused claim must not use up the quest: it stays READY, so the player can make room and
    // press again.
    EXPECT_EQ(quests::state_of("talent"), State::READY);
    EXPECT_EQ(dialog->conversation_key(), "ready");
    EXPECT_TRUE(dialog->is_visible());
    EXPECT_EQ(toast(), "背包空间不足，需要 1 个空格");
}

TEST_F(QuestDialogTest, GoldIsPaidInPartsUntilNothingIsDue) {
    set_state("manor", 1);
    ASSERT_TRUE(open("frost_city_lord", "manor", "progress"));
    EXPECT_EQ(action(), "缴纳金币");
    struct Step { int64_t gold; int64_t gold_after; const char* toast; State state; };
    // The rows build on each other, because what has been paid stays with the quest while gold is
    // set anew. With 0 gold all 100 are still due; 30 gold are taken whole and leave 70; of 500
    // only those 70 are taken, so 430 remain.
    const Step steps[] = {
        {0, 0, "金币不足，无法缴纳（还需 100）", State::ACTIVE},
        {30, 0, "已缴纳 30 金币，还需 70", State::ACTIVE},
        {500, 430, "金币已缴齐，去领取城主府图纸", State::READY},
    };
    for (const Step& s : steps) {
        p->gold = s.gold;
        dialog->press_action();
        EXPECT_EQ(p->gold, s.gold_after) << s.toast;
        EXPECT_EQ(toast(), s.toast);
        EXPECT_EQ(quests::state_of("manor"), s.state) << s.toast;
    }
}

TEST_F(QuestDialogTest, ItemsAreHandedInSlotBySlotAndInBatches) {
    set_state("herbs", 1);
    ASSERT_TRUE(open("healer", "herbs", "progress"));
    EXPECT_EQ(action(), "交出物品");
    EXPECT_NE(dialog->status_label->get_text().find("（点「交出物品」直接从背包扣除，可分批交）"), std::string::npos);

    dialog->press_action();
    // An empty backpack changes nothing and the toast names the full amount of 5.
    EXPECT_EQ(toast(), "背包里没有药水（还需 5）");

    // Locked stacks count like any other.
    p->inventory[0] = eng::Dict{{"type", "potion"}, {"count", 2}, {"locked", true}};
    dialog->press_action();
    // A slot emptied by the hand-in becomes null, not a stack with a count of 0.
    EXPECT_TRUE(p->inventory[0].is_null());
    EXPECT_EQ(toast(), "已交出 药水 ×2，还需 3");
    EXPECT_EQ(quests::progress_of("herbs"), 2);

    // Three potions are still due. Slots are used from the front: slot 2 gives its 1 and is
    // emptied, slot 5 gives 2 of its 4 and keeps 2. Taken the other way round, slot 5 would keep 1
    // and slot 2 would be untouched.
    p->inventory[2] = eng::Dict{{"type", "potion"}, {"count", 1}};
    p->inventory[5] = eng::Dict{{"type", "potion"}, {"count", 4}};
    dialog->press_action();
    EXPECT_TRUE(p->inventory[2].is_null());
    ASSERT_TRUE(p->inventory[5].is_dict());
    EXPECT_EQ(eng::whole(p->inventory[5].as_dict(), "count"), 2);
    // The last batch brings the quest to READY, not DONE, although the dialog already speaks the
    // "done" lines.
    EXPECT_EQ(quests::state_of("herbs"), State::READY);
    EXPECT_EQ(dialog->conversation_key(), "done");
    EXPECT_EQ(spoken(), "多谢。");
}

TEST_F(QuestDialogTest, TheFinishedGatekeeperShowsOnlyHisLinesAndTheRecord) {
    set_state("floors", 3);
    ASSERT_TRUE(open("ghost_gatekeeper", "floors", "done"));
    EXPECT_FALSE(dialog->action_btn->is_visible());
    EXPECT_FALSE(dialog->quest_title->is_visible());
    EXPECT_FALSE(dialog->status_label->is_visible());
    EXPECT_FALSE(dialog->claim_btn->is_visible());
    EXPECT_EQ(spoken(), "你做到了。\n〔无限地牢纪录〕尚未通关任何一层\n〔地牢纪录奖励〕当前没有未领取的通关奖励");

    // The record changes while the card is open, and refresh() writes it into the text anew. Floor
    // 12 leaves two eggs waiting, which also brings up the claim button.
    game::game_state::set_dungeon_record(12);
    dialog->refresh();
    EXPECT_EQ(spoken(), "你做到了。\n〔无限地牢纪录〕最高通关：第 12 层\n〔地牢纪录奖励〕累积未领：宠物蛋 ×2");
    EXPECT_TRUE(dialog->claim_btn->is_visible());
}

TEST_F(QuestDialogTest, TheGatekeepersClaimButtonPaysTheWaitingRewardsOnce) {
    eng::ui::UiDriver ui(tree);
    p->close_operation_guide();
    // Adds up the counts of all slots holding the type, so the result does not depend on how the
    // 13 eggs are split into stacks.
    const auto total = [this](const char* type) {
        int64_t n = 0;
        for (int64_t i = 0; i < p->inventory.size(); ++i) n += type_at(i) == type ? count_at(i) : 0;
        return n;
    };
    set_state("floors", 3);
    game::game_state::set_dungeon_record(66);
    ASSERT_TRUE(open("ghost_gatekeeper", "floors", "done"));
    ui.step(2);
    EXPECT_EQ(spoken(), "你做到了。\n〔无限地牢纪录〕最高通关：第 66 层\n〔地牢纪录奖励〕累积未领：宠物蛋 ×13、背包 ×1");

    // A backpack without room refuses the claim whole: the button stays and the rewards wait.
    fill_backpack();
    ASSERT_TRUE(ui.click("领取纪录奖励"));
    EXPECT_EQ(toast(), "背包满了，清出空位再来领取纪录奖励");
    EXPECT_TRUE(dialog->claim_btn->is_visible());
    // Not even a part of the reward may arrive, since a later claim pays the full amount again.
    EXPECT_EQ(total("pet_egg"), 0);

    empty_backpack();
    ui.step();
    ASSERT_TRUE(ui.click("领取纪录奖励"));
    EXPECT_EQ(total("pet_egg"), 13);
    EXPECT_EQ(total("backpack"), 1);
    EXPECT_TRUE(dialog->is_visible()) << "the dialog stays, now saying nothing waits";
    EXPECT_FALSE(dialog->claim_btn->is_visible());
    EXPECT_EQ(spoken(), "你做到了。\n〔无限地牢纪录〕最高通关：第 66 层\n〔地牢纪录奖励〕当前没有未领取的通关奖励");

    // A second press, and a second conversation, deliver nothing more.
    dialog->press_claim();
    dialog->close_dialog();
    ASSERT_TRUE(open("ghost_gatekeeper", "floors", "done"));
    ui.step();
    EXPECT_FALSE(ui.shows("领取纪录奖励"));
    dialog->press_claim();
    EXPECT_EQ(total("pet_egg"), 13);
    EXPECT_EQ(total("backpack"), 1);
}

TEST_F(QuestDialogTest, ARefugeesFinishedChainTakesHimInOnlyWithAFreeBedOfTheCity) {
    namespace refugees = game::refugee_system;
    constexpr const char* CITY = "scenes/GreenCity";
    // This one key names his slot in the pool, the giver passed to show_quest_dialog and the quest
    // whose state is read.
    const std::string key = refugees::slot_key("GreenCity", 0);
    game::BuildState& town = game::build_state_ref::get_state(&tree);
    town.set_city(CITY);
    refugees::ensure_pool(&tree, "GreenCity", 1);
    finish_chain(&tree, key);
    eng::ui::UiDriver ui(tree);
    p->close_operation_guide();
    // Looks the slot up again at each call, so the recruited flag is read as it stands after the
    // latest press.
    const auto slot = [&] { return town.refugee_pool.get(eng::Var(key)).as_dict(); };
    // One full visit: open, press the recruit button, see the dialog close. It closes after a
    // refusal too, so each attempt has to start by talking to him again.
    const auto talk_and_recruit = [&] {
        ASSERT_TRUE(p->show_quest_dialog(nullptr, key));
        ui.step(2);
        ASSERT_TRUE(ui.click("跟我回城里吧")) << "the recruit button is offered";
        ui.step();
        EXPECT_FALSE(dialog->is_visible());
        EXPECT_FALSE(p->_quest_dialog_open);
    };

    // Talking to him claims the chain at once; nobody moves in until the button is pressed.
    ASSERT_TRUE(p->show_quest_dialog(nullptr, key));
    EXPECT_EQ(quests::state_of(key), State::DONE);
    EXPECT_EQ(dialog->conversation_key(), "done");
    EXPECT_TRUE(town.citizens.empty());
    dialog->close_dialog();

    // No bed: none at all, then a free one in another city only. He stays, and the player is told.
    struct Refusal {
        const char* what;
        // Null places no house at all.
        const char* other_city_house;
        const char* toast;
    };
    // The two refusals carry different reasons. The house placed in the second case stays
    // standing, so the success further down also shows that the bed is picked by city and not
    // merely by being free.
    for (const Refusal& r : {Refusal{"no house", nullptr, refugees::REASON_NO_ROOM},
                             Refusal{"a bed elsewhere", "scenes/MapleCity", refugees::NO_BED_REASON}}) {
        SCOPED_TRACE(r.what);
        if (r.other_city_house) place_house(town, r.other_city_house, {0.0f, 0.0f, 0.0f});
        talk_and_recruit();
        EXPECT_EQ(toast(), r.toast);
        EXPECT_TRUE(town.citizens.empty());
        EXPECT_FALSE(eng::flag(slot(), "recruited"));
        // A refusal leaves the chain finished, which is what lets him be asked again later.
        EXPECT_EQ(quests::state_of(key), State::DONE);
    }

    // A house of the city: the next press takes him in, with its bed, and his chain is gone.
    const std::string house = place_house(town, CITY, {10.0f, 0.0f, 0.0f});
    talk_and_recruit();
    ASSERT_EQ(town.citizens.size(), 1);
    const eng::Dict citizen = town.citizens[0].as_dict();
    EXPECT_EQ(eng::text(citizen, "house_uid"), house);
    // The link runs both ways: the citizen names the house, and the first bed of that house holds
    // the citizen's uid.
    EXPECT_EQ(eng::array_of(town.get_placed(house), "beds")[0].as_text(), eng::text(citizen, "uid"));
    EXPECT_EQ(eng::text(citizen, "scene"), CITY);
    EXPECT_TRUE(eng::flag(slot(), "recruited"));
    EXPECT_NE(toast().find("成为了你的城民"), std::string::npos) << toast();
    EXPECT_FALSE(quests::has_quest(key));
    EXPECT_FALSE(p->show_quest_dialog(nullptr, key)) << "nothing left to talk about";
}

// Two separate ways to fail: a quest id missing from the table, and a giver for whom no topic is
// found. Both must return false and leave the body's open flag unset.
TEST_F(QuestDialogTest, AQuestWithoutDefinitionOrAGiverWithoutTopicOpensNothing) {
    EXPECT_FALSE(open("hunter", "no_such_quest", "offer"));
    EXPECT_FALSE(p->show_quest_dialog(nullptr, "nobody"));
    EXPECT_FALSE(dialog->is_visible());
    EXPECT_FALSE(p->_quest_dialog_open);
}

}  // namespace
