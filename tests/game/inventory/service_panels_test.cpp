// The screens as the body sees them: which lock play, the exclusivity of opening one,
// the service screens and the operation guide, the announcement that waits for the
// screens to close, the save call, and the two hooks of basic attacks.

#include <gtest/gtest.h>

#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"
#include "game/netcode/announcement.h"
#include "game/player_screens/hud_rows.h"
#include "support/inventory_fixture.h"

namespace {

using game::Player;

/// A screen that records what the body asked of it.
class FakeScreen : public eng::ui::Control, public game::PlayerPanel {
public:
    FakeScreen() : eng::ui::Control("Screen") {}
    void open_panel() override { ++opened; }
    void refresh() override { ++refreshed; }
    // Both counters start at zero and only ever grow, so a test can tell one opening from two as
    // well as an opening from none.
    int opened = 0;
    int refreshed = 0;
};

// Holds its open state itself: the body has to ask the guide through is_open(), whereas for the
// screens the tests read a flag on Player.
class FakeGuide : public eng::ui::Control, public game::OperationGuideView {
public:
    void open_panel() override { open = true; }
    void close() override { open = false; }
    bool is_open() const override { return open; }
    bool open = false;
};

// Gives each test a freshly spawned body in p. Tests set its open flags directly or call its show
// and toggle methods, then read back flags, visibility and the counters of the fakes.
class ServicePanels : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        p = spawn();
    }
    /// A fake screen for one of the body's screen fields, hung under the body.
    FakeScreen* give_screen(eng::NodeRef<> Player::*field) {
        // The body's node tree takes ownership of the screen. The returned pointer is only
        // borrowed and is valid as long as the screen stays in the tree.
        FakeScreen* screen = p->add_child(std::make_unique<FakeScreen>());
        // Hidden at the start, so a later visible screen proves that the body showed it.
        screen->set_visible(false);
        p->*field = screen;
        return screen;
    }
    // The cast result is used unchecked: the body must have a message log, and it must be a
    // Control.
    bool log_visible() const { return dynamic_cast<eng::ui::Control*>(p->_msg_log.get())->is_visible(); }
};

// Each case raises a single flag, checks the panel, the lock and the message log, then lowers the
// flag, so the cases cannot mask one another.
TEST_F(ServicePanels, EveryOpenScreenLocksPlayButTheWorldMapDoesNot) {
    struct Case {
        const char* what;
        bool Player::*flag;
    };
    const std::vector<Case> cases = {
        {"automatic combat", &Player::_auto_open}, {"capsule", &Player::_capsule_open},
        {"hand-in", &Player::_turnin_open},        {"pet detail", &Player::_pet_detail_open},
        {"forge", &Player::_forge_open},           {"shop", &Player::_shop_open},
        {"town", &Player::_town_open},             {"citizen", &Player::_citizen_open},
    };
    EXPECT_FALSE(p->panel_open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p->*c.flag = true;
        // The flag was written directly, past any setter, so the log's visibility has to be
        // recomputed by hand before it is read.
        p->_update_msg_log_visibility();
        EXPECT_TRUE(p->panel_open());
        EXPECT_TRUE(p->gameplay_locked());
        EXPECT_FALSE(log_visible());
        p->*c.flag = false;
    }
    // The world map splits the two questions: it counts as an open panel, yet play stays unlocked
    // and the log stays in view.
    p->_world_map_open = true;
    p->_update_msg_log_visibility();
    EXPECT_TRUE(p->panel_open());
    EXPECT_FALSE(p->gameplay_locked());
    EXPECT_TRUE(log_visible());
    // No explicit visibility update follows here, so the setter itself has to refresh the log. The
    // map flag is still set, which leaves the build lock as the only change.
    p->set_build_input_locked(true);
    EXPECT_FALSE(log_visible());
}

TEST_F(ServicePanels, AServiceScreenOpensAloneAndClosesOnlyItself) {
    // A body without the HUD's service screens: none built, and none to build at an opening.
    for (const char* row : {"AnnouncementUI", "RedeemUI"}) game::player_screens::set_row_factory(row, {});
    EXPECT_FALSE(p->show_announcement());  // no screen: nothing to show
    FakeScreen* settings = give_screen(&Player::_settings_ui);
    FakeScreen* notice = give_screen(&Player::_announce_ui);
    // The settings are opened by hand in both flag and visibility, so opening the announcement has
    // two separate things to undo.
    p->_settings_open = true;
    settings->set_visible(true);

    EXPECT_TRUE(p->show_announcement());
    EXPECT_TRUE(p->_announce_open);
    EXPECT_TRUE(notice->is_visible());
    // One opening must reach the screen as exactly one open_panel() call.
    EXPECT_EQ(notice->opened, 1);
    EXPECT_FALSE(p->_settings_open);
    EXPECT_FALSE(settings->is_visible());
    EXPECT_TRUE(p->panel_open());

    // The announcement is open at this point, so the toggle takes its closing branch.
    p->toggle_announcement();
    EXPECT_FALSE(p->_announce_open);
    EXPECT_FALSE(notice->is_visible());
    EXPECT_FALSE(p->panel_open());
    EXPECT_FALSE(p->_settings_open);  // closing closes nothing else

    FakeScreen* market = give_screen(&Player::_market_ui);
    // Opening the market works the same way through another field. It is closed below with the
    // explicit setter instead of a toggle.
    EXPECT_TRUE(p->show_market());
    EXPECT_TRUE(p->_market_open);
    EXPECT_EQ(market->opened, 1);
    p->set_market_open(false);
    EXPECT_FALSE(p->_market_open);
    // The redeem field was given no screen and its row factory was emptied above, so the call has
    // nothing to open and reports false.
    EXPECT_FALSE(p->show_redeem());
}

TEST_F(ServicePanels, TheOperationGuideIsNoScreen) {
    p->_guide_ui.reset();  // a body without the HUD's guide
    EXPECT_FALSE(p->show_operation_guide());
    auto* guide = p->add_child(std::make_unique<FakeGuide>());
    p->_guide_ui = guide;
    EXPECT_TRUE(p->show_operation_guide());
    EXPECT_TRUE(p->operation_guide_open());
    // An open guide must not count as a panel, or reading it would hold back whatever waits for
    // the screens to close.
    EXPECT_FALSE(p->panel_open());
    p->close_operation_guide();
    EXPECT_FALSE(p->operation_guide_open());
}

TEST_F(ServicePanels, APendingAnnouncementWaitsForTheScreensAndIsShownOnce) {
    FakeScreen* notice = give_screen(&Player::_announce_ui);
    // Recording a different version as seen is what makes the announcement due.
    // prepare_auto_show() has to come after it, since it works from that mark.
    game::announcement::mark_seen("0.0.1-old");
    game::announcement::prepare_auto_show();
    p->_settings_open = true;
    // Called once while the settings are open. Ten steps pass without an opening, then two steps
    // after the flag falls the screen is open with no second call, so the request itself was kept.
    p->maybe_show_announcement();
    step(10);
    EXPECT_FALSE(p->_announce_open);
    p->_settings_open = false;
    step(2);
    EXPECT_TRUE(p->_announce_open);
    EXPECT_EQ(notice->opened, 1);

    // The mark is spent: the same version asks no more.
    p->set_announce_open(false);
    p->maybe_show_announcement();
    step(3);
    EXPECT_FALSE(p->_announce_open);
}

// The cooldown serves as the evidence of an attack: it stays at zero while a request is refused
// and rises above zero once one goes through.
TEST_F(ServicePanels, AnAttackRequestWaitsForTheScreensAndTheCooldown) {
    p->_inv_open = true;
    p->request_attack();
    EXPECT_EQ(p->_cooldown, 0.0);
    p->_inv_open = false;
    p->request_attack();
    EXPECT_GT(p->_cooldown, 0.0);
    // No step runs between the two requests, so no time passes and an exact comparison is right. A
    // second accepted attack would have restarted the cooldown, but the value alone cannot show
    // that within the same instant.
    const double cooldown = p->_cooldown;
    p->request_attack();
    EXPECT_EQ(p->_cooldown, cooldown);
}

// Walks one body through bare hands, a bow alone, a bow with arrows, and the bow again with its
// arrows taken away.
TEST_F(ServicePanels, ABowWithArrowsReachesTenPlusItsRangeAndEverythingElseItsMeleeRange) {
    // The expected melee reach has a floor of 0.8, so a smaller stat total is lifted to it.
    const double melee = std::max(0.8, p->_total_stat("melee_range"));
    EXPECT_DOUBLE_EQ(p->auto_basic_attack_range(), melee);
    put(0, "bow");
    put(1, "arrows", 2);
    ASSERT_TRUE(p->equip_from_inventory(0, "right"));
    EXPECT_DOUBLE_EQ(p->auto_basic_attack_range(), melee);  // no arrows in hand
    ASSERT_TRUE(p->equip_from_inventory(1, "left"));
    // The expected value is read after equipping, because the worn items contribute to the stat
    // total. The next check makes sure the bow's bonus is above zero, so the sum really differs
    // from a plain 10.
    EXPECT_DOUBLE_EQ(p->auto_basic_attack_range(), 10.0 + p->_total_stat("range"));
    EXPECT_GT(p->_total_stat("range"), 0.0);
    // The left hand is emptied through its three fields together (count, kind and stats), which
    // puts the bow back on the melee branch.
    p->equip_left_count = 0;
    p->equip_left = Player::W::NONE;
    p->equip_left_stats = eng::Dict();
    // A base range of 0.1 lies below the floor, so the result must be lifted to at least 0.8.
    p->melee_range = 0.1;
    EXPECT_GE(p->auto_basic_attack_range(), 0.8);
}

TEST_F(ServicePanels, TheSaveCallSaysWhetherTheSaveReachedTheDisk) {
    EXPECT_TRUE(p->save_now());
    // The save is made to fail by putting a directory at the very path of the file. A file cannot
    // replace it there, whatever the permissions of the folder are.
    game::save_system::set_alternative_save_path(user_dir() + "/no/such/folder/x/save.json");
    std::filesystem::create_directories(user_dir() + "/no/such/folder");
    std::filesystem::create_directories(user_dir() + "/no/such/folder/x/save.json");  // a folder where the file goes
    EXPECT_FALSE(p->save_now());
    // This body was never put into a tree, and saving it must report failure rather than success.
    Player loose;
    EXPECT_FALSE(loose.save_now());
}

}  // namespace
