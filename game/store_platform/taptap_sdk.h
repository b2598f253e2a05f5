#pragma once
// The store-platform facade `TapTapSDK`: the one node through which the game
// talks to the store platform's plug-in for log-in, compliance verdicts and
// leaderboards. It turns the plug-in's callbacks into the game's notifications,
// keeps the log-in state and writes a status log. Registered under the scene root
// for the whole run; without the plug-in (desktop) every operation does nothing
// and answers false or empty text.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/core/var.h"

namespace game {

class StorePlugin;

class TapTapSDK : public eng::Node {
public:
    /// The facade's name under the scene root.
    static constexpr std::string_view NODE_NAME = "TapTapSDK";

    TapTapSDK();
    const char* kind() const override { return "TapTapSDK"; }

    /// Initialises the plug-in with the client id, token, region "CN" and the debug flag; emits `sdk_initialized`.
    void init_sdk();
    /// Asks the plug-in to show the platform's log-in; the answer comes as `login_succeeded` or `login_failed`.
    void login();
    /// The plug-in's log-out, then the local log-out.
    void logout();
    /// A new quick compliance check; the answer comes as `anti_addiction_checked`.
    void recheck_compliance();
    /// Reads the plug-in's compliance details into the compliance rules; false without them.
    bool query_compliance_info();

    bool is_logged_in() const { return _logged_in; }
    bool ever_logged_in() const { return _ever_logged_in; }
    const std::string& current_user_id() const { return _user_id; }
    const std::string& login_profile_raw() const { return _login_profile_raw; }
    bool is_minor() const { return _is_minor; }
    /// The first whole-number user id found in the stored profile; empty when none.
    std::string numeric_user_id() const;
    /// Whether a plug-in was found when the facade started.
    bool has_plugin() const;

    /// Prints "[CloudStatus] " and the text.
    void show_status(std::string_view text) const;
    /// Shows the platform's page of a board (asks for log-in first when needed).
    void open_leaderboard_board(std::string_view board);
    /// The player's level as the score of the "level" board; true when it went to the plug-in.
    /// @note Logged out, a better score is held back and sent after the next log-in.
    bool submit_player_level(int64_t level);
    /// The highest dungeon floor cleared as the score of the "dungeon" board; same rules.
    bool submit_dungeon_record(int64_t record);
    /// An item's enhancement level as the score of the "enhance" board; same rules.
    bool submit_enhance_level(int64_t level);

    /// Raised together with `cloud_upload_kick` by the cloud upload guard; the main menu clears it.
    bool upload_kick_pending = false;

    eng::Signal<> sdk_initialized;
    eng::Signal<std::string> login_succeeded;
    eng::Signal<int, std::string> login_failed;
    eng::Signal<> logout_done;
    /// Playable, minor, remaining seconds (always 0).
    eng::Signal<bool, bool, int> anti_addiction_checked;
    eng::Signal<> cloud_save_ready;
    eng::Signal<> cloud_upload_kick;

    void _ready() override;

private:
    StorePlugin* plugin() const;
    void on_login_result(int code, const eng::Var& profile);
    void on_anti_addiction_callback(int code);
    void local_logout();
    bool submit_score(std::string_view board, int64_t score);

    /// Per board: the highest score sent in this run, and the best one held back while logged out.
    eng::Dict _sent_scores;
    eng::Dict _held_scores;

    eng::NodeRef<StorePlugin> _tt;
    bool _logged_in = false;
    bool _ever_logged_in = false;
    std::string _user_id;
    std::string _login_profile_raw;
    bool _is_minor = false;
};

/// The facade under the tree's root, or null.
TapTapSDK* taptap_sdk(const eng::SceneTree* tree);

}  // namespace game
