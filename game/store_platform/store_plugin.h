#pragma once
// The store platform's plug-in as the game sees it: account log-in, the real-name
// and minors' compliance check, cloud archives, leaderboards and rewarded ads. Builds that carry
// the platform (Android) register one under the scene root; desktop builds have
// none, and every caller copes with its absence. The calls answer later, through
// the signals, between frames.

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/core/var.h"

namespace eng {
class SceneTree;
}

namespace game {

class StorePlugin : public eng::Node {
public:
    /// The plug-in node's name under the scene root.
    static constexpr std::string_view NODE_NAME = "TapTapPlugin";

    StorePlugin() : eng::Node(std::string(NODE_NAME)) {}

    /// Must come before every other call.
    virtual void initialize(const std::string& client_id, const std::string& client_token,
                            const std::string& region, bool debug) = 0;
    /// Shows the platform's log-in; answers with `onLoginResult`.
    virtual void tap_login() = 0;
    /// Ends the account's log-in on the platform.
    virtual void logOut() = 0;
    /// A quick compliance check; answers with `onAntiAddictionCallback`.
    virtual void quickCheck(const std::string& user_identifier) = 0;
    /// JSON text with `age_range` and `remain_time` (-1 each when unknown), or empty text;
    /// nullopt when the plug-in does not offer the query.
    virtual std::optional<std::string> compliance_info() { return std::nullopt; }

    /// Uploads the file at `data_path` as a new archive; answers with `onCloudSaveArchiveCreated`
    /// or `onCloudSaveError`. `metadata` holds `name`, `summary` and `extra` (the open id).
    virtual void create_cloud_archive(const eng::Dict& metadata, const std::string& data_path,
                                      const std::string& cover_path) = 0;
    /// Replaces the archive's file; answers with `onCloudSaveArchiveUpdated` or `onCloudSaveError`.
    virtual void update_cloud_archive(const std::string& uuid, const eng::Dict& metadata,
                                      const std::string& data_path, const std::string& cover_path) = 0;
    /// Answers with `onCloudSaveArchiveList`.
    virtual void get_cloud_archive_list() = 0;
    /// Answers with `onCloudSaveArchiveData` (the file's bytes in Base64) or `onCloudSaveError`.
    virtual void get_cloud_archive_data(const std::string& uuid, const std::string& file_id) = 0;

    /// A list of {leaderboardId, score} objects; answers with `onLeaderboardSubmitScores` or
    /// `onLeaderboardError`.
    virtual void submit_leaderboard_scores(const eng::Array& scores) = 0;
    virtual void open_leaderboard(const std::string& board_id, const std::string& collection) = 0;

    virtual void ad_initialize(const std::string& media_id, const std::string& media_name,
                               const std::string& media_key, bool debug) = 0;
    /// Starts loading a rewarded video; answers with `onAdCached` or `onAdError`.
    virtual void ad_load_reward_video(const std::string& space_id, const std::string& reward_name,
                                      const std::string& reward_amount, const std::string& extra) = 0;
    /// Shows the loaded video; answers with `onAdClosed` (code 0: watched to the end).
    virtual void ad_show_reward_video() = 0;

    /// Result code (200 is success) and the profile (JSON text or a Dict) with `openId`.
    eng::Signal<int, eng::Var> onLoginResult;
    /// A compliance code (500 playable; see the facade for the others).
    eng::Signal<int> onAntiAddictionCallback;
    /// An archive record (JSON text or a Dict) with `name`, `uuid` and `fileId`.
    eng::Signal<eng::Var> onCloudSaveArchiveCreated;
    eng::Signal<eng::Var> onCloudSaveArchiveUpdated;
    /// An array (JSON text or an Array) of archive records, each with its modification time.
    eng::Signal<eng::Var> onCloudSaveArchiveList;
    /// The archive's file content in Base64.
    eng::Signal<std::string> onCloudSaveArchiveData;
    /// Error code and text.
    eng::Signal<std::string, std::string> onCloudSaveError;

    /// The platform's reply to a submission (JSON text).
    eng::Signal<std::string> onLeaderboardSubmitScores;
    /// Operation, code and text of a failed board call.
    eng::Signal<std::string, std::string, std::string> onLeaderboardError;
    /// A status code (500102: not logged in on the platform) and its text.
    eng::Signal<int, std::string> onLeaderboardStatus;
    eng::Signal<std::string> onLeaderboardShareSuccess;
    eng::Signal<std::string> onLeaderboardShareError;
    eng::Signal<std::string> onLeaderboardScores;
    eng::Signal<std::string> onLeaderboardCurrentScore;
    eng::Signal<std::string> onLeaderboardPlayerCenteredScores;

    eng::Signal<std::string> onAdCached;
    /// Code (0: watched to the end) and the verification token.
    eng::Signal<int, std::string> onAdClosed;
    eng::Signal<int, std::string> onAdError;
};

/// The plug-in registered under the tree's root, or null (every desktop build).
StorePlugin* store_plugin(const eng::SceneTree* tree);

}  // namespace game
