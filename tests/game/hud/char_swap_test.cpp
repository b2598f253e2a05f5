// The character swap from the settings screen, walked through the GUI: the popup's count and
// buttons, the one top-up through each ending of the rewarded ad (with the fake store
// plug-in), the VIP and the minor, the selection's cards and details, and the exchange.

#include <gtest/gtest.h>

#include "engine/core/files.h"
#include "engine/core/format.h"
#include "engine/core/json.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/scroll_container.h"
#include "game/base/character_catalog.h"
#include "game/base/save_system.h"
#include "game/combat/skill_db.h"
#include "game/hud/char_swap.h"
#include "game/hud/settings_ui.h"
#include "game/items/item_db.h"
#include "game/store_platform/anti_addiction.h"
#include "game/store_platform/fake_store_plugin.h"
#include "game/store_platform/taptap_config.h"
#include "hud_fixture.h"

namespace {

using game::CharSwapPopup;
using game::CharSwapSelect;
using game::Player;
using game::SettingsUI;
namespace char_swap = game::char_swap;
namespace catalog = game::character_catalog;

// Fixture whose tests start with male_a as the hero in play. The helpers look the popup and the
// selection up through `p` on every call, so they still find the right screen after respawn() has
// put a new hero there. Their ASSERT checks end only the helper itself: a failed opening is
// reported, but the test that called it runs on.
class CharSwap : public testing_support::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        respawn("male_a");
    }
    // popup() and select() go straight through this pointer, so the settings screen must exist
    // before either is used.
    SettingsUI* screen() const { return dynamic_cast<SettingsUI*>(p->_screen(&game::Player::_settings_ui)); }
    CharSwapPopup* popup() const { return screen()->swap_popup(); }
    CharSwapSelect* select() const { return screen()->swap_select(); }
    // Empty while the player has no toast label yet, so a test can compare it without checking for
    // the label first.
    std::string toast() const { return p->_toast_label ? p->_toast_label->get_text() : ""; }

    /// A new hero in place of the fixture's (after a plug-in was added: the body meets it at its start).
    void respawn(const std::string& id = "male_a") {
        // The old hero is stepped out before the new one is spawned. Everything reached through
        // the old `p`, its screens included, must not be used after this call.
        p->queue_free();
        step();
        p = spawn(id);
        step();
    }
    /// Opens the settings and the swap popup through the GUI.
    void open_popup() {
        p->set_settings_open(true);
        ui->step();
        eng::ui::Control* button = ui->find_by_text("更换角色");
        ASSERT_NE(button, nullptr);
        // The row may lie below the visible part of the settings list, where a click would not
        // reach it; the step after the scroll puts the button in its new place first.
        screen()->scroll()->ensure_control_visible(button);
        ui->step();
        ASSERT_TRUE(ui->click(button));
        ui->step();
        ASSERT_NE(popup(), nullptr);
        ASSERT_TRUE(popup()->is_visible());
    }
    // Needs at least one swap left: at zero the popup's confirm button is disabled and no
    // selection is opened.
    void open_select() {
        open_popup();
        ASSERT_TRUE(ui->click(popup()->confirm_button()));
        ui->step();
        ASSERT_NE(select(), nullptr);
        ASSERT_TRUE(select()->is_visible());
    }
    // Position of a hero in the selection's own list. An id that is not in it gives ids().size(),
    // one past the last card, not -1.
    int index_of(const std::string& id) const {
        const auto& ids = select()->ids();
        return int(std::find(ids.begin(), ids.end(), id) - ids.begin());
    }
    /// Taps a hero card, scrolled into view first.
    void tap_card(const std::string& id) {
        eng::ui::Control* card = select()->hero_card(index_of(id));
        ASSERT_NE(card, nullptr) << id;
        select()->grid_scroll()->ensure_control_visible(card);
        ui->step();
        ASSERT_TRUE(ui->tap(card)) << id;
        ui->step();
    }
    // Reads the count from the save file, not from the player, so it proves that a change was
    // written. The default of -1 tells a missing value apart from a saved 0, which the exchange
    // test expects.
    int64_t saved_swaps_left() const {
        const auto text = eng::files::read_file(game::save_system::save_path());
        const eng::Dict record = text ? eng::json::parse_or_null(*text).as_dict() : eng::Dict();
        return eng::whole(eng::dict_of(record, "player"), "char_swap_left", -1);
    }
};

// The three inputs act separately: the count decides the confirm button, the used flag hides the
// ad button, and a running ad disables that button and changes its text.
TEST_F(CharSwap, ThePopupShowsTheSwapsLeftAndWhatItsButtonsCanDo) {
    open_popup();
    EXPECT_EQ(popup()->count_label()->get_text(), "剩余可交换次数：1");
    struct Case {
        int64_t left;
        bool used;
        bool loading;
        const char* count;
        bool ad_shown;
        bool ad_disabled;
        const char* ad_text;
        bool confirm_disabled;
        const char* confirm_text;
    };
    for (const Case& c : {
             // With 3 swaps and the top-up used, the ad button is gone but the exchange stays
             // open. A count of -2 is shown as it is and closes the exchange just as 0 does.
             Case{1, false, false, "剩余可交换次数：1", true, false, "看广告补充 1 次", false, "交换角色"},
             Case{0, false, false, "剩余可交换次数：0", true, false, "看广告补充 1 次", true, "交换次数不足"},
             Case{0, false, true, "剩余可交换次数：0", true, true, "广告加载中…", true, "交换次数不足"},
             Case{3, true, false, "剩余可交换次数：3", false, false, "看广告补充 1 次", false, "交换角色"},
             Case{-2, true, false, "剩余可交换次数：-2", false, false, "看广告补充 1 次", true, "交换次数不足"},
         }) {
        SCOPED_TRACE(c.count);
        p->char_swap_left = c.left;
        p->char_swap_ad_used = c.used;
        // An ad flow named "char_swap" is what the popup takes as its own ad being under way; an
        // empty name means none.
        p->_ad_flow = c.loading ? "char_swap" : "";
        // The fields were written directly, past the code that changes them in play, so the popup
        // has to be told to read them again.
        p->_refresh_char_swap_ui();
        ui->step();
        EXPECT_EQ(popup()->count_label()->get_text(), c.count);
        EXPECT_EQ(popup()->ad_button()->is_visible(), c.ad_shown);
        EXPECT_EQ(popup()->ad_button()->is_disabled(), c.ad_disabled);
        EXPECT_EQ(popup()->ad_button()->get_text(), c.ad_text);
        EXPECT_EQ(popup()->confirm_button()->is_disabled(), c.confirm_disabled);
        EXPECT_EQ(popup()->confirm_button()->get_text(), c.confirm_text);
    }
    p->_ad_flow.clear();
    // Without swaps the way on stays shut even when pressed; "关闭" hides the popup only.
    p->char_swap_left = 0;
    p->_refresh_char_swap_ui();
    popup()->confirm_button()->press();
    EXPECT_TRUE(popup()->is_visible());
    // Still null because the selection is built at its first opening, and nothing in this test has
    // opened it.
    EXPECT_EQ(select(), nullptr);
    ASSERT_TRUE(ui->click("关闭"));
    EXPECT_FALSE(popup()->is_visible());
    EXPECT_TRUE(screen()->is_visible());
    // Reopening the settings closes the swap layers; the popup is built once and kept.
    CharSwapPopup* first = popup();
    open_popup();
    EXPECT_EQ(popup(), first);
    // The popup was left open here, so closing and reopening the settings must hide it without a
    // press on its own button.
    p->set_settings_open(false);
    p->set_settings_open(true);
    EXPECT_FALSE(popup()->is_visible());
}

// Each row gets a new hero with one swap and an unused top-up, so a granted top-up must show 1 + 1
// = 2 and each other ending must leave 1 with the button still on offer.
TEST_F(CharSwap, TheTopUpThroughEveryEndingOfTheAdAndItsRefusals) {
    // The tree owns the plug-in; `store` only borrows it, to script the ending of the next ad and
    // to read which calls were made.
    auto* store = tree.add_shared_node(std::make_unique<game::FakeStorePlugin>());
    // The placement id must be set for an ad to be asked for; it comes back as the first argument
    // of the recorded load call.
    game::taptap_config::set_setting("ad_clear_cd_space_id", "cd-space");
    using Ad = game::FakeStoreScript::Ad;
    struct Case {
        const char* what;
        Ad ad;
        bool vip;
        bool minor;
        bool loads;  // the button shows the ad loading until the ending
        double wait;
        const char* toast;
        int64_t left;
        bool used;
    };
    // The wait is game time between the click and the ending. Ad::None never answers, so that row
    // runs 15.1 seconds to let the game's own time-out end the flow, while 0.2 seconds is enough
    // for the others.
    for (const Case& c : {
             Case{"watched", Ad::Watch, false, false, true, 0.2, "已通过广告补充 1 次交换机会", 2, true},
             Case{"skipped", Ad::Skip, false, false, true, 0.2, "广告未看完，奖励未发放", 1, false},
             Case{"error", Ad::Error, false, false, true, 0.2, "广告加载失败，请稍后再试", 1, false},
             Case{"time-out", Ad::None, false, false, true, 15.1, "广告加载超时，请稍后再试", 1, false},
             Case{"VIP", Ad::Watch, true, false, false, 0.2, "VIP 特权：已直接补充 1 次交换机会", 2, true},
             Case{"minor", Ad::Watch, false, true, false, 0.2, "未成年人暂不开放广告补充", 1, false},
         }) {
        SCOPED_TRACE(c.what);
        // Clears the age check left by an earlier row. The time override stays on until after the
        // loop, which touches no other row because the minor's is the last.
        game::anti_addiction::reset_state();
        if (c.minor) {
            // A minor in the Friday evening hour, with play time left.
            game::anti_addiction::set_time_override(2026, 1, 2, 20, 10, 0);
            game::anti_addiction::_on_checked(true, true, 0);
        }
        store->script.ad = c.ad;
        // Cleared before the hero is spawned and the popup opened, so the empty list expected for
        // the VIP and the minor also covers those two steps.
        store->calls.clear();
        respawn();
        // Set after respawn(), because the flag belongs to the player object that respawn() has
        // just replaced.
        p->vip = c.vip;
        open_popup();
        ASSERT_TRUE(ui->click(popup()->ad_button()));
        // Looked at before any game time passes, while the ad is still under way; the ending
        // itself is checked after run_for().
        if (c.loads) {
            EXPECT_TRUE(popup()->ad_button()->is_disabled());
            EXPECT_EQ(popup()->ad_button()->get_text(), char_swap::AD_LOADING_TEXT);
            EXPECT_EQ(store->calls.back(), "ad_load_reward_video cd-space 补充更换角色次数 1");
        } else {
            EXPECT_TRUE(store->calls.empty()) << "no advert is asked for";
        }
        run_for(c.wait);
        EXPECT_EQ(toast(), c.toast);
        EXPECT_EQ(popup()->count_label()->get_text(), eng::format(char_swap::COUNT_FORMAT, c.left));
        // A used top-up hides the button, but the hidden button must also be back to its enabled
        // state and plain text, which the next two checks make sure of.
        EXPECT_EQ(popup()->ad_button()->is_visible(), !c.used);
        EXPECT_FALSE(popup()->ad_button()->is_disabled()) << "every ending gives the button back";
        EXPECT_EQ(popup()->ad_button()->get_text(), char_swap::AD_TEXT);
        if (c.used) {
            // Read before respawn(), so the value can only come from the save made when the top-up
            // was granted.
            EXPECT_EQ(saved_swaps_left(), c.left) << "a granted top-up is saved at once";
            // Taken once per save: still hidden after the save is read again.
            respawn();
            // The new hero starts with the top-up unused; the saved state is applied by hand so
            // that the used flag comes from the file.
            p->apply_saved_state(eng::json::parse_or_null(*eng::files::read_file(game::save_system::save_path())).as_dict());
            open_popup();
            EXPECT_FALSE(popup()->ad_button()->is_visible());
        }
        p->set_settings_open(false);
    }
    game::anti_addiction::reset_state();
    game::anti_addiction::clear_time_override();
}

// Neither the plug-in nor a placement is there at first, and the toast names the platform, so the
// plug-in is looked for before the placement. With the plug-in added, the missing placement is the
// next reason given. In both cases no ad is started and the button keeps its usual text.
TEST_F(CharSwap, WithoutThePlugInOrAPlacementTheAdButtonOnlyExplains) {
    open_popup();
    ASSERT_TRUE(ui->click(popup()->ad_button()));
    EXPECT_EQ(toast(), "广告功能仅安卓端可用");
    tree.add_shared_node(std::make_unique<game::FakeStorePlugin>());
    respawn();
    open_popup();
    ASSERT_TRUE(ui->click(popup()->ad_button()));
    EXPECT_EQ(toast(), "广告推广位未配置");
    EXPECT_EQ(popup()->ad_button()->get_text(), char_swap::AD_TEXT);
}

// Walks one selection through choosing another hero, choosing the current one again, going back
// and reopening. The exchange button must be open only while the chosen card differs from the hero
// in play.
TEST_F(CharSwap, TheSelectionPreselectsTheHeroInPlayAndOnlyAnotherCanBeExchanged) {
    open_select();
    EXPECT_FALSE(popup()->is_visible()) << "the popup gives way to the selection";
    const std::vector<std::string> ids = catalog::ids();
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(select()->ids(), ids) << "every hero, in catalogue order";
    const int current = index_of("male_a");
    EXPECT_EQ(select()->selected(), current);
    // The chosen index and the way the card is drawn are checked apart, since a right index with a
    // stale highlight would mislead the player.
    EXPECT_TRUE(select()->drawn_selected(current));
    // The mark of the hero in play sits on one card only and is separate from the selection.
    for (int i = 0; i < int(ids.size()); ++i) EXPECT_EQ(select()->marked_current(i), i == current) << ids[size_t(i)];
    EXPECT_TRUE(select()->exchange_button()->is_disabled());
    EXPECT_EQ(select()->details()->get_text(), char_swap::details_text("male_a", 1));

    tap_card("male_c");
    EXPECT_EQ(select()->selected(), index_of("male_c"));
    EXPECT_TRUE(select()->drawn_selected(index_of("male_c")));
    EXPECT_FALSE(select()->drawn_selected(current));
    EXPECT_FALSE(select()->exchange_button()->is_disabled());
    // The raw text opens with bold and colour tags, so the name comes first only in the parsed
    // text.
    EXPECT_TRUE(select()->details()->get_parsed_text().starts_with(catalog::display_name("male_c")));
    tap_card("male_a");
    EXPECT_TRUE(select()->exchange_button()->is_disabled()) << "the hero in play again";
    ASSERT_TRUE(ui->click("返回"));
    ASSERT_TRUE(ui->click(popup()->confirm_button()));
    EXPECT_EQ(ui->gui().focus_owner(), nullptr) << "no control keeps the keyboard";

    // "返回" goes back to the popup, which reads the count again.
    tap_card("male_c");
    // Changed behind the popup's back while it is hidden, so the 4 can show only if going back
    // reads the player again.
    p->char_swap_left = 4;
    ASSERT_TRUE(ui->click("返回"));
    ui->step();
    EXPECT_FALSE(select()->is_visible());
    EXPECT_TRUE(popup()->is_visible());
    EXPECT_EQ(popup()->count_label()->get_text(), "剩余可交换次数：4");
    // Opening again starts over from the hero in play.
    ASSERT_TRUE(ui->click(popup()->confirm_button()));
    // male_c was still chosen when the selection was left, so finding male_a here proves that the
    // choice is reset on opening.
    EXPECT_EQ(select()->selected(), current);
}

// Spends the only swap, checks that the whole stack of screens closes and the result is saved,
// then opens everything again to see that the new hero has taken over the mark and the
// preselection.
TEST_F(CharSwap, AnExchangeClosesEverythingAndTheNextOpeningKnowsTheNewHero) {
    const int level_before = p->level;
    open_select();
    tap_card("male_c");
    ASSERT_TRUE(ui->click(select()->exchange_button()));
    ui->step();
    EXPECT_EQ(p->character_id(), "male_c");
    // The toast gives the count after the exchange: 1 - 1 = 0.
    EXPECT_EQ(toast(), eng::format("已更换为 %s（剩余交换次数 %d）", catalog::display_name("male_c"), 0));
    EXPECT_FALSE(select()->is_visible());
    EXPECT_FALSE(popup()->is_visible());
    EXPECT_FALSE(p->_settings_open);
    EXPECT_FALSE(screen()->is_visible());
    EXPECT_EQ(p->level, level_before);
    EXPECT_EQ(saved_swaps_left(), 0);

    open_popup();
    EXPECT_EQ(popup()->count_label()->get_text(), "剩余可交换次数：0");
    EXPECT_TRUE(popup()->confirm_button()->is_disabled());
    // A VIP gets the top-up without an ad, so the count goes from 0 to 1 at once and the confirm
    // button, closed a moment ago, can be clicked.
    p->vip = true;
    ASSERT_TRUE(ui->click(popup()->ad_button()));
    ASSERT_TRUE(ui->click(popup()->confirm_button()));
    ui->step();
    const int now = index_of("male_c");
    EXPECT_TRUE(select()->marked_current(now));
    EXPECT_FALSE(select()->marked_current(index_of("male_a")));
    EXPECT_EQ(select()->selected(), now);
    EXPECT_TRUE(select()->exchange_button()->is_disabled());
}

// The exchange button opens by the choice of hero, not by the count, so the count is checked again
// at the moment of the exchange. A refusal must leave the hero, the screens and the choice as they
// were.
TEST_F(CharSwap, ARefusedExchangeKeepsTheSelectionOpen) {
    open_select();
    tap_card("male_b");
    p->char_swap_left = 0;  // spent elsewhere while the selection was open
    ASSERT_TRUE(ui->click(select()->exchange_button()));
    ui->step();
    EXPECT_EQ(toast(), "剩余可交换次数不足");
    EXPECT_GT(p->_toast_label->get_index(), screen()->get_index()) << "the reason shows over the selection";
    EXPECT_EQ(p->character_id(), "male_a");
    EXPECT_TRUE(select()->is_visible());
    EXPECT_TRUE(p->_settings_open);
    EXPECT_EQ(select()->selected(), index_of("male_b"));
}

TEST_F(CharSwap, TheDetailsListTheHeroAtThePlayersLevel) {
    // The opening colour tag that the section headings in the details share; the expected lines
    // below are built with it.
    const std::string sec = "[color=#" + char_swap::hex_rgb(SettingsUI::SECTION_COLOR) + "]";
    // Six lower-case hex digits without a hash sign or an alpha part; the tag above adds the hash
    // itself.
    EXPECT_EQ(char_swap::hex_rgb(SettingsUI::SECTION_COLOR), "ffe08c");
    EXPECT_EQ(char_swap::hex_rgb(SettingsUI::HINT_COLOR), "b8c2d6");
    EXPECT_EQ(char_swap::hex_rgb(SettingsUI::TEXT_COLOR), "ebf0fa");

    const std::string base = catalog::format_stats(catalog::base_stats("male_c"));
    EXPECT_EQ(char_swap::stats_at_level("male_c", 1), base) << "level 1 is the base";
    // Level 5 means four steps of growth: 4 × 9 = 36 more hit points, 4 × 6 = 24 more mana and 4 ×
    // 2.6 = 10.4 more magic attack, which the line shows as a whole 28.
    EXPECT_EQ(char_swap::stats_at_level("male_c", 5), "攻击 10  血量 121  魔法 114  魔攻 28  魔抗 5  攻击距离 +1.6")
        << "four levels of growth: hp +9, mana +6, magic attack +2.6 each";
    EXPECT_EQ(char_swap::stats_at_level("male_c", 0), base) << "levels below 1 count as 1";

    const std::string lv5 = char_swap::details_text("male_c", 5);
    std::vector<std::string> lines;
    // Splits at each newline and also keeps the last piece, which has none after it, so seven
    // lines come from six newlines.
    for (size_t from = 0;;) {
        const size_t nl = lv5.find('\n', from);
        lines.push_back(lv5.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    // Fatal on purpose: the checks below index the lines directly and would read past the end of a
    // shorter list.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_TRUE(lines[0].starts_with("[b]" + sec + catalog::display_name("male_c") + "[/color][/b]  "));
    EXPECT_EQ(lines[2], sec + "初始属性[/color]  " + base);
    EXPECT_EQ(lines[3], sec + "每级成长[/color]  " + catalog::format_stats(catalog::growth_stats("male_c")));
    EXPECT_EQ(lines[4], sec + "交换后属性（Lv.5）[/color]  " + char_swap::stats_at_level("male_c", 5));
    EXPECT_EQ(lines[5], sec + "初始技能[/color]  " +
                            eng::format("%s（%s）", game::skill_db::get_skill_name("fireball"),
                                        eng::text(game::skill_db::get_skill_entry("fireball"), "desc")));
    // The order and the amounts are part of the expected text: the staff first, then three blue
    // potions, then two potions.
    EXPECT_EQ(lines[6], sec + "初始物品[/color]  " +
                            eng::format("%s ×1  %s ×3  %s ×2", game::item_db::get_equip_name("staff"),
                                        game::item_db::get_equip_name("potion_blue"),
                                        game::item_db::get_equip_name("potion")));
    EXPECT_NE(game::item_db::get_equip_name("staff"), "staff") << "names, not ids";
}

// The column count follows the view's width and the scroll height follows its height: 480 wide
// gives 2 columns at either height, and 720 tall gives 410 at either width. The height does not
// grow in proportion, as 900 gives only 440.
TEST_F(CharSwap, TheSelectionsGridFollowsTheViewWidth) {
    struct Case {
        glm::vec2 view;
        int columns;
        float scroll_h;
    };
    for (const Case& c : {Case{{1280, 720}, 4, 410}, Case{{600, 720}, 3, 410}, Case{{480, 900}, 2, 440},
                          Case{{480, 400}, 2, 160}}) {
        SCOPED_TRACE(c.view.x);
        // Built from a view size alone, outside the scene tree, so no player or screen is needed
        // to check the layout.
        CharSwapSelect select(c.view);
        EXPECT_EQ(select.columns(), c.columns);
        EXPECT_FLOAT_EQ(select.grid_scroll()->get_custom_minimum_size().y, c.scroll_h);
        EXPECT_GE(select.card_width(), CharSwapSelect::CARD_MIN_W);
        EXPECT_LE(select.card_width(), CharSwapSelect::CARD_MAX_W);
    }
    // A very narrow and a wide view push the popup's card to its lower and upper width limits.
    CharSwapPopup narrow({200, 720});
    EXPECT_FLOAT_EQ(narrow.card()->get_custom_minimum_size().x, CharSwapPopup::CARD_MIN_W);
    CharSwapPopup wide({1280, 720});
    EXPECT_FLOAT_EQ(wide.card()->get_custom_minimum_size().x, CharSwapPopup::CARD_MAX_W);
}

}  // namespace
