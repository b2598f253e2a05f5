#pragma once
// What the player body asks of the screens it owns, without knowing them: the screens
// are built above the body (item, player, pet screens and the HUD) and implement these
// roles; the body finds a built screen through its field and dynamic_cast, and a screen
// that does not exist counts as closed.

#include <string>

#include "engine/core/var.h"

namespace eng {
class Node;
}

namespace game {

/// A player screen the body opens, closes and asks to redraw.
class PlayerPanel {
public:
    virtual ~PlayerPanel() = default;
    /// Called when the screen opens (before it is shown).
    virtual void open_panel() {}
    /// Rebuilds what it shows from the player.
    virtual void refresh() {}
};

/// A dialog that, while it is open, covers the whole HUD: the action panel, which otherwise
/// lies on top of the layer, stays below it.
class HudOverlay {
public:
    virtual ~HudOverlay() = default;
    virtual bool covers_hud() const = 0;
};

/// The operation guide overlay: not a screen of the exclusivity rule.
class OperationGuideView {
public:
    virtual ~OperationGuideView() = default;
    /// Shows it, fading in.
    virtual void open_panel() = 0;
    /// Fades it out, then hides it.
    virtual void close() = 0;
    /// Shown and not closing.
    virtual bool is_open() const = 0;
};

/// The pet detail windows (detail, skill books, stats, comparison, rename).
class PetDetailWindows {
public:
    virtual ~PetDetailWindows() = default;
    virtual bool is_any_open() const = 0;
    /// Opens the detail window on its gear page for the pet.
    virtual void open(const std::string& uid) = 0;
    /// Opens the rename dialog for the pet; windows without one ignore it.
    virtual void open_rename(const std::string& uid) {}
    virtual void close_all() = 0;
};

/// The siege HUD row with its report panel.
class SiegeReportView {
public:
    virtual ~SiegeReportView() = default;
    virtual bool report_open() const = 0;
    virtual void close_report() = 0;
};

/// The action buttons: the nine quick bindings.
class QuickBindingsView {
public:
    virtual ~QuickBindingsView() = default;
    /// Takes up to nine bindings from the list; an empty list is ignored.
    virtual void apply_external_bindings(const eng::Array& bindings) = 0;
};

/// The automatic-combat settings screen.
class AutoCombatSettingsView {
public:
    virtual ~AutoCombatSettingsView() = default;
    /// Re-reads the player's config without sending changes back.
    virtual void sync_ui() = 0;
};

/// The shop screen: opens on one giver's shop.
class ShopView {
public:
    virtual ~ShopView() = default;
    virtual void open_shop(const std::string& giver_id) = 0;
};

/// The blacksmith's forge screen.
class ForgeView {
public:
    virtual ~ForgeView() = default;
    virtual void open_forge() = 0;
};

/// A screen that serves one character of the world (a city lord, the training mentor, the
/// apprentice knight): the body it was last opened for stays until another replaces it.
class ServiceScreenView {
public:
    virtual ~ServiceScreenView() = default;
    virtual void set_npc(eng::Node* npc) = 0;
};

/// A city lord's screen.
class LordView : public ServiceScreenView {
public:
    virtual void open_lord() = 0;
};

/// The daily dungeon screen.
class DailyDungeonView : public ServiceScreenView {
public:
    virtual void open_daily() = 0;
};

/// The apprentice knight's screen.
class ApprenticeKnightView : public ServiceScreenView {
public:
    virtual void open_knight() = 0;
};

/// The pet keeper's screen.
class PetKeeperView {
public:
    virtual ~PetKeeperView() = default;
    virtual void open_keeper() = 0;
    virtual void refresh() = 0;
};

/// The town screen.
class TownView {
public:
    virtual ~TownView() = default;
    virtual void open_town() = 0;
};

/// The citizen screen, opened on one citizen.
class CitizenView {
public:
    virtual ~CitizenView() = default;
    /// False when no citizen has the uid.
    virtual bool open_citizen(const std::string& uid) = 0;
};

/// The world-boss board.
class WorldBossBoardView {
public:
    virtual ~WorldBossBoardView() = default;
    virtual void show_board(const std::string& title, const std::string& text) = 0;
};

/// The build bag's hot bar.
class BuildHotbarView {
public:
    virtual ~BuildHotbarView() = default;
    virtual void bind_placer(eng::Node* placer) = 0;
    virtual void refresh() = 0;
    virtual void cancel_drag() = 0;
};

/// The quest dialog: what a giver has to say now, or one quest's topic.
class QuestDialogView {
public:
    virtual ~QuestDialogView() = default;
    /// False when the giver has nothing to say.
    virtual bool open(eng::Node* speaker, const std::string& giver_id) = 0;
    virtual bool open_topic(eng::Node* speaker, const std::string& giver_id, const std::string& quest_id,
                            const std::string& key) = 0;
    /// Closes a rename popup that is still open and gives the keyboard back to the game.
    virtual void cancel_name_input() = 0;
};

/// The codex: its detail panel closes with it.
class CodexView {
public:
    virtual ~CodexView() = default;
    virtual void _close_detail() = 0;
};

/// The quest dialog's conversation.
class QuestConversationView {
public:
    virtual ~QuestConversationView() = default;
    /// "offer", "progress", "ready", "done" or "accepted".
    virtual std::string conversation_key() const = 0;
};

}  // namespace game
