// The siege row beside the gold counter and the last report's panel, on the player's HUD.

#include <gtest/gtest.h>

#include "engine/scene/script_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/hud/siege_hud.h"
#include "game/siege/siege_state.h"
#include "game/siege/siege_system.h"
#include "game/town/build_state.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

using game::SiegeHud;
using game::SiegeSystem;

// Checks how siege times are written, then sets the phase, wave and timing of the siege system by
// hand and reads what the row shows after a poll. The shared state lives in the town's building
// list and in the siege system's static state; the HUD is not told of a change but picks it up on
// its next refresh, so each test changes the state, polls and then looks. The last test goes
// through the row's own buttons, from a refused start to a settled siege and its report.
TEST(SiegeHudFormats, ShortAndLongTimes) {
    struct Case {
        double seconds;
        const char* short_text;
        const char* long_text;
    } cases[] = {{180, "3:00", "3 分 0 秒"},       {29.2, "0:30", "30 秒"},  {3 * 3600 + 5 * 60 + 10, "185:10", "3 小时 5 分"},
                 {10 * 60 + 5, "10:05", "10 分 5 秒"}, {0.2, "0:01", "1 秒"},  {0, "0:00", "0 秒"},
                 {-7, "0:00", "0 秒"}};
    // Parts of a second round up: 29.2 gives 30 and 0.2 gives 1, so 0 shows only when the time is
    // over; below zero stays 0. The short form never turns minutes into hours: 3 h 5 min 10 s is
    // 185:10, while the long form drops the seconds once there are hours.
    for (const Case& c : cases) {
        EXPECT_EQ(SiegeHud::short_format(c.seconds), c.short_text) << c.seconds;
        EXPECT_EQ(SiegeHud::long_format(c.seconds), c.long_text) << c.seconds;
    }
}

class SiegeHudTest : public testing_support::HudTest {
protected:
    game::BuildState* town = nullptr;

    void SetUp() override {
        // The town and the siege system go into the tree before the base set-up brings in the
        // player, so its HUD finds them there from the start.
        tree.add_shared_node(std::make_unique<game::BuildState>());
        game::siege_state::get_system(&tree);
        HudTest::SetUp();
        town = &game::build_state_ref::get_state(&tree);
        // Put away so that the guide does not lie over the row's buttons when a test clicks them.
        p->close_operation_guide();
    }
    SiegeHud* hud() const { return dynamic_cast<SiegeHud*>(p->_siege_hud.get()); }
    template <class T>
    T* part(const char* name) const { return dynamic_cast<T*>(hud()->find_child(name, true)); }
    void place_manor() {
        town->add_placed("lord_manor", WORLD_SCENE, {0, 0, 0}, 0.0);
        town->reconcile_city(nullptr);
    }
    /// The row refreshed, as after a poll.
    void poll() { run_for(0.3); }
};

TEST_F(SiegeHudTest, TheRowSitsOnTheGoldLineOnlyWhileThereIsALordManor) {
    ASSERT_NE(hud(), nullptr);
    auto* row = part<eng::ui::HBoxContainer>("SiegeTimerRow");
    poll();
    EXPECT_FALSE(row->is_visible()) << "no lord manor";
    place_manor();
    poll();
    EXPECT_TRUE(row->is_visible());
    EXPECT_EQ(row->get_position(), glm::vec2(170.0f, 112.0f));
    EXPECT_LE(row->get_size().y, 32.0f);
    // The row starts at 112 and may be 32 high, which ends it at 144 at the latest.
    EXPECT_LE(row->get_position().y + row->get_size().y, 144.0f) << "above the pet team bar";
    EXPECT_EQ(hud()->mouse_filter, eng::ui::MouseFilter::Ignore);
    // Only the buttons may stop a press; the HUD and the row let it through to what lies behind
    // them.
    EXPECT_EQ(row->mouse_filter, eng::ui::MouseFilter::Ignore);
    auto* force = part<eng::ui::Button>("SiegeForceButton");
    EXPECT_EQ(force->mouse_filter, eng::ui::MouseFilter::Stop);
    EXPECT_LE(force->get_custom_minimum_size().y, 28.0f);

    SiegeHud moved;
    // Set before _ready, which is called by hand here because this HUD is never put in a tree; the
    // row is built there and takes its place from this field.
    moved.row_position = {210.0f, 120.0f};
    moved._ready();
    EXPECT_EQ(dynamic_cast<eng::ui::Control*>(moved.find_child("SiegeTimerRow", true))->get_position(), glm::vec2(210.0f, 120.0f));
}

TEST_F(SiegeHudTest, EachPhaseShowsItsLine) {
    place_manor();
    SiegeSystem::set_phase("warn", WORLD_SCENE);
    // One entry in the wave is what the count of 1 in the line comes from.
    SiegeSystem::state().set("wave", eng::Array{eng::Dict{{"type", "green_blob"}, {"level", 3}}});
    poll();
    auto* timer = part<eng::ui::Label>("SiegeTimerLabel");
    EXPECT_TRUE(timer->is_visible());
    EXPECT_NE(timer->get_text().find("敌军 1 只"), std::string::npos) << timer->get_text();
    // Still the full 180 s although the poll let 0.3 s pass, because the time is rounded up.
    EXPECT_NE(timer->get_text().find("攻城倒计时 3:00"), std::string::npos) << timer->get_text();
    EXPECT_TRUE(part<eng::ui::Control>("SiegeIdleRow")->is_visible());
    EXPECT_FALSE(part<eng::ui::Label>("SiegeIdleLabel")->is_visible());
    EXPECT_FALSE(part<eng::ui::Button>("SiegeForceButton")->is_disabled());
    EXPECT_EQ(part<eng::ui::Button>("SiegeForceButton")->tooltip_text, SiegeHud::TIP_WARN);

    SiegeSystem::set_phase("battle", WORLD_SCENE);
    SiegeSystem::set_live_monsters(7, 9);
    poll();
    EXPECT_NE(timer->get_text().find("剩余怪物 7/9"), std::string::npos) << timer->get_text();
    EXPECT_FALSE(part<eng::ui::Control>("SiegeIdleRow")->is_visible());
    // Negative counts mean that the numbers are not known, and the line says so in words instead
    // of printing them.
    SiegeSystem::set_live_monsters(-1, -1);
    poll();
    EXPECT_NE(timer->get_text().find("剩余怪物未知"), std::string::npos);

    SiegeSystem::reset_countdown();
    poll();
    EXPECT_FALSE(timer->is_visible());
    // Rounding up matters here too: without it the time passed in the poll would turn this into 7
    // hours 59 minutes.
    EXPECT_EQ(part<eng::ui::Label>("SiegeIdleLabel")->get_text(), "距下次攻城 8 小时 0 分");
    EXPECT_TRUE(part<eng::ui::Button>("SiegeForceButton")->is_disabled());
    EXPECT_EQ(part<eng::ui::Button>("SiegeForceButton")->tooltip_text, SiegeHud::TIP_TOO_EARLY);
    EXPECT_FALSE(part<eng::ui::Button>("SiegeReportButton")->is_visible()) << "no report yet";
}

TEST_F(SiegeHudTest, ThePlayerStartsASiegeFromTheRowAndReadsItsReport) {
    // Without the live battle the siege is settled at once, so its report is there to read.
    eng::scripts::unregister_script(std::string(SiegeSystem::LIVE_BATTLE_SCRIPT));
    place_manor();
    const double now = eng::clock::unix_time();
    SiegeSystem::tick(now);
    // Three hours ahead is too early to start a siege by hand; the 600 s set further down is near
    // enough.
    SiegeSystem::state().set("next_time", now + 3 * 3600);
    SiegeSystem::set_world_ready_override(true);
    poll();
    auto* force = part<eng::ui::Button>("SiegeForceButton");
    // The poll had disabled the button. Enabling it by hand lets the click through, so the refusal
    // has to come from the siege system itself and the phase must stay idle.
    force->set_disabled(false);  // a stale row: the scheduler still says no
    ASSERT_TRUE(ui->click(SiegeHud::FORCE_TEXT));
    EXPECT_EQ(p->_toast_label->get_text(), SiegeSystem::REFUSE_TOO_EARLY);
    EXPECT_EQ(SiegeSystem::phase(), "idle");

    SiegeSystem::set_world_ready_override(std::nullopt);
    SiegeSystem::state().set("next_time", now + 600);
    poll();
    ASSERT_FALSE(force->is_disabled());
    ASSERT_TRUE(ui->click(SiegeHud::FORCE_TEXT));
    EXPECT_EQ(SiegeSystem::phase(), "idle") << "no live battle here: settled at once";
    EXPECT_EQ(eng::text(SiegeSystem::last_report(), "mode"), "live_fallback");
    poll();
    ASSERT_TRUE(ui->click(SiegeHud::REPORT_TEXT));
    EXPECT_TRUE(hud()->report_open());
    EXPECT_EQ(part<eng::ui::Label>("SiegeReportText")->get_text(), eng::text(SiegeSystem::last_report(), "text"));
    EXPECT_TRUE(p->siege_report_open()) << "the player counts it among its screens";
    ASSERT_TRUE(ui->click("关闭"));
    EXPECT_FALSE(hud()->report_open());

    // The manor gone: the row hides and takes the report with it.
    hud()->open_report();
    // Only the list is emptied; the next poll has to notice that the manor is missing and close
    // the open report along with the row.
    town->placed.clear();
    poll();
    EXPECT_FALSE(hud()->report_open());
    EXPECT_FALSE(part<eng::ui::Control>("SiegeTimerRow")->is_visible());
}

}  // namespace
