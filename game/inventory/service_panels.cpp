// The player body's screens as one table: which count as open, the rule that opening
// one closes the others, the lock that open screens put on play and the message log's
// visibility that follows them; the three service screens (redeem, trading house,
// announcement) and the operation guide; and the save call everything else uses.

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/task.h"
#include "engine/ui/control.h"
#include "game/base/save_system.h"
#include "game/base/world_announcer.h"
#include "game/inventory/player_panels.h"
#include "game/netcode/announcement.h"
#include "game/player/player.h"
#include "game/player/player_hud.h"
#include "game/store_platform/cloud_save.h"

namespace game {

namespace {

/// One screen of the body: the key the exclusivity rule knows it by, its open flag and
/// its object (absent until the screens' subsystem builds it).
struct Screen {
    // Compared as exact text and expected to be unique, since _set_panel_visible stops at the
    // first row that matches.
    std::string_view key;
    // Members are held as pointers to members, so one constant table serves whichever Player it is
    // applied to, as in this->*screen.open.
    bool Player::*open;
    // Also serves as an identity: screen_open finds a row by comparing this pointer.
    eng::NodeRef<> Player::*ui;
};

/// In the order `panel_open` asks them. The siege report and the pet detail windows keep
/// their flags in step with what their objects answer.
constexpr std::array<Screen, 29> SCREENS = {{
    {"inventory", &Player::_inv_open, &Player::_inv_ui},
    {"skill", &Player::_skill_open, &Player::_skill_ui},
    {"settings", &Player::_settings_open, &Player::_settings_ui},
    {"auto", &Player::_auto_open, &Player::_auto_ui},
    {"quest", &Player::_quest_open, &Player::_quest_ui},
    {"quest_dialog", &Player::_quest_dialog_open, &Player::_quest_dialog},
    {"shop", &Player::_shop_open, &Player::_shop_ui},
    {"pet", &Player::_pet_open, &Player::_pet_ui},
    {"pet_keeper", &Player::_pet_keeper_open, &Player::_pet_keeper_ui},
    {"city_lord", &Player::_city_lord_open, &Player::_city_lord_ui},
    {"maple_lord", &Player::_maple_lord_open, &Player::_maple_lord_ui},
    {"north_waste_lord", &Player::_north_waste_lord_open, &Player::_north_waste_lord_ui},
    {"frost_lord", &Player::_frost_lord_open, &Player::_frost_lord_ui},
    {"capsule", &Player::_capsule_open, &Player::_capsule_ui},
    {"turnin", &Player::_turnin_open, &Player::_turnin_ui},
    {"daily_dungeon", &Player::_daily_dungeon_open, &Player::_daily_dungeon_ui},
    {"apprentice", &Player::_apprentice_knight_open, &Player::_apprentice_knight_ui},
    {"codex", &Player::_codex_open, &Player::_codex_ui},
    {"world_map", &Player::_world_map_open, &Player::_world_map_ui},
    {"redeem", &Player::_redeem_open, &Player::_redeem_ui},
    {"market", &Player::_market_open, &Player::_market_ui},
    {"forge", &Player::_forge_open, &Player::_forge_ui},
    {"announce", &Player::_announce_open, &Player::_announce_ui},
    {"world_boss_board", &Player::_world_boss_board_open, &Player::_world_boss_board_ui},
    {"build_bag", &Player::_build_bag_open, &Player::_build_bag_ui},
    {"town", &Player::_town_open, &Player::_town_ui},
    {"citizen", &Player::_citizen_open, &Player::_citizen_ui},
    {"siege", &Player::_siege_report_open, &Player::_siege_report_ui},
    {"pet_detail", &Player::_pet_detail_open, &Player::_pet_detail_ui},
}};

/// The most frames a pending announcement waits for the screens to close.
constexpr int ANNOUNCE_WAIT_FRAMES = 3600;

void show_screen(eng::Node* screen, bool shown) {
    // A null screen, or one that is not a Control, is passed over silently, so callers can set a
    // flag before the screen has been built.
    if (auto* control = dynamic_cast<eng::ui::Control*>(screen)) control->set_visible(shown);
}

}  // namespace

// ---- what counts as open ------------------------------------------------------------------------

bool Player::siege_report_open() const {
    // The object's own answer wins over the flag, which counts only while there is no
    // SiegeReportView to ask.
    if (const auto* row = dynamic_cast<const SiegeReportView*>(_siege_report_ui.get())) return row->report_open();
    return _siege_report_open;
}

bool Player::pet_detail_open() const {
    if (const auto* windows = dynamic_cast<const PetDetailWindows*>(_pet_detail_ui.get())) return windows->is_any_open();
    return _pet_detail_open;
}

bool Player::panel_open() const {
    for (const Screen& screen : SCREENS)
        if (this->*screen.open) return true;
    // The flags alone are not enough for these two. open_pet_detail, for instance, opens a window
    // without raising _pet_detail_open, so the loop finds nothing and this question gives the true
    // answer.
    return siege_report_open() || pet_detail_open();
}

// The world map lifts the lock: with the inventory open play is locked, with the map open it is
// not, even if another panel is open too.
bool Player::gameplay_locked() const { return panel_open() && !_world_map_open; }

bool Player::screen_open(eng::NodeRef<> Player::*ui) const {
    // These two are answered before the loop, which would return their raw flags.
    if (ui == &Player::_siege_report_ui) return siege_report_open();
    if (ui == &Player::_pet_detail_ui) return pet_detail_open();
    for (const Screen& screen : SCREENS)
        if (screen.ui == ui) return this->*screen.open;
    // A screen without a row, such as the operation guide, counts as closed here.
    return false;
}

eng::Node* Player::_screen(eng::NodeRef<> Player::*ui) {
    // Screens are built on first need. Many callers read the field again after this call instead
    // of using the result, so they rely on a successful build having filled it.
    if (eng::Node* built = (this->*ui).get()) return built;
    return player_hud::build_screen(*this, ui);
}

void Player::_close_other_panels(std::string_view keep) {
    for (const Screen& screen : SCREENS) {
        // A key that matches no row keeps nothing, and every panel is closed.
        if (screen.key == keep) continue;
        if (screen.key == "siege") {
            // The object is asked rather than the flag, and the flag is lowered afterwards in
            // either case, so the two agree again even if they had drifted apart.
            if (auto* row = dynamic_cast<SiegeReportView*>(_siege_report_ui.get()); row && row->report_open())
                row->close_report();
            _siege_report_open = false;
            continue;
        }
        if (screen.key == "pet_detail") {
            if (auto* windows = dynamic_cast<PetDetailWindows*>(_pet_detail_ui.get()); windows && windows->is_any_open())
                windows->close_all();
            _pet_detail_open = false;
            continue;
        }
        // Closed panels are skipped, which also spares them the closing steps that
        // _set_panel_visible runs for some keys.
        if (!(this->*screen.open)) continue;
        // Build editing ends as a whole; every other panel goes through its visibility setter.
        if (screen.key == "build_bag") exit_build_edit();
        else _set_panel_visible(screen.key, false);
    }
    // Needed although _set_panel_visible updates the log itself: the siege, pet detail and build
    // rows do not pass through it here.
    _update_msg_log_visibility();
}

void Player::_set_panel_visible(std::string_view key, bool open) {
    for (const Screen& screen : SCREENS) {
        if (screen.key != key) continue;
        eng::Node* ui = (this->*screen.ui).get();
        // The extra closing steps run while the panel is still flagged open and visible. The pet
        // warehouse takes the pet detail windows down with it, and the codex its detail view.
        if (!open) {
            if (key == "quest_dialog")
                if (auto* dialog = dynamic_cast<QuestDialogView*>(ui)) dialog->cancel_name_input();
            if (key == "pet")
                if (auto* windows = dynamic_cast<PetDetailWindows*>(_pet_detail_ui.get());
                    windows && windows->is_any_open())
                    windows->close_all();
            if (key == "codex")
                if (auto* codex = dynamic_cast<CodexView*>(ui)) codex->_close_detail();
        }
        // The flag changes even when the screen does not exist yet, so callers that must not mark
        // a missing screen as open check for it first.
        this->*screen.open = open;
        show_screen(ui, open);
        break;
    }
    // Runs after the flag has changed, because the log's visibility is worked out from the flags.
    _update_msg_log_visibility();
}

// These named setters stop at flag, visibility and closing steps: they neither close other panels
// nor run a screen's opening step. The redeem, market and announcement ones further down do both,
// as they go through set_service_open.
void Player::_set_inventory_visible(bool v) { _set_panel_visible("inventory", v); }
void Player::_set_skill_repo_visible(bool v) { _set_panel_visible("skill", v); }
void Player::_set_settings_visible(bool v) { _set_panel_visible("settings", v); }
void Player::_set_auto_combat_visible(bool v) { _set_panel_visible("auto", v); }
void Player::_set_quest_visible(bool v) { _set_panel_visible("quest", v); }
void Player::_set_quest_dialog_visible(bool v) { _set_panel_visible("quest_dialog", v); }
void Player::_set_shop_visible(bool v) { _set_panel_visible("shop", v); }
void Player::_set_pet_warehouse_visible(bool v) { _set_panel_visible("pet", v); }
void Player::_set_pet_keeper_visible(bool v) { _set_panel_visible("pet_keeper", v); }
void Player::_set_city_lord_visible(bool v) { _set_panel_visible("city_lord", v); }
void Player::_set_maple_lord_visible(bool v) { _set_panel_visible("maple_lord", v); }
void Player::_set_north_waste_lord_visible(bool v) { _set_panel_visible("north_waste_lord", v); }
void Player::_set_frost_lord_visible(bool v) { _set_panel_visible("frost_lord", v); }
void Player::_set_time_capsule_visible(bool v) { _set_panel_visible("capsule", v); }
void Player::_set_quest_turnin_visible(bool v) { _set_panel_visible("turnin", v); }
void Player::_set_daily_dungeon_visible(bool v) { _set_panel_visible("daily_dungeon", v); }
void Player::_set_apprentice_knight_visible(bool v) { _set_panel_visible("apprentice", v); }
void Player::_set_codex_visible(bool v) { _set_panel_visible("codex", v); }
void Player::_set_world_map_visible(bool v) { _set_panel_visible("world_map", v); }
void Player::_set_forge_visible(bool v) { _set_panel_visible("forge", v); }
void Player::_set_world_boss_board_visible(bool v) { _set_panel_visible("world_boss_board", v); }
void Player::_set_town_visible(bool v) { _set_panel_visible("town", v); }
void Player::_set_citizen_visible(bool v) { _set_panel_visible("citizen", v); }

void Player::_set_build_bag_visible(bool v) {
    // Only the flag and the hot bar: the message log follows the build input lock instead.
    _build_bag_open = v;
    show_screen(_build_bag_ui.get(), v);
}

void Player::_refresh_panels() {
    for (const Screen& screen : SCREENS) {
        // Three panels take part, and each is refreshed only while its flag is up.
        if (screen.key != "quest" && screen.key != "shop" && screen.key != "inventory") continue;
        if (!(this->*screen.open)) continue;
        if (auto* panel = dynamic_cast<PlayerPanel*>((this->*screen.ui).get())) panel->refresh();
    }
}

void Player::_update_msg_log_visibility() {
    auto* log = dynamic_cast<eng::ui::Control*>(_msg_log.get());
    if (!log) return;
    // With the quest panel open the log hides; with the world map open it stays; with build input
    // locked it hides in both cases, and also when no panel is open.
    log->set_visible((!panel_open() || _world_map_open) && !_build_input_locked);
}

// ---- the service screens ------------------------------------------------------------------------

namespace {

/// The shared setter of the three service screens.
void set_service_open(Player& p, eng::NodeRef<> Player::*ui, std::string_view key, bool open) {
    // As in open_service, closing does not build a missing screen. The difference lies in opening:
    // the panel's own open_panel is the opening step, and the body's animation is left alone.
    eng::Node* screen = open ? p._screen(ui) : (p.*ui).get();
    if (!screen) return;
    if (open) {
        // Rivals close first, then the panel prepares itself, and it is shown last.
        p._close_other_panels(key);
        if (auto* panel = dynamic_cast<PlayerPanel*>(screen)) panel->open_panel();
    }
    p._set_panel_visible(key, open);
}

}  // namespace

bool Player::show_redeem() {
    if (!_screen(&Player::_redeem_ui)) return false;
    set_redeem_open(true);
    return true;
}
void Player::toggle_redeem() {
    // The screen is built if absent, so the first toggle already opens it: the flag is still false
    // and is turned to true.
    if (_screen(&Player::_redeem_ui)) set_redeem_open(!_redeem_open);
}
void Player::set_redeem_open(bool open) { _set_redeem_visible(open); }
void Player::_set_redeem_visible(bool open) { set_service_open(*this, &Player::_redeem_ui, "redeem", open); }

bool Player::show_market(eng::Node*) {
    if (!_screen(&Player::_market_ui)) return false;
    set_market_open(true);
    return true;
}
void Player::toggle_market() {
    if (_screen(&Player::_market_ui)) set_market_open(!_market_open);
}
void Player::set_market_open(bool open) {
    // Existence is checked before the animation, so a market that cannot be opened does not put
    // the body into idle.
    if (!(open ? _screen(&Player::_market_ui) : _market_ui.get())) return;
    // The trade stands still: the body rests while the player reads the market.
    if (open && !_attacking) _play("idle");
    _set_market_visible(open);
}
void Player::_set_market_visible(bool open) { set_service_open(*this, &Player::_market_ui, "market", open); }

bool Player::show_announcement() {
    if (!_screen(&Player::_announce_ui)) return false;
    set_announce_open(true);
    return true;
}
void Player::toggle_announcement() {
    if (_screen(&Player::_announce_ui)) set_announce_open(!_announce_open);
}
void Player::set_announce_open(bool open) { _set_announce_visible(open); }
void Player::_set_announce_visible(bool open) {
    set_service_open(*this, &Player::_announce_ui, "announce", open);
}

bool Player::show_operation_guide() {
    // The guide has no row in the table and is not built on demand here. Opening it closes
    // nothing, it does not count towards panel_open, and play is not locked by it.
    auto* guide = dynamic_cast<OperationGuideView*>(_guide_ui.get());
    if (!guide) return false;
    guide->open_panel();
    return true;
}

void Player::close_operation_guide() {
    if (auto* guide = dynamic_cast<OperationGuideView*>(_guide_ui.get())) guide->close();
}

bool Player::operation_guide_open() const {
    const auto* guide = dynamic_cast<const OperationGuideView*>(_guide_ui.get());
    // A missing guide answers as closed.
    return guide && guide->is_open();
}

void Player::open_pet_detail(const std::string& uid) {
    if (uid.empty()) return;
    auto* windows = dynamic_cast<PetDetailWindows*>(_screen(&Player::_pet_detail_ui));
    if (!windows) return;
    // The order matters when the pet warehouse is open: closing it also closes all pet detail
    // windows, so a window opened before this call would vanish at once.
    _close_other_panels("pet_detail");
    windows->open(uid);
}

void Player::maybe_show_announcement() {
    // The question spends the pending mark: the same version never asks again.
    if (!announcement::consume_pending()) return;
    // The reference is a parameter, not a capture: a coroutine keeps its parameters in its own
    // frame, while captures would die with the temporary lambda at the end of this statement. It
    // is a NodeRef because the body may be gone by a later frame.
    start([](eng::NodeRef<Player> self) -> eng::Task {
        for (int waited = 0;; ++waited) {
            // Fetched anew each round, since a plain pointer kept across the wait could outlive
            // the body.
            Player* body = self.get();
            if (!body) co_return;
            if (!body->panel_open()) break;
            // The panels are tested before the limit, so the wait yields up to 3600 frames and
            // gives up on the test after the last. The pending mark is already spent by then, so
            // giving up is not followed by another try from here.
            if (waited >= ANNOUNCE_WAIT_FRAMES) co_return;
            co_await eng::next_frame();
        }
        // The screen is built only now, once nothing else is open, so a wait that gives up builds
        // none.
        if (Player* body = self.get(); body && body->_screen(&Player::_announce_ui)) body->set_announce_open(true);
    }(eng::NodeRef<Player>(this)));
}

void Player::show_welcome() {
    if (!is_inside_tree()) return;
    // Without an announcer in the tree the welcome is dropped silently.
    if (auto* announcer = dynamic_cast<WorldAnnouncer*>(tree()->shared_node(WorldAnnouncer::NODE_NAME)))
        announcer->push_welcome(player_name);
}

// ---- saving -------------------------------------------------------------------------------------

bool Player::save_now() {
    // Without a tree or a current scene there is nothing to save, and no upload is asked for
    // either.
    if (!is_inside_tree() || !tree()->current_scene()) return false;
    const bool written = save_system::save(tree()->current_scene(), this);
    // Asked whatever the save gave: a failed write is the save system's to report.
    cloud_save::upload_all_guarded(tree());
    // Reports the local write alone; the outcome of the upload is not part of it.
    return written;
}

}  // namespace game
