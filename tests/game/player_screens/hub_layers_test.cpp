// The player's screen layers as a new body builds them, with stand-in screens for the rows
// whose screens are built elsewhere: the order the rows draw in, what starts hidden, the
// toast line's place, one panel at a time with each setter's extra, the action buttons'
// stack rule, the toggles while a text field types, and the network-error dialog.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/test_driver.h"
#include "game/inventory/player_panels.h"
#include "game/player_screens/player_hud_layer.h"
#include "game/player_screens/hud_rows.h"
#include "game/player_screens/net_kick_dialog.h"
#include "game/store_platform/taptap_sdk.h"
#include "support/player_fixture.h"
#include "support/typing_field.h"

namespace {

using game::Player;
namespace ps = game::player_screens;

/// A stand-in for a screen not built here: a full-view control that records what the body
/// asked of it and answers every role an opener or a setter calls.
class StandInScreen : public eng::ui::Control,
                      public game::PlayerPanel,
                      public game::QuestDialogView,
                      public game::CodexView,
                      public game::PetDetailWindows {
public:
    explicit StandInScreen(std::string name) : eng::ui::Control(std::move(name)) {
        set_full_rect();
        hide();
    }
    void open_panel() override { ++opened; }
    void refresh() override { ++refreshed; }
    // Both quest openers report success whatever node, name or topic they get, so a test can open
    // the dialog with a null speaker.
    bool open(eng::Node*, const std::string&) override { return true; }
    bool open_topic(eng::Node*, const std::string&, const std::string&, const std::string&) override { return true; }
    void cancel_name_input() override { ++name_inputs_cancelled; }
    void _close_detail() override { ++details_closed; }
    bool is_any_open() const override { return detail_open; }
    // The flag set here is what is_any_open() answers and what close_all() clears. The pet detail
    // checks read it directly, so they see whether the body really called close_all().
    void open(const std::string&) override { detail_open = true; }
    void close_all() override { detail_open = false; }
    // The counters run for the life of the screen and are never reset, so a test either compares
    // with a count taken earlier or relies on no earlier call.
    int opened = 0, refreshed = 0, name_inputs_cancelled = 0, details_closed = 0;
    bool detail_open = false;
};

/// Rows whose screens the HUD's own subsystems do not build.
const std::vector<std::string> STAND_IN_ROWS = {
    "PetTeamHud",     "SiegeHud",         "inventory",          "CitizenUI",       "TownUI",
    "SkillRepoUI",    "QuestUI",          "ShopUI",             "PetWarehouseUI",  "PetKeeperUI",
    "CityLordUI",     "MapleCityLordUI",  "NorthWasteCityLordUI", "FrostCityLordUI", "WorldBossBoardUI",
    "TimeCapsuleUI",  "ForgeUI",          "QuestTurnInUI",      "DailyDungeonUI",  "ApprenticeKnightUI",
    "QuestDialog",    "CodexUI",          "RedeemUI",           "MarketUI",        "AnnouncementUI",
    "PetDetailUI",    "WorldBanner",
};

class HubLayers : public testing_support::PlayerTest {
protected:
    Player* p = nullptr;
    std::unique_ptr<eng::ui::UiDriver> ui;

    void SetUp() override {
        PlayerTest::SetUp();
        // Registered before spawn(), because the body takes its rows from these factories. Some
        // rows are built only at their first opening, so the factories have to stay in place until
        // TearDown().
        for (const std::string& key : STAND_IN_ROWS)
            ps::set_row_factory(key, [key](Player&) -> std::unique_ptr<eng::ui::Control> {
                // The bag's row key and its node name differ here: the factory is registered under
                // "inventory", but the node is found among the root's children as
                // "InventoryStandIn". Lookups by key have to make the same switch.
                return std::make_unique<StandInScreen>(key == "inventory" ? "InventoryStandIn" : key);
            });
        ui = std::make_unique<eng::ui::UiDriver>(tree);
        p = spawn();
        step(3);
    }
    void TearDown() override {
        // The driver was built on the fixture's tree, so it goes before the base class takes that
        // tree down. The factories are registered outside the fixture and would otherwise carry
        // over into the next test.
        ui.reset();
        ps::clear_row_factories();
        PlayerTest::TearDown();
    }

    eng::ui::Control* root() const {
        return dynamic_cast<eng::ui::Control*>(p->_hud_layer->find_child("HudRoot", false));
    }
    // A name that is not found gives -1, which is less than any real index. A comparison of two
    // positions therefore has to check first that the lower one exists; a missing upper one then
    // fails by itself.
    int index_of(std::string_view name) const {
        eng::Node* child = root()->find_child(std::string(name), false);
        return child ? child->get_index() : -1;
    }
    // This asks through _screen(), which also builds a row left for its first opening. shown()
    // reads the field instead and so builds nothing: an unbuilt screen simply counts as not shown.
    StandInScreen* screen(eng::NodeRef<> Player::*field) const { return dynamic_cast<StandInScreen*>(p->_screen(field)); }
    bool shown(eng::NodeRef<> Player::*field) const {
        auto* c = dynamic_cast<eng::ui::Control*>((p->*field).get());
        return c && c->is_visible();
    }
    eng::ui::Control* actions() const { return dynamic_cast<eng::ui::Control*>(p->_action_buttons.get()); }
};

TEST_F(HubLayers, RowsDrawInTheTableOrderWithTheMapRaisedAndTheButtonsUnderTheDeathDialog) {
    // The screens left for their first opening, built last to first, still take their rows' places.
    for (auto row = ps::hud_rows().rbegin(); row != ps::hud_rows().rend(); ++row)
        if (row->at_first_open) {
            SCOPED_TRACE(std::string(row->key));
            // The field has to be empty here and _screen() has to fill it on the next line. If
            // these rows were already built, walking the table backwards would say nothing about
            // where a late screen is inserted.
            EXPECT_FALSE(p->*row->field);
            EXPECT_NE(p->_screen(row->field), nullptr);
        }
    step();
    std::vector<std::string> top;
    const auto& kids = root()->children();
    // Children draw in index order, so the last six are the topmost. With 40 children the loop
    // reads indices 34 to 39, and the final name is the one drawn over the rest.
    for (size_t i = kids.size() - 6; i < kids.size(); ++i) top.push_back(kids[i]->name());
    EXPECT_EQ(top, (std::vector<std::string>{"AnnouncementUI", "PetDetailUI", "SideButtons", "WorldMapUI",
                                             "ActionButtons", "DeathDialog"}));

    struct Below {
        const char* lower;
        const char* upper;
    };
    // Each pair fixes only a relative order, so a new row may come between two of these without
    // breaking the test.
    for (const Below& b : std::vector<Below>{{"SettingsUI", "ActionButtons"},
                                             {"TouchControls", "MessageLog"},
                                             {"MessageLog", "InventoryStandIn"},
                                             {"MessageLog", "SkillRepoUI"},
                                             {"TouchControls", "HudBars"},
                                             {"SkillRepoUI", "SideButtons"},
                                             {"InventoryStandIn", "SideButtons"},
                                             {"MessageLog", "WorldBanner"},
                                             {"WorldBanner", "InventoryStandIn"},
                                             {"WorldBanner", "AnnouncementUI"},
                                             {"HUDLabel", "ToastLabel"},
                                             {"GoldLabel", "PerfHud"}}) {
        SCOPED_TRACE(std::string(b.lower) + " below " + b.upper);
        // Without this check a missing lower node would give -1 and pass the comparison that
        // follows.
        ASSERT_GE(index_of(b.lower), 0);
        EXPECT_LT(index_of(b.lower), index_of(b.upper));
    }

    // Every panel, the banner, the death dialog and the guide start hidden; the old label is empty.
    for (const std::string& key : STAND_IN_ROWS) {
        // These three rows are not held to a hidden start; the HUD may show or hide them as it
        // likes.
        if (key == "PetTeamHud" || key == "SiegeHud" || key == "PetDetailUI") continue;
        SCOPED_TRACE(key);
        auto* c = dynamic_cast<eng::ui::Control*>(root()->find_child(key == "inventory" ? "InventoryStandIn" : key, false));
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(c->is_visible());
    }
    EXPECT_FALSE(dynamic_cast<eng::ui::Control*>(p->_death_dialog.get())->is_visible());
    EXPECT_FALSE(dynamic_cast<eng::ui::Control*>(p->_guide_ui.get())->is_visible());
    auto* hud_label = dynamic_cast<eng::ui::Label*>(root()->find_child("HUDLabel", false));
    ASSERT_NE(hud_label, nullptr);
    EXPECT_FALSE(hud_label->is_visible());
    EXPECT_EQ(hud_label->get_text(), "");
    // The screen handed out for the bag has to be the very node under the root, not a second copy
    // built on request.
    EXPECT_EQ(p->_screen(&game::Player::_inv_ui), root()->find_child("InventoryStandIn", false));

    // The layers: the HUD under the body, the build bar and drag preview beside the scene,
    // the guide above the drag preview.
    auto* drag = dynamic_cast<eng::ui::CanvasLayer*>(world->find_child(eng::ui::GuiService::DRAG_PREVIEW_LAYER, false));
    auto* build = dynamic_cast<eng::ui::CanvasLayer*>(world->find_child("BuildBarLayer", false));
    auto* guide = dynamic_cast<eng::ui::CanvasLayer*>(p->_guide_layer.get());
    ASSERT_TRUE(drag && build && guide);
    // The three comparisons are strict and chain together: HUD, build bar, drag preview, guide.
    // Two equal layer numbers would fail, since the order would then no longer come from the
    // layers.
    EXPECT_LT(p->_hud_layer->get_layer(), build->get_layer());
    EXPECT_LT(build->get_layer(), drag->get_layer());
    EXPECT_LT(drag->get_layer(), guide->get_layer());
}

TEST_F(HubLayers, ARowWhoseFactoryBuildsNothingIsLeftOut) {
    // Every row has its screen now; a factory that builds nothing stands for a missing one.
    ps::clear_row_factories();
    ps::set_row_factory("RedeemUI", [](Player&) -> std::unique_ptr<eng::ui::Control> { return nullptr; });
    Player* bare = spawn();
    step();
    EXPECT_FALSE(bare->_screen(&Player::_redeem_ui));
    EXPECT_TRUE(bare->_screen(&Player::_market_ui)) << "the rows around it are built";
    EXPECT_TRUE(bare->_screen(&Player::_settings_ui));   // the HUD's own screens are always there
    EXPECT_TRUE(bare->_death_dialog);
}

TEST_F(HubLayers, TheToastHangsAboveTheCollapsedLogAndStaysOnTop) {
    for (glm::vec2 view : {glm::vec2{1280, 720}, glm::vec2{960, 540}}) {
        SCOPED_TRACE(view.x);
        // A new driver with an explicit size gives the tree another view, so the same distances
        // from the bottom edge are measured at 720 and at 540 high.
        ui = std::make_unique<eng::ui::UiDriver>(tree, view);
        step();
        auto* toast = dynamic_cast<eng::ui::Label*>(p->_toast_label.get());
        ASSERT_NE(toast, nullptr);
        EXPECT_EQ(toast->name(), "ToastLabel");
        p->_toast_label->set_text("");
        step();
        // Measured with an empty text first, to fix the top edge before anything is shown. In a
        // 720 high view the top lies at 520, in a 540 high one at 340.
        EXPECT_NEAR(view.y - toast->get_global_rect().position.y, 200.0f, 0.5f);

        p->_show_toast("获得 红药水 ×3");
        step();
        EXPECT_EQ(toast->get_index(), root()->child_count() - 1);
        const auto shown = toast->get_global_rect();
        EXPECT_NEAR(view.y - shown.position.y, 200.0f, 0.5f);  // it grows downward from its edge
        EXPECT_GT(shown.size.y, 10.0f);
        // Together with the top edge this leaves the toast about 38 units of height. At 720 high
        // it starts at 520 and may end no lower than 558.
        EXPECT_LE(shown.position.y + shown.size.y, view.y - 162.0f + 0.5f);  // never over the collapsed log
        EXPECT_NEAR(shown.position.x + shown.size.x / 2, view.x / 2, 1.0f);
        // Beneath its text a dark backing reaches past it, so it reads over a dim or a dialog's buttons.
        glm::vec2 lo(1e9f), hi(-1e9f);
        // The vertices are compared in the label's own space, where its corner is (0, 0), so the
        // backing has to start at minus the padding and end at the size plus the padding. The box
        // starts inside out: if no vertex has the backing colour, lo.x stays above hi.x and the
        // assertion below stops the test.
        for (const eng::ui::Vertex& v : toast->canvas().vertices)
            if (v.color == ps::TOAST_BACKING) {
                lo = glm::min(lo, v.pos);
                hi = glm::max(hi, v.pos);
            }
        ASSERT_LT(lo.x, hi.x) << "the toast draws no backing";
        EXPECT_LE(lo.x, -ps::TOAST_BACKING_PAD_X + 0.5f);
        EXPECT_GE(hi.x, shown.size.x + ps::TOAST_BACKING_PAD_X - 0.5f);
        EXPECT_LE(lo.y, -ps::TOAST_BACKING_PAD_Y + 0.5f);
        EXPECT_GE(hi.y, shown.size.y + ps::TOAST_BACKING_PAD_Y - 0.5f);
        // Checked again after some frames, because the per-frame ordering of the action buttons
        // must not push the toast down from the top place.
        run_for(0.1);
        EXPECT_EQ(toast->get_index(), root()->child_count() - 1);
        EXPECT_EQ(actions()->get_index() + 1, p->_death_dialog->get_index());
    }
}

TEST_F(HubLayers, OnePanelAtATimeWithEachSettersExtra) {
    struct Panel {
        const char* what;
        std::function<void(Player&, bool)> open;
        bool Player::*flag;
        eng::NodeRef<> Player::*ui;
    };
    // Turns a member setter into a plain function of body and flag, so that one loop can drive
    // each panel of the table.
    const auto opener = [](void (Player::*setter)(bool)) {
        return [setter](Player& body, bool open) { (body.*setter)(open); };
    };
    const std::vector<Panel> panels = {
        {"inventory", opener(&Player::set_inventory_open), &Player::_inv_open, &Player::_inv_ui},
        {"skills", opener(&Player::set_skill_repo_open), &Player::_skill_open, &Player::_skill_ui},
        {"settings", opener(&Player::set_settings_open), &Player::_settings_open, &Player::_settings_ui},
        {"quest log", opener(&Player::set_quest_open), &Player::_quest_open, &Player::_quest_ui},
        {"shop", opener(&Player::set_shop_open), &Player::_shop_open, &Player::_shop_ui},
        {"pets", opener(&Player::set_pet_warehouse_open), &Player::_pet_open, &Player::_pet_ui},
        {"forge", opener(&Player::set_forge_open), &Player::_forge_open, &Player::_forge_ui},
        {"codex", opener(&Player::set_codex_open), &Player::_codex_open, &Player::_codex_ui},
    };
    // Eight panels give 56 ordered pairs. The test never closes the first panel itself, so its
    // flag and its screen can only go down because the second one opened.
    for (const Panel& first : panels)
        for (const Panel& second : panels) {
            if (&first == &second) continue;
            SCOPED_TRACE(std::string(first.what) + " then " + second.what);
            first.open(*p, true);
            ASSERT_TRUE(p->*first.flag);
            second.open(*p, true);
            EXPECT_FALSE(p->*first.flag);
            EXPECT_FALSE(shown(first.ui));
            EXPECT_TRUE(p->*second.flag);
            EXPECT_TRUE(shown(second.ui));
            second.open(*p, false);
            // Nothing may be left open once the second panel closes, which also shows that the
            // first does not come back. It gives the next pair a clean start as well.
            EXPECT_FALSE(p->panel_open());
        }

    // Hiding the quest dialog ends its name input; the codex closes its detail; the pet
    // warehouse takes the pet detail windows with it.
    StandInScreen* dialog = screen(&Player::_quest_dialog);
    ASSERT_TRUE(p->show_quest_dialog(nullptr, "hunter"));
    p->set_inventory_open(true);
    EXPECT_FALSE(p->_quest_dialog_open);
    // An exact 1 works here because the quest dialog is not in the panel table, so the pairs above
    // must not have cancelled its input.
    EXPECT_EQ(dialog->name_inputs_cancelled, 1);

    // The pairs above have already opened and closed the codex, so the count is taken first and
    // compared afterwards. It is read before the opening too, so one more at the end means that
    // opening and closing together close the detail once.
    const int details_closed = screen(&Player::_codex_ui)->details_closed;
    p->set_codex_open(true);
    p->set_codex_open(false);
    EXPECT_EQ(screen(&Player::_codex_ui)->details_closed, details_closed + 1);

    StandInScreen* detail = screen(&Player::_pet_detail_ui);
    p->set_pet_warehouse_open(true);
    p->open_pet_detail("pet_1");
    EXPECT_TRUE(detail->detail_open);
    p->set_pet_warehouse_open(false);
    EXPECT_FALSE(detail->detail_open);
    // Opened this time without the warehouse: the detail window alone counts as an open panel, and
    // opening the bag has to close it through the one-panel rule instead of through the
    // warehouse's setter.
    p->open_pet_detail("pet_1");
    EXPECT_TRUE(p->panel_open());
    p->set_inventory_open(true);
    EXPECT_FALSE(detail->detail_open);
    p->set_inventory_open(false);

    // A death closes every panel.
    p->set_shop_open(true);
    p->_die();
    EXPECT_FALSE(p->panel_open());
}

TEST_F(HubLayers, TheActionButtonsFollowTheOpenPanel) {
    struct Case {
        const char* what;
        void (Player::*open)(bool);
        bool shows;
        bool takes_input;
    };
    // A null setter stands for no panel open. The input column matters only where the buttons are
    // shown, so for the hidden rows its value is not checked.
    const std::vector<Case> cases = {
        {"none", nullptr, true, true},
        // Over the bag and the skills only while something is dragged to a slot.
        {"inventory", &Player::set_inventory_open, false, false},
        {"skills", &Player::set_skill_repo_open, false, false},
        {"settings", &Player::set_settings_open, true, false},
        {"quest log", &Player::set_quest_open, false, false},
        {"shop", &Player::set_shop_open, false, false},
        {"pets", &Player::set_pet_warehouse_open, false, false},
        {"world map", &Player::set_world_map_open, true, true},
    };
    Player& body = *p;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.open) (body.*c.open)(true);
        // The buttons are brought in line with the open panel on a frame step, so each change is
        // followed by one before anything is read.
        step();
        EXPECT_EQ(actions()->is_visible(), c.shows);
        if (c.shows) EXPECT_EQ(actions()->mouse_filter != eng::ui::MouseFilter::Ignore, c.takes_input);
        // Above the screen, beneath a dimming dialog: the settings dim it, so that none of their
        // controls lies under it.
        const eng::Node* above = c.open == &Player::set_settings_open ? p->_settings_ui.get() : p->_death_dialog.get();
        EXPECT_EQ(actions()->get_index() + 1, above->get_index());
        if (c.open) (body.*c.open)(false);
        step();
        EXPECT_TRUE(actions()->is_visible());
    }
    // No panel is open at this point, so the build lock alone has to be enough to hide the
    // buttons.
    p->set_build_input_locked(true);
    step();
    EXPECT_FALSE(actions()->is_visible());
}

TEST_F(HubLayers, ScreenKeysWaitWhileATextFieldTypesButButtonsDoNot) {
    eng::ui::LineEdit* field = testing_support::focus_a_text_field(tree);
    press("inventory_toggle");
    step();
    // The key is let go again, so that the action does not stay held for the rest of the test.
    press("inventory_toggle", false);
    EXPECT_FALSE(p->panel_open()) << "the bag key";
    // Called directly, as a button would, while the field still has the focus. The focus holds
    // back the key only; toggles and setters have to work throughout.
    p->toggle_quest();
    EXPECT_TRUE(p->_quest_open) << "the launcher's button";
    p->set_quest_open(false);
    p->set_quest_open(true);
    EXPECT_TRUE(p->_quest_open);
    field->release_focus();
    p->toggle_inventory();
    // The bag is open from the call before, so this also goes through the one-panel rule: the
    // skills open and the bag closes.
    p->_toggle_skill_repo();
    EXPECT_TRUE(p->_skill_open);
    EXPECT_FALSE(p->_inv_open);
    p->toggle_skill_repo();
    EXPECT_FALSE(p->panel_open());
}

TEST_F(HubLayers, AnUnconfirmedUploadShowsOneDialogWhoseButtonGoesBackToLogIn) {
    p->_on_cloud_upload_kick();
    step();
    auto* dialog = dynamic_cast<eng::ui::Control*>(p->_net_kick_dialog.get());
    ASSERT_NE(dialog, nullptr);
    auto* layer = dynamic_cast<eng::ui::CanvasLayer*>(p->find_child(ps::NET_KICK_LAYER_NAME, false));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->get_layer(), 300);
    EXPECT_TRUE(ui->shows("网络异常"));
    EXPECT_FALSE(p->panel_open());  // no panel of the stack

    p->_on_cloud_upload_kick();  // a second report shows nothing new
    int layers = 0;
    // Each comparison adds 0 or 1, so the sum is the number of dialog layers directly under the
    // body. A second report that built its own layer would give 2.
    for (eng::Node* child : p->children()) layers += child->name() == ps::NET_KICK_LAYER_NAME;
    EXPECT_EQ(layers, 1);

    ASSERT_TRUE(ui->click("返回登录"));
    EXPECT_TRUE(p->_login_kicked);
    EXPECT_FALSE(p->_net_kick_dialog);
    // The click marks the kick and drops the dialog at once, but the scene path is read only after
    // the tree has stepped. A step of zero seconds suffices, so the change waits for no timer.
    tree.step(0.0);
    EXPECT_EQ(tree.current_scene_path(), Player::MAIN_MENU_SCENE);
}

}  // namespace
