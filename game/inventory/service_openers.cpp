// The openers of the service characters' screens and the panels beside them: each checks
// its refusals (no screen, a siege of the scene for the lords and the town, a locked shop),
// closes every other panel, lets the screen open itself and shows it, and idles the body;
// the matching setter with false closes it. Build editing and the citizen screen come here
// too: both open over the world rather than as a service.

#include "engine/core/scene_tree.h"
#include "engine/render/animation_player.h"
#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"
#include "game/items/shop_system.h"
#include "game/player/player.h"
#include "game/player/player_hud.h"
#include "game/siege/siege_state.h"
#include "game/store_platform/cloud_save.h"
#include "game/store_platform/time_capsule.h"
#include "game/town/build_state.h"
#include "game/town_bodies/build_placer.h"
#include "game/world_events/world_boss_board_text.h"

namespace game {

namespace {

// Pairs a show method, which may refuse or hand the screen what it needs, with a bool setter that
// opens or closes that screen. The service setters open through open_service, so one place keeps
// the order: close the others, run the screen's opening step, then show it. Whatever that step
// depends on, such as the npc, has to be set before the setter is called, because the step runs
// inside it. Build editing differs: it ties the hot bar to the scene's BuildPlacer and switches
// the two together. The open flags live on Player and change through its visibility setters.
constexpr const char* SIEGE_REFUSAL = "攻城期间无法对话";

/// The common opening of a service screen: exclusivity, the screen's own opening, show, idle.
template <class View>
void open_service(Player& p, std::string_view key, eng::NodeRef<> Player::*ui, bool open, void (*opening)(View&),
                  bool idle = true) {
    // Opening may build the screen; closing reads the existing reference, so a screen that was not
    // built is not created just to be hidden.
    eng::Node* screen = open ? p._screen(ui) : (p.*ui).get();
    if (!screen) return;
    if (!open) {
        p._set_panel_visible(key, false);
        return;
    }
    // The opening step runs after the rivals are closed and before the screen is shown, so its
    // content is set up by the time it becomes visible. A screen that is already open is kept by
    // its key and has its opening step run again.
    p._close_other_panels(key);
    // A screen of another type skips the opening step but is still shown.
    if (auto* view = dynamic_cast<View*>(screen)) opening(*view);
    p._set_panel_visible(key, true);
    if (idle) p._play_idle_unless_attacking();
}

bool siege_refuses(Player& p) {
    // Has a side effect: a refusal also shows the toast. Callers therefore ask after checking that
    // the screen exists, so a missing screen fails silently.
    if (!siege_state::is_siege_active_here(p.is_inside_tree() ? p.tree() : nullptr)) return false;
    p._show_toast(SIEGE_REFUSAL);
    return true;
}

void set_npc(eng::Node* screen, eng::Node* npc) {
    // A null npc leaves the screen with whatever npc it was given before.
    if (!npc) return;
    if (auto* view = dynamic_cast<ServiceScreenView*>(screen)) view->set_npc(npc);
}

BuildPlacer* first_placer(const Player& p) {
    // Null covers three cases alike: the body is outside the tree, the group has no member, or its
    // first member is not a BuildPlacer.
    if (!p.is_inside_tree()) return nullptr;
    return dynamic_cast<BuildPlacer*>(p.tree()->get_first_node_in_group(BuildPlacer::GROUP));
}

}  // namespace

void Player::_play_idle_unless_attacking() {
    // An attack in progress keeps its animation; idle does not cut it short.
    if (_anim && !_attacking) _play("idle");
}

// ---- build editing ------------------------------------------------------------------------------

void Player::set_build_bag_open(bool open) {
    if (open) enter_build_edit();
    else exit_build_edit();
}

void Player::toggle_build_bag() {
    if (_build_bag_open) exit_build_edit();
    else enter_build_edit();
}

void Player::enter_build_edit() {
    // The place is asked first: where nothing can be built the bar is not built either.
    BuildPlacer* placer = first_placer(*this);
    // A placer without an edit mode is refused just like a missing one.
    if (!placer || !placer->has_edit_mode()) {
        _show_toast("此处无法建造");
        return;
    }
    if (!_screen(&Player::_build_bag_ui)) return;
    // Keeping "build_bag" matters when editing is already on: without it this call would run
    // exit_build_edit in the middle of entering.
    _close_other_panels("build_bag");
    _set_build_bag_visible(true);
    auto* hotbar = dynamic_cast<BuildHotbarView*>(_build_bag_ui.get());
    // Bar and placer learn of each other before the mode begins, and the bar is refreshed last,
    // when the placer is bound and already editing.
    if (hotbar) hotbar->bind_placer(placer);
    placer->bind_hotbar(_build_bag_ui.get());
    placer->enter_edit_mode();
    if (hotbar) hotbar->refresh();
}

void Player::exit_build_edit() {
    // The drag is cancelled while the bar is still shown and the placer still editing. The flag
    // then falls even if no placer is found, so the body cannot stay marked as editing after
    // leaving its scene.
    if (auto* hotbar = dynamic_cast<BuildHotbarView*>(_build_bag_ui.get())) hotbar->cancel_drag();
    _set_build_bag_visible(false);
    if (BuildPlacer* placer = first_placer(*this)) placer->exit_edit_mode();
}

void Player::start_build_placing(const std::string& type) {
    // The bag is asked before the place, so a count of 0 gives the "none left" toast even where
    // building is impossible. The count is read here, not lowered.
    if (build_state_ref::get_state(is_inside_tree() ? tree() : nullptr).bag_count(type) <= 0) {
        _show_toast("没有该建造物了");
        return;
    }
    BuildPlacer* placer = first_placer(*this);
    if (!placer || !placer->has_edit_mode()) {
        _show_toast("此处无法建造");
        return;
    }
    // An editing session already running is kept as it is, without binding the bar and entering
    // the mode a second time.
    if (!_build_bag_open) enter_build_edit();
    placer->start_placing(type);
}

void Player::start_edit_mode() { enter_build_edit(); }

// ---- the citizen screen ---------------------------------------------------------------------------

bool Player::show_citizen_panel(eng::Node*, const std::string& uid) {
    if (!_screen(&Player::_citizen_ui)) return false;
    if (siege_refuses(*this)) return false;
    _close_other_panels("citizen");
    auto* view = dynamic_cast<CitizenView*>(_citizen_ui.get());
    // The citizen is loaded before the screen is shown. If open_citizen refuses the uid, the
    // citizen flag stays as it was, though the other panels have been closed by then.
    if (!view || !view->open_citizen(uid)) return false;
    _set_citizen_visible(true);
    return true;
}

void Player::set_citizen_open(bool open) {
    // Opening this way shows the screen with the citizen it last held; choosing one by uid is
    // show_citizen_panel's part.
    if (_citizen_ui) _set_citizen_visible(open);
}

// ---- the service screens --------------------------------------------------------------------------

bool Player::show_shop(eng::Node*, const std::string& giver_id) {
    // The lock is tested first, so a locked shop does not cause its screen to be built.
    if (!shop_system::unlocked(giver_id) || !_screen(&Player::_shop_ui)) return false;
    // open_shop runs below, before open_service reaches its own closing step, so the rivals have
    // to be closed here already.
    _close_other_panels("shop");
    _shop_giver_id = giver_id;
    if (auto* shop = dynamic_cast<ShopView*>(_shop_ui.get())) shop->open_shop(giver_id);
    set_shop_open(true);
    return true;
}

void Player::set_shop_open(bool open) {
    // The opening step is empty because open_shop needs a giver id, which a bool setter does not
    // carry; show_shop makes that call beforehand.
    open_service<PlayerPanel>(*this, "shop", &Player::_shop_ui, open, [](PlayerPanel&) {});
}

bool Player::show_pet_keeper(eng::Node*) {
    if (!_screen(&Player::_pet_keeper_ui)) return false;
    set_pet_keeper_open(true);
    return true;
}

void Player::set_pet_keeper_open(bool open) {
    open_service<PetKeeperView>(*this, "pet_keeper", &Player::_pet_keeper_ui, open, [](PetKeeperView& keeper) {
        keeper.open_keeper();
        keeper.refresh();
    });
}

namespace {

/// The four lords' screens: their row's field and key and the setter that opens each.
struct LordScreen {
    // Both members must belong to the same lord: show_lord checks and fills the screen through ui,
    // then opens through setter, and nothing compares the two.
    eng::NodeRef<> Player::*ui;
    void (Player::*setter)(bool);
};

bool show_lord(Player& p, const LordScreen& lord, eng::Node* npc) {
    if (!p._screen(lord.ui)) return false;
    if (siege_refuses(p)) return false;
    // The npc goes in before the setter, which runs open_lord.
    set_npc((p.*lord.ui).get(), npc);
    (p.*lord.setter)(true);
    return true;
}

// A plain function rather than a lambda, so open_service can deduce its View as LordView from the
// pointer; the lambda callers have to name the type.
void open_lord(LordView& lord) { lord.open_lord(); }

}  // namespace

bool Player::show_city_lord(eng::Node* npc) { return show_lord(*this, {&Player::_city_lord_ui, &Player::set_city_lord_open}, npc); }
bool Player::show_maple_city_lord(eng::Node* npc) {
    return show_lord(*this, {&Player::_maple_lord_ui, &Player::set_maple_city_lord_open}, npc);
}
bool Player::show_north_waste_city_lord(eng::Node* npc) {
    return show_lord(*this, {&Player::_north_waste_lord_ui, &Player::set_north_waste_city_lord_open}, npc);
}
bool Player::show_frost_city_lord(eng::Node* npc) {
    return show_lord(*this, {&Player::_frost_lord_ui, &Player::set_frost_city_lord_open}, npc);
}
void Player::set_city_lord_open(bool open) { open_service(*this, "city_lord", &Player::_city_lord_ui, open, &open_lord); }
void Player::set_maple_city_lord_open(bool open) {
    // The key is the table's "maple_lord", not the longer form in the method's name.
    // _set_panel_visible matches keys exactly, and a key without a row would change no flag.
    open_service(*this, "maple_lord", &Player::_maple_lord_ui, open, &open_lord);
}
void Player::set_north_waste_city_lord_open(bool open) {
    open_service(*this, "north_waste_lord", &Player::_north_waste_lord_ui, open, &open_lord);
}
void Player::set_frost_city_lord_open(bool open) {
    open_service(*this, "frost_lord", &Player::_frost_lord_ui, open, &open_lord);
}

bool Player::show_town_panel() {
    if (!_screen(&Player::_town_ui)) return false;
    if (siege_refuses(*this)) return false;
    set_town_open(true);
    return true;
}

// The city hall opens the town screen, which carries the four-city teleport row.
bool Player::show_city_hall_teleport() { return show_town_panel(); }

void Player::set_town_open(bool open) {
    open_service<TownView>(*this, "town", &Player::_town_ui, open, [](TownView& town) { town.open_town(); });
}

// There is no separate teleport flag, so false closes the whole town screen.
void Player::set_city_hall_teleport_open(bool open) { set_town_open(open); }

bool Player::show_world_boss_board(const std::string&, const std::string& title) {
    auto* board = dynamic_cast<WorldBossBoardView*>(_screen(&Player::_world_boss_board_ui));
    if (!board) return false;
    const std::string shown_title = title.empty() ? "世界BOSS降临情报" : title;
    // Without a tree or the text service the board still opens, with a placeholder text.
    const auto* service = is_inside_tree()
                              ? dynamic_cast<const WorldBossBoardText*>(tree()->shared_node(WorldBossBoardText::NODE_NAME))
                              : nullptr;
    const std::string text = service ? service->board_text() : "（世界BOSS降临信息暂不可用）";
    // Title and text are handed over before opening, since the setter's opening step is a bare
    // refresh that receives neither.
    board->show_board(shown_title, text);
    set_world_boss_board_open(true);
    return true;
}

void Player::set_world_boss_board_open(bool open) {
    open_service<PlayerPanel>(*this, "world_boss_board", &Player::_world_boss_board_ui, open,
                              [](PlayerPanel& board) { board.refresh(); });
}

bool Player::show_daily_dungeon(eng::Node* npc) {
    if (!_screen(&Player::_daily_dungeon_ui)) return false;
    set_npc(_daily_dungeon_ui.get(), npc);
    set_daily_dungeon_open(true);
    // This setter passes false for idle, so the body is rested here; calling the setter alone
    // leaves the animation as it is.
    _play_idle_unless_attacking();
    return true;
}

void Player::set_daily_dungeon_open(bool open) {
    open_service<DailyDungeonView>(
        *this, "daily_dungeon", &Player::_daily_dungeon_ui, open, [](DailyDungeonView& daily) { daily.open_daily(); },
        false);
}

bool Player::show_apprentice_knight(eng::Node* npc) {
    if (!_screen(&Player::_apprentice_knight_ui)) return false;
    set_npc(_apprentice_knight_ui.get(), npc);
    set_apprentice_knight_open(true);
    return true;
}

void Player::set_apprentice_knight_open(bool open) {
    open_service<ApprenticeKnightView>(*this, "apprentice", &Player::_apprentice_knight_ui, open,
                                       [](ApprenticeKnightView& knight) { knight.open_knight(); });
}

bool Player::show_forge(eng::Node*) {
    if (!_screen(&Player::_forge_ui)) return false;
    set_forge_open(true);
    return true;
}

void Player::set_forge_open(bool open) {
    open_service<ForgeView>(*this, "forge", &Player::_forge_ui, open, [](ForgeView& forge) { forge.open_forge(); });
}

bool Player::show_time_capsule() {
    if (!_screen(&Player::_capsule_ui)) return false;
    set_time_capsule_open(true);
    return true;
}

void Player::set_time_capsule_open(bool open) {
    if (open) {
        open_service<TimeCapsuleView>(*this, "capsule", &Player::_capsule_ui, true, [](TimeCapsuleView& capsule) {
            // The source is reloaded before the refresh, so the screen draws from what was just
            // read.
            time_capsule::reload_source();
            capsule.refresh();
        });
        return;
    }
    // The test is for the screen's existence, not its open flag: closing a capsule that is already
    // hidden still saves and syncs.
    if (!_capsule_ui) return;
    // Closed by its own button the chest is written and uploaded; the exclusivity step
    // only hides it, the chest's own operations having kept its store current.
    time_capsule::save_and_sync(is_inside_tree() ? tree() : nullptr);
    _set_time_capsule_visible(false);
}

}  // namespace game
