#pragma once
// The main menu (`scripts/main_menu`, scene `scenes/MainMenu`): the game's first
// scene, one full-window screen built in code when it starts. It owns the way into
// play: the health-advice splash (3 s, cannot be skipped), the consent gate (once),
// the store log-in and compliance gate where the platform is present, the home
// screen with continue and new game, and the character select.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "engine/ui/control.h"
#include "game/startup/menu_flow.h"
#include "game/startup/store_gate.h"

namespace eng {
class SceneTree;
namespace ui {
class Button;
class Label;
class PanelContainer;
class TextureButton;
class VBoxContainer;
}  // namespace ui
}  // namespace eng

namespace game {

class CharacterSelect;
class LegalDoc;
class TapTapSDK;
class StorePlugin;

class MainMenu : public eng::ui::Control, public GateView {
public:
    static constexpr std::string_view SCENE_PATH = "scenes/MainMenu";
    static constexpr std::string_view SCRIPT_PATH = "scripts/main_menu";
    static constexpr double SPLASH_SECONDS = 3.0;
    /// The version on the home screen when the build sets none.
    static constexpr std::string_view HOME_VERSION_FALLBACK = "1.1.0";

    MainMenu();
    ~MainMenu() override;
    const char* kind() const override { return "MainMenu"; }

    /// The start sequence: every screen is built here.
    void _ready() override;
    /// The frame step: warm-up, gate timers, splash countdown, first-frame warm-up, card spin.
    void _process(double delta) override;

    // ---- nodes under the root ----
    TapTapSDK* _ttsdk() const;
    LegalDoc* _legal() const;
    StorePlugin* _ttplug() const;

    // ---- splash and consent ----
    void _build_splash();
    void _after_splash();
    bool _consent_agreed() const;
    void _build_consent_gate();
    void _show_consent();
    /// The consent gate's summary of both documents, in rich-text markup.
    std::string _privacy_summary() const;
    void _on_legal_meta(const std::string& target);
    void _on_consent_agree();
    /// Adds a full-text overlay of a legal document above everything.
    void _open_legal_overlay(const std::string& title);

    // ---- home screen ----
    void _build_home();
    void _show_home();
    void _refresh_continue_button() override;
    void _continue_game();
    void _rejected_save_dialog(const std::string& reason);
    void _on_start_new_pressed();
    void _build_overwrite_dialog();
    void _confirm_overwrite();
    /// The new-game start with the selected card (the select screen's start button).
    void _start_game();
    void _start_warmup();
    void _warm_continue_scene();
    void _open_leaderboard();
    void _build_leaderboard_dialog();
    void _rebuild_leaderboard_buttons();
    void _open_leaderboard_board(std::string_view board);

    // ---- character select ----
    void _build_select();
    void _show_select();

    // ---- the log-in gate, drawn for the store gate ----
    void _build_login_gate() override;
    bool login_gate_built() const override;
    void set_login_gate_shown(bool shown) override;
    void set_login_gate_message(const std::string& text) override;
    void set_login_button_visible(bool visible) override;
    void set_quit_button_visible(bool visible) override;
    void _block_dialog(const std::string& message) override;
    void _show_fatal(const std::string& message) { _block_dialog(message); }
    /// The compliance module's text for its last recorded reason.
    std::string _anti_block_text() const;

    StoreGate& gate() { return _gate; }
    /// The character select; null until it is first opened.
    CharacterSelect* select() const;
    bool is_switching() const { return _switching; }
    double splash_timer() const { return _splash_timer; }
    bool splash_visible() const;
    bool consent_visible() const;
    /// The scene a continue or start is about to open (empty before one got past its checks).
    const std::string& switching_to() const { return _switch_target; }

private:
    eng::Task switch_scene_when_warm(std::string path);
    void quit_game();

    StoreGate _gate{*this, *this};

    eng::NodeRef<eng::ui::Control> _splash;
    double _splash_timer = 0.0;
    eng::NodeRef<eng::ui::Label> _splash_count;
    eng::NodeRef<eng::ui::Control> _consent_gate;
    std::string _summary;

    /// The save as this visit read it.
    menu_flow::MenuSave _save;

    eng::NodeRef<eng::ui::Control> _home;
    eng::NodeRef<eng::ui::Button> _continue_btn;
    eng::NodeRef<eng::ui::Control> _dialog;
    eng::NodeRef<eng::ui::Control> _lb_dialog;
    eng::NodeRef<eng::ui::VBoxContainer> _lb_board_box;
    bool _switching = false;
    bool _db_warmed = false;
    std::string _switch_target;
    eng::ConnectionId _cloud_ready_conn = 0;

    eng::NodeRef<CharacterSelect> _select;  ///< null until first opened
    int _select_slot = 0;                    ///< its place among the menu's children

    eng::NodeRef<eng::ui::Control> _login_gate;
    eng::NodeRef<eng::ui::Label> _login_gate_msg;
    eng::NodeRef<eng::ui::Control> _gate_login_btn;
    eng::NodeRef<eng::ui::Button> _gate_quit_btn;
};

/// Registers the nodes the main menu reaches under the root when they are missing
/// (the store plug-in when the command line asks for the fake one, `TapTapSDK`,
/// `LegalDoc`), then opens the main menu as the current scene.
void open_main_menu(eng::SceneTree& tree);
/// Makes `scripts/main_menu` a known script (for the scene file `scenes/MainMenu`).
void register_main_menu_script();

}  // namespace game
