// The daily dungeon screen on a real player body: the card's four states by level, the
// day's entries and its refresh; the claim that rebuilds the card; a new day's counts;
// going in by the button; and a game killed around the entry's save.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/test_driver.h"
#include "game/base/save_system.h"
#include "game/base/transfer_steps.h"
#include "game/player_screens/daily_dungeon_ui.h"
#include "game/quests/daily_system.h"
#include "game/quests/quest_system.h"
#include "game/world/teleport_manager.h"
#include "support/inventory_fixture.h"

namespace {

using game::player_screens::DailyDungeonUI;
namespace daily = game::daily_system;
namespace quests = game::quest_system;
using State = quests::State;

constexpr const char* QUEST = "daily_jungle_practice";

// Each test sets the level, the day and, where needed, the quest, and then opens the screen. The
// card is built from those values on opening, so later changes show only after a rebuild or
// another opening.
class DailyScreen : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        use_data_with({});
        // The override is global, so TearDown has to clear it again for the tests that follow.
        game::teleport_manager::set_headless_override(true);
        p = spawn();
        step();
        ui = std::make_unique<eng::ui::UiDriver>(tree);
    }
    void TearDown() override {
        ui.reset();
        game::teleport_manager::set_headless_override(std::nullopt);
        InventoryTest::TearDown();
    }

    // Loads the day the way a save file would. Stamping it with today's date matters, because
    // counts from another date are dropped as a new day's.
    void today(int64_t entered, bool refreshed) {
        daily::from_save(eng::Dict{{"last_date", daily::today_text()}, {"entered", entered}, {"refreshed", refreshed}});
    }
    DailyDungeonUI* open() {
        // EXPECT is used because a fatal ASSERT cannot appear in a function that returns a value.
        // The null argument means no mentor was involved.
        EXPECT_TRUE(p->show_daily_dungeon(nullptr));
        ui->step();
        return screen();
    }
    DailyDungeonUI* screen() const {
        return dynamic_cast<DailyDungeonUI*>(p->_screen(&game::Player::_daily_dungeon_ui));
    }
    // The first child of the list is the daily dungeon's card, or null when the list is empty. The
    // screen itself must already exist.
    eng::Node* card() const { return screen()->list->child_count() > 0 ? screen()->list->child(0) : nullptr; }
    eng::ui::Label* label(const char* name) const {
        return card() ? dynamic_cast<eng::ui::Label*>(card()->find_child(name)) : nullptr;
    }
    std::string text(const char* name) const { return label(name) ? label(name)->get_text() : std::string("<none>"); }
    eng::ui::Button* button(const char* name) const {
        return card() ? dynamic_cast<eng::ui::Button*>(card()->find_child(name)) : nullptr;
    }

    std::unique_ptr<eng::ui::UiDriver> ui;
};

TEST_F(DailyScreen, TheCardFollowsTheLevelTheEntriesAndTheRefresh) {
    const eng::ui::Color OK = DailyDungeonUI::C_OK, WARN = DailyDungeonUI::C_WARN, HINT = DailyDungeonUI::C_HINT;
    const char* const MAY_REFRESH = "看完激励视频后可再进入 1 次（每日限 1 次）";
    const char* const REFRESHED = "今日已刷新，无法再次刷新";
    struct Case {
        const char* what;
        int level;
        int64_t entered;
        bool refreshed;
        const char* status;
        eng::ui::Color colour;
        bool can_enter;
        const char* enter_caption;  ///< "<none>": no caption
        bool can_refresh;
        const char* refresh_caption;
    };
    // A day allows one entry, plus one once refreshed: entered 1 with a refresh leaves 2 - 1 = 1.
    // A low level outranks used-up entries in the status text. Used-up entries are shown in HINT
    // while a refresh is left and in WARN after it. The refresh button depends on the refresh
    // alone, so it is enabled even at level 4.
    const Case cases[] = {
        {"below level 5", 4, 0, false, "等级不足：需要达到 5 级", WARN, false, "需要先达到 5 级才能进入", true, MAY_REFRESH},
        {"a fresh day", 5, 0, false, "今日剩余进入次数：1", OK, true, "<none>", true, MAY_REFRESH},
        {"the entry used", 5, 1, false, "今日进入次数已用完", HINT, false, "次数已用完，可看广告刷新后再进入", true,
         MAY_REFRESH},
        {"refreshed, one left", 9, 1, true, "今日剩余进入次数：1", OK, true, "<none>", false, REFRESHED},
        {"refreshed and used", 9, 2, true, "今日进入次数已用完", WARN, false, "今日次数已用完", false, REFRESHED},
        {"below level, all used", 2, 2, true, "等级不足：需要达到 5 级", WARN, false, "需要先达到 5 级才能进入", false,
         REFRESHED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p->level = c.level;
        today(c.entered, c.refreshed);
        open();
        EXPECT_EQ(text("EntryStatus"), c.status);
        ASSERT_NE(label("EntryStatus"), nullptr);
        EXPECT_EQ(label("EntryStatus")->get_theme_color("font_color"), c.colour);
        EXPECT_EQ(!button("EnterButton")->is_disabled(), c.can_enter);
        EXPECT_EQ(text("EnterCaption"), c.enter_caption);
        EXPECT_EQ(!button("RefreshButton")->is_disabled(), c.can_refresh);
        EXPECT_EQ(text("RefreshCaption"), c.refresh_caption);
        // Closing lets the next round's open() build the card from the new level and counts.
        p->set_daily_dungeon_open(false);
    }

    // What does not change with the day: the name, the notes and the quest line.
    EXPECT_EQ(text("Name"), "丛林练习（推荐等级 5）");
    std::vector<std::string> notes;
    for (eng::Node* n : card()->find_child("Left")->children())
        if (n->name().starts_with("Info")) notes.push_back(dynamic_cast<eng::ui::Label*>(n)->get_text());
    EXPECT_EQ(notes, (std::vector<std::string>{"· 副本内清空 10 只经验小鸡即通关", "· 每日可进入 1 次",
                                               "· 看广告可再刷新 1 次。"}));
    EXPECT_EQ(button("ClaimButton"), nullptr);
}

TEST_F(DailyScreen, AClaimRebuildsTheCardWithoutItsButton) {
    p->level = 6;
    today(1, false);
    // State 2 is finished but unclaimed, 1 is still in progress and 3 is claimed, as the status
    // texts in these tests show.
    quests::from_save(eng::Dict{{QUEST, eng::Dict{{"state", 2}}}});
    open();
    EXPECT_EQ(text("QuestStatus"), "每日任务：已完成，可在此或任务面板领取奖励");
    EXPECT_EQ(text("ClaimCaption"), "每日任务已完成，点击下方领取");

    // A claim the player refuses (the quest is no longer ready) leaves the card as it is.
    quests::from_save(eng::Dict{{QUEST, eng::Dict{{"state", 1}}}});
    // Calls the handler directly while the card still shows the old, claimable state. The refusal
    // therefore has to come from the quest's current state, not from what the card displays.
    screen()->press_claim(0);
    ASSERT_NE(button("ClaimButton"), nullptr);

    quests::from_save(eng::Dict{{QUEST, eng::Dict{{"state", 2}}}});
    ASSERT_TRUE(ui->click("领取奖励"));
    EXPECT_EQ(quests::state_of(QUEST), State::DONE);
    EXPECT_EQ(text("QuestStatus"), "每日任务：今日已完成（已领取）");
    EXPECT_FALSE(ui->shows("领取奖励"));
    EXPECT_EQ(button("ClaimButton"), nullptr);
}

TEST_F(DailyScreen, ANewDayShowsItsEntryAndTheQuestAgain) {
    p->level = 6;
    today(2, true);
    quests::from_save(eng::Dict{{QUEST, eng::Dict{{"state", 3}}}});
    open();
    EXPECT_EQ(text("QuestStatus"), "每日任务：今日已完成（已领取）");
    p->set_daily_dungeon_open(false);

    // A full 24 hours reaches the next date whatever the time of day, so both the used entries and
    // the claimed quest expire.
    eng::clock::advance_fake(24 * 3600.0);
    open();
    EXPECT_EQ(text("EntryStatus"), "今日剩余进入次数：1");
    EXPECT_FALSE(button("RefreshButton")->is_disabled());
    EXPECT_EQ(text("QuestStatus"), "每日任务：进行中（进入并完成副本）");
    EXPECT_EQ(screen()->npc(), nullptr) << "opened without a mentor, it works the same";

    // The refresh belongs to the rewarded-ad flow, which no store answers here.
    ASSERT_TRUE(ui->click("刷新次数"));
    // Without a finished ad the refresh stays available, so clicking the button alone must not use
    // it up.
    EXPECT_TRUE(daily::can_refresh_ad());

    ASSERT_TRUE(ui->click("进入副本"));
    // The entry is spent during the click itself, while the scene changes only in the step that
    // follows.
    EXPECT_EQ(daily::remaining_entries(), 0);
    step();
    EXPECT_EQ(tree.current_scene_path(), "scenes/JunglePractice");
}

TEST_F(DailyScreen, TheRefreshButtonRefreshesAVipsDayOnceAndOpensTheScreenAgain) {
    p->level = 5;
    // For a VIP the refresh is granted without an ad, so one click completes it here. With one
    // entry used, 2 - 1 = 1 is left.
    p->vip = true;
    today(1, false);
    open();
    ASSERT_TRUE(ui->click("刷新次数"));
    ui->step();
    // The grant refreshes the day and opens the screen again; a used refresh is no longer
    // offered.
    EXPECT_FALSE(daily::can_refresh_ad());
    EXPECT_TRUE(p->_daily_dungeon_open);
    EXPECT_TRUE(button("RefreshButton")->is_disabled());
    EXPECT_EQ(text("EntryStatus"), "今日剩余进入次数：1");
}

TEST_F(DailyScreen, AGameKilledAroundTheEntrysSaveKeepsItSpentOnceSaved) {
    struct Case {
        const char* step;
        int64_t entered;
    };
    // Stopping before the save leaves the file at 0 entries and stopping after it leaves 1, so the
    // file alone decides what the next run sees.
    for (const Case& c : {Case{"daily_entry_spent", 0}, Case{"daily_entry_saved", 1}}) {
        SCOPED_TRACE(c.step);
        p->level = 5;
        today(0, false);
        ASSERT_TRUE(p->save_now());
        DailyDungeonUI* shown = open();
        // The child works on its own copy of memory but on the same save file. Its entry therefore
        // reaches the parent only through the file, as it would after a real crash.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            game::transfer_steps::set_hook([&](std::string_view step) {
                // _exit() skips destructors and exit handlers, so nothing is saved or tidied up on
                // the way out, much like a kill.
                if (step == c.step) _exit(0);
            });
            shown->press_enter(0);
            // Reached only if the named step never happened; the different exit code makes the
            // parent's check fail.
            _exit(1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0) << "the child stopped at its step";

        // The next run reads the day back from the file and shows it.
        const eng::Dict saved = game::save_system::load_raw();
        EXPECT_EQ(eng::whole(eng::dict_of(saved, "daily"), "entered"), c.entered);
        EXPECT_EQ(eng::text(saved, "scene"), WORLD_SCENE);
        p->set_daily_dungeon_open(false);
        // Replaces the parent's in-memory day with the saved one, which stands in for restarting
        // the game.
        daily::from_save(eng::dict_of(saved, "daily"));
        open();
        EXPECT_EQ(text("EntryStatus"), c.entered ? "今日进入次数已用完" : "今日剩余进入次数：1");
        p->set_daily_dungeon_open(false);
    }
}

}  // namespace
