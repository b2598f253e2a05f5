#pragma once
// The store log-in and compliance gate of the main menu: on builds that carry the
// store platform's plug-in it covers the menu until the player has logged in and
// the platform's compliance check says the player may play; the play guard asks
// the compliance rules again before anything enters play. Without the plug-in the
// gate is skipped on a desktop, and on Android the game cannot be entered.
//
// The state machine lives here; the main menu draws it through GateView.

#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace game {

/// What the gate puts on screen; the main menu draws it, tests record it.
class GateView {
public:
    virtual ~GateView() = default;
    /// Builds the log-in gate with its default message the first time; later calls only
    /// show it again and make it stop pointer input (message and buttons stay).
    virtual void _build_login_gate() = 0;
    virtual bool login_gate_built() const = 0;
    /// Shown gates stop pointer input; hidden ones let it through.
    virtual void set_login_gate_shown(bool shown) = 0;
    virtual void set_login_gate_message(const std::string& text) = 0;
    virtual void set_login_button_visible(bool visible) = 0;
    virtual void set_quit_button_visible(bool visible) = 0;
    /// Adds a dialog above everything whose only way out is to quit.
    virtual void _block_dialog(const std::string& message) = 0;
    /// The home screen's continue button follows whether a save exists.
    virtual void _refresh_continue_button() = 0;
};

class StoreGate {
public:
    static constexpr double GATE_WAIT_TIMEOUT = 10.0;
    static constexpr double GATE_RECHECK_SEC = 60.0;
    static constexpr std::string_view TAPTAP_LOGIN_TEX = "asserts/UI/taptap_login_blue_default@3x.png";
    static constexpr double TAPTAP_LOGIN_BTN_H = 50.0;
    static constexpr double TAPTAP_LOGIN_BTN_ASPECT = 5.4;

    /// Values of `_gate_state`.
    enum GateState {
        GATE_LOGIN_REQUIRED = 0,
        GATE_COMPLIANCE_PENDING = 1,
        GATE_OPEN = 2,
        GATE_MINOR_BLOCKED = 3,
        GATE_BLOCKED = 4,
    };

    static constexpr std::string_view GATE_DEFAULT_TEXT =
        "登录 TapTap 账号后即可开始游戏。云存档依赖账号，未登录无法读取或保存进度。";
    static constexpr std::string_view GATE_PENDING_TEXT = "正在进行实名与防沉迷校验，请稍候…";
    static constexpr std::string_view GATE_NETWORK_TEXT = "网络异常：云端存档上传失败，请检查网络后重新登录 TapTap。";
    static constexpr std::string_view GATE_CANCELLED_TEXT = "已取消登录。请点击下方按钮重新登录 TapTap，登录后才能开始游戏。";
    static constexpr std::string_view GATE_FAILED_FORMAT = "登录失败（code=%d），请重试。";
    static constexpr std::string_view MISSING_COMPONENT_TEXT = "游戏组件缺失，请通过官方渠道重新安装游戏。";

    /// `owner` is the main menu: the gate's signal connections end with it.
    StoreGate(eng::Node& owner, GateView& view);

    /// The platform start, run after the splash or the agreement.
    void _boot_taptap();
    /// The gate's wait and recheck timers (frame step).
    void process(double delta);
    /// The play guard of continue, new game and start: false after showing the block dialog.
    bool _ensure_can_play();
    /// The log-in gate's button.
    void on_login_pressed();

    void _on_login_succeeded(const std::string& open_id);
    void _on_login_failed(int code, const std::string& message);
    void _on_compliance_gate(bool is_playable, bool is_minor, int remaining);
    void _on_cloud_upload_kick();

    int state() const { return _gate_state; }
    double wait_timer() const { return _gate_wait_timer; }
    double recheck_timer() const { return _gate_recheck_timer; }
    bool ad_initialized() const { return _ad_initialized; }

private:
    void _update_gate_ui();
    void _open_login_gate();
    void _maybe_init_ad();
    bool plugin_present() const;

    eng::Node& _owner;
    GateView& _view;
    int _gate_state = GATE_LOGIN_REQUIRED;
    double _gate_wait_timer = 0.0;
    double _gate_recheck_timer = 0.0;
    bool _ad_initialized = false;
    eng::ConnectionId _login_ok_conn = 0, _login_fail_conn = 0, _checked_conn = 0, _kick_conn = 0;
};

}  // namespace game
