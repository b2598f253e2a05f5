/*
 * The tests drive a TapTapSDK node against a FakeStorePlugin placed in the same scene tree.
 * Requests made on the facade show up in plugin->calls or the plugin's counters, and the plugin's
 * signals come back as facade signals, log lines and anti_addiction state. A scripted login is
 * answered on a later tree step, so a test has to run frame() between asking and checking, while a
 * signal emitted by hand is handled at once. Settings and the anti-addiction state are global and
 * are reset around the tests. The later tests follow scores from being held back while logged out,
 * through the flush at login, to the board replies.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/base/game_state.h"
#include "game/store_platform/anti_addiction.h"
#include "game/store_platform/fake_store_plugin.h"
#include "game/store_platform/taptap_config.h"
#include "game/store_platform/taptap_sdk.h"

using namespace game;

namespace {

// The tree owns both nodes and the pointers merely borrow them. The capture lives as long as the
// fixture, so a log check may match a line from anywhere earlier in the same test.
struct Facade : ::testing::Test {
    eng::SceneTree tree;
    FakeStorePlugin* plugin = nullptr;
    TapTapSDK* sdk = nullptr;
    eng::log::Capture log;

    // Both modules keep their state outside the tree, so a fresh tree alone would not clear what
    // an earlier test left behind.
    void SetUp() override {
        anti_addiction::reset_state();
        taptap_config::reset();
    }
    void TearDown() override { taptap_config::reset(); }

    // The plugin enters the tree before the facade, so it is already there when the facade is
    // added.
    void install(FakeStoreScript script = {}) {
        plugin = tree.add_shared_node(std::make_unique<FakeStorePlugin>(script));
        install_facade_only();
    }
    void install_facade_only() { sdk = tree.add_shared_node(std::make_unique<TapTapSDK>()); }
    // One step is enough for the fake to deliver what was queued before it: a login answer, or
    // several board replies at once.
    void frame() { tree.step(1.0 / 60.0); }
};

}  // namespace

TEST_F(Facade, WithoutThePluginEveryOperationIsANoOp) {
    install_facade_only();
    // Both signals share the counter, so a zero at the end rules out a success as well as a
    // failure being reported.
    int emitted = 0;
    sdk->sdk_initialized.connect([&] { ++emitted; });
    sdk->login_failed.connect([&](int, std::string) { ++emitted; });
    sdk->init_sdk();
    sdk->login();
    sdk->recheck_compliance();
    frame();
    EXPECT_EQ(emitted, 0);
    EXPECT_FALSE(sdk->has_plugin());
    EXPECT_FALSE(sdk->is_logged_in());
    EXPECT_FALSE(sdk->query_compliance_info());
    // Unlike the calls above, opening a board leaves a status line when the plugin is absent.
    sdk->open_leaderboard_board("dungeon");
    EXPECT_TRUE(log.contains("[CloudStatus] TapTap 插件不可用，排行榜入口降级（桌面开发环境属正常）"));
}

TEST_F(Facade, InitialisesThePluginWithTheUpperCasedRegion) {
    install();
    taptap_config::set_setting("client_id", "cid");
    taptap_config::set_setting("client_token", "tok");
    int initialised = 0;
    sdk->sdk_initialized.connect([&] { ++initialised; });
    sdk->init_sdk();
    ASSERT_EQ(plugin->calls.size(), 1u);
    // The test sets no region, so CN is what default settings yield. The prefix ends in a space
    // because another argument follows, which is left unchecked.
    EXPECT_TRUE(plugin->calls[0].starts_with("initialize cid tok CN ")) << plugin->calls[0];
    // The signal has arrived without a frame, so initialisation is reported before init_sdk()
    // returns.
    EXPECT_EQ(initialised, 1);
}

TEST_F(Facade, SuccessfulLoginKeepsTheOpenIdAndAsksForAVerdict) {
    FakeStoreScript script;
    script.open_id = "x";
    install(script);
    std::vector<std::string> ids;
    sdk->login_succeeded.connect([&](std::string id) { ids.push_back(id); });
    sdk->login();
    EXPECT_TRUE(ids.empty()) << "the plug-in answers between frames";
    frame();
    EXPECT_EQ(ids, std::vector<std::string>{"x"});
    EXPECT_TRUE(sdk->is_logged_in());
    EXPECT_TRUE(sdk->ever_logged_in());
    EXPECT_EQ(sdk->current_user_id(), "x");
    // The test makes no compliance call itself; the request follows from the successful login.
    EXPECT_EQ(plugin->compliance_requests, 1);
    EXPECT_TRUE(log.contains("TapTap 登录：成功 openId=x"));
}

TEST_F(Facade, FailedLoginReportsTheCodeAndKeepsTheState) {
    FakeStoreScript script;
    // Each login takes the next code. The first, 200, logs in and emits no failure, so three
    // logins leave just 499 and 500 in codes, and messages[0] belongs to 499.
    script.login_codes = {200, 499, 500};
    install(script);
    std::vector<int> codes;
    std::vector<std::string> messages;
    sdk->login_failed.connect([&](int code, std::string msg) {
        codes.push_back(code);
        messages.push_back(msg);
    });
    for (int i = 0; i < 3; ++i) {
        sdk->login();
        frame();
    }
    EXPECT_EQ(codes, (std::vector<int>{499, 500}));
    EXPECT_EQ(messages[0], "登录失败/取消");
    EXPECT_TRUE(sdk->is_logged_in()) << "a failed log-in leaves a running log-in as it was";
}

TEST_F(Facade, ProfileWithoutOpenIdStillLogsIn) {
    install();
    // Emitting the signal directly skips the request and the frame. The code 200 alone decides the
    // login, so an empty user id does not mean logged out.
    plugin->onLoginResult.emit(200, eng::Var("not json"));
    EXPECT_TRUE(sdk->is_logged_in());
    EXPECT_EQ(sdk->current_user_id(), "");
    EXPECT_TRUE(log.contains("openId=(空)"));
}

TEST_F(Facade, ComplianceCodesGiveVerdictsAndBlockReasons) {
    // One row gives the compliance code sent and the verdict, block reason and login state
    // expected after it.
    struct Case {
        int code;
        bool playable, minor;
        const char* reason;
        bool logs_out;
    };
    // 777 and 1000 share verdict and reason but differ in the logout, so the logout depends on the
    // code and cannot be inferred from the reason.
    const Case cases[] = {
        {500, true, false, "", false},           {1030, false, true, "minor_time", false},
        {1050, false, true, "minor_exhausted", false}, {1100, false, true, "age_restrict", false},
        {9002, false, false, "unverified", false}, {1200, false, false, "sdk_error", false},
        {777, false, false, "not_playable", false}, {1000, false, false, "not_playable", true},
        {1001, false, false, "not_playable", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A tree per code keeps the login state and the signal connections of one row from
        // reaching the next.
        eng::SceneTree local;
        auto* tt = local.add_shared_node(std::make_unique<FakeStorePlugin>());
        auto* facade = local.add_shared_node(std::make_unique<TapTapSDK>());
        anti_addiction::reset_state();
        // The reset clears the previous row's reason, and binding to the local tree before any
        // answer lets block_reason() reflect this row's verdict.
        anti_addiction::bind(&local);
        // Each row starts logged in; otherwise a logout code would have nothing to end.
        tt->answer_login(200);
        std::vector<std::tuple<bool, bool, int>> verdicts;
        std::vector<bool> logged_in_at_verdict;
        int logouts = 0;
        facade->anti_addiction_checked.connect([&](bool p, bool m, int r) {
            verdicts.emplace_back(p, m, r);
            // The login state is sampled inside the handler, because reading it after the answer
            // could not show whether the logout came before or after the verdict.
            logged_in_at_verdict.push_back(facade->is_logged_in());
        });
        facade->logout_done.connect([&] { ++logouts; });
        tt->answer_compliance(c.code);
        // verdicts[0] is read next, so this has to stop the test when nothing arrived. It also
        // ends the loop, leaving later codes untried.
        ASSERT_EQ(verdicts.size(), 1u);
        EXPECT_EQ(verdicts[0], std::make_tuple(c.playable, c.minor, 0));
        EXPECT_EQ(anti_addiction::block_reason(), c.reason);
        EXPECT_EQ(logouts, c.logs_out ? 1 : 0);
        EXPECT_EQ(facade->is_logged_in(), !c.logs_out);
        EXPECT_EQ(logged_in_at_verdict[0], !c.logs_out) << "a log-out verdict comes after the local log-out";
        // This flag outlives the logout: after code 1000 is_logged_in() is false while
        // ever_logged_in() is still true.
        EXPECT_TRUE(facade->ever_logged_in());
        if (c.logs_out) {
            EXPECT_EQ(facade->current_user_id(), "");
        }
    }
}

TEST_F(Facade, ComplianceDetailsSetTheAgeTier) {
    FakeStoreScript script;
    // An age range of 8 must end up as the tier MINOR_8_16, even though the verdict sent below,
    // 500, allows play. Being a minor and being blocked are separate results.
    script.age_range = 8;
    install(script);
    plugin->answer_login(200);
    plugin->answer_compliance(500);
    EXPECT_EQ(anti_addiction::tier(), anti_addiction::MINOR_8_16);
    EXPECT_TRUE(anti_addiction::is_minor());
}

TEST_F(Facade, NumericUserIdSkipsValuesThatAreNotWholeNumbers) {
    install();
    // The profile arrives as JSON text. "abc" in tap_id is passed over and the search goes on to
    // id, which gives "12345".
    plugin->onLoginResult.emit(200, eng::Var(R"({"openId":"o","tap_id":"abc","id":"12345"})"));
    EXPECT_EQ(sdk->numeric_user_id(), "12345");
    // A profile may also arrive as a dictionary, and a whole number held as a double must come out
    // without a fraction: 987.0 becomes "987".
    plugin->onLoginResult.emit(200, eng::Var(eng::Dict{{"openId", "o"}, {"userId", 987.0}}));
    EXPECT_EQ(sdk->numeric_user_id(), "987");
    // A later profile without a usable number clears the earlier "987" instead of keeping it.
    plugin->onLoginResult.emit(200, eng::Var(R"({"openId":"o"})"));
    EXPECT_EQ(sdk->numeric_user_id(), "");
}

TEST_F(Facade, OpeningABoardNeedsItsIdAndALogin) {
    install();
    // The missing board id is noticed before the login state, so a player is not sent to log in
    // for a board that cannot open.
    sdk->open_leaderboard_board("dungeon");
    EXPECT_TRUE(log.contains("排行榜「dungeon」未配置 leaderboard_id，入口不可用"));
    EXPECT_EQ(plugin->login_requests, 0);

    taptap_config::set_setting("leaderboard_dungeon_id", "board123");
    // With the id set but nobody logged in, the request turns into a login, and tap_login is the
    // last call rather than open_leaderboard.
    sdk->open_leaderboard_board("dungeon");
    EXPECT_EQ(plugin->login_requests, 1);
    EXPECT_TRUE(plugin->calls.back() == "tap_login");

    // Once the login is answered, the same request reaches the plugin with the configured id,
    // board123, in place of the board's name.
    frame();
    sdk->open_leaderboard_board("dungeon");
    EXPECT_EQ(plugin->calls.back(), "open_leaderboard board123 public");
}

TEST(TapTapConfig, BoardsNamesAndAdSettings) {
    // There is no fixture here, so the test resets the global settings itself, at the start and
    // again at the end.
    taptap_config::reset();
    EXPECT_EQ(taptap_config::leaderboard_boards(),
              (std::array<std::string_view, 4>{"dungeon", "level", "pet_score", "enhance"}));
    EXPECT_EQ(taptap_config::leaderboard_name_of("dungeon"), "无限地牢·最高层数");
    EXPECT_EQ(taptap_config::leaderboard_name_of("enhance"), "单装备最高强化次数");
    // An unknown board falls back to its own key as the display name, while its id stays empty, so
    // the id is what tells whether a board can be used.
    EXPECT_EQ(taptap_config::leaderboard_name_of("unknown_board"), "unknown_board");
    EXPECT_EQ(taptap_config::leaderboard_id_of("unknown_board"), "");
    EXPECT_FALSE(taptap_config::leaderboard_configured());
    EXPECT_FALSE(taptap_config::ad_configured()) << "the repository ships no ad keys";

    taptap_config::set_setting("ad_media_id", "1000001");
    taptap_config::set_setting("ad_media_key", "k");
    // Media id and key are not enough; the ad settings count as complete once a space id is there
    // too.
    EXPECT_FALSE(taptap_config::ad_configured());
    taptap_config::set_setting("ad_clear_cd_space_id", "2000002");
    EXPECT_TRUE(taptap_config::ad_configured());
    taptap_config::reset();
}

TEST(FakeStoreScript, ReadsItsCommandLineForm) {
    std::string bad;
    // Commas separate the settings and slashes the successive answers, so login=499/200 fails the
    // first login and lets the second succeed.
    auto s = parse_fake_store_script("login=499/200,compliance=1030/500,age=16,ad=skip", &bad);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->login_codes, (std::vector<int>{499, 200}));
    EXPECT_EQ(s->compliance_codes, (std::vector<int>{1030, 500}));
    EXPECT_EQ(s->age_range, 16);
    EXPECT_EQ(s->ad, FakeStoreScript::Ad::Skip);
    EXPECT_FALSE(s->manual);

    EXPECT_TRUE(parse_fake_store_script("")) << "no script: every answer succeeds";
    // A bad number, an unknown key and an unknown ad mode each reject the whole script. So does
    // manual=1, although the script has a manual field.
    for (const char* text : {"login=abc", "login=", "colour=red", "ad=maybe", "manual=1"}) {
        EXPECT_FALSE(parse_fake_store_script(text, &bad)) << text;
    }
}

TEST(FakeStorePlugin, RepeatsTheLastScriptedAnswer) {
    eng::SceneTree tree;
    FakeStoreScript script;
    script.login_codes = {499, 200};
    auto* tt = tree.add_shared_node(std::make_unique<FakeStorePlugin>(script));
    std::vector<int> codes;
    tt->onLoginResult.connect([&](int code, eng::Var) { codes.push_back(code); });
    // A step after each login lets it be answered before the next. Three logins on two codes give
    // 499, 200 and then 200 again.
    for (int i = 0; i < 3; ++i) {
        tt->tap_login();
        tree.step(1.0 / 60.0);
    }
    EXPECT_EQ(codes, (std::vector<int>{499, 200, 200}));
}

TEST_F(Facade, ALevelGoesToTheLevelBoardOnlyWhenItBeatsTheBestSentAndWaitsForALogIn) {
    install_facade_only();
    EXPECT_FALSE(sdk->submit_player_level(5));  // no plug-in: nothing, not even a status line
    EXPECT_FALSE(log.contains("排行榜"));

    // remove_child() hands back ownership and reset() destroys the facade at once. sdk dangles
    // until install() assigns the new one, so it must not be used in between.
    tree.root()->remove_child(sdk).reset();
    install(FakeStoreScript{});
    EXPECT_FALSE(sdk->submit_player_level(5));
    EXPECT_TRUE(log.contains("排行榜「level」未配置 leaderboard_id，跳过提交（score=5）"));

    taptap_config::set_setting("leaderboard_level_id", "board-level");
    EXPECT_FALSE(sdk->submit_player_level(0));
    EXPECT_FALSE(sdk->submit_player_level(6));  // logged out: held back
    // 4 is below the held 6 and must not replace it, or the login would send the wrong level.
    EXPECT_FALSE(sdk->submit_player_level(4));
    EXPECT_TRUE(log.contains("排行榜提交推迟（未登录），已缓存 level=6"));
    // The count is taken from the recorded calls each time it is invoked, so it can be compared
    // before and after the login.
    const auto submits = [&] {
        return std::count_if(plugin->calls.begin(), plugin->calls.end(),
                             [](const std::string& c) { return c.starts_with("submit_leaderboard_scores"); });
    };
    EXPECT_EQ(submits(), 0);

    sdk->login();
    frame();
    ASSERT_EQ(submits(), 1);  // the best held-back level, after the log-in
    EXPECT_NE(std::find_if(plugin->calls.begin(), plugin->calls.end(),
                           [](const std::string& c) { return c.find("board-level") != std::string::npos && c.find("6") != std::string::npos; }),
              plugin->calls.end());
    EXPECT_TRUE(log.contains("排行榜提交：玩家等级 = 6"));
    // 6 went out with the flush, so an equal level is refused and 7 is the next one sent, making
    // two submissions in total.
    EXPECT_FALSE(sdk->submit_player_level(6));
    EXPECT_TRUE(sdk->submit_player_level(7));
    EXPECT_EQ(submits(), 2);
}

namespace {

/// The scores each submission sent, in order, as "boardId=score".
std::vector<std::string> sent_scores(const FakeStorePlugin& plugin) {
    std::vector<std::string> out;
    for (const std::string& c : plugin.calls) {
        if (!c.starts_with("submit_leaderboard_scores ")) continue;
        // 26 is the length of the command word plus its trailing space; what follows is the JSON
        // list of scores.
        eng::Var list = eng::json::parse_or_null(c.substr(26));
        // A payload of another shape is kept as a marked entry, so a comparison fails with the
        // payload visible instead of silently missing a score.
        if (!list.is_array() || list.as_array().size() != 1) {
            out.push_back("malformed: " + c);
            continue;
        }
        const eng::Dict entry = list.as_array()[0].as_dict();
        out.push_back(eng::text(entry, "leaderboardId") + "=" + std::to_string(eng::whole(entry, "score", -1)));
    }
    return out;
}

// The four ids differ, so a score sent to the wrong board shows up in the comparison.
void configure_all_boards() {
    taptap_config::set_setting("leaderboard_dungeon_id", "lb-dungeon");
    taptap_config::set_setting("leaderboard_level_id", "lb-level");
    taptap_config::set_setting("leaderboard_pet_score_id", "lb-pet");
    taptap_config::set_setting("leaderboard_enhance_id", "lb-enh");
}

}  // namespace

TEST_F(Facade, EveryBoardSendsOnlyScoresThatBeatTheBestSentAndHoldsBackTheBestWhileLoggedOut) {
    install();
    configure_all_boards();
    using Submit = bool (TapTapSDK::*)(int64_t);
    TapTapSDK& facade = *sdk;
    // The order matters: the flush after login is expected to send the boards in this same
    // sequence.
    const std::pair<std::string, Submit> boards[] = {{"lb-dungeon", &TapTapSDK::submit_dungeon_record},
                                                     {"lb-level", &TapTapSDK::submit_player_level},
                                                     {"lb-pet", &TapTapSDK::submit_pet_score},
                                                     {"lb-enh", &TapTapSDK::submit_enhance_level}};
    // Logged out: 20 then 15 keeps 20 held; 0 is never held.
    for (const auto& [id, submit] : boards) {
        EXPECT_FALSE((facade.*submit)(20));
        EXPECT_FALSE((facade.*submit)(15));
        EXPECT_FALSE((facade.*submit)(0));
    }
    EXPECT_TRUE(sent_scores(*plugin).empty());
    sdk->login();
    frame();
    EXPECT_EQ(sent_scores(*plugin),
              (std::vector<std::string>{"lb-dungeon=20", "lb-level=20", "lb-pet=20", "lb-enh=20"}))
        << "each held score once, after the log-in";
    plugin->calls.clear();
    sdk->login();
    frame();
    EXPECT_TRUE(sent_scores(*plugin).empty()) << "nothing stays held after the flush";

    // Logged in: 21, 21, 2, 30 sends 21 and 30 on every board; -5 never.
    for (const auto& [id, submit] : boards) {
        // The flush has already sent 20, so 21 counts as better. The repeat, the lower score and
        // the negative one are refused, leaving two submissions per board and eight over four
        // boards.
        const std::pair<int64_t, bool> steps[] = {{21, true}, {21, false}, {2, false}, {-5, false}, {30, true}};
        for (const auto& [score, sends] : steps) EXPECT_EQ((facade.*submit)(score), sends) << id << " " << score;
    }
    EXPECT_EQ(sent_scores(*plugin).size(), 8u);

    // A board without an id is skipped with its status line, held or not.
    taptap_config::set_setting("leaderboard_pet_score_id", "");
    // 99 beats the 30 already sent, so the refusal can only come from the missing id.
    EXPECT_FALSE(sdk->submit_pet_score(99));
    EXPECT_TRUE(log.contains("排行榜「pet_score」未配置 leaderboard_id，跳过提交（score=99）"));
}

TEST_F(Facade, OpeningABoardSendsTheCurrentScoresFromTheGameStateAndTheSaveFirst) {
    install();
    configure_all_boards();
    game_state::set_dungeon_record(12);
    eng::Dict seen_save;
    // The scan is static and would outlive this test while holding a reference to the local
    // seen_save, so it must be cleared before the test returns.
    TapTapSDK::set_save_score_scan([&](const eng::Dict& save) {
        seen_save = save;
        return eng::Dict{{"level", 37}, {"pet_score", 0}, {"enhance", 9}};
    });
    sdk->login();
    frame();
    // Clearing here drops the login's own calls, leaving just what opening the board causes.
    plugin->calls.clear();
    sdk->open_leaderboard_board("level");
    // Opening one board sends the scores of the others too. The dungeon's 12 comes from the game
    // state, the level and enhancement scores from the scan.
    EXPECT_EQ(sent_scores(*plugin), (std::vector<std::string>{"lb-dungeon=12", "lb-level=37", "lb-enh=9"}))
        << "a pet score of 0 is not sent";
    EXPECT_EQ(plugin->calls.back(), "open_leaderboard lb-level public") << "the board opens after the scores";

    plugin->calls.clear();
    sdk->open_leaderboard_board("dungeon");
    EXPECT_EQ(plugin->calls, std::vector<std::string>{"open_leaderboard lb-dungeon public"})
        << "the same scores again send nothing";
    TapTapSDK::set_save_score_scan(nullptr);
    game_state::set_dungeon_record(0);
}

TEST_F(Facade, BoardRepliesBecomeSignalsAndStatusLines) {
    FakeStoreScript script;
    script.board = FakeStoreScript::Board::Error;
    install(script);
    configure_all_boards();
    std::vector<std::pair<bool, int64_t>> replies;
    std::vector<int> statuses;
    sdk->leaderboard_submitted.connect([&](bool ok, int64_t best) { replies.emplace_back(ok, best); });
    sdk->leaderboard_status.connect([&](int code, std::string) { statuses.push_back(code); });
    sdk->login();
    frame();
    // 8 goes to the level board and 5 to the dungeon board, yet both replies carry 8, because the
    // reported best spans all boards.
    sdk->submit_player_level(8);
    sdk->submit_dungeon_record(5);
    frame();
    EXPECT_EQ(replies, (std::vector<std::pair<bool, int64_t>>{{false, 8}, {false, 8}}))
        << "the highest score sent to any board, also on failure";
    EXPECT_TRUE(log.contains("排行榜错误 operation=submit_scores code=-1 fake board error"));
    // The best is recorded when a score is sent and a failure does not roll it back, so the same 8
    // is not retried.
    EXPECT_FALSE(sdk->submit_player_level(8)) << "a failed submission keeps its best";

    // Changing the script on the running plugin takes effect for the next submission, so no new
    // facade is needed and the recorded best carries over to 9.
    plugin->script.board = FakeStoreScript::Board::Ok;
    sdk->submit_player_level(9);
    frame();
    EXPECT_EQ(replies.back(), std::make_pair(true, int64_t(9)));
    EXPECT_TRUE(log.contains("排行榜提交成功："));

    // The platform's own "not logged in" starts the log-in; any status is passed on.
    const int logins = plugin->login_requests;
    // The count is compared with the one taken before, since the test has already logged in once.
    // Status 7 must not add a second login.
    plugin->onLeaderboardStatus.emit(500102, "not logged in");
    plugin->onLeaderboardStatus.emit(7, "other");
    EXPECT_EQ(plugin->login_requests, logins + 1);
    EXPECT_EQ(statuses, (std::vector<int>{500102, 7}));
    EXPECT_TRUE(log.contains("排行榜：未登录（500102）→ 拉起登录"));
    plugin->onLeaderboardScores.emit("{\"list\":[]}");
    EXPECT_TRUE(log.contains("排行榜数据：{\"list\":[]}"));
}
