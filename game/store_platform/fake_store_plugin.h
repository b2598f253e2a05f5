#pragma once
// A scriptable stand-in for the store platform's plug-in: it answers log-ins,
// compliance checks and rewarded ads with the codes it is given, between frames,
// as the real plug-in does. Tests drive the Android-only flows with it, and
// `--fake-store-plugin[=SCRIPT]` switches it on to walk them on a desktop.
//
// Script text: items separated by commas, each "key=value":
//   login=499/200        answers to successive log-ins (the last one repeats); default 200
//   compliance=1030/500  answers to successive compliance checks (the last one repeats); default 500
//   age=18               age_range of the compliance details (-1: none); default 18
//   remain=-1            remain_time of the compliance details; default -1
//   ad=watch|skip|error|none|hold   how rewarded videos end; default watch (hold: nothing is
//                        answered until the test calls answer_ad_cached / _closed / _error)
//   manual               nothing is answered until the test calls answer_login / answer_compliance
//   user=ID              the open id of successful log-ins; default fake-open-id
//   cloud_dir=DIR        cloud archives persist in DIR/<open id>/ (two user folders sharing one
//                        DIR act as two devices of one account); default: in memory
//   cloud_time=s|ms      unit of the listed modification times; default s
//   cloud=error:CODE     every cloud call fails with CODE
//   cloud=noconfirm      uploads are stored but never confirmed
//   cloud_order=reverse  the answers gathered in one frame arrive in reverse order
//   lb=ok|error|status:CODE   the reply to leaderboard submissions; default ok
// e.g. --fake-store-plugin=login=499/200,compliance=1030/500

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/store_platform/store_plugin.h"

namespace game {

struct FakeStoreScript {
    enum class Ad { Watch, Skip, Error, None, Hold };

    std::vector<int> login_codes{200};
    std::vector<int> compliance_codes{500};
    std::string open_id = "fake-open-id";
    int age_range = 18;
    int remain_time = -1;
    Ad ad = Ad::Watch;
    /// Answers only when the test asks (answer_login, answer_compliance).
    bool manual = false;

    enum class Cloud { Ok, Error, NoConfirm };
    std::string cloud_dir;
    bool cloud_time_ms = false;
    Cloud cloud = Cloud::Ok;
    std::string cloud_error_code;
    bool reverse_order = false;
    enum class Board { Ok, Error, Status };
    Board board = Board::Ok;
    int board_status = 0;
};

/// Reads a script text; nullopt with the reason in `error` for an item it does not know.
std::optional<FakeStoreScript> parse_fake_store_script(std::string_view text, std::string* error = nullptr);

class FakeStorePlugin : public StorePlugin {
public:
    explicit FakeStorePlugin(FakeStoreScript script = {});
    const char* kind() const override { return "FakeStorePlugin"; }

    void initialize(const std::string& client_id, const std::string& client_token, const std::string& region,
                    bool debug) override;
    void tap_login() override;
    void logOut() override;
    void quickCheck(const std::string& user_identifier) override;
    std::optional<std::string> compliance_info() override;
    void create_cloud_archive(const eng::Dict& metadata, const std::string& data_path,
                              const std::string& cover_path) override;
    void update_cloud_archive(const std::string& uuid, const eng::Dict& metadata, const std::string& data_path,
                              const std::string& cover_path) override;
    void get_cloud_archive_list() override;
    void get_cloud_archive_data(const std::string& uuid, const std::string& file_id) override;
    void submit_leaderboard_scores(const eng::Array& scores) override;
    void open_leaderboard(const std::string& board_id, const std::string& collection) override;
    void ad_initialize(const std::string& media_id, const std::string& media_name, const std::string& media_key,
                       bool debug) override;
    void ad_load_reward_video(const std::string& space_id, const std::string& reward_name,
                              const std::string& reward_amount, const std::string& extra) override;
    void ad_show_reward_video() override;

    /// Delivers a log-in answer now (code 200 carries the script's open id).
    void answer_login(int code);
    /// Delivers a compliance answer now.
    void answer_compliance(int code);
    /// Ad answers delivered now (the script's `hold`): a cached video of the last load's
    /// space, a close with its code, or a load error.
    void answer_ad_cached();
    void answer_ad_closed(int code);
    void answer_ad_error(int code, const std::string& message = "fake ad error");
    /// Rewarded videos asked for so far, and the space of the last one.
    int ad_loads = 0;
    std::string last_ad_space;

    FakeStoreScript script;
    /// Every call the game made, in order, as "name arg1 arg2 ..." (the media key is masked).
    std::vector<std::string> calls;
    int login_requests = 0;
    int compliance_requests = 0;
    /// The account's archives: name -> { name, uuid, fileId, modifiedTime, data (Base64) }.
    /// @note Read from and written to `cloud_dir` when the script names one.
    eng::Dict archives() const;
    /// Replaces one archive's stored bytes, modified now (tests: a truncated cloud file).
    void put_archive_bytes(const std::string& name, std::string_view bytes);

    void _process(double delta) override;

private:
    int next_code(std::vector<int>& codes, int requests_so_far) const;
    void later(std::function<void()> fn);
    std::string account() const;
    std::string archive_file() const;
    void store_archives(const eng::Dict& all);
    /// Stores the file as the named archive and answers with the record (or an error).
    void upload(const std::string& name, const std::string& data_path, bool created);

    /// The archives of each open id when no cloud_dir is given.
    eng::Dict memory_cloud_;
    std::string logged_open_id_;
    int file_serial_ = 0;

    std::vector<std::function<void()>> pending_;
};

/// Registers the fake plug-in under the root when the command line asks for it
/// (`--fake-store-plugin[=SCRIPT]`, or `--mobile` alone: a phone has the plug-in); logs and ignores
/// a script it cannot read.
/// @note Call before the facade is registered: the facade looks the plug-in up when it starts.
void install_store_plugin_from_command_line(eng::SceneTree& tree);

}  // namespace game
