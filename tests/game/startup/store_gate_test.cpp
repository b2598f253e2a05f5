/*
 * Drives StoreGate from boot to an open or blocked game, with a scripted store plug-in on one side
 * and a view that only records on the other. The plug-in's answers reach TapTapSDK, whose signals
 * feed both the anti-addiction rules and the gate; the gate then changes its state and writes to
 * the view. Scripted answers arrive one per tree step, the log-in first and the verdict a step
 * later, so tests count frames to stop between the two. The rules, settings and cloud buffer live
 * outside the tree and are reset around each test.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/os.h"
#include "game/base/cloud_buffer.h"
#include "game/startup/store_gate.h"
#include "game/store_platform/anti_addiction.h"
#include "game/store_platform/fake_store_plugin.h"
#include "game/store_platform/taptap_config.h"
#include "game/store_platform/taptap_sdk.h"

using namespace game;

namespace {

// What the main menu would show, as plain fields.
struct RecordingView : GateView {
    bool built = false, shown = false, login_visible = false, quit_visible = false;
    std::string message;
    std::vector<std::string> dialogs;
    int refreshes = 0;

    // Sets the text and buttons on the first call only; a later call just shows the gate again, so
    // a message written in between survives.
    void _build_login_gate() override {
        if (!built) {
            built = true;
            message = std::string(StoreGate::GATE_DEFAULT_TEXT);
            login_visible = true;
            quit_visible = false;
        }
        shown = true;
    }
    bool login_gate_built() const override { return built; }
    void set_login_gate_shown(bool s) override { shown = s; }
    void set_login_gate_message(const std::string& text) override { message = text; }
    void set_login_button_visible(bool v) override { login_visible = v; }
    void set_quit_button_visible(bool v) override { quit_visible = v; }
    void _block_dialog(const std::string& text) override { dialogs.push_back(text); }
    void _refresh_continue_button() override { ++refreshes; }
};

// `view` stands before `gate` because members are initialised in that order and the gate is handed
// the view. Each tree step reaches gate.process, so the gate's waits run on simulated time.
struct Menu : eng::Node {
    RecordingView view;
    StoreGate gate{*this, view};
    void _process(double delta) override { gate.process(delta); }
};

// The tree owns the nodes and the raw pointers only look at them; `plugin` stays null when a test
// starts without one.
struct Gate : ::testing::Test {
    eng::SceneTree tree;
    FakeStorePlugin* plugin = nullptr;
    TapTapSDK* sdk = nullptr;
    Menu* menu = nullptr;
    eng::log::Capture log;

    void SetUp() override {
        // Whatever the build type, the gate sees a debug build unless a test says otherwise.
        eng::os::set_debug_build_override(true);
        anti_addiction::reset_state();
        taptap_config::reset();
        cloud_buffer::reset();
    }
    void TearDown() override {
        eng::os::set_debug_build_override(std::nullopt);
        cloud_buffer::reset();
        taptap_config::reset();
        anti_addiction::reset_state();
    }
    // The plug-in and the SDK are in the tree before the menu boots, because boot already asks for
    // the log-in. Settings and platform overrides that boot reads must be set before this call.
    void start(std::optional<FakeStoreScript> script) {
        if (script) plugin = tree.add_shared_node(std::make_unique<FakeStorePlugin>(*script));
        sdk = tree.add_shared_node(std::make_unique<TapTapSDK>());
        menu = tree.root()->make_child<Menu>();
        menu->gate._boot_taptap();
    }
    RecordingView& view() { return menu->view; }
    int state() { return menu->gate.state(); }
    // At the default step 60 frames make one simulated second, however fast the test really runs.
    void frames(int n = 1, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) tree.step(dt);
    }
    // Requests take the codes in order: compliance {1030, 500} blocks on the first check and opens
    // on the second.
    static FakeStoreScript answers(std::vector<int> login, std::vector<int> compliance) {
        FakeStoreScript s;
        s.login_codes = std::move(login);
        s.compliance_codes = std::move(compliance);
        return s;
    }
};

}  // namespace

TEST_F(Gate, DesktopWithoutThePluginSkipsTheGate) {
    start(std::nullopt);
    EXPECT_FALSE(view().built);
    EXPECT_TRUE(log.contains("[MainMenu] 桌面环境无 TapTap 插件，跳过登录门（开发模式）", eng::log::Level::Warning));
    EXPECT_TRUE(menu->gate._ensure_can_play());
    EXPECT_TRUE(view().dialogs.empty());
}

// Two dialogs come from two places: boot reports the missing component, and the guard adds its own
// text when play is tried. The platform is set before start() because boot chooses its branch by
// it.
TEST_F(Gate, AndroidWithoutThePluginCannotBeEntered) {
    cloud_buffer::set_android_for_tests(true);
    start(std::nullopt);
    EXPECT_EQ(view().dialogs, std::vector<std::string>{"游戏组件缺失，请通过官方渠道重新安装游戏。"});
    EXPECT_FALSE(view().built);
    EXPECT_FALSE(menu->gate._ensure_can_play());
    EXPECT_EQ(view().dialogs.back(), "请完成登录与实名认证后继续游戏。");
}

TEST_F(Gate, LoginThenPlayableVerdictOpensTheGame) {
    taptap_config::set_setting("ad_media_id", "1234567");
    taptap_config::set_setting("ad_media_key", "secret-key");
    taptap_config::set_setting("ad_clear_cd_space_id", "7654321");
    start(FakeStoreScript{});
    EXPECT_TRUE(view().built && view().shown);
    EXPECT_EQ(view().message, StoreGate::GATE_DEFAULT_TEXT);
    // Boot has asked for the log-in by itself, without a press on the button.
    EXPECT_EQ(plugin->login_requests, 1);
    EXPECT_TRUE(plugin->calls.front().starts_with("initialize ")) << "the plug-in is initialised before the log-in";
    EXPECT_FALSE(menu->gate._ensure_can_play()) << "the guard asks the rules, which have no log-in yet";

    frames();  // log-in answer 200
    EXPECT_EQ(state(), StoreGate::GATE_COMPLIANCE_PENDING);
    EXPECT_EQ(view().message, StoreGate::GATE_PENDING_TEXT);
    EXPECT_TRUE(view().login_visible);
    EXPECT_FALSE(view().quit_visible);
    EXPECT_EQ(view().refreshes, 1) << "a log-in refreshes the continue button";
    EXPECT_FALSE(menu->gate.ad_initialized());

    frames();  // verdict 500
    EXPECT_EQ(state(), StoreGate::GATE_OPEN);
    EXPECT_FALSE(view().shown);
    EXPECT_TRUE(menu->gate.ad_initialized());
    // The fake records "(key)" in place of the configured key; the last word is the debug flag.
    EXPECT_EQ(plugin->calls.back(), "ad_initialize 1234567 夜巡手札 (key) true") << "the test runs as a debug build";
    EXPECT_TRUE(menu->gate._ensure_can_play());

    // A second verdict or log-in in this visit initialises nothing more.
    plugin->answer_login(200);
    // The log-in just above took the gate back to pending, so this verdict really opens it a
    // second time. The count below shows that the ad set-up still ran once.
    plugin->answer_compliance(500);
    EXPECT_EQ(std::count_if(plugin->calls.begin(), plugin->calls.end(),
                            [](const std::string& c) { return c.starts_with("ad_initialize"); }),
              1);
}

TEST_F(Gate, AReleaseBuildTellsThePlugInAndTheAdNetworkSo) {
    // Has to come before start(), since the plug-in's initialise call, the first one recorded,
    // already carries the flag.
    eng::os::set_debug_build_override(false);
    taptap_config::set_setting("ad_media_id", "1234567");
    taptap_config::set_setting("ad_media_key", "secret-key");
    taptap_config::set_setting("ad_clear_cd_space_id", "7654321");
    start(FakeStoreScript{});
    frames();  // log-in answer 200
    frames();  // verdict 500
    ASSERT_EQ(state(), StoreGate::GATE_OPEN);
    EXPECT_TRUE(plugin->calls.front().ends_with(" false")) << plugin->calls.front();
    EXPECT_EQ(plugin->calls.back(), "ad_initialize 1234567 夜巡手札 (key) false");
}

// The gate opens on the verdict alone; missing ad settings keep the ads off but do not hold the
// player back.
TEST_F(Gate, AdsStayOffWithoutTheirSettings) {
    start(FakeStoreScript{});
    frames(2);
    EXPECT_EQ(state(), StoreGate::GATE_OPEN);
    EXPECT_FALSE(menu->gate.ad_initialized());
}

// A cancelled log-in (499) has its own text, while other failures put their code into a shared
// one, negative codes included: -3 reads "code=-3".
TEST_F(Gate, FailedLoginsKeepTheGateWithTheirText) {
    struct Case {
        int code;
        const char* text;
    };
    for (Case c : {Case{499, "已取消登录。请点击下方按钮重新登录 TapTap，登录后才能开始游戏。"},
                   Case{500, "登录失败（code=500），请重试。"}, Case{-3, "登录失败（code=-3），请重试。"}}) {
        SCOPED_TRACE(c.code);
        eng::SceneTree local;
        // The first code fails and the 200 waits for the retry. The verdict is not reached,
        // because only one step follows the button press.
        auto* tt = local.add_shared_node(std::make_unique<FakeStorePlugin>(answers({c.code, 200}, {500})));
        local.add_shared_node(std::make_unique<TapTapSDK>());
        auto* m = local.root()->make_child<Menu>();
        m->gate._boot_taptap();
        local.step(1.0 / 60.0);
        EXPECT_EQ(m->gate.state(), StoreGate::GATE_LOGIN_REQUIRED);
        EXPECT_TRUE(m->view.shown);
        EXPECT_EQ(m->view.message, c.text);
        EXPECT_TRUE(m->view.login_visible);

        m->gate.on_login_pressed();  // the log-in button tries again
        local.step(1.0 / 60.0);
        EXPECT_EQ(m->gate.state(), StoreGate::GATE_COMPLIANCE_PENDING);
        EXPECT_EQ(tt->login_requests, 2);
    }
}

// Codes fall into two blocked states. The minor codes hide the log-in button, as another log-in
// would not help; the rest leave it for a retry. 4242 stands for a code with no case of its own
// and ends as "not_playable", like 1000 and 1001.
TEST_F(Gate, EachComplianceCodeGivesItsState) {
    struct Case {
        int code;
        int state;
        const char* reason;
    };
    const Case cases[] = {
        {1030, StoreGate::GATE_MINOR_BLOCKED, "minor_time"}, {1050, StoreGate::GATE_MINOR_BLOCKED, "minor_exhausted"},
        {1100, StoreGate::GATE_MINOR_BLOCKED, "age_restrict"}, {9002, StoreGate::GATE_BLOCKED, "unverified"},
        {1200, StoreGate::GATE_BLOCKED, "sdk_error"},         {1000, StoreGate::GATE_BLOCKED, "not_playable"},
        {1001, StoreGate::GATE_BLOCKED, "not_playable"},      {4242, StoreGate::GATE_BLOCKED, "not_playable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The rules' state is shared by the trees of all rounds, so the last round's reason would
        // otherwise still be there.
        anti_addiction::reset_state();
        eng::SceneTree local;
        local.add_shared_node(std::make_unique<FakeStorePlugin>(answers({200}, {c.code})));
        local.add_shared_node(std::make_unique<TapTapSDK>());
        auto* m = local.root()->make_child<Menu>();
        m->gate._boot_taptap();
        // One step brings the log-in answer, the next one the verdict.
        local.step(1.0 / 60.0);
        local.step(1.0 / 60.0);
        EXPECT_EQ(m->gate.state(), c.state);
        EXPECT_EQ(anti_addiction::block_reason(), c.reason);
        EXPECT_EQ(m->view.message, anti_addiction::block_text());
        EXPECT_EQ(m->view.login_visible, c.state != StoreGate::GATE_MINOR_BLOCKED);
        EXPECT_TRUE(m->view.quit_visible);
        EXPECT_TRUE(m->view.shown);
        EXPECT_FALSE(m->gate._ensure_can_play());
        EXPECT_EQ(m->view.dialogs.back(), anti_addiction::block_text());
    }
}

TEST_F(Gate, NoVerdictWithinTenSecondsBlocks) {
    FakeStoreScript s;
    // In manual mode nothing is answered until the test calls answer_login or answer_compliance,
    // so the verdict can be held back.
    s.manual = true;
    start(s);
    plugin->answer_login(200);
    EXPECT_EQ(state(), StoreGate::GATE_COMPLIANCE_PENDING);
    // 599 frames are 9.98 s and the two after them reach 10.02 s. A frame of room on each side
    // keeps the rounding of summed 1/60 steps from deciding the result.
    frames(599);
    EXPECT_EQ(state(), StoreGate::GATE_COMPLIANCE_PENDING);
    frames(2);
    EXPECT_EQ(state(), StoreGate::GATE_BLOCKED);
    EXPECT_EQ(view().message, "当前账号暂不可进入游戏，请检查网络后重试或联系客服。");
    EXPECT_TRUE(view().quit_visible && view().login_visible);

    plugin->answer_compliance(500);
    EXPECT_EQ(state(), StoreGate::GATE_BLOCKED) << "a verdict in the blocked state changes nothing";
}

// The block starts a 60 s cycle of new compliance requests that needs no new log-in. The first two
// answers are 1030 and the third is 500, so the gate opens on the second recheck.
TEST_F(Gate, BlockedMinorIsRecheckedEveryMinuteUntilPlayable) {
    start(answers({200}, {1030, 1030, 500}));
    frames(2);
    ASSERT_EQ(state(), StoreGate::GATE_MINOR_BLOCKED);
    EXPECT_EQ(plugin->compliance_requests, 1);
    // 3595 frames are 59.9 s, just short of the recheck; the ten after them pass it at 60.1 s and
    // leave room for the answer to arrive.
    frames(60 * 60 - 5, 1.0 / 60.0);
    EXPECT_EQ(plugin->compliance_requests, 1);
    frames(10);
    EXPECT_EQ(plugin->compliance_requests, 2) << "one recheck after 60 s";
    EXPECT_EQ(state(), StoreGate::GATE_MINOR_BLOCKED);
    // Brings the total to 7205 frames, a few past the second minute, so the third request and its
    // answer both fit.
    frames(60 * 60);
    EXPECT_EQ(plugin->compliance_requests, 3);
    EXPECT_EQ(state(), StoreGate::GATE_OPEN);
    EXPECT_FALSE(view().shown);
}

TEST_F(Gate, VerdictsOutsideTheWaitingStatesAreIgnored) {
    FakeStoreScript s;
    s.manual = true;
    start(s);
    // Playable, but dropped: the gate takes verdicts only after a log-in, or during the recheck of
    // a blocked minor.
    plugin->answer_compliance(500);  // state 0
    EXPECT_EQ(state(), StoreGate::GATE_LOGIN_REQUIRED);
    EXPECT_TRUE(view().shown);
    plugin->answer_login(200);
    plugin->answer_compliance(500);
    ASSERT_EQ(state(), StoreGate::GATE_OPEN);
    // Even a blocking code does not close an open gate by itself.
    plugin->answer_compliance(9002);  // state 2
    EXPECT_EQ(state(), StoreGate::GATE_OPEN);
    EXPECT_FALSE(view().shown);
    plugin->answer_login(200);  // a later log-in brings the gate back until the next verdict
    EXPECT_EQ(state(), StoreGate::GATE_COMPLIANCE_PENDING);
    EXPECT_TRUE(view().shown);
}

TEST_F(Gate, AlreadyLoggedInAtBootBuildsNoGate) {
    plugin = tree.add_shared_node(std::make_unique<FakeStorePlugin>());
    sdk = tree.add_shared_node(std::make_unique<TapTapSDK>());
    // Both answers come before the menu exists, so the rules learn of them and the gate does not.
    plugin->answer_login(200);
    plugin->answer_compliance(500);
    menu = tree.root()->make_child<Menu>();
    menu->gate._boot_taptap();
    frames();
    EXPECT_FALSE(view().built);
    // The state keeps its starting value although play is allowed, so code that asks whether the
    // player may enter must use the guard and not the state.
    EXPECT_EQ(state(), StoreGate::GATE_LOGIN_REQUIRED);
    EXPECT_EQ(plugin->login_requests, 0);
    EXPECT_TRUE(menu->gate._ensure_can_play()) << "the guard alone decides";
    plugin->answer_login(499);
    EXPECT_FALSE(view().built) << "a failure before the gate exists is ignored";
}

TEST_F(Gate, UploadKickBringsTheGateBack) {
    plugin = tree.add_shared_node(std::make_unique<FakeStorePlugin>());
    sdk = tree.add_shared_node(std::make_unique<TapTapSDK>());
    // Stands for a kick that came while no menu was there to hear the signal. Boot takes the flag
    // and clears it, so a later boot does not show the network text again.
    sdk->upload_kick_pending = true;
    menu = tree.root()->make_child<Menu>();
    menu->gate._boot_taptap();
    EXPECT_FALSE(sdk->upload_kick_pending);
    EXPECT_EQ(view().message, StoreGate::GATE_NETWORK_TEXT);
    EXPECT_EQ(plugin->login_requests, 1);

    frames(2);
    ASSERT_EQ(state(), StoreGate::GATE_OPEN);
    // The same kick with a live menu arrives as a signal and closes even an open gate.
    sdk->cloud_upload_kick.emit();
    EXPECT_EQ(state(), StoreGate::GATE_LOGIN_REQUIRED);
    EXPECT_TRUE(view().shown);
    EXPECT_EQ(view().message, StoreGate::GATE_NETWORK_TEXT);
    EXPECT_EQ(plugin->login_requests, 1) << "the kick asks for no log-in itself";
    EXPECT_TRUE(log.contains("[MainMenu] 收到云档上传未确认踢出 → 拉起登录门"));
}

// A handler connected twice would run twice for each answer, so a second boot must leave the
// counts as they were.
TEST_F(Gate, BootingAgainConnectsEachHandlerOnce) {
    start(FakeStoreScript{});
    menu->gate._boot_taptap();
    EXPECT_EQ(sdk->login_succeeded.connection_count(), 1);
    EXPECT_EQ(sdk->anti_addiction_checked.connection_count(), 2) << "the rules and the gate";
}
