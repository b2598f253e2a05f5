// Levels and experience: level-ups in one call, the cap, the growth summary and the
// reports of a level-up, and the minors' play-time label with its warnings.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.h"
#include "game/combat/level_system.h"
#include "game/effects/level_up_effect.h"
#include "game/hud/hud_bars.h"
#include "game/hud/message_log.h"
#include "game/quests/quest_system.h"
#include "game/store_platform/anti_addiction.h"
#include "support/player_fixture.h"

namespace {

using game::Player;
namespace levels = game::level_system;

// Each test begins with its own hero in p, spawned from "male_a". log() and bars() cast the body's
// nodes to their concrete types to reach what a player would read on screen; a cast that does not
// fit gives null, and the tests use the result without checking it.
class PlayerLevel : public testing_support::PlayerTest {
protected:
    Player* p = nullptr;
    void SetUp() override {
        PlayerTest::SetUp();
        p = spawn("male_a");
    }
    game::MessageLog* log() const { return dynamic_cast<game::MessageLog*>(p->_msg_log.get()); }
    game::HudBars* bars() const { return dynamic_cast<game::HudBars*>(p->_hud_bars.get()); }
    // Counts the floating texts that are still direct children of the body. The level number after
    // the prefix is ignored, and a text that has already left the body no longer counts.
    int level_up_texts() const {
        int n = 0;
        for (eng::Node* c : p->children())
            if (auto* l = dynamic_cast<eng::Label3D*>(c); l && l->text.starts_with("等级提升 Lv.")) ++n;
        return n;
    }
    // The texts of one kind of log entry, in the log's own order, so a test can also check which
    // report came last.
    std::vector<std::string> lines_of(std::string_view kind) const {
        std::vector<std::string> out;
        for (const eng::Var& e : log()->entries())
            if (eng::text(e.as_dict(), "kind") == kind) out.push_back(eng::text(e.as_dict(), "text"));
        return out;
    }
};

TEST_F(PlayerLevel, ExactlyTheNeedOfLevelOneMakesLevelTwoWithOneStepOfGrowth) {
    // The totals are read before the gain, so the checks below measure the growth step alone,
    // whatever the hero's base values are.
    const double max_hp = p->_total_max_hp();
    const double attack = p->_total_stat("attack");
    const eng::Dict per = levels::growth_for("player", p->_growth_override);  // the hero's own growth
    // Well below the maximum on purpose: the level-up adds one hp step to the current value, and a
    // full refill would give a different number.
    p->_hp = 50.0;
    p->gain_exp(levels::exp_to_next(1));
    EXPECT_EQ(p->level, 2);
    EXPECT_EQ(p->_exp, 0);
    EXPECT_NEAR(p->_total_max_hp(), max_hp + eng::num(per, "hp"), 1e-9);
    EXPECT_NEAR(p->_total_stat("attack"), attack + eng::num(per, "attack"), 1e-9);
    EXPECT_NEAR(p->_hp, 50.0 + eng::num(per, "hp"), 1e-9);
    EXPECT_EQ(p->_name_label->text, "Lv.2 亚瑟");
    EXPECT_EQ(bars()->level_label()->get_text(), "Lv.2");
    EXPECT_EQ(lines_of("exp"), (std::vector<std::string>{"获得经验 +" + std::to_string(levels::exp_to_next(1))}));
}

TEST_F(PlayerLevel, SeveralLevelsInOneCallShowOneLevelUpAndAddTheVitalStepForEachLevel) {
    // Brings the body to level 2 with no experience left. The log is then cleared, so the lines
    // checked below come from the second call, but the first floating text stays on the body.
    p->gain_exp(levels::exp_to_next(1));
    log()->clear_log();
    p->_hp = 10.0;
    p->_mana = 5.0;
    // The gain is the sum of the needs of levels 1 to 4. Starting from level 2, the climb uses up
    // the needs of levels 2, 3 and 4, so exactly the need of level 1 remains.
    const int64_t leftover = levels::total_exp_to_level(2);  // what is left after levels 2 → 5
    p->gain_exp(levels::total_exp_to_level(5));
    EXPECT_EQ(p->level, 5);
    EXPECT_EQ(p->_exp, leftover);
    const eng::Dict per = levels::growth_for("player", p->_growth_override);
    EXPECT_NEAR(p->_growth_stats.get("attack").as_real(), 4 * eng::num(per, "attack"), 1e-9);  // four steps at level 5
    // Current hit points and mana grow by the levels of this call, 5 - 2 = 3 steps, while the
    // growth stats above are counted from level 1.
    EXPECT_NEAR(p->_hp, 10.0 + 3 * eng::num(per, "hp"), 1e-9);
    EXPECT_NEAR(p->_mana, 5.0 + 3 * eng::num(per, "mana"), 1e-9);
    EXPECT_EQ(lines_of("level"), (std::vector<std::string>{"等级提升！Lv.5"}));
    EXPECT_EQ(level_up_texts(), 1 + 1);  // this call's and the first one's, still floating
    // rfind from position 0 matches at the start only, so this is a prefix test. The growth text
    // that follows depends on the hero and is left open.
    EXPECT_EQ(p->_toast_label->get_text().rfind("等级提升！Lv.5（每级 ", 0), 0u);
}

TEST_F(PlayerLevel, AtTheCapExperienceStopsAtZeroAndFurtherGainsChangeNothing) {
    // Three times the full need leaves twice that amount over at the cap, and all of it has to be
    // dropped.
    p->gain_exp(levels::total_exp_to_level(levels::max_level()) * 3);
    EXPECT_EQ(p->level, levels::max_level());
    EXPECT_EQ(p->_exp, 0);
    EXPECT_EQ(p->get_exp_to_next(), 0);
    // The need is 0 at the cap, so the ratio cannot come from a division; it is fixed at 1.0 and
    // the bar shows full.
    EXPECT_EQ(p->get_exp_ratio(), 1.0);
    EXPECT_EQ(bars()->exp_row().text->get_text(), "已满级");
    const int lines = log()->entry_count();
    p->gain_exp(100);
    EXPECT_EQ(log()->entry_count(), lines);
    EXPECT_EQ(p->_exp, 0);

    Player* fresh = spawn("male_b");
    fresh->gain_exp(levels::exp_to_next(1) / 2);
    // The tolerance covers the integer division: a need of 101 would give 50, a ratio of about
    // 0.495.
    EXPECT_NEAR(fresh->get_exp_ratio(), 0.5, 0.02);
    fresh->gain_exp(0);
    fresh->gain_exp(-5);
    fresh->_die();
    fresh->gain_exp(10);  // the dead gain nothing
    EXPECT_EQ(fresh->_exp, levels::exp_to_next(1) / 2);
}

TEST_F(PlayerLevel, TheGrowthSummaryListsTheTableKeysInItsOrderAndForms) {
    // Ratios such as crit are shown as a percentage with one decimal, so 0.005 becomes 0.5%, and
    // hp_regen has two decimals per second. In the last row neither mana_regen nor a defense of
    // 0.00001 gives any text.
    const std::vector<std::pair<eng::Dict, std::string>> cases = {
        {{{"attack", 2}, {"hp", 20}, {"crit", 0.005}, {"hp_regen", 0.1}}, "攻击+2 血量+20 暴击+0.5% 回血+0.10/秒"},
        {{{"speed", 2.5}, {"lifesteal", 0.012}, {"attack_speed", 0.02}}, "移速+2.5 吸血+1.2% 攻速+2.0%"},
        {{{"mana_regen", 0.5}, {"defense", 0.00001}}, ""},
    };
    // Every key of the level rules' player growth is zeroed so only the case's keys are left.
    const eng::Dict zero = levels::growth_for("player");
    for (const auto& [growth, summary] : cases) {
        eng::Dict overrides;
        for (const auto& [key, value] : zero) overrides.set(key, 0.0);
        // The second argument lets the case's values replace the zeros just set.
        overrides.merge(growth, true);
        p->_growth_override = overrides;
        EXPECT_EQ(p->_growth_summary(), summary);
    }
}

TEST_F(PlayerLevel, ALevelUpThatMeetsALevelQuestEndsWithTheQuestsToast) {
    use_own_data_root();
    const std::filesystem::path from = std::filesystem::path(GAME_SOURCE_ROOT) / "data";
    std::filesystem::create_directories(eng::paths::resolve("data"));
    // The other tables are copied too, because the level-up still reads its rules from them.
    // copy_file throws if the target already exists, so quests.json is replaced only after the
    // copy.
    for (const auto& file : std::filesystem::directory_iterator(from))
        std::filesystem::copy_file(file.path(), eng::paths::resolve("data/" + file.path().filename().string()));
    write_data("data/quests.json", R"({"quests": {
        "grow_up": {"name": "成长之路", "giver": "hunter", "objective": {"kind": "reach_level", "level": 3}},
        "grow_more": {"name": "再接再厉", "giver": "mentor", "objective": {"kind": "reach_level", "level": 9}},
        "hunt": {"name": "狩猎", "objective": {"kind": "kill", "target": "chicken"}}}})");
    // Both the loaded tables and the quest definitions are dropped after the write, and only then
    // are the three quests reset, so that they start from the new definitions.
    game::DataLoader::clear_cache_for_tests();
    game::quest_system::forget_defs();
    for (const char* id : {"grow_up", "grow_more", "hunt"}) game::quest_system::reset_one(id);

    p->gain_exp(levels::exp_to_next(1));
    EXPECT_EQ(game::quest_system::state_of("grow_up"), game::quest_system::State::ACTIVE);
    p->gain_exp(levels::exp_to_next(2));
    EXPECT_EQ(p->level, 3);
    EXPECT_EQ(game::quest_system::state_of("grow_up"), game::quest_system::State::READY);
    EXPECT_EQ(game::quest_system::state_of("grow_more"), game::quest_system::State::ACTIVE);
    EXPECT_EQ(game::quest_system::state_of("hunt"), game::quest_system::State::ACTIVE);
    // The label holds one text, so the quest's toast, which comes last, replaces the level-up's.
    // The log keeps both, in that order.
    EXPECT_EQ(p->_toast_label->get_text(), "任务达成：成长之路");
    const std::vector<std::string> level_lines = lines_of("level");
    EXPECT_EQ(level_lines.back(), "任务达成：成长之路");
    EXPECT_EQ(level_lines[level_lines.size() - 2], "等级提升！Lv.3");
    p->gain_exp(levels::exp_to_next(3));  // a quest already ready is not reported again
    EXPECT_EQ(p->_toast_label->get_text().rfind("等级提升！Lv.4", 0), 0u);
}

// One moment of the evening and what the body should show then. The clock text only names the row
// in a failure; the time itself is set from the three numbers.
struct MinorCase {
    const char* clock;  ///< the device's time on Friday 8 March 2024
    int hour, minute, second;
    const char* label;
    const char* toast;  ///< null: none
};

// All rows run on one body, so a warning given in one row stays given in the next. The minutes are
// rounded up to 21:00: at 20:45:30 there are 870 s left, 14.5 minutes, shown as 15.
TEST_F(PlayerLevel, AMinorSeesTheMinutesLeftAndEachWarningOnce) {
    game::anti_addiction::set_age_tier(game::anti_addiction::MINOR_16_18);
    const std::vector<MinorCase> cases = {
        {"20:45:01", 20, 45, 1, "今日剩余 15 分", "您今日剩余游戏时间约 15 分钟，请注意休息。"},
        {"20:45:30", 20, 45, 30, "今日剩余 15 分", nullptr},  // once
        {"20:55:01", 20, 55, 1, "今日剩余 5 分", "您今日剩余游戏时间约 5 分钟，请注意休息。"},
        {"20:56:00", 20, 56, 0, "今日剩余 4 分", nullptr},
    };
    for (const MinorCase& c : cases) {
        SCOPED_TRACE(c.clock);
        game::anti_addiction::set_time_override(2024, 3, 8, c.hour, c.minute, c.second);
        // The label is emptied first, so a warning from the row before cannot pass for a new one.
        p->_show_toast("");
        step();
        EXPECT_TRUE(p->_minor_timer_label->is_visible());
        EXPECT_EQ(p->_minor_timer_label->get_text(), c.label);
        EXPECT_EQ(p->_toast_label->get_text(), c.toast ? c.toast : "");
    }

    // A body whose scene starts with 870 s left never sees the 15-minute warning.
    game::anti_addiction::set_time_override(2024, 3, 8, 20, 45, 30);
    Player* late = spawn("male_b");
    step();
    EXPECT_EQ(late->_toast_label->get_text(), "");
    EXPECT_FALSE(late->_warned_15);

    // Takes the second body away before time runs out, so p is the only one that can cause the
    // return to the menu counted below.
    late->queue_free();
    step();

    // At 21:00 the saves go up and the game returns to the menu, once; the scene goes with the body.
    game::anti_addiction::set_time_override(2024, 3, 8, 21, 0, 0);
    eng::log::Capture capture;
    step();
    // From here on only the tree and the captured lines are read, because p may be gone with its
    // scene.
    EXPECT_EQ(tree.current_scene_path(), Player::MAIN_MENU_SCENE);
    int kicks = 0;
    for (const eng::log::Line& line : capture.lines())
        kicks += line.text.find("[Player] 防沉迷：今日可玩时间已结束 → 退回主菜单") != std::string::npos;
    EXPECT_EQ(kicks, 1);
    // The time override is global and would otherwise reach into the tests that follow.
    game::anti_addiction::clear_time_override();
}

TEST_F(PlayerLevel, AnAdultNeverSeesTheMinorsLabel) {
    game::anti_addiction::set_age_tier(game::anti_addiction::ADULT);
    // The same moment that gives a minor both the label and the first warning, so the age tier
    // alone makes the difference.
    game::anti_addiction::set_time_override(2024, 3, 8, 20, 45, 1);
    step(5);
    EXPECT_FALSE(p->_minor_timer_label->is_visible());
    EXPECT_EQ(p->_toast_label->get_text(), "");
    game::anti_addiction::clear_time_override();
}

}  // namespace
