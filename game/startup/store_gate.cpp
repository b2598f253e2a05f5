/*
 * Holds the main menu behind a login and a compliance verdict when the store plugin is present.
 * Booting connects the SDK's signals to handlers that move one shared state, _gate_state, and the
 * view's messages and buttons follow from it. The usual path is a login that succeeds, a wait for
 * the verdict, then an open or a blocked gate, while the frame step runs the timers of the two
 * waiting states. A verdict counts only in those two states, so a successful login has to come
 * first.
 */
#include "game/startup/store_gate.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/os.h"
#include "game/base/cloud_buffer.h"
#include "game/store_platform/anti_addiction.h"
#include "game/store_platform/store_plugin.h"
#include "game/store_platform/taptap_config.h"
#include "game/store_platform/taptap_sdk.h"

namespace game {

StoreGate::StoreGate(eng::Node& owner, GateView& view) : _owner(owner), _view(view) {}

bool StoreGate::plugin_present() const { return store_plugin(_owner.tree()) != nullptr; }

void StoreGate::_boot_taptap() {
    // Without the plugin Android gets a blocking dialog, while other platforms only log a warning
    // and go on with no gate.
    if (!plugin_present()) {
        if (cloud_buffer::is_android()) _view._block_dialog(std::string(MISSING_COMPONENT_TEXT));
        else eng::log::warning("[MainMenu] 桌面环境无 TapTap 插件，跳过登录门（开发模式）");
        return;
    }

    TapTapSDK* sdk = taptap_sdk(_owner.tree());
    if (!sdk) return;
    sdk->init_sdk();
    // The compliance rules take every verdict before the gate reads their block text.
    anti_addiction::bind(_owner.tree());

    // Each signal is connected only when its stored connection is not live, so booting again does
    // not make a handler run twice.
    if (!sdk->login_succeeded.is_connected(_login_ok_conn))
        _login_ok_conn = sdk->login_succeeded.connect([this](std::string id) { _on_login_succeeded(id); }, &_owner);
    if (!sdk->login_failed.is_connected(_login_fail_conn))
        _login_fail_conn = sdk->login_failed.connect(
            [this](int code, std::string message) { _on_login_failed(code, message); }, &_owner);
    if (!sdk->anti_addiction_checked.is_connected(_checked_conn))
        _checked_conn = sdk->anti_addiction_checked.connect(
            [this](bool playable, bool minor, int remaining) { _on_compliance_gate(playable, minor, remaining); },
            &_owner);
    if (!sdk->cloud_upload_kick.is_connected(_kick_conn))
        _kick_conn = sdk->cloud_upload_kick.connect([this] { _on_cloud_upload_kick(); }, &_owner);

    // Handled before the login check below, because a kick asks for a new login even from a player
    // who still counts as logged in. The flag is cleared first, so one kick is acted on once.
    if (sdk->upload_kick_pending) {
        sdk->upload_kick_pending = false;
        _gate_state = GATE_LOGIN_REQUIRED;
        _view._build_login_gate();
        _view.set_login_gate_message(std::string(GATE_NETWORK_TEXT));
        sdk->login();
        return;
    }
    if (sdk->is_logged_in()) return;

    // The gate is built before login() is called, since _on_login_failed returns without a message
    // when there is no gate to show it on.
    _view._build_login_gate();
    sdk->login();
}

void StoreGate::process(double delta) {
    if (_gate_state == GATE_COMPLIANCE_PENDING) {
        _gate_wait_timer -= delta;
        // A verdict that does not come in time counts as a block, not as leave to play. From then
        // on a late verdict is ignored until another login succeeds.
        if (_gate_wait_timer <= 0.0) {
            _gate_state = GATE_BLOCKED;
            _update_gate_ui();
        }
    } else if (_gate_state == GATE_MINOR_BLOCKED) {
        _gate_recheck_timer -= delta;
        if (_gate_recheck_timer <= 0.0) {
            // Restarted each time, so the question is asked again at this interval until a verdict
            // changes the state.
            _gate_recheck_timer = GATE_RECHECK_SEC;
            if (TapTapSDK* sdk = taptap_sdk(_owner.tree())) sdk->recheck_compliance();
        }
    }
}

void StoreGate::_update_gate_ui() {
    if (!_view.login_gate_built()) return;
    _view.set_login_gate_shown(true);
    if (_gate_state == GATE_COMPLIANCE_PENDING) _view.set_login_gate_message(std::string(GATE_PENDING_TEXT));
    else if (_gate_state == GATE_MINOR_BLOCKED || _gate_state == GATE_BLOCKED)
        _view.set_login_gate_message(anti_addiction::block_text());
    // The login button is hidden only for a blocked minor, whose status is rechecked by timer. In
    // GATE_BLOCKED it stays, because a new login is what leads back to waiting for a verdict.
    _view.set_login_button_visible(_gate_state != GATE_MINOR_BLOCKED);
    _view.set_quit_button_visible(_gate_state == GATE_MINOR_BLOCKED || _gate_state == GATE_BLOCKED);
}

void StoreGate::_open_login_gate() {
    _maybe_init_ad();
    _gate_state = GATE_OPEN;
    if (_view.login_gate_built()) _view.set_login_gate_shown(false);
}

void StoreGate::_maybe_init_ad() {
    if (_ad_initialized || !taptap_config::ad_configured() || !plugin_present()) return;
    // Set before the call, so later openings do not initialise the ads again. The early return
    // leaves it unset, so a plugin or configuration missing now is looked for again at the next
    // opening.
    _ad_initialized = true;
    if (StorePlugin* tt = store_plugin(_owner.tree()))
        tt->ad_initialize(taptap_config::AD_MEDIA_ID(), std::string(taptap_config::AD_MEDIA_NAME),
                          taptap_config::AD_MEDIA_KEY(), eng::os::is_debug_build());
}

bool StoreGate::_ensure_can_play() {
    // Only a platform other than Android may play without the plugin; on Android its absence still
    // leads to the can_play check.
    if (!plugin_present() && !cloud_buffer::is_android()) return true;
    if (!anti_addiction::can_play(_owner.tree())) {
        _view._block_dialog(anti_addiction::block_text());
        return false;
    }
    return true;
}

void StoreGate::on_login_pressed() {
    if (TapTapSDK* sdk = taptap_sdk(_owner.tree())) sdk->login();
}

void StoreGate::_on_login_succeeded(const std::string&) {
    _view._refresh_continue_button();
    if (!plugin_present() && !cloud_buffer::is_android()) {
        _open_login_gate();
        return;
    }
    // Login alone does not open the gate here; the verdict does. The recheck timer stands still
    // while the verdict is pending, so the first recheck comes a full interval after a minor is
    // blocked.
    _gate_state = GATE_COMPLIANCE_PENDING;
    _gate_wait_timer = GATE_WAIT_TIMEOUT;
    _gate_recheck_timer = GATE_RECHECK_SEC;
    _update_gate_ui();
}

void StoreGate::_on_login_failed(int code, const std::string&) {
    if (!_view.login_gate_built()) return;
    _gate_state = GATE_LOGIN_REQUIRED;
    _view.set_login_gate_shown(true);
    // Code 499 gets the text for a cancelled login; any other code is written into the failure
    // message.
    _view.set_login_gate_message(code == 499 ? std::string(GATE_CANCELLED_TEXT) : eng::format(GATE_FAILED_FORMAT, code));
}

void StoreGate::_on_compliance_gate(bool is_playable, bool is_minor, int) {
    // Drops a verdict that arrives in another state, for example after a failed login, so it
    // cannot open a gate that is asking for a login.
    if (_gate_state != GATE_COMPLIANCE_PENDING && _gate_state != GATE_MINOR_BLOCKED) return;
    if (is_playable) {
        _open_login_gate();
        return;
    }
    _gate_state = is_minor ? GATE_MINOR_BLOCKED : GATE_BLOCKED;
    _update_gate_ui();
}

// Unlike the flag branch in _boot_taptap, this only shows the gate and its message and leaves the
// login to the player's button press.
void StoreGate::_on_cloud_upload_kick() {
    eng::log::print("[MainMenu] 收到云档上传未确认踢出 → 拉起登录门");
    _gate_state = GATE_LOGIN_REQUIRED;
    _view._build_login_gate();
    _view.set_login_gate_message(std::string(GATE_NETWORK_TEXT));
}

}  // namespace game
