#pragma once
// The store-platform facade `TapTapSDK`: the one node through which the game
// talks to the store platform's plug-in for log-in, compliance verdicts and
// leaderboards. It turns the plug-in's callbacks into the game's notifications,
// keeps the log-in state and writes a status log. Registered under the scene root
// for the whole run; without the plug-in (desktop) every operation does nothing
// and answers false or empty text.

#include <cstdint>
#include <functional>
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

    // ---- cloud archives (answers go to the cloud save) ----
    /// Uploads the file as a new archive named `archive_name`.
    void cs_create(const std::string& archive_name, const std::string& data_file_path);
    /// Replaces the archive's file.
    void cs_update(const std::string& uuid, const std::string& archive_name, const std::string& data_file_path);
    /// Asks for the account's archive list.
    void cs_list();
    /// Asks for an archive's file; `archive_name` names the reply when its content does not.
    void cs_get_data(const std::string& uuid, const std::string& file_id, const std::string& archive_name);

    /// The compliance rules' payment limits, forwarded unchanged.
    bool check_payment_limit(double amount) const;
    void record_payment(double amount);

    /// Prints "[CloudStatus] " and the text.
    void show_status(std::string_view text) const;
    /// Shows the platform's page of a board (asks for log-in first when needed).
    void open_leaderboard_board(std::string_view board);
    /// The player's level as the score of the "level" board; true when it went to the plug-in.
    /// @note Logged out, a better score is held back and sent after the next log-in.
    bool submit_player_level(int64_t level);
    /// The highest dungeon floor cleared as the score of the "dungeon" board; same rules.
    bool submit_dungeon_record(int64_t record);
    /// The main pet's power after a synthesis, for the "pet_score" board; same rules.
    bool submit_pet_score(int64_t score);
    /// The enhancement count of a forged item, for the "enhance" board; same rules.
    bool submit_enhance_level(int64_t enhance);
    /// Sends every current score: the dungeon record from the game state, then level, pet
    /// score and enhancement from the save record, each under the submission rules.
    void submit_current_scores();

    /// Reads { level, pet_score, enhance } out of a save record. The player's record format
    /// lives above this layer, so the composition root hands the scan in; without one the
    /// three scores count as 0.
    using SaveScoreScan = std::function<eng::Dict(const eng::Dict& save)>;
    static void set_save_score_scan(SaveScoreScan scan);

    /// Raised together with `cloud_upload_kick` by the cloud upload guard; the main menu clears it.
    bool upload_kick_pending = false;

    eng::Signal<> sdk_initialized;
    eng::Signal<std::string> login_succeeded;
    eng::Signal<int, std::string> login_failed;
    eng::Signal<> logout_done;
    /// Playable, minor, remaining seconds (always 0).
    eng::Signal<bool, bool, int> anti_addiction_checked;
    eng::Signal<> cloud_save_ready;
    /// A confirmed upload (true, archive name); false with an empty name on a cloud error.
    eng::Signal<bool, std::string> save_uploaded;
    /// Only false with an empty name, on a cloud error.
    eng::Signal<bool, std::string> save_downloaded;
    eng::Signal<> cloud_upload_kick;
    /// A submission's reply: success, and the highest score sent to any board in this run.
    eng::Signal<bool, int64_t> leaderboard_submitted;
    /// Every board status the plug-in reports: code and text.
    eng::Signal<int, std::string> leaderboard_status;

    void _ready() override;

private:
    StorePlugin* plugin() const;
    void on_login_result(int code, const eng::Var& profile);
    void on_anti_addiction_callback(int code);
    void local_logout();
    bool submit_score(std::string_view board, int64_t score);
    int64_t best_sent_score() const;
    void connect_leaderboard_replies(StorePlugin* tt);
    void connect_cloud_replies(StorePlugin* tt);
    eng::Dict archive_metadata(const std::string& archive_name) const;
    void on_archive_confirmed(const eng::Var& archive);
    void on_archive_list(const eng::Var& list);
    void on_archive_data(const std::string& base64);
    void on_cloud_error(const std::string& code, const std::string& message);

    /// Per board: the highest score sent in this run, and the best one held back while logged out.
    eng::Dict _sent_scores;
    eng::Dict _held_scores;

    eng::NodeRef<StorePlugin> _tt;
    bool _logged_in = false;
    bool _ever_logged_in = false;
    std::string _user_id;
    std::string _login_profile_raw;
    bool _is_minor = false;
    std::string _pending_archive_name;
};

/// The facade under the tree's root, or null.
TapTapSDK* taptap_sdk(const eng::SceneTree* tree);

}  // namespace game
