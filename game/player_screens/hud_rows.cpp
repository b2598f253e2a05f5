/*
 * Holds the fixed order of the HUD's rows and a process-wide registry that maps a row key to the
 * function building its control. The two meet only through the key string: a table row whose key
 * has no entry gets null from `row_factory`, and a factory may sit under a key the table lacks, as
 * "build_bag" does. `register_landed_rows` fills the gaps through `register_if_missing`, so a
 * factory set earlier with `set_row_factory` wins over the one given here. Registering stores
 * functions only; a control comes into being when somebody calls its factory with a player.
 */
#include "game/player_screens/hud_rows.h"

#include <array>
#include <map>
#include <string>

#include "engine/ui/control.h"
#include "game/hud/action_buttons.h"
#include "game/hud/auto_combat_ui.h"
#include "game/hud/camera_distance_slider.h"
#include "game/hud/hud_bars.h"
#include "game/hud/hud_compass.h"
#include "game/hud/message_log.h"
#include "game/hud/perf_hud.h"
#include "game/hud/settings_ui.h"
#include "game/hud/side_buttons.h"
#include "game/hud/touch_controls.h"
#include "game/hud/siege_hud.h"
#include "game/hud/world_banner.h"
#include "game/hud/world_map_ui.h"
#include "game/item_screens/forge_ui.h"
#include "game/item_screens/inventory_ui.h"
#include "game/item_screens/shop_ui.h"
#include "game/item_screens/skill_repo_ui.h"
#include "game/pet_screens/pet_detail_ui.h"
#include "game/pet_screens/pet_team_hud.h"
#include "game/player/player.h"
#include "game/player_screens/announcement_ui.h"
#include "game/player_screens/codex_ui.h"
#include "game/player_screens/market_ui.h"
#include "game/player_screens/redeem_ui.h"
#include "game/player_screens/time_capsule_ui.h"
#include "game/town_screens/apprentice_knight_ui.h"
#include "game/town_screens/build_bag_ui.h"
#include "game/town_screens/citizen_ui.h"
#include "game/town_screens/town_ui.h"
#include "game/player_screens/quest_dialog.h"
#include "game/player_screens/city_lord_ui.h"
#include "game/player_screens/daily_dungeon_ui.h"
#include "game/player_screens/quest_turnin_ui.h"
#include "game/player_screens/quest_ui.h"
#include "game/pet_screens/pet_keeper_ui.h"
#include "game/pet_screens/pet_warehouse_ui.h"
#include "game/player_screens/world_boss_board_ui.h"

namespace game::player_screens {

namespace {

using P = Player;

// The screens the player only sees through their openers: hidden at load they held
// megabytes of controls (slots, cards, grids) that a visit mostly never shows.
constexpr bool AT_FIRST_OPEN = true;

// The position in this array is the row's index, so "WorldBanner" is 12 and the inventory 13;
// moving a line changes what draws above what. The size is part of the type: a 44th line without
// raising it does not compile, and a removed line without lowering it leaves a blank row with an
// empty key at the end. A row that leaves out the last value is built with the HUD. Each
// AT_FIRST_OPEN row needs a field, because `hud_layers::restack` reads it without testing for
// null.
constexpr std::array<HudRow, 43> HUD_ROWS = {{
    {"HUDLabel", ROW_HUD_LABEL, nullptr},
    {"ToastLabel", ROW_TOAST, nullptr},
    {"MinorTimer", ROW_MINOR_TIMER, nullptr},
    {"TouchControls", "TouchControls", nullptr},
    {"HudBars", "HudBars", &P::_hud_bars},
    {"Compass", "Compass", &P::_compass},
    {"CameraDistanceSlider", "CameraDistanceSlider", nullptr},
    {"GoldLabel", ROW_GOLD, nullptr},
    {"PerfHud", "PerfHud", &P::_perf_hud},
    {"PetTeamHud", "PetTeamHud", &P::_pet_team_hud},
    {"SiegeHud", "SiegeHud", &P::_siege_hud},
    {"MessageLog", "MessageLog", &P::_msg_log},
    // Above the world and the HUD's widgets, beneath every screen: a notice never covers a control.
    {"WorldBanner", "WorldBanner", &P::_world_banner},
    {"", ROW_INVENTORY, &P::_inv_ui, AT_FIRST_OPEN},
    {"CitizenUI", "CitizenUI", &P::_citizen_ui, AT_FIRST_OPEN},
    {"TownUI", "TownUI", &P::_town_ui, AT_FIRST_OPEN},
    {"SkillRepoUI", "SkillRepoUI", &P::_skill_ui, AT_FIRST_OPEN},
    {"SettingsUI", "SettingsUI", &P::_settings_ui, AT_FIRST_OPEN},
    {"AutoCombatUI", "AutoCombatUI", &P::_auto_ui, AT_FIRST_OPEN},
    {"QuestUI", "QuestUI", &P::_quest_ui, AT_FIRST_OPEN},
    {"ShopUI", "ShopUI", &P::_shop_ui, AT_FIRST_OPEN},
    {"PetWarehouseUI", "PetWarehouseUI", &P::_pet_ui, AT_FIRST_OPEN},
    {"PetKeeperUI", "PetKeeperUI", &P::_pet_keeper_ui, AT_FIRST_OPEN},
    {"CityLordUI", "CityLordUI", &P::_city_lord_ui, AT_FIRST_OPEN},
    {"MapleCityLordUI", "MapleCityLordUI", &P::_maple_lord_ui, AT_FIRST_OPEN},
    {"NorthWasteCityLordUI", "NorthWasteCityLordUI", &P::_north_waste_lord_ui, AT_FIRST_OPEN},
    {"FrostCityLordUI", "FrostCityLordUI", &P::_frost_lord_ui, AT_FIRST_OPEN},
    {"WorldBossBoardUI", "WorldBossBoardUI", &P::_world_boss_board_ui, AT_FIRST_OPEN},
    {"TimeCapsuleUI", "TimeCapsuleUI", &P::_capsule_ui, AT_FIRST_OPEN},
    {"ForgeUI", "ForgeUI", &P::_forge_ui, AT_FIRST_OPEN},
    {"QuestTurnInUI", "QuestTurnInUI", &P::_turnin_ui, AT_FIRST_OPEN},
    {"DailyDungeonUI", "DailyDungeonUI", &P::_daily_dungeon_ui, AT_FIRST_OPEN},
    {"ApprenticeKnightUI", "ApprenticeKnightUI", &P::_apprentice_knight_ui, AT_FIRST_OPEN},
    {"QuestDialog", "QuestDialog", &P::_quest_dialog, AT_FIRST_OPEN},
    {"CodexUI", "CodexUI", &P::_codex_ui, AT_FIRST_OPEN},
    {"WorldMapUI", "WorldMapUI", &P::_world_map_ui, AT_FIRST_OPEN},
    {"RedeemUI", "RedeemUI", &P::_redeem_ui, AT_FIRST_OPEN},
    {"MarketUI", "MarketUI", &P::_market_ui, AT_FIRST_OPEN},
    {"AnnouncementUI", "AnnouncementUI", &P::_announce_ui, AT_FIRST_OPEN},
    {"PetDetailUI", "PetDetailUI", &P::_pet_detail_ui, AT_FIRST_OPEN},
    {"ActionButtons", "ActionButtons", &P::_action_buttons},
    {"SideButtons", "SideButtons", &P::_side_buttons},
    {"DeathDialog", ROW_DEATH_DIALOG, &P::_death_dialog},
}};

// The map is created on the first call, so it exists however early a registration runs.
// `std::less<>` lets `find` take a `string_view` without building a string for each lookup.
std::map<std::string, RowFactory, std::less<>>& factories() {
    static std::map<std::string, RowFactory, std::less<>> table;
    return table;
}

/// A widget with its player set before it joins the HUD (its start-up reads the player).
template <class W>
RowFactory with_player() {
    // The lambda captures nothing; W comes from the template argument. W has to derive from the
    // toolkit's Control and have a `player` member that takes a pointer.
    return [](Player& player) -> std::unique_ptr<eng::ui::Control> {
        auto widget = std::make_unique<W>();
        widget->player = &player;
        return widget;
    };
}

// One class serves four rows: the lord is a template argument handed to the constructor, so each
// instantiation gives a factory that makes its own lord's screen.
template <Lord L>
RowFactory lord_screen() {
    return [](Player& player) -> std::unique_ptr<eng::ui::Control> {
        auto screen = std::make_unique<CityLordUI>(L);
        screen->player = &player;
        return screen;
    };
}

// For widgets that are given no player here; the argument is accepted only to fit the factory's
// signature.
template <class W>
RowFactory plain() {
    return [](Player&) -> std::unique_ptr<eng::ui::Control> { return std::make_unique<W>(); };
}

// A non-null `row_factory` means the key is taken, and the factory passed in is then dropped
// unused.
void register_if_missing(std::string_view key, RowFactory factory) {
    if (!row_factory(key)) set_row_factory(key, std::move(factory));
}

}  // namespace

// The span views a constant array with static storage, so callers may keep it for as long as they
// like.
std::span<const HudRow> hud_rows() { return HUD_ROWS; }

// A linear scan that returns the first match: "HUDLabel" gives 0, "DeathDialog" gives 42, and
// "build_bag" gives -1 because it is no row of this layer.
int row_index(std::string_view key) {
    for (size_t i = 0; i < HUD_ROWS.size(); ++i)
        if (HUD_ROWS[i].key == key) return int(i);
    return -1;
}

// An empty function is never stored: it would make `row_factory` return a non-null pointer to
// something that throws when called. Removing a key that was not registered does nothing.
void set_row_factory(std::string_view key, RowFactory factory) {
    auto& table = factories();
    if (!factory) {
        if (auto it = table.find(key); it != table.end()) table.erase(it);
        return;
    }
    // The key is copied into a string of the map's own, since the caller's view may not outlive
    // the call. Replacing keeps the map's node, so a pointer obtained earlier from `row_factory`
    // now leads to the new factory.
    table.insert_or_assign(std::string(key), std::move(factory));
}

// The pointer leads into the map. It stays good while other keys come and go, but not once this
// key is removed or the registry is cleared.
const RowFactory* row_factory(std::string_view key) {
    const auto& table = factories();
    const auto it = table.find(key);
    return it == table.end() ? nullptr : &it->second;
}

// Each key is tested on its own, so calling this again adds only what was removed in between. The
// order of these calls has no effect on drawing; that comes from HUD_ROWS.
void register_landed_rows() {
    register_if_missing("TouchControls", with_player<TouchControls>());
    register_if_missing("WorldBossBoardUI", with_player<WorldBossBoardUI>());
    // The place is worked out once, when the row is built, so the gold label has to exist by then;
    // its row stands before this one in the table. Without a label `row_position` keeps its
    // default. The wider of actual and minimum width counts: a label at (20, 40), 90 wide with a
    // minimum of 120, gives x = 20 + 120 + 8 = 148 and y = 36.
    register_if_missing("SiegeHud", [](Player& player) -> std::unique_ptr<eng::ui::Control> {
        auto row = std::make_unique<SiegeHud>();
        row->player = &player;
        // On the gold counter's line: 8 px right of it, 4 px above its top.
        if (const eng::ui::Label* gold = player._gold_label.get())
            row->row_position = {gold->get_position().x + std::max(gold->get_size().x, gold->get_custom_minimum_size().x) + 8.0f,
                                 gold->get_position().y - 4.0f};
        // The player notes the plain pointer before ownership leaves with the return. Moving a
        // `unique_ptr` does not move the object, so the address stays right.
        player._siege_report_ui = row.get();
        return row;
    });
    register_if_missing("HudBars", with_player<HudBars>());
    register_if_missing("Compass", with_player<HudCompass>());
    register_if_missing("CameraDistanceSlider", plain<CameraDistanceSlider>());
    register_if_missing("PerfHud", plain<PerfHud>());
    register_if_missing("MessageLog", plain<MessageLog>());
    register_if_missing(ROW_INVENTORY, with_player<InventoryUI>());
    register_if_missing("ForgeUI", with_player<ForgeUI>());
    register_if_missing("ShopUI", with_player<ShopUI>());
    register_if_missing("SkillRepoUI", with_player<SkillRepoUI>());
    register_if_missing("PetWarehouseUI", with_player<PetWarehouseUI>());
    register_if_missing("PetKeeperUI", with_player<PetKeeperUI>());
    register_if_missing("SettingsUI", with_player<SettingsUI>());
    register_if_missing("AutoCombatUI", [](Player& player) -> std::unique_ptr<eng::ui::Control> {
        auto screen = std::make_unique<AutoCombatUI>();
        screen->player = &player;
        // Handed over hidden, so that building the screen does not by itself put it on view.
        screen->hide();
        return screen;
    });
    register_if_missing("WorldMapUI", with_player<WorldMapUI>());
    register_if_missing("ActionButtons", [](Player& player) -> std::unique_ptr<eng::ui::Control> {
        auto actions = std::make_unique<ActionButtons>();
        actions->player = &player;
        // Done before the panel is handed over, so it starts out with the quick bindings the
        // player holds at that moment.
        actions->apply_external_bindings(player.quick_bindings);
        return actions;
    });
    register_if_missing("SideButtons", with_player<SideButtons>());
    register_if_missing("WorldBanner", plain<WorldBanner>());
    register_if_missing("TimeCapsuleUI", with_player<TimeCapsuleUI>());
    // This key has no line in HUD_ROWS, so a walk over `hud_rows` never meets it; whoever builds
    // the hot bar asks for the factory by key.
    register_if_missing("build_bag", with_player<BuildBagUI>());
    register_if_missing("QuestDialog", with_player<QuestDialog>());
    register_if_missing("CityLordUI", lord_screen<Lord::Green>());
    register_if_missing("MapleCityLordUI", lord_screen<Lord::Maple>());
    register_if_missing("NorthWasteCityLordUI", lord_screen<Lord::NorthWaste>());
    register_if_missing("FrostCityLordUI", lord_screen<Lord::Frost>());
    register_if_missing("DailyDungeonUI", with_player<DailyDungeonUI>());
    register_if_missing("QuestTurnInUI", with_player<QuestTurnInUI>());
    register_if_missing("QuestUI", with_player<QuestUI>());
    register_if_missing("PetDetailUI", with_player<PetDetailUI>());
    register_if_missing("PetTeamHud", with_player<PetTeamHud>());
    register_if_missing("CitizenUI", with_player<CitizenUI>());
    register_if_missing("TownUI", with_player<TownUI>());
    register_if_missing("ApprenticeKnightUI", with_player<ApprenticeKnightUI>());
    register_if_missing("MarketUI", with_player<MarketUI>());
    register_if_missing("RedeemUI", with_player<RedeemUI>());
    register_if_missing("AnnouncementUI", with_player<AnnouncementUI>());
    register_if_missing("CodexUI", with_player<CodexUI>());
}

// Empties the registry but leaves the row table as it is. Pointers returned earlier by
// `row_factory` must not be used after this.
void clear_row_factories() { factories().clear(); }

}  // namespace game::player_screens
