/*
 * Plays the main menu as a user would, by stepping frames of 1/60 s and clicking on visible texts.
 * A start runs from the splash through the consent question and the store gate to the home screen,
 * and from there to a saved scene, the character select or the leaderboards. Many steps are
 * counted exactly, because the splash lasts 180 frames and the fake store plug-in answers on later
 * frames. What carries over from one start to the next within a test is the user folder with its
 * consent and save files, and the process-wide game state; open() replaces the tree itself.
 */
#include <gtest/gtest.h>

#include <SDL_keycode.h>
#include <sys/stat.h>

#include <filesystem>

#include "engine/core/clock.h"
#include "engine/core/command_line.h"
#include "game/game_setup.h"
#include "game/startup/legal_consent.h"
#include "game/startup/menu_flow.h"
#include "main_menu_fixture.h"

using namespace game;

TEST_F(MainMenuTest, SplashCountsDownAndNothingGetsThroughIt) {
    open();
    ASSERT_TRUE(menu());
    EXPECT_TRUE(shows("健康忠告"));
    EXPECT_TRUE(shows("适龄提示：12+\u3000本游戏适合 12 周岁以上用户"));
    EXPECT_FALSE(shows("（请阅读，3 秒后继续）")) << "the countdown is empty until the menu's first frame";
    step();
    EXPECT_TRUE(shows("（请阅读，3 秒后继续）")) << visible();
    EXPECT_FALSE(click("开始游戏")) << "the splash covers the home screen";

    // Time runs from the step after open(): 1 + 59 = 60 frames make 1.0 s and leave 2 s to read,
    // and the next 60 make 2.0 s and leave 1.
    step(59);  // 1.0 s
    EXPECT_TRUE(shows("（请阅读，2 秒后继续）")) << visible();
    step(60);
    EXPECT_TRUE(shows("（请阅读，1 秒后继续）"));
    // Neither a key nor a tap may shorten the wait, so the splash must still be up 59 frames
    // later.
    ui->key(SDLK_ESCAPE);
    ui->tap(ui->find("健康忠告"));
    step(59);  // 179 frames: 2.983 s
    EXPECT_TRUE(menu()->splash_visible());
    step();
    EXPECT_FALSE(menu()->splash_visible()) << "closes on the first frame at which 3.0 s have passed";
}

// ---- consent ------------------------------------------------------------------

TEST_F(MainMenuTest, ConsentIsAskedOnceAndRecordedWithTheBundleVersion) {
    open();
    // 180 frames at 1/60 s are the splash's 3.0 s; the consent question appears on the frame that
    // closes it.
    step(180);
    ASSERT_TRUE(menu()->consent_visible()) << visible();
    EXPECT_TRUE(shows("隐私政策与用户协议"));
    EXPECT_FALSE(click("开始游戏")) << "the gate covers the home screen";

    ASSERT_TRUE(click("同意并继续"));
    // Checked without a step in between: the click itself closes the gate and starts the platform.
    EXPECT_FALSE(menu()->consent_visible());
    EXPECT_TRUE(log.contains("[MainMenu] 桌面环境无 TapTap 插件，跳过登录门（开发模式）"))
        << "the platform start runs in the same frame";
    auto bytes = eng::files::read_file(eng::paths::resolve(legal_consent::CONSENT_PATH));
    ASSERT_TRUE(bytes);
    eng::Var record = eng::json::parse_or_null(*bytes);
    EXPECT_EQ(record, eng::Var(eng::Dict{{"agreed", true}, {"version", "1.0.0"}}));

    // The next start goes straight from the splash to the platform start.
    open();
    // The new tree shares the user folder with the first one, so this start finds the record
    // written above.
    step(180);
    EXPECT_FALSE(menu()->consent_visible());
    EXPECT_TRUE(shows("开始游戏"));
}

TEST_F(MainMenuTest, ConsentFileDecidesWhetherTheGateComesBack) {
    struct Case {
        const char* content;
        bool asks;
    };
    // Only the last row holds a valid agreement. Its version, 0.1.0, is older than the bundle's
    // 1.0.0, and the question still does not come back.
    for (Case c : {Case{R"({"agreed":false,"version":"1.0.0"})", true}, {R"([true])", true}, {"not json", true},
                   {R"({"agreed":true,"version":"0.1.0"})", false}}) {
        SCOPED_TRACE(c.content);
        ASSERT_TRUE(eng::files::write_atomic(eng::paths::resolve(legal_consent::CONSENT_PATH), c.content));
        open();
        step(180);
        EXPECT_EQ(menu()->consent_visible(), c.asks);
    }
}

TEST_F(MainMenuTest, RefusingQuitsWithoutWritingAndNoLegalDocSkipsTheGate) {
    open();
    step(180);
    ASSERT_TRUE(click("不同意（退出游戏）"));
    EXPECT_TRUE(tree->quit_requested());
    // With nothing recorded, the next start has to ask again.
    EXPECT_FALSE(eng::files::exists(eng::paths::resolve(legal_consent::CONSENT_PATH)));

    // Without a LegalDoc node there is no text to agree to: the menu goes on to the home screen,
    // but must not record an agreement that nobody gave.
    open(std::nullopt, /*with_legal=*/false);
    step(180);
    EXPECT_FALSE(menu()->consent_visible());
    EXPECT_TRUE(shows("开始游戏"));
    EXPECT_FALSE(eng::files::exists(eng::paths::resolve(legal_consent::CONSENT_PATH)));
}

TEST_F(MainMenuTest, SummaryCutsEachTextAtThreeHundredCharacters) {
    open();
    LegalDoc* legal = legal_doc(tree.get());
    // Swaps the texts through the same entry a server answer uses, so each call needs a higher
    // version than the last; a repeated one would be refused and fail the assertion.
    auto bundle = [&](std::string agreement, std::string policy, std::string url, const char* version) {
        legal->PRIVACY_POLICY_URL = url;
        ASSERT_TRUE(legal->apply_refresh_answer(
            200, eng::json::print(eng::Dict{{"version", version}, {"user_agreement", agreement}, {"privacy_policy", policy}})));
    };
    std::string exact(300 * 3, 'x');  // 300 three-byte characters
    exact.clear();
    for (int i = 0; i < 300; ++i) exact += "协";
    // The agreement has exactly 300 characters and stays whole. The policy has 301, so it loses
    // the last one and gains the ellipsis. At three bytes a character, a cut made by bytes would
    // already stop at the hundredth.
    bundle(exact, exact + "议", "https://example.test/privacy", "2.0.0");
    std::string summary = menu()->_privacy_summary();
    EXPECT_EQ(summary, "[b]【用户协议（摘要）】[/b]\n" + exact + "\n\n\n[b]【隐私政策（摘要）】[/b]\n" + exact +
                           "……\n\n\n[color=#c9a24b]以上为摘要，点下方按钮查看全文。最新版：[url=https://example.test/privacy]"
                           "[u]https://example.test/privacy[/u][/url][/color]");

    // Missing and white-space-only texts alike leave only the pointer to the full texts.
    const std::string none = "完整内容可点击下方按钮查看。\n\n\n[color=#c9a24b]以上为摘要，点下方按钮查看全文。[/color]";
    bundle("", " \n\u3000", "", "3.0.0");
    EXPECT_EQ(menu()->_privacy_summary(), none);
    bundle("", "", "", "4.0.0");
    EXPECT_EQ(menu()->_privacy_summary(), none);
    // A blank text takes its heading with it, so the summary shows one section, not an empty
    // second one.
    bundle("协议", "\t", "", "5.0.0");
    EXPECT_EQ(menu()->_privacy_summary(), "[b]【用户协议（摘要）】[/b]\n协议\n\n\n[color=#c9a24b]以上为摘要，点下方按钮查看全文。[/color]");
}

TEST_F(MainMenuTest, LinksOpenTheBrowserOrAnOverlayThatCoversUntilClosed) {
    open();
    step(180);
    ASSERT_TRUE(menu()->consent_visible());
    // The handler takes both kinds of link: a web address goes to the browser, which the fixture's
    // hook replaces with a list, and the title of a text opens the overlay.
    menu()->_on_legal_meta("https://example.test/privacy");
    EXPECT_EQ(opened_urls, std::vector<std::string>{"https://example.test/privacy"});

    menu()->_on_legal_meta("适龄提示说明");
    step();
    EXPECT_TRUE(shows("适龄提示说明"));
    EXPECT_TRUE(ui->find_by_text("适龄提示：12+", false)) << "the overlay shows the age-rating text";
    EXPECT_FALSE(click("同意并继续")) << "the overlay covers the gate";

    EXPECT_FALSE(click("《用户协议》全文")) << "the overlay is on top";
    ASSERT_TRUE(click("关 闭"));
    step();
    EXPECT_FALSE(shows("适龄提示说明"));
    EXPECT_TRUE(menu()->consent_visible()) << "closing removes only the overlay";
    // Clicking a button of the gate also proves that the closed overlay no longer catches input.
    ASSERT_TRUE(click("《隐私政策》全文"));
    step();
    EXPECT_TRUE(shows("隐私政策"));
    EXPECT_TRUE(ui->find_by_text("《夜巡手札》隐私政策", false));
}

// ---- store gate on screen ----------------------------------------------------------

TEST_F(MainMenuTest, StoreGateCoversTheMenuUntilLoginAndVerdict) {
    // open_past_splash() has already written the consent, so the 180 frames end at the store gate
    // and not at the consent question.
    open_past_splash(FakeStoreScript{});
    EXPECT_TRUE(shows("需要登录"));
    EXPECT_TRUE(shows("登录 TapTap 账号后即可开始游戏。云存档依赖账号，未登录无法读取或保存进度。"));
    EXPECT_TRUE(shows("TapTapLoginBtn"));
    EXPECT_EQ(ui->find_all_by_text("退出游戏").size(), 1u) << "the gate's quit button is hidden; only the home's shows";
    EXPECT_FALSE(click("开始游戏")) << "the gate covers the home screen";

    step();  // log-in answer
    EXPECT_TRUE(shows("正在进行实名与防沉迷校验，请稍候…")) << visible();
    step();  // verdict
    EXPECT_FALSE(shows("需要登录"));
    // The login alone does not open the gate; it stays shut for one more frame until the
    // compliance verdict is in.
    EXPECT_EQ(menu()->gate().state(), StoreGate::GATE_OPEN);
    ASSERT_TRUE(click("开始游戏"));
    step();
    EXPECT_TRUE(select()->is_visible_in_tree());
}

TEST_F(MainMenuTest, CancelledLoginAndBlockedMinorShowTheirTexts) {
    FakeStoreScript script;
    // The codes are used up in order: the first login is cancelled with 499, and the retry
    // succeeds with 200. The verdict 1030 then blocks the player as a minor.
    script.login_codes = {499, 200};
    script.compliance_codes = {1030};
    open_past_splash(script);
    step();
    EXPECT_TRUE(shows("已取消登录。请点击下方按钮重新登录 TapTap，登录后才能开始游戏。")) << visible();
    ASSERT_TRUE(click("TapTapLoginBtn"));
    // One frame for the second login's answer and one for the verdict that follows it.
    step(2);
    EXPECT_EQ(menu()->gate().state(), StoreGate::GATE_MINOR_BLOCKED);
    EXPECT_TRUE(ui->find_by_text("根据国家相关规定，未成年人仅可在周五、周六、周日和法定节假日的 20:00–21:00 玩游戏。", false));
    EXPECT_FALSE(shows("TapTapLoginBtn")) << "a blocked minor cannot log in again, only wait or quit";
    ASSERT_TRUE(click("退出游戏"));
    EXPECT_TRUE(tree->quit_requested());
}

TEST_F(MainMenuTest, PlayGuardRefusesWithADialogWhoseOnlyWayOutIsQuit) {
    // Logged in at boot, so no gate is built, but the rules have no playable verdict.
    FakeStoreScript script;
    script.manual = true;
    // Written by hand because open_past_splash() would run the whole splash before the login could
    // be answered.
    game::legal_consent::write_consent("1.0.0");
    open(script);
    // Answered while the splash is still up, so the platform start finds the player logged in. The
    // script is manual and the compliance request gets no answer, which leaves the verdict open.
    fake->answer_login(200);
    step(180);
    EXPECT_FALSE(shows("需要登录"));
    ASSERT_TRUE(click("开始游戏"));
    step();
    EXPECT_TRUE(shows("无法进入游戏"));
    EXPECT_TRUE(shows("当前账号暂不可进入游戏，请检查网络后重试或联系客服。")) << visible();
    EXPECT_FALSE(select() && select()->is_visible_in_tree()) << "the select is neither built nor shown";
    EXPECT_FALSE(click("排行榜")) << "the dialog covers everything";
}

TEST_F(MainMenuTest, AndroidWithoutThePluginShowsOnlyTheFatalDialog) {
    // Set before the menu opens, because the start is what decides that a missing plug-in is fatal
    // on this platform.
    cloud_buffer::set_android_for_tests(true);
    open_past_splash();
    EXPECT_TRUE(shows("游戏组件缺失，请通过官方渠道重新安装游戏。"));
    EXPECT_FALSE(click("开始游戏"));
    EXPECT_FALSE(click("排行榜"));
}

// ---- home: continue, new game, leaderboards ------------------------------------------

TEST_F(MainMenuTest, ContinueOpensTheSavedSceneWithTheRunStateRestored) {
    // The fixture's data root holds only ForestCamp, so the scene named in the save needs a file
    // of its own.
    write_data("scenes/GreenCity.json", R"({"format":1,"root":{"name":"GreenCity","kind":"Node3D"}})");
    write_save(eng::Dict{{"character_id", "male_b"}, {"scene", "scenes/GreenCity"}, {"cell", ""},
                         {"app_version", "1.0.0"}, {"player", eng::Dict{{"level", 4}}}});
    open_past_splash();
    ASSERT_TRUE(shows("继续游戏"));
    ASSERT_TRUE(click("继续游戏"));
    EXPECT_TRUE(menu()->is_switching());
    // A false id makes a second run visible: if the next click restored the save again, it would
    // overwrite the marker with "male_b".
    game_state::set_character("marker");
    click("继续游戏");  // a second press during the wait does nothing
    EXPECT_EQ(game_state::get_character_id(), "marker");
    // Takes the marker out again, so that the check after the switch compares against the save's
    // character.
    game_state::set_character("male_b");
    ASSERT_TRUE(wait_for_scene_change());
    EXPECT_EQ(tree->current_scene_path(), "scenes/GreenCity");
    EXPECT_EQ(game_state::get_character_id(), "male_b");
    // The record is still pending after the switch, ready for the opened scene to take up.
    EXPECT_TRUE(game_state::has_pending_save());
}

TEST_F(MainMenuTest, OnAndroidContinueAppearsWhenTheCloudSaveLands) {
    cloud_buffer::set_android_for_tests(true);
    write_data("scenes/GreenCity.json", R"({"format":1,"root":{"name":"GreenCity","kind":"Node3D"}})");
    open_past_splash(FakeStoreScript{});
    // One frame for the login's answer and one for the verdict.
    step(2);
    ASSERT_EQ(menu()->gate().state(), StoreGate::GATE_OPEN);
    EXPECT_FALSE(shows("继续游戏")) << "nothing in memory before the download";

    // The record has to be in memory before the signal, since the signal is what makes the menu
    // look for it.
    cloud_buffer::set_memory_save(eng::Dict{{"character_id", "male_b"}, {"scene", "scenes/GreenCity"}});
    taptap_sdk(tree.get())->cloud_save_ready.emit();
    step();
    ASSERT_TRUE(click("继续游戏"));
    ASSERT_TRUE(wait_for_scene_change());
    EXPECT_EQ(tree->current_scene_path(), "scenes/GreenCity");
    EXPECT_EQ(game_state::get_character_id(), "male_b");
}

TEST_F(MainMenuTest, WithoutASaveContinueIsHiddenAndNewGameOpensTheSelect) {
    open_past_splash();
    EXPECT_FALSE(shows("继续游戏"));
    // Leftover state from an earlier run, so that the reset by the new game can be seen.
    game_state::set_character("female_c");
    ASSERT_TRUE(click("开始游戏"));
    step();
    EXPECT_TRUE(select()->is_visible_in_tree());
    EXPECT_EQ(game_state::get_character_id(), "") << "new game resets the run state";
    EXPECT_EQ(select()->selected_index(), 0) << "after the reset the first card is selected";
}

TEST_F(MainMenuTest, EachRefusedSaveNamesItsReason) {
    // Fixes "now" at 1,700,000,000, so the row saved at 1,700,001,000 lies 1000 s in the future
    // whatever the machine's clock says.
    eng::clock::set_fake_unix_time(1'700'000'000.0);
    // What stands at the save's path: a file with this text, or no file the game can open.
    enum class Stands { Text, Folder, Fifo };
    struct Case {
        std::string save;
        const char* first_line;
        Stands stands = Stands::Text;
    };
    // One row for each reason: text that does not parse, a time in the future, a newer game
    // version (1.16.0 against 1.1.0: 16 is more than 1 in the second part), and two paths that are
    // not regular files.
    const Case cases[] = {
        {"{ broken", "存档文件已损坏，无法解析，已拒绝读取。"},
        {eng::json::print(eng::Dict{{"character_id", "male_a"}, {"saved_at", 1'700'001'000.0}}),
         "检测到存档的保存时间晚于当前系统时间，该存档已被拒绝读取（视为损坏）。"},
        {eng::json::print(eng::Dict{{"character_id", "male_a"}, {"app_version", "1.16.0"}}),
         "该存档来自更高版本的游戏（1.16.0），当前版本（1.1.0）无法读取。"},
        {"", "存档文件无法打开（存档位置是一个文件夹，而不是文件），已拒绝读取。", Stands::Folder},
        {"", "存档文件无法打开（存档位置不是普通文件），已拒绝读取。", Stands::Fifo},
    };
    const std::string path = save_system::file_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first_line);
        // Clears whatever the last round left, be it a file, a folder or a FIFO; mkfifo() and
        // create_directory() need the path to be free.
        std::filesystem::remove_all(path);
        if (c.stands == Stands::Text) write_save_text(c.save);
        if (c.stands == Stands::Folder) std::filesystem::create_directory(path);
        // Opening a FIFO for reading blocks until a writer appears, so a save system that opened
        // it that way without checking the file type would hang here.
        if (c.stands == Stands::Fifo) ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        open_past_splash();
        ASSERT_TRUE(click("继续游戏"));
        step();
        EXPECT_TRUE(shows("无法读取存档"));
        auto* message = ui->find_as<eng::ui::Label>("RejectedSaveMessage");
        ASSERT_TRUE(message);
        if (c.stands == Stands::Text)
            EXPECT_EQ(message->get_text(), menu_flow::_rejected_save_message(save_system::last_load_error(), save_system::last_load_save_version()));
        EXPECT_TRUE(message->get_text().starts_with(c.first_line)) << message->get_text();
        // A refused save must not start a scene change behind the dialog.
        EXPECT_FALSE(menu()->is_switching());
        ASSERT_TRUE(click("返回主菜单"));
        step();
        EXPECT_FALSE(shows("无法读取存档"));
    }

    // "开始新游戏" behaves like the home's new game: there is a save, so the overwrite question comes.
    ASSERT_TRUE(click("继续游戏"));
    step();
    // The last round's menu is still open and its FIFO still stands at the path. Even a save that
    // cannot be read counts as one that a new game would overwrite.
    ASSERT_TRUE(click("开始新游戏"));
    step();
    EXPECT_FALSE(shows("无法读取存档"));
    EXPECT_TRUE(shows("已有存档"));
    eng::clock::use_real_clock();
}

TEST_F(MainMenuTest, AVisitReadsTheSaveOnceAndARefusedOneLogsItsLineOnce) {
    write_save(eng::Dict{{"character_id", "male_a"}, {"scene", "scenes/ForestCamp"}});
    open_past_splash();
    // The warm-up and the continue button have asked about the save; the file changes behind the menu.
    write_save_text("{ broken");
    ASSERT_TRUE(click("继续游戏"));
    EXPECT_TRUE(wait_for_scene_change()) << "the continue hands over the record this visit read";
    EXPECT_EQ(game_state::get_character_id(), "male_a");

    // The second half is a new visit, which meets the broken file from the start. Clearing the log
    // leaves only this visit's lines to count.
    game_state::reset();
    log.clear();
    open_past_splash();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(click("继续游戏"));
        step();
        ASSERT_TRUE(click("返回主菜单"));
        step();
    }
    int refusals = 0;
    // Each match adds 1. Two presses showed the dialog twice, yet the file was read and logged
    // only once.
    for (const eng::log::Line& line : log.lines()) refusals += line.text.find("存档损坏：无法解析") != std::string::npos;
    EXPECT_EQ(refusals, 1);
}

TEST_F(MainMenuTest, NewGameOverAnOldSaveKeepsTheFileUntilTheFirstSaveInPlay) {
    write_save(eng::Dict{{"character_id", "male_a"}, {"scene", "scenes/ForestCamp"}});
    // The exact bytes, so that any rewrite of the file shows at the end, even one with equal
    // content in another layout.
    std::string before = *eng::files::read_file(save_system::save_path());
    open_past_splash();
    ASSERT_TRUE(click("开始游戏"));
    step();
    ASSERT_TRUE(shows("已有存档"));
    EXPECT_TRUE(shows("开始新游戏将覆盖现有存档，确定要继续吗？"));
    ASSERT_TRUE(click("取消"));
    step();
    EXPECT_FALSE(shows("已有存档"));
    EXPECT_TRUE(shows("继续游戏"));

    ASSERT_TRUE(click("开始游戏"));
    step();
    ASSERT_TRUE(click("覆盖并新游戏"));
    step();
    ASSERT_TRUE(select()->is_visible_in_tree());
    ASSERT_TRUE(select()->selected_index() == 0);
    // Moves away from the first card, which the line above found selected, so "male_d" below can
    // only come from this choice.
    select()->_select_index(3, false);
    ASSERT_TRUE(click("StartButton"));
    ASSERT_TRUE(wait_for_scene_change());
    EXPECT_EQ(tree->current_scene_path(), "scenes/ForestCamp");
    EXPECT_EQ(game_state::get_character_id(), "male_d");
    EXPECT_FALSE(game_state::has_pending_save()) << "the first scene spawns a fresh hero";
    EXPECT_EQ(*eng::files::read_file(save_system::save_path()), before) << "the old save is untouched until play saves";
}

TEST_F(MainMenuTest, LeaderboardsListOnlyConfiguredBoards) {
    open_past_splash(FakeStoreScript{});
    // The login and the verdict take a frame each; until then the gate covers the leaderboard
    // button.
    step(2);
    ASSERT_TRUE(click("排行榜"));
    step();
    EXPECT_TRUE(shows("榜单尚未开放"));
    ASSERT_TRUE(click("关闭"));
    step();

    // Set while the menu is open: the list is built anew at each press, so the board shows up
    // without a restart.
    taptap_config::set_setting("leaderboard_level_id", "lvboard");
    ASSERT_TRUE(click("排行榜"));
    step();
    EXPECT_FALSE(shows("榜单尚未开放"));
    // This board has no id configured and stays off the list, although another one is now open.
    EXPECT_FALSE(shows("无限地牢·最高层数"));
    ASSERT_TRUE(click("玩家等级"));
    step();
    // The home screen's own button also reads "排行榜", so that text alone proves nothing. Only
    // together with a board's name would it mean that the dialog is still up.
    EXPECT_FALSE(shows("排行榜") && shows("玩家等级"));
    // The plug-in receives the configured id, not the title shown on the button.
    EXPECT_EQ(fake->calls.back(), "open_leaderboard lvboard public");
}

// ---- entry ----------------------------------------------------------------------

TEST_F(MainMenuTest, OpeningTheMenuRegistersItsNodesAndTheFakePluginFromTheCommandLine) {
    // The command line has to be in place before open_main_menu(), which registers the plug-in
    // from it. Slashes separate the codes for successive logins, so 499/200 becomes the list {499,
    // 200}.
    eng::cmdline::set(std::vector<std::string>{"--fake-store-plugin=login=499/200,compliance=500"});
    eng::SceneTree t;
    open_main_menu(t);
    t.step(FRAME);
    // The command line is process-wide, so it is emptied once the nodes exist; a later test would
    // otherwise inherit the fake plug-in.
    eng::cmdline::set(std::vector<std::string>{});
    EXPECT_TRUE(dynamic_cast<MainMenu*>(t.current_scene()));
    EXPECT_EQ(t.current_scene_path(), "scenes/MainMenu");
    auto* plugin = dynamic_cast<FakeStorePlugin*>(store_plugin(&t));
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->script.login_codes, (std::vector<int>{499, 200}));
    EXPECT_TRUE(taptap_sdk(&t) && taptap_sdk(&t)->has_plugin());
    EXPECT_TRUE(legal_doc(&t));

    // A return from play opens the same screen through its scene file.
    eng::paths::set_data_root("");
    // This tree did not come from the fixture's open(), so the scene-file support is installed
    // here before a scene is opened by its path.
    game_setup::install_scene_files(t);
    ASSERT_TRUE(t.change_scene_to_file("scenes/MainMenu"));
    t.step(FRAME);
    EXPECT_TRUE(dynamic_cast<MainMenu*>(t.current_scene()));
}
