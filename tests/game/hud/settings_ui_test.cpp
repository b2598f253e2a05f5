// The settings screen walked as a player would, through the GUI: every control reaches
// settings.cfg and shows again on the next opening, the card fits the view, the account rows
// copy only real ids, the legal texts and the consent revoke, and deleting the local data.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/audio_server.h"
#include "engine/core/config_file.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/platform/os.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/range.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/scroll_container.h"
#include "game/base/cloud_buffer.h"
#include "game/base/save_system.h"
#include "game/hud/perf_hud.h"
#include "game/hud/settings_ui.h"
#include "game/settings/settings.h"
#include "game/startup/legal_consent.h"
#include "game/startup/legal_doc.h"
#include "game/store_platform/cloud_save.h"
#include "game/store_platform/fake_store_plugin.h"
#include "game/store_platform/taptap_sdk.h"
#include "game/store_platform/time_capsule.h"
#include "hud_fixture.h"

namespace {

using game::Player;
using game::SettingsUI;
namespace settings = game::settings;

// Drives the settings screen through real presses and drags, then checks three places against each
// other: what the controls show, what the settings file holds and what the player's flags say. The
// helpers share the fixture's player and GUI driver: open toggles the screen, press and
// drag_to_end scroll a row into view before touching it, and stored reads the file afresh. A test
// that needs a certain starting state writes files or adds shared nodes before it opens the
// screen, since the screen is filled on opening.
class SettingsScreen : public testing_support::HudTest {
protected:
    // Looked up through p at each call and not kept, because one test replaces the player and with
    // it the screen.
    SettingsUI* screen() const { return dynamic_cast<SettingsUI*>(p->_screen(&game::Player::_settings_ui)); }

    void open() {
        // This is a toggle, so the screen has to be closed when open is called. Tests that open it
        // more than once close it in between, or the second call would shut it and the assertions
        // below would fail.
        p->toggle_settings();
        ui->step();
        ASSERT_TRUE(p->_settings_open);
        ASSERT_TRUE(screen()->is_visible());
    }
    /// Scrolls a row of the card into view and clicks it.
    void press(eng::ui::Control* c) {
        ASSERT_NE(c, nullptr);
        // The click lands at the control's place in the view, so a row outside the visible part of
        // the card has to be scrolled in first, and the step lets the new scroll position take
        // effect.
        screen()->scroll()->ensure_control_visible(c);
        ui->step();
        ASSERT_TRUE(ui->click(c)) << c->name();
        ui->step();
    }
    void press(std::string_view text) { press(ui->find_by_text(text)); }
    /// Drags a slider's knob past one end of its track.
    void drag_to_end(eng::ui::HSlider* slider, bool right) {
        screen()->scroll()->ensure_control_visible(slider);
        ui->step();
        // The knob's centre is the ratio times the track's width. An offset slider of -300 to 300
        // standing at 0 has ratio 0.5, so the press lands in the middle. The drag of 1500 px
        // overshoots the track from wherever the knob stands, so the value ends on a limit.
        const glm::vec2 from = slider->get_global_position() + glm::vec2(float(slider->get_as_ratio()) * slider->get_size().x, slider->get_size().y / 2);
        ui->drag_by(from, {right ? 1500.0f : -1500.0f, 0});
        ui->step();
    }
    // Reads the file from disk on each call and goes past the values held in memory, so a match
    // proves that the setting was really written. A file that does not load fails the expectation.
    eng::Var stored(std::string_view key) const {
        eng::ConfigFile cfg;
        EXPECT_TRUE(cfg.load(eng::paths::resolve(settings::SETTINGS_PATH)));
        return cfg.get_value(settings::SECTION, key);
    }
    // The label may not exist yet when no toast has been shown; that reads as an empty text.
    std::string toast() const { return p->_toast_label ? p->_toast_label->get_text() : ""; }
};

TEST_F(SettingsScreen, EveryControlReachesTheFileAtOnceAndShowsAgainOnTheNextOpening) {
    open();
    // The same pointer is used after the screen is closed and opened again further down: closing
    // hides the screen and does not free it.
    SettingsUI* s = screen();
    // The defaults first.
    EXPECT_EQ(s->music_value()->get_text(), "80%");
    EXPECT_EQ(s->offset_x_value()->get_text(), "0 px");
    EXPECT_TRUE(s->camera_button(settings::CAMERA_FIXED)->is_pressed());
    EXPECT_TRUE(s->quality_button(settings::QUALITY_BALANCED)->is_pressed());
    EXPECT_TRUE(s->obstacle_fade_switch()->is_pressed());
    EXPECT_FALSE(s->occlusion_zoom_switch()->is_pressed());
    EXPECT_FALSE(std::filesystem::exists(eng::paths::resolve(settings::SETTINGS_PATH))) << "opening writes nothing";

    drag_to_end(s->music_slider(), false);
    EXPECT_EQ(s->music_value()->get_text(), "0%");
    const int music_bus = eng::audio_server().get_bus_index(settings::BUS_MUSIC);
    ASSERT_GE(music_bus, 0);
    EXPECT_TRUE(eng::audio_server().is_bus_mute(music_bus)) << "a volume of 0 mutes its bus at once";
    EXPECT_DOUBLE_EQ(stored("music_volume").as_real(), 0.0);

    // The slider counts in percent and the file in fractions: 37 here shows as 37% and is stored
    // as 0.37.
    s->sfx_slider()->set_value(37);  // one step of a drag
    EXPECT_EQ(s->sfx_value()->get_text(), "37%");
    drag_to_end(s->offset_x_slider(), false);
    drag_to_end(s->offset_y_slider(), true);
    EXPECT_EQ(s->offset_x_value()->get_text(), "-300 px");
    EXPECT_EQ(s->offset_y_value()->get_text(), "300 px");
    press(s->camera_button(settings::CAMERA_FOLLOW));
    press(s->camera_button(settings::CAMERA_FOLLOW));
    EXPECT_TRUE(s->camera_button(settings::CAMERA_FOLLOW)->is_pressed()) << "a second press keeps the choice";
    // Power is pressed and read back before high is chosen, so the file is seen to follow each
    // press and not only the last one.
    press(s->quality_button(settings::QUALITY_POWER));
    EXPECT_EQ(stored("quality").as_real(), settings::QUALITY_POWER);
    press(s->quality_button(settings::QUALITY_HIGH));
    EXPECT_FALSE(s->quality_button(settings::QUALITY_BALANCED)->is_pressed()) << "one quality button at a time";
    press(s->occlusion_zoom_switch());
    press(s->obstacle_fade_switch());
    press(s->lock_aim_switch());
    press(s->debug_hud_switch());
    EXPECT_EQ(ui->gui().focus_owner(), nullptr) << "no control keeps the keyboard";
    EXPECT_TRUE(dynamic_cast<game::PerfHud*>(p->_perf_hud.get())->is_enabled()) << "the overlay follows its switch at once";

    struct Row {
        const char* key;
        double value;
    };
    // The figures follow from the steps above. A switch was pressed once, so it holds the opposite
    // of its default: the occlusion zoom goes from off to 1, the obstacle fade from on to 0. The
    // quality is 2 because high was pressed last.
    for (const Row& r : {Row{"music_volume", 0.0}, Row{"sfx_volume", 0.37}, Row{"action_offset_x", -300},
                         Row{"action_offset_y", 300}, Row{"camera_mode", 1}, Row{"quality", 2},
                         Row{"camera_occlusion_zoom", 1}, Row{"obstacle_fade", 0}, Row{"lock_aim", 0},
                         Row{"debug_hud", 1}}) {
        const eng::Var v = stored(r.key);
        // Switches may be stored as booleans and the rest as numbers, so a boolean is turned into
        // 1 or 0 to let one table cover both.
        EXPECT_DOUBLE_EQ(v.is_bool() ? double(v.truthy()) : v.as_real(), r.value) << r.key;
    }

    // Closing saves nothing more; a new run reads the file and the screen shows it all.
    press(ui->find_by_name("CloseButton"));
    EXPECT_FALSE(p->_settings_open);
    // Dropping the values in memory stands for a new run: what the screen shows after load_all can
    // then only have come from the file.
    settings::reset();
    settings::load_all();
    open();
    EXPECT_EQ(s->music_value()->get_text(), "0%");
    EXPECT_EQ(s->music_slider()->get_value(), 0);
    EXPECT_EQ(s->sfx_value()->get_text(), "37%");
    EXPECT_EQ(s->sfx_slider()->get_value(), 37);
    EXPECT_EQ(s->offset_x_slider()->get_value(), -300);
    EXPECT_EQ(s->offset_y_value()->get_text(), "300 px");
    EXPECT_TRUE(s->camera_button(settings::CAMERA_FOLLOW)->is_pressed());
    EXPECT_FALSE(s->camera_button(settings::CAMERA_FIXED)->is_pressed());
    EXPECT_TRUE(s->quality_button(settings::QUALITY_HIGH)->is_pressed());
    EXPECT_TRUE(s->occlusion_zoom_switch()->is_pressed());
    EXPECT_FALSE(s->obstacle_fade_switch()->is_pressed());
    EXPECT_FALSE(s->lock_aim_switch()->is_pressed());
    EXPECT_TRUE(s->debug_hud_switch()->is_pressed());
    EXPECT_EQ(s->scroll()->get_v_scroll(), 0) << "each opening starts at the top";
}

TEST_F(SettingsScreen, StoredValuesOutOfRangeShowClampedAndFillingTheControlsWritesNothing) {
    {
        // Written straight into the file, past the screen and the setters, which is how values
        // beyond a slider's range can get there at all. The volumes 1.5 and -2.0 are to show as
        // 100% and 0%, the offsets 400 and -999 as 300 and -300.
        eng::ConfigFile cfg;
        cfg.set_value(settings::SECTION, "music_volume", 1.5);
        cfg.set_value(settings::SECTION, "sfx_volume", -2.0);
        cfg.set_value(settings::SECTION, "action_offset_x", 400.0);
        cfg.set_value(settings::SECTION, "action_offset_y", -999.0);
        // An unknown quality is not moved to the nearest choice, which would be high: the screen
        // falls back to balanced, the default.
        cfg.set_value(settings::SECTION, "quality", 7);
        ASSERT_TRUE(cfg.save(eng::paths::resolve(settings::SETTINGS_PATH)));
    }
    // Taken before the load and the opening, so a write by either would show. Setting a slider
    // normally stores its value at once, as the 37% step in the test above does, so the screen has
    // to keep its own filling of the controls apart from a player's change.
    const auto before = std::filesystem::last_write_time(eng::paths::resolve(settings::SETTINGS_PATH));
    settings::reset();
    settings::load_all();
    open();
    SettingsUI* s = screen();
    EXPECT_EQ(s->music_value()->get_text(), "100%");
    EXPECT_EQ(s->sfx_value()->get_text(), "0%");
    EXPECT_EQ(s->offset_x_value()->get_text(), "300 px");
    EXPECT_EQ(s->offset_y_value()->get_text(), "-300 px");
    EXPECT_TRUE(s->quality_button(settings::QUALITY_BALANCED)->is_pressed());
    EXPECT_EQ(std::filesystem::last_write_time(eng::paths::resolve(settings::SETTINGS_PATH)), before);
    EXPECT_DOUBLE_EQ(stored("music_volume").as_real(), 1.5) << "showing a clamped value does not store it";
}

TEST_F(SettingsScreen, TheCardFitsTheViewAndTheRowsKeepClearOfTheScrollBar) {
    struct Case {
        glm::vec2 view;
        float max_h;
        float min_h;
    };
    // Equal limits pin the height exactly. The figures fit the view's height less 160, but no less
    // than 160: 720 gives 560, 420 gives 260, and 300 would give 140 but is held at 160.
    for (const Case& c : {Case{{1280, 720}, 560, 560}, Case{{1280, 420}, 260, 260}, Case{{1280, 300}, 160, 160}}) {
        SCOPED_TRACE(c.view.y);
        ui->gui().set_viewport_size(c.view);
        open();
        SettingsUI* s = screen();
        // Opening has already stepped once; two more steps let the card's size settle before it is
        // measured.
        ui->step(2);
        const float h = s->scroll()->get_size().y;
        EXPECT_LE(h, c.max_h);
        EXPECT_GE(h, c.min_h);
        EXPECT_TRUE(s->scroll()->is_v_bar_visible()) << "the settings are longer than any of these views";
        EXPECT_FLOAT_EQ(s->card()->get_size().x, SettingsUI::CARD_WIDTH);
        // Every row ends left of the bar.
        const float bar_left = s->scroll()->get_global_rect().end().x - SettingsUI::SCROLLBAR_W;
        EXPECT_LE(s->music_slider()->get_global_rect().end().x, bar_left);
        EXPECT_LE(s->music_value()->get_global_rect().end().x, bar_left);
        EXPECT_LE(s->user_id_copy()->get_global_rect().end().x, bar_left);
        // Closed at the end of each pass because open toggles: the next pass must find the screen
        // shut.
        p->set_settings_open(false);
    }
    // A narrow phone view: the card shrinks with its margins, never below its least width.
    ui->gui().set_viewport_size({400, 720});
    ui->step();
    // The screen is closed by now, yet its card still follows the size of the view. A view 400
    // wide leaves 400 less both side margins; at 200 the least width takes over.
    EXPECT_FLOAT_EQ(screen()->card()->get_custom_minimum_size().x, 400 - 2 * SettingsUI::CARD_MARGIN_H);
    ui->gui().set_viewport_size({200, 720});
    ui->step();
    EXPECT_FLOAT_EQ(screen()->card()->get_custom_minimum_size().x, SettingsUI::CARD_MIN_W);
}

TEST_F(SettingsScreen, MovedActionPanelStaysVisibleBeneathTheOpenScreenWithoutTakingInput) {
    // Taken before the screen opens, as the position to compare with once the offsets have moved
    // the panel.
    const glm::vec2 home = actions()->get_position();
    open();
    SettingsUI* s = screen();
    s->offset_x_slider()->set_value(-220);
    s->offset_y_slider()->set_value(-150);
    ui->step(2);
    EXPECT_EQ(s->offset_x_value()->get_text(), "-220 px");
    EXPECT_TRUE(actions()->is_visible());
    EXPECT_NE(actions()->get_position(), home) << "the panel moved at once";
    EXPECT_NE(actions()->mouse_filter, eng::ui::MouseFilter::Stop) << "presses go to the screen, not the panel";
    // Seen through the screen's dimming, never over one of its controls.
    EXPECT_EQ(actions()->get_index() + 1, s->get_index()) << "drawn just beneath the screen";
    p->set_settings_open(false);
    ui->step(2);
    // Closing has to give the panel its input back, or the action buttons would stay dead after a
    // visit to the settings.
    EXPECT_EQ(actions()->mouse_filter, eng::ui::MouseFilter::Stop);
}

TEST_F(SettingsScreen, CopyButtonsCopyRealIdsOnlyAndALogInRefreshesTheUserId) {
    auto* clipboard = &ui->gui();
    // A text that no copy would produce: if it is still there after the presses, the hook was not
    // called, not even with an empty string.
    std::string copied = "untouched";
    clipboard->set_clipboard = [&copied](const std::string& t) { copied = t; };
    open();
    SettingsUI* s = screen();
    EXPECT_EQ(s->user_id_value()->get_text(), SettingsUI::NOT_LOGGED_IN);
    EXPECT_EQ(s->save_uuid_value()->get_text(), SettingsUI::NOT_UPLOADED);
    // Neither id exists yet and the rows show placeholder texts. A press must copy nothing, and
    // the caption must not claim that it did.
    press(s->user_id_copy());
    press(s->save_uuid_copy());
    EXPECT_EQ(copied, "untouched");
    EXPECT_EQ(s->user_id_copy()->get_text(), SettingsUI::COPY_TEXT);

    game::cloud_save::set_save_uuid("5f0c-archive-77");
    // Closed and opened again so that the row is filled anew with the id just set.
    p->set_settings_open(false);
    open();
    EXPECT_EQ(s->save_uuid_value()->get_text(), "5f0c-archive-77");
    press(s->save_uuid_copy());
    EXPECT_EQ(copied, "5f0c-archive-77");
    EXPECT_EQ(s->save_uuid_copy()->get_text(), SettingsUI::COPIED_TEXT);
    // The two waits bracket the moment the caption turns back: it still stands after 1.1 s and is
    // gone by 1.3 s.
    run_for(1.1);
    EXPECT_EQ(s->save_uuid_copy()->get_text(), SettingsUI::COPIED_TEXT);
    run_for(0.2);
    EXPECT_EQ(s->save_uuid_copy()->get_text(), SettingsUI::COPY_TEXT);
}

TEST_F(SettingsScreen, ALogInWhileTheScreenIsOpenShowsTheAccountId) {
    // The facade must be there when the screen is built, as at a real start.
    p->queue_free();
    // Lets the queued free finish, so the old player and its screen are gone before the new one is
    // spawned.
    step();
    tree.add_shared_node(std::make_unique<game::FakeStorePlugin>());
    auto* sdk = tree.add_shared_node(std::make_unique<game::TapTapSDK>());
    step();
    // Written to the fixture's own pointer, so that open, press and screen work on the new player
    // from here on.
    p = spawn("male_a");
    step();
    open();
    EXPECT_EQ(screen()->user_id_value()->get_text(), SettingsUI::NOT_LOGGED_IN);
    sdk->login();
    // The screen stays open throughout: the id has to reach the row by itself, without the
    // reopening that the save id gets in the test above.
    step(2);
    ASSERT_TRUE(sdk->is_logged_in());
    EXPECT_EQ(screen()->user_id_value()->get_text(), "fake-open-id");
    std::string copied;
    ui->gui().set_clipboard = [&copied](const std::string& t) { copied = t; };
    press(screen()->user_id_copy());
    EXPECT_EQ(copied, "fake-open-id");
}

TEST_F(SettingsScreen, TheLegalButtonsOpenTheirTextsOneOverlayPerPress) {
    auto* legal = tree.add_shared_node(std::make_unique<game::LegalDoc>());
    legal->PRIVACY_POLICY_URL = "https://example.invalid/privacy";
    std::vector<std::string> opened;
    // Catches the address in a list in place of starting a browser. The hook belongs to the engine
    // and not to this test, so it is taken out again at the end, before the list it refers to goes
    // out of scope.
    eng::os::set_open_url_hook([&opened](const std::string& url) { opened.push_back(url); });
    open();
    struct Case {
        const char* button;
        std::string text;
        bool browser;
    };
    // Only the privacy policy is expected to offer the browser button, having been given a web
    // address above; the other two show their text alone.
    for (const Case& c : {Case{"用户协议", legal->user_agreement(), false}, Case{"隐私政策", legal->privacy_policy(), true},
                          Case{"适龄提示说明", legal->age_rating_desc(), false}}) {
        SCOPED_TRACE(c.button);
        ASSERT_FALSE(c.text.empty()) << "the shipped bundle has every text";
        eng::ui::Control* button = ui->find_by_text(c.button);
        press(button);
        auto* overlay = ui->find_as<eng::ui::ModalDialog>("LegalTextPanel");
        ASSERT_NE(overlay, nullptr);
        auto* body = dynamic_cast<eng::ui::RichTextLabel*>(overlay->find_child("Body", true));
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->get_text(), c.text);
        EXPECT_EQ(ui->shows(SettingsUI::BROWSER_TEXT), c.browser);
        if (c.browser) {
            ASSERT_TRUE(ui->click(SettingsUI::BROWSER_TEXT));
            // The whole list is compared, so one press has to open the address exactly once.
            EXPECT_EQ(opened, std::vector<std::string>{"https://example.invalid/privacy"});
        }
        EXPECT_FALSE(ui->click(button)) << "the overlay stops presses to the screen below";
        ASSERT_TRUE(ui->click("关闭"));
        ui->step();
        EXPECT_FALSE(ui->shows("LegalTextPanel"));
        EXPECT_TRUE(screen()->is_visible());
    }
    // Two presses, two overlays, the later on top.
    screen()->_open_legal("用户协议");
    screen()->_open_legal("隐私政策");
    ui->step();
    int overlays = 0;
    // Counted by the start of the name, so a suffix given to the second overlay to tell it from
    // its sibling does not matter.
    for (eng::Node* child : screen()->children()) overlays += child->name().starts_with("LegalTextPanel");
    EXPECT_EQ(overlays, 2);
    EXPECT_TRUE(ui->shows(SettingsUI::BROWSER_TEXT));
    eng::os::set_open_url_hook({});
}

TEST_F(SettingsScreen, WithoutTheLegalDocumentsTheOverlaySaysSoAndOffersNoBrowser) {
    // This test adds no LegalDoc to the tree before opening, unlike the one above.
    open();
    press("隐私政策");
    auto* body = dynamic_cast<eng::ui::RichTextLabel*>(ui->find("LegalTextPanel")->find_child("Body", true));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->get_text(), SettingsUI::LEGAL_MISSING);
    EXPECT_FALSE(ui->shows(SettingsUI::BROWSER_TEXT));
}

TEST_F(SettingsScreen, RevokingConsentRemovesTheRecordAndChangesNothingElse) {
    ASSERT_TRUE(game::legal_consent::write_consent("1.0.0"));
    ASSERT_TRUE(p->save_now());
    const std::string save = game::save_system::save_path();
    // The time is compared again at the end, which shows that the save was neither rewritten nor
    // removed: reading the time of a file that is gone would throw.
    const auto saved_at = std::filesystem::last_write_time(save);
    open();
    press("撤回同意（隐私政策）");
    EXPECT_FALSE(game::legal_consent::_consent_agreed());
    EXPECT_FALSE(std::filesystem::exists(eng::paths::resolve(game::legal_consent::CONSENT_PATH)));
    EXPECT_TRUE(ui->shows(SettingsUI::REVOKED_TITLE));
    auto* body = dynamic_cast<eng::ui::RichTextLabel*>(ui->find("LegalTextPanel")->find_child("Body", true));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->get_text(), SettingsUI::REVOKED_TEXT);
    ui->click("关闭");
    // A few steps give a change of scene, if the revoke had asked for one, time to happen before
    // the checks.
    step(3);
    EXPECT_TRUE(p->_settings_open) << "the game goes on as it was";
    EXPECT_EQ(tree.current_scene_path(), WORLD_SCENE);
    EXPECT_EQ(std::filesystem::last_write_time(save), saved_at);
    // Revoked twice (no record left): the overlay all the same.
    press("撤回同意（隐私政策）");
    EXPECT_TRUE(ui->shows(SettingsUI::REVOKED_TITLE));
}

TEST_F(SettingsScreen, DeletingTheDataAsksFirstThenLeavesForTheMenuWithNothingWrittenBack) {
    // Both are set before the save is made, after which the buffer is expected to hold the copy in
    // memory that the deletion has to clear.
    game::cloud_buffer::set_android_for_tests(true);
    game::cloud_buffer::set_download_done(true);  // as after the log-in's listing
    // The phone's upload copy (a whole record) and the files that would send it again.
    const std::vector<std::string> cloud_files{eng::paths::resolve("user://_cloud_up_yexun_save.json"),
                                               eng::paths::resolve(game::cloud_save::PENDING_FILE),
                                               eng::paths::resolve(game::cloud_save::OFFLINE_QUEUE_FILE)};
    for (const std::string& f : cloud_files) ASSERT_TRUE(eng::files::write_atomic(f, "{\"gold\":777}"));
    p->gold = 777;
    game::time_capsule::put("iron_sword", eng::Dict(), 1);
    ASSERT_TRUE(p->save_now());
    const std::string save = game::save_system::save_path();
    const std::string capsule = eng::paths::resolve(game::time_capsule::DEFAULT_PATH);
    // Each thing to be deleted is first shown to be there, so that its absence later means
    // something.
    ASSERT_TRUE(std::filesystem::exists(save));
    ASSERT_TRUE(std::filesystem::exists(capsule));
    ASSERT_TRUE(game::cloud_buffer::has_memory_save());
    ASSERT_TRUE(game::legal_consent::write_consent("1.0.0"));
    // Opening the screen writes no settings file, so this change creates the one that must outlive
    // the deletion.
    settings::set_lock_aim(false);

    open();
    press("删除我的数据");
    auto* dialog = ui->find_as<eng::ui::ModalDialog>("DeleteDataDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(ui->shows(SettingsUI::DELETE_TEXT));
    ASSERT_TRUE(ui->click(SettingsUI::DELETE_CANCEL));
    ui->step();
    EXPECT_FALSE(ui->shows("DeleteDataDialog"));
    EXPECT_TRUE(std::filesystem::exists(save)) << "cancelling removes nothing";

    press("删除我的数据");
    eng::log::Capture log;
    ASSERT_TRUE(ui->click(SettingsUI::DELETE_CONFIRM));
    // Read before any step: the change of scene frees the player, and toast reads through p.
    EXPECT_EQ(toast(), SettingsUI::DELETED_TOAST);
    EXPECT_FALSE(std::filesystem::exists(save));
    EXPECT_FALSE(std::filesystem::exists(capsule));
    EXPECT_FALSE(game::cloud_buffer::has_memory_save()) << "the phone's copy for the cloud goes too";
    for (const std::string& f : cloud_files) EXPECT_FALSE(std::filesystem::exists(f)) << f;
    EXPECT_TRUE(game::cloud_buffer::get_memory_capsule().empty());
    // A reference that turns false once the node is gone. After the steps below the plain pointer
    // p must not be used any more.
    const eng::NodeRef<Player> body(p);
    step(2);
    EXPECT_EQ(tree.current_scene_path(), Player::MAIN_MENU_SCENE);
    EXPECT_FALSE(body) << "the run in memory is gone with its scene";
    EXPECT_EQ(game::time_capsule::used_count(), 0);
    // Checked a second time after the scene has changed, to catch a save made by the player on its
    // way out, which would bring the 777 gold back.
    EXPECT_FALSE(std::filesystem::exists(save)) << "nothing wrote the save back";
    EXPECT_FALSE(std::filesystem::exists(capsule));
    // What the deletion leaves alone.
    EXPECT_TRUE(game::legal_consent::_consent_agreed());
    EXPECT_TRUE(std::filesystem::exists(eng::paths::resolve(settings::SETTINGS_PATH)));
}

TEST_F(SettingsScreen, DeletingWithNoFilesLeftOnlyTellsSo) {
    // Nothing is saved first here: missing files count as deleted, so the same toast and the same
    // way to the menu follow.
    open();
    press("删除我的数据");
    ASSERT_TRUE(ui->click(SettingsUI::DELETE_CONFIRM));
    EXPECT_EQ(toast(), SettingsUI::DELETED_TOAST);
    step(2);
    EXPECT_EQ(tree.current_scene_path(), Player::MAIN_MENU_SCENE);
}

TEST_F(SettingsScreen, TheUpdateNoticeReplacesTheScreenAndTheGuideOpensAboveIt) {
    // A plain control put in the player's slot for the notice, enough to see whether it is shown.
    eng::ui::Control* notice = stand_in_screen(&Player::_announce_ui, "AnnouncementStandIn");
    open();
    ASSERT_TRUE(ui->click("操作说明"));
    ui->step();
    EXPECT_TRUE(p->operation_guide_open());
    EXPECT_TRUE(p->_settings_open) << "the guide is no screen: settings stay beneath";
    p->close_operation_guide();
    run_for(0.3);
    // The notice, unlike the guide, counts as one of the player's screens, and only one of those
    // is open at a time. Both the flag and the visibility of the settings have to fall.
    ASSERT_TRUE(ui->click("更新公告"));
    ui->step();
    EXPECT_TRUE(notice->is_visible());
    EXPECT_FALSE(p->_settings_open);
    EXPECT_FALSE(screen()->is_visible());
}

}  // namespace
