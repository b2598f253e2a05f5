// The player's own screens as the real HUD builds them: absent until their first opening,
// then built, shown, kept for the next one and placed where the row table puts them; and
// the readers that met them at load (the launcher, the redraw hooks) working without them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <SDL_keycode.h>

#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/test_driver.h"
#include "game/hud/hud_bars.h"
#include "game/hud/side_buttons.h"
#include "game/inventory/quest_turnin.h"
#include "game/item_screens/inventory_ui.h"
#include "game/item_screens/modal_dialog.h"
#include "game/item_screens/slot_control.h"
#include "game/netcode/announcement.h"
#include "game/player_screens/hud_rows.h"
#include "game/player_screens/player_hud_layer.h"
#include "game/player_screens/quest_ui.h"
#include "game/quests/quest_giver.h"
#include "game/quests/quest_system.h"
#include "game/town_bodies/build_placer.h"
#include "game/world/scene_bodies.h"
#include "game/hud/hud_fixture.h"

namespace {

using game::Player;
namespace ps = game::player_screens;

class ScreensAtFirstOpen : public testing_support::HudTest {
protected:
    eng::ui::Control* root() const { return hud_root(); }
    /// How many controls under the HUD carry `kind`: a screen built twice would show two.
    int count_of(std::string_view kind) const {
        int n = 0;
        for (eng::Node* child : root()->children()) n += std::string_view(child->kind()) == kind;
        return n;
    }
};

struct Opening {
    const char* kind;
    eng::NodeRef<> Player::*field;
    /// The way a player opens it: a service character's touch, a key, a HUD button, a quest flow.
    std::function<void(Player&)> open;
    /// What says it is open: its flag, or for the pet windows their own answer.
    std::function<bool(const Player&)> is_open;
};

/// `ui` presses the keys and buttons of the openings that go through them.
std::vector<Opening> openings(eng::ui::UiDriver& ui) {
    const auto flag = [](bool Player::*f) { return [f](const Player& p) { return p.*f; }; };
    // What a service character's touch opens.
    const auto touch = [](game::TouchScreen screen, const char* giver = "") {
        return [screen, giver](Player& p) {
            EXPECT_EQ(game::scene_bodies::show_screen(&p, screen, nullptr, giver), game::Opened::YES);
        };
    };
    return {
        {"InventoryUI", &Player::_inv_ui, [](Player& p) { p.set_inventory_open(true); }, flag(&Player::_inv_open)},
        {"SkillRepoUI", &Player::_skill_ui, [](Player& p) { p.toggle_skill_repo(); }, flag(&Player::_skill_open)},
        {"QuestUI", &Player::_quest_ui, [](Player& p) { p.toggle_quest(); }, flag(&Player::_quest_open)},
        {"CodexUI", &Player::_codex_ui, [](Player& p) { p.set_codex_open(true); }, flag(&Player::_codex_open)},
        {"PetWarehouseUI", &Player::_pet_ui, [](Player& p) { p.toggle_pet_warehouse(); }, flag(&Player::_pet_open)},
        {"SettingsUI", &Player::_settings_ui, [](Player& p) { p.toggle_settings(); }, flag(&Player::_settings_open)},
        {"TimeCapsuleUI", &Player::_capsule_ui, [](Player& p) { p.show_time_capsule(); }, flag(&Player::_capsule_open)},
        {"PetKeeperUI", &Player::_pet_keeper_ui, [](Player& p) { p.show_pet_keeper(nullptr); },
         flag(&Player::_pet_keeper_open)},
        {"ShopUI", &Player::_shop_ui, [](Player& p) { p.show_shop(nullptr, "blacksmith"); }, flag(&Player::_shop_open)},
        {"TownUI", &Player::_town_ui, [](Player& p) { p.show_town_panel(); }, flag(&Player::_town_open)},
        {"ApprenticeKnightUI", &Player::_apprentice_knight_ui, [](Player& p) { p.show_apprentice_knight(nullptr); },
         flag(&Player::_apprentice_knight_open)},
        {"PetDetailUI", &Player::_pet_detail_ui,
         [](Player& p) {
             p.add_pet_to_warehouse("cat", 3);
             p.open_pet_detail(eng::text(p._pet_warehouse[0].as_dict(), "uid"));
         },
         [](const Player& p) { return p.pet_detail_open(); }},
        {"AutoCombatUI", &Player::_auto_ui,
         [&ui](Player& p) {
             auto* bars = dynamic_cast<game::HudBars*>(p._hud_bars.get());
             ASSERT_NE(bars, nullptr);
             EXPECT_TRUE(ui.click(bars->auto_settings_button()));
         },
         flag(&Player::_auto_open)},
        {"CityLordUI", &Player::_city_lord_ui, touch(game::TouchScreen::CITY_LORD), flag(&Player::_city_lord_open)},
        {"CityLordUI", &Player::_maple_lord_ui, touch(game::TouchScreen::MAPLE_CITY_LORD),
         flag(&Player::_maple_lord_open)},
        {"CityLordUI", &Player::_north_waste_lord_ui, touch(game::TouchScreen::NORTH_WASTE_CITY_LORD),
         flag(&Player::_north_waste_lord_open)},
        {"CityLordUI", &Player::_frost_lord_ui, touch(game::TouchScreen::FROST_CITY_LORD),
         flag(&Player::_frost_lord_open)},
        {"ForgeUI", &Player::_forge_ui, touch(game::TouchScreen::FORGE), flag(&Player::_forge_open)},
        {"DailyDungeonUI", &Player::_daily_dungeon_ui, touch(game::TouchScreen::DAILY_DUNGEON),
         flag(&Player::_daily_dungeon_open)},
        {"MarketUI", &Player::_market_ui, touch(game::TouchScreen::MARKET), flag(&Player::_market_open)},
        {"QuestDialog", &Player::_quest_dialog, touch(game::TouchScreen::QUEST_DIALOG, "hunter"),
         flag(&Player::_quest_dialog_open)},
        // The pet keeper's turn-in button, with a chain stage due.
        {"QuestTurnInUI", &Player::_turnin_ui,
         [](Player& p) {
             game::quest_system::from_save(eng::Dict{{"pk_slot2", eng::Dict{{"state", 1}, {"stage", 3}}}});
             EXPECT_TRUE(game::quest_turnin::show(p));
         },
         flag(&Player::_turnin_open)},
        // The notice board in town.
        {"WorldBossBoardUI", &Player::_world_boss_board_ui,
         [](Player& p) { EXPECT_TRUE(game::scene_bodies::show_world_boss_board(&p, "", "")); },
         flag(&Player::_world_boss_board_open)},
        {"WorldMapUI", &Player::_world_map_ui, [&ui](Player&) { ui.key(SDLK_m); }, flag(&Player::_world_map_open)},
        // The settings screen's buttons.
        {"RedeemUI", &Player::_redeem_ui, [](Player& p) { EXPECT_TRUE(p.show_redeem()); }, flag(&Player::_redeem_open)},
        {"AnnouncementUI", &Player::_announce_ui, [](Player& p) { EXPECT_TRUE(p.show_announcement()); },
         flag(&Player::_announce_open)},
    };
}

TEST_F(ScreensAtFirstOpen, EachScreenIsBuiltByItsFirstOpeningShownAndKept) {
    const std::vector<Opening> table = openings(*ui);
    for (const Opening& o : table) {
        SCOPED_TRACE(o.kind);
        EXPECT_FALSE(p->*o.field) << "built at load";
        EXPECT_EQ(count_of(o.kind), 0);
    }
    for (size_t i = 0; i < table.size(); ++i) {
        const Opening& o = table[i];
        SCOPED_TRACE(o.kind);
        // The four lords share a kind: one screen each.
        const auto same_kind = [&o](const Opening& other) { return std::string_view(other.kind) == o.kind; };
        const auto built_of_kind = std::count_if(table.begin(), table.begin() + long(i) + 1, same_kind);
        o.open(*p);
        step();
        eng::Node* screen = (p->*o.field).get();
        ASSERT_NE(screen, nullptr);
        EXPECT_STREQ(screen->kind(), o.kind);
        EXPECT_EQ(screen->parent(), root());
        EXPECT_TRUE(o.is_open(*p));
        EXPECT_TRUE(dynamic_cast<eng::ui::Control*>(screen)->is_visible_in_tree());
        EXPECT_EQ(count_of(o.kind), built_of_kind);

        p->_close_other_panels("");
        step();
        EXPECT_FALSE(o.is_open(*p));
        o.open(*p);
        step();
        EXPECT_EQ((p->*o.field).get(), screen) << "a second opening builds it again";
        EXPECT_EQ(count_of(o.kind), built_of_kind);
        EXPECT_TRUE(o.is_open(*p));
        p->_close_other_panels("");
        step();
    }
}

TEST_F(ScreensAtFirstOpen, ScreensBuiltLateKeepTheRowOrderAndTheirDialogsBesideThem) {
    // Built in reverse order, each still lies where the table puts it among what is built.
    std::vector<const ps::HudRow*> late;
    for (const ps::HudRow& row : ps::hud_rows())
        if (row.at_first_open) late.push_back(&row);
    ASSERT_GE(late.size(), 10u);
    for (auto it = late.rbegin(); it != late.rend(); ++it) ASSERT_NE(p->_screen((*it)->field), nullptr);

    int last = -1;
    for (const ps::HudRow& row : ps::hud_rows()) {
        const eng::Node* built = row.field ? (p->*row.field).get() : nullptr;
        if (!built || built->parent() != root() || row.node_name == "WorldMapUI" || row.node_name == "ActionButtons")
            continue;
        SCOPED_TRACE(std::string(row.key));
        EXPECT_GT(built->get_index(), last);
        last = built->get_index();
    }
    // The world map and the buttons keep their places above every screen.
    EXPECT_GT(p->_world_map_ui->get_index(), p->_pet_detail_ui->get_index());
    EXPECT_EQ(p->_action_buttons->get_index() + 1, p->_death_dialog->get_index());

    // The bag's dialogs join the HUD at the end of its first frame, above everything, as
    // they did when the bag was built with the HUD.
    step(2);
    auto* bag = dynamic_cast<game::InventoryUI*>(p->_inv_ui.get());
    ASSERT_NE(bag, nullptr);
    for (eng::Node* dialog : {static_cast<eng::Node*>(bag->detail_dialog()), static_cast<eng::Node*>(bag->unlock_dialog())}) {
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->parent(), root());
        EXPECT_GT(dialog->get_index(), p->_death_dialog->get_index());
    }
}

TEST_F(ScreensAtFirstOpen, TheLauncherOpensTheBagFilledOnItsFirstFrame) {
    for (int64_t i = 0; i < p->inventory.size(); ++i) p->inventory[i] = eng::Var();
    p->_inventory_add("potion", eng::Dict(), 4, true);
    ASSERT_FALSE(p->_inv_ui);
    game::SideButtons* launcher = side();
    ASSERT_NE(launcher, nullptr);
    const auto bag_cell = std::find_if(launcher->cells().begin(), launcher->cells().end(),
                                       [](const game::SideButtons::Cell& c) { return c.button == 0; });
    ASSERT_NE(bag_cell, launcher->cells().end());
    const glm::vec2 at = launcher->get_global_position() + bag_cell->icon_centre;
    ui->touch(at, true, 0);
    ui->touch(at, false, 0);
    ASSERT_TRUE(p->_inv_open);
    // The cells are filled before the first frame draws them, not at the end of it.
    auto* bag = dynamic_cast<game::InventoryUI*>(p->_inv_ui.get());
    ASSERT_NE(bag, nullptr);
    ASSERT_GT(bag->inv_slot_count(), 0);
    EXPECT_EQ(bag->inv_slot(0)->_current_type, "potion");
    EXPECT_EQ(bag->inv_slot(0)->_current_count, 4);
}

TEST_F(ScreensAtFirstOpen, RedrawsOfScreensNeverOpenedBuildNothingAndTheOpeningShowsTheirChanges) {
    // What used to redraw the hidden screens now finds none and leaves them unbuilt.
    p->_refresh_capsule_ui();
    p->_refresh_panels();
    p->_on_inventory_changed();
    p->_refresh_skill_repo();
    p->_refresh_auto_hud();
    step();
    for (const Opening& o : openings(*ui)) {
        SCOPED_TRACE(o.kind);
        EXPECT_FALSE(p->*o.field);
    }
    // A quest taken before the log was ever opened is on it at its first opening.
    ASSERT_TRUE(game::quest_system::accept("hunter_chicken"));
    p->set_quest_open(true);
    auto* log = dynamic_cast<ps::QuestUI*>(p->_quest_ui.get());
    ASSERT_NE(log, nullptr);
    EXPECT_NE(log->card("hunter_chicken"), nullptr);
}

TEST_F(ScreensAtFirstOpen, APendingAnnouncementWaitsUnbuiltAndBuildsItsScreenWhenItShows) {
    game::announcement::mark_seen("0.0.1-old");
    game::announcement::prepare_auto_show();
    p->set_settings_open(true);
    p->maybe_show_announcement();
    step(3);
    EXPECT_FALSE(p->_announce_ui) << "built while another screen keeps it waiting";
    p->set_settings_open(false);
    step(2);
    ASSERT_TRUE(p->_announce_open);
    auto* notice = dynamic_cast<eng::ui::Control*>(p->_announce_ui.get());
    ASSERT_NE(notice, nullptr);
    EXPECT_STREQ(notice->kind(), "AnnouncementUI");
    EXPECT_TRUE(notice->is_visible_in_tree());
}

TEST_F(ScreensAtFirstOpen, TheBuildKeyBuildsTheBarOnlyWhereThereIsSomethingToBuild) {
    // No placer in this scene: the key answers with its toast and builds nothing.
    ui->key(SDLK_b);
    step();
    EXPECT_FALSE(p->_build_bag_open);
    EXPECT_FALSE(p->_build_bag_ui);
    EXPECT_EQ(p->_toast_label->get_text(), "此处无法建造");

    auto placer = std::make_unique<game::BuildPlacer>();
    placer->player = p;
    world->add_child(std::move(placer));
    step();
    ui->key(SDLK_b);
    step();
    ASSERT_TRUE(p->_build_bag_open);
    auto* bar = dynamic_cast<eng::ui::Control*>(p->_build_bag_ui.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_STREQ(bar->kind(), "BuildBagUI");
    EXPECT_EQ(bar->parent(), world->find_child(ps::BUILD_BAR_LAYER_NAME, false)) << "on its own layer beside the scene";
    EXPECT_TRUE(bar->is_visible_in_tree());

    ui->key(SDLK_b);
    step();
    EXPECT_FALSE(p->_build_bag_open);
    EXPECT_FALSE(bar->is_visible());
    ui->key(SDLK_b);
    step();
    EXPECT_TRUE(p->_build_bag_open);
    EXPECT_EQ(p->_build_bag_ui.get(), bar) << "a second opening builds it again";
    EXPECT_EQ(bar->parent()->child_count(), 1);
}

TEST_F(ScreensAtFirstOpen, AnOpenerWhoseScreenHasNoFactoryRefusesAndBuildsNothing) {
    ps::set_row_factory("CodexUI", {});
    p->set_codex_open(true);
    p->toggle_codex();
    EXPECT_FALSE(p->_codex_ui);
    EXPECT_FALSE(p->_codex_open);
    EXPECT_FALSE(p->panel_open());
    EXPECT_EQ(p->_screen(&Player::_guide_ui), p->_guide_ui.get()) << "a field of no late row answers as it is";
}

}  // namespace
