#pragma once
// What the player body asks of the screens it owns, without knowing them: the screens
// are built above the body (item, player, pet screens and the HUD) and implement these
// roles; the body finds a built screen through its field and dynamic_cast, and a screen
// that does not exist counts as closed.

#include <string>

#include "engine/core/var.h"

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

/// The quest dialog's conversation.
class QuestConversationView {
public:
    virtual ~QuestConversationView() = default;
    /// "offer", "progress", "ready", "done" or "accepted".
    virtual std::string conversation_key() const = 0;
};

}  // namespace game
