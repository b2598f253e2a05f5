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
//   ad=watch|skip|error|none   how rewarded videos end; default watch
//   manual               nothing is answered until the test calls answer_login / answer_compliance
// e.g. --fake-store-plugin=login=499/200,compliance=1030/500

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/store_platform/store_plugin.h"

namespace game {

struct FakeStoreScript {
    enum class Ad { Watch, Skip, Error, None };

    std::vector<int> login_codes{200};
    std::vector<int> compliance_codes{500};
    std::string open_id = "fake-open-id";
    int age_range = 18;
    int remain_time = -1;
    Ad ad = Ad::Watch;
    /// Answers only when the test asks (answer_login, answer_compliance).
    bool manual = false;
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

    FakeStoreScript script;
    /// Every call the game made, in order, as "name arg1 arg2 ..." (the media key is masked).
    std::vector<std::string> calls;
    int login_requests = 0;
    int compliance_requests = 0;

    void _process(double delta) override;

private:
    int next_code(std::vector<int>& codes, int requests_so_far) const;
    void later(std::function<void()> fn);

    std::vector<std::function<void()>> pending_;
};

/// Registers the fake plug-in under the root when the command line asks for it
/// (`--fake-store-plugin[=SCRIPT]`, or `--mobile` alone: a phone has the plug-in); logs and ignores
/// a script it cannot read.
/// @note Call before the facade is registered: the facade looks the plug-in up when it starts.
void install_store_plugin_from_command_line(eng::SceneTree& tree);

}  // namespace game
