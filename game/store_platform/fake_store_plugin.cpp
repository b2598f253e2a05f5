/*
 * Stands in for the store's plug-in, answering login, compliance, cloud, leaderboard and advert
 * requests from a script instead of a service. A request that gets an answer picks its outcome
 * when it is called and hands the signal to later(), and the next _process emits it. With a manual
 * or holding script the login, compliance and advert requests stay silent, and the answer_ methods
 * give the replies by hand. Cloud archives are kept per account, in memory or in a JSON file, and
 * are reached through archives() and store_archives(). The installer at the end turns the command
 * line into a script and adds the plug-in to the tree.
 */
#include "game/store_platform/fake_store_plugin.h"

#include <algorithm>
#include <charconv>

#include "engine/core/clock.h"
#include "engine/core/command_line.h"
#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/net/base64.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"

namespace game {

namespace {

// The whole text must be a number: from_chars stops at the first foreign character, so "200x" is
// refused because the end is not reached. Empty text, a leading plus or space, and values beyond
// int are refused too; a minus sign is accepted.
std::optional<int> parse_int(std::string_view s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Keeps empty parts: "a,,b" gives three, and an empty text gives one empty part, so the result is
// never empty. The parts are views into the caller's text, which must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    while (true) {
        size_t at = s.find(sep);
        out.push_back(s.substr(0, at));
        if (at == std::string_view::npos) break;
        s.remove_prefix(at + 1);
    }
    return out;
}

// Reads a list such as "500/200". One bad or empty part refuses the whole list, and `out` is
// replaced only after every part has parsed.
bool parse_codes(std::string_view value, std::vector<int>& out) {
    std::vector<int> codes;
    for (std::string_view part : split(value, '/')) {
        auto code = parse_int(part);
        if (!code) return false;
        codes.push_back(*code);
    }
    out = std::move(codes);
    return true;
}

}  // namespace

// Takes comma-separated items, for example "login=500/200,ad=skip,manual". Empty text gives the
// default script and empty items are skipped. The first item that is not understood ends the parse
// with nullopt and, if `error` is given, is copied there whole; `error` is left alone on success.
// A repeated key overrides its earlier value.
std::optional<FakeStoreScript> parse_fake_store_script(std::string_view text, std::string* error) {
    FakeStoreScript script;
    if (text.empty()) return script;
    for (std::string_view item : split(text, ',')) {
        if (item.empty()) continue;
        size_t eq = item.find('=');
        // Without a "=" `eq` is npos, so the key is the whole item and the value is empty; keys
        // that need a value then fail their own check.
        std::string_view key = item.substr(0, eq);
        std::string_view value = eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1);
        bool ok = true;
        if (key == "login") {
            ok = parse_codes(value, script.login_codes);
        } else if (key == "compliance") {
            ok = parse_codes(value, script.compliance_codes);
        } else if (key == "age" || key == "remain") {
            auto v = parse_int(value);
            ok = v.has_value();
            // The conditional yields a reference to one of the two fields, so the assignment lands
            // in the field the key names.
            if (ok) (key == "age" ? script.age_range : script.remain_time) = *v;
        } else if (key == "ad") {
            if (value == "watch") script.ad = FakeStoreScript::Ad::Watch;
            else if (value == "skip") script.ad = FakeStoreScript::Ad::Skip;
            else if (value == "error") script.ad = FakeStoreScript::Ad::Error;
            else if (value == "none") script.ad = FakeStoreScript::Ad::None;
            else if (value == "hold") script.ad = FakeStoreScript::Ad::Hold;
            else ok = false;
        } else if (key == "manual" && eq == std::string_view::npos) {
            // A bare word only: "manual=1" misses this branch and is refused as an unknown key.
            script.manual = true;
        } else if (key == "user") {
            // The id becomes a directory name in archive_file(), so a slash, "." or ".." would
            // move the account's file out of its own folder, and an empty id would leave it
            // without one.
            ok = !value.empty() && value.find('/') == std::string_view::npos && value != "." && value != "..";
            if (ok) script.open_id = std::string(value);
        } else if (key == "cloud_dir") {
            ok = !value.empty();
            script.cloud_dir = std::string(value);
        } else if (key == "cloud_time") {
            ok = value == "s" || value == "ms";
            script.cloud_time_ms = value == "ms";
        } else if (key == "cloud") {
            if (value == "noconfirm") {
                script.cloud = FakeStoreScript::Cloud::NoConfirm;
            } else if (value.starts_with("error:") && value.size() > 6) {
                // The prefix "error:" has six characters, so "error:42" gives the code "42", while
                // "error:" with nothing after it is refused. The code stays text because the error
                // signal carries it as text.
                script.cloud = FakeStoreScript::Cloud::Error;
                script.cloud_error_code = std::string(value.substr(6));
            } else {
                ok = false;
            }
        } else if (key == "cloud_order") {
            ok = value == "reverse";
            script.reverse_order = ok;
        } else if (key == "lb") {
            if (value == "ok") script.board = FakeStoreScript::Board::Ok;
            else if (value == "error") script.board = FakeStoreScript::Board::Error;
            else if (value.starts_with("status:")) {
                auto code = parse_int(value.substr(7));
                ok = code.has_value();
                script.board = FakeStoreScript::Board::Status;
                if (ok) script.board_status = *code;
            } else ok = false;
        } else {
            ok = false;
        }
        if (!ok) {
            if (error) *error = std::string(item);
            return std::nullopt;
        }
    }
    return script;
}

FakeStorePlugin::FakeStorePlugin(FakeStoreScript s) : script(std::move(s)) {}

// Expects the counter to include the current request. With codes {500, 200} request 1 gets index 0
// and 500, request 2 gets 200, and request 3 is clamped to the last index and gets 200 again. An
// empty list answers 0.
int FakeStorePlugin::next_code(std::vector<int>& codes, int requests_so_far) const {
    if (codes.empty()) return 0;
    size_t i = std::min(size_t(std::max(requests_so_far - 1, 0)), codes.size() - 1);
    return codes[i];
}

// Outside the tree no _process would deliver the answer, so it runs at once, inside the request.
// Callers must therefore have finished their own changes, such as counters and stored archives,
// before they come here.
void FakeStorePlugin::later(std::function<void()> fn) {
    // The real plug-in answers from its own thread; the engine hands each answer over
    // in a later frame, never inside the call that asked for it.
    if (!is_inside_tree()) {
        fn();
        return;
    }
    pending_.push_back(std::move(fn));
}

void FakeStorePlugin::_process(double) {
    // Answers asked for while these are delivered wait for the next frame.
    std::vector<std::function<void()>> now;
    // Swapping empties the member list first: a handler that makes a new request appends to
    // pending_, which would otherwise grow while it is being walked.
    now.swap(pending_);
    // Reverses only the answers gathered since the last _process; those of different frames keep
    // their order.
    if (script.reverse_order) std::reverse(now.begin(), now.end());
    for (auto& fn : now) fn();
}

void FakeStorePlugin::initialize(const std::string& client_id, const std::string& client_token,
                                 const std::string& region, bool debug) {
    calls.push_back(eng::format("initialize %s %s %s %s", client_id, client_token, region, debug));
}

void FakeStorePlugin::tap_login() {
    calls.push_back("tap_login");
    // Counted before next_code() reads it, and in manual mode as well, so the number of requests
    // can be seen while no answer has come.
    ++login_requests;
    if (script.manual) return;
    int code = next_code(script.login_codes, login_requests);
    later([this, code] { answer_login(code); });
}

void FakeStorePlugin::logOut() {
    calls.push_back("logOut");
    logged_open_id_.clear();
}

void FakeStorePlugin::quickCheck(const std::string& user_identifier) {
    calls.push_back("quickCheck");
    ++compliance_requests;
    if (script.manual) return;
    int code = next_code(script.compliance_codes, compliance_requests);
    later([this, code] { answer_compliance(code); });
}

std::optional<std::string> FakeStorePlugin::compliance_info() {
    return eng::format("{\"age_range\":%d,\"remain_time\":%d}", script.age_range, script.remain_time);
}

// Ok echoes the submitted scores as JSON text, Error reports on the error signal, and Status sends
// the scripted number on a signal of its own.
void FakeStorePlugin::submit_leaderboard_scores(const eng::Array& scores) {
    calls.push_back("submit_leaderboard_scores " + eng::Var(scores).to_string());
    switch (script.board) {
        case FakeStoreScript::Board::Ok: {
            const std::string result = eng::json::print(eng::Var(scores));
            later([this, result] { onLeaderboardSubmitScores.emit(result); });
            break;
        }
        case FakeStoreScript::Board::Error:
            later([this] { onLeaderboardError.emit("submit_scores", "-1", "fake board error"); });
            break;
        case FakeStoreScript::Board::Status: {
            // Copied now, so the delayed answer reports the status that was set when the scores
            // were submitted.
            const int code = script.board_status;
            later([this, code] { onLeaderboardStatus.emit(code, "fake board status"); });
            break;
        }
    }
}

// The id stored by the last successful login wins; before a login and after logOut() the script's
// id is used, so the cloud calls have an account even when nobody is logged in.
std::string FakeStorePlugin::account() const {
    return logged_open_id_.empty() ? script.open_id : logged_open_id_;
}

std::string FakeStorePlugin::archive_file() const {
    return script.cloud_dir + "/" + account() + "/archives.json";
}

// Gives the current account's table of name -> record. An account without archives, a file that
// cannot be read and text that is not a JSON object all give an empty table.
eng::Dict FakeStorePlugin::archives() const {
    if (script.cloud_dir.empty()) {
        const eng::Var& mine = memory_cloud_.get(eng::Var(account()));
        return mine.is_dict() ? mine.as_dict() : eng::Dict();
    }
    std::optional<std::string> text = eng::files::read_file(archive_file());
    eng::Var parsed = text ? eng::json::parse_or_null(*text) : eng::Var();
    return parsed.is_dict() ? parsed.as_dict() : eng::Dict();
}

// Replaces the account's whole table, so callers read it with archives(), change their record and
// pass everything back; a table holding just one record would drop the others.
void FakeStorePlugin::store_archives(const eng::Dict& all) {
    if (script.cloud_dir.empty()) {
        memory_cloud_.set(eng::Var(account()), all);
        return;
    }
    eng::files::make_dirs(script.cloud_dir + "/" + account());
    eng::files::write_atomic(archive_file(), eng::json::print(eng::Var(all)));
}

// Creates or overwrites the record of `name`. The uuid is made from the name and kept from then
// on, so creating an archive twice still leaves one record.
void FakeStorePlugin::put_archive_bytes(const std::string& name, std::string_view bytes) {
    eng::Dict all = archives();
    eng::Dict record = all.get(eng::Var(name)).is_dict() ? all.get(eng::Var(name)).as_dict() : eng::Dict();
    record.set("name", name);
    if (!record.find("uuid")) record.set("uuid", "uuid-" + name);
    // Every write gets a new file id while the uuid stays: two uploads in a row may give
    // "file-a-1" and "file-a-2". The counter is shared by all names.
    record.set("fileId", eng::format("file-%s-%d", name, ++file_serial_));
    // The record is stored as JSON text, and base64 lets arbitrary bytes pass through it.
    record.set("data", eng::base64::encode(bytes));
    const double now = eng::clock::unix_time();
    // The unit follows the script so that both kinds of listing can be tried: 1700000000 in
    // seconds is 1700000000000 in milliseconds, which listed_seconds() in cloud_save.cpp scales
    // back down.
    record.set("modifiedTime", script.cloud_time_ms ? int64_t(now * 1000.0) : int64_t(now));
    all.set(eng::Var(name), record);
    store_archives(all);
}

// Shared by creation and update; `created` only chooses the confirming signal. A scripted error or
// an unreadable file is reported before anything is stored, so the earlier archive survives.
void FakeStorePlugin::upload(const std::string& name, const std::string& data_path, bool created) {
    if (script.cloud == FakeStoreScript::Cloud::Error) {
        const std::string code = script.cloud_error_code;
        later([this, code] { onCloudSaveError.emit(code, "fake cloud error"); });
        return;
    }
    std::optional<std::string> bytes = eng::files::read_file(data_path);
    if (!bytes) {
        later([this] { onCloudSaveError.emit("404", "fake cloud: no such data file"); });
        return;
    }
    put_archive_bytes(name, *bytes);
    const eng::Dict record = archives().get(eng::Var(name)).as_dict();
    // The bytes are already stored here: the cloud has the new copy but the game never hears of
    // it, which leaves its pending mark in place.
    if (script.cloud == FakeStoreScript::Cloud::NoConfirm) return;
    // The confirmation carries the record as JSON text, the way the platform's bridge does.
    const std::string reply = eng::json::print(eng::Var(eng::Dict{
        {"name", name}, {"uuid", record.get("uuid")}, {"fileId", record.get("fileId")}}));
    later([this, reply, created] {
        (created ? onCloudSaveArchiveCreated : onCloudSaveArchiveUpdated).emit(eng::Var(reply));
    });
}

void FakeStorePlugin::create_cloud_archive(const eng::Dict& metadata, const std::string& data_path,
                                           const std::string& cover_path) {
    const std::string name = eng::text(metadata, "name");
    calls.push_back(eng::format("create_cloud_archive %s %s", name, eng::text(metadata, "extra")));
    upload(name, data_path, true);
}

void FakeStorePlugin::update_cloud_archive(const std::string& uuid, const eng::Dict& metadata,
                                           const std::string& data_path, const std::string& cover_path) {
    const std::string name = eng::text(metadata, "name");
    calls.push_back(eng::format("update_cloud_archive %s %s", uuid, name));
    upload(name, data_path, false);
}

void FakeStorePlugin::get_cloud_archive_list() {
    calls.push_back("get_cloud_archive_list");
    if (script.cloud == FakeStoreScript::Cloud::Error) {
        const std::string code = script.cloud_error_code;
        later([this, code] { onCloudSaveError.emit(code, "fake cloud error"); });
        return;
    }
    // The list is built and printed now, so an upload made before the answer is delivered does not
    // show in it.
    eng::Array list;
    for (const auto& [name, record] : archives()) {
        if (!record.is_dict()) continue;
        // Works on a copy so that erasing the contents leaves the stored record whole. The listing
        // carries only the descriptive members; contents are fetched by get_cloud_archive_data().
        eng::Dict entry = record.as_dict().duplicate(false);
        entry.erase("data");
        list.push_back(entry);
    }
    const std::string text = eng::json::print(eng::Var(list));
    later([this, text] { onCloudSaveArchiveList.emit(eng::Var(text)); });
}

void FakeStorePlugin::get_cloud_archive_data(const std::string& uuid, const std::string& file_id) {
    calls.push_back(eng::format("get_cloud_archive_data %s %s", uuid, file_id));
    if (script.cloud == FakeStoreScript::Cloud::Error) {
        const std::string code = script.cloud_error_code;
        later([this, code] { onCloudSaveError.emit(code, "fake cloud error"); });
        return;
    }
    // Finds the record by uuid alone; `file_id` only appears in the call log. The data goes out as
    // stored, still in base64, and an unknown uuid ends in the 404 error below.
    for (const auto& [name, record] : archives()) {
        if (!record.is_dict() || eng::text(record.as_dict(), "uuid") != uuid) continue;
        const std::string data = eng::text(record.as_dict(), "data");
        later([this, data] { onCloudSaveArchiveData.emit(data); });
        return;
    }
    later([this] { onCloudSaveError.emit("404", "fake cloud: no such archive"); });
}

void FakeStorePlugin::open_leaderboard(const std::string& board_id, const std::string& collection) {
    calls.push_back(eng::format("open_leaderboard %s %s", board_id, collection));
}

void FakeStorePlugin::ad_initialize(const std::string& media_id, const std::string& media_name,
                                    const std::string& media_key, bool debug) {
    // The log tells only whether a key was given, not the key itself.
    calls.push_back(eng::format("ad_initialize %s %s %s %s", media_id, media_name,
                                media_key.empty() ? "(empty)" : "(key)", debug));
}

void FakeStorePlugin::ad_load_reward_video(const std::string& space_id, const std::string& reward_name,
                                           const std::string& reward_amount, const std::string& extra) {
    calls.push_back(eng::format("ad_load_reward_video %s %s %s", space_id, reward_name, reward_amount));
    ++ad_loads;
    // Remembered for answer_ad_cached(), which has no argument to say which advert space is meant.
    last_ad_space = space_id;
    switch (script.ad) {
        case FakeStoreScript::Ad::None:
        case FakeStoreScript::Ad::Hold: break;
        case FakeStoreScript::Ad::Error:
            later([this] { onAdError.emit(-1, "fake ad error"); });
            break;
        default:
            // Watch and Skip load alike; they part only in ad_show_reward_video().
            later([this, space_id] { onAdCached.emit(space_id); });
            break;
    }
}

void FakeStorePlugin::ad_show_reward_video() {
    calls.push_back("ad_show_reward_video");
    if (script.ad == FakeStoreScript::Ad::Hold) return;
    // Code 0 means watched to the end and carries a token; Skip gives code 1 and an empty token.
    int code = script.ad == FakeStoreScript::Ad::Skip ? 1 : 0;
    later([this, code] { onAdClosed.emit(code, code == 0 ? "fake-verify-token" : ""); });
}

void FakeStorePlugin::answer_login(int code) {
    // Set before the signal, so a handler that asks for the cloud list at once already works on
    // this account. Other codes leave the stored id as it was and send a null profile.
    if (code == 200) logged_open_id_ = script.open_id;
    eng::Var profile = code == 200 ? eng::Var(eng::format("{\"openId\":\"%s\"}", script.open_id)) : eng::Var();
    onLoginResult.emit(code, profile);
}

void FakeStorePlugin::answer_compliance(int code) { onAntiAddictionCallback.emit(code); }

void FakeStorePlugin::answer_ad_cached() { onAdCached.emit(last_ad_space); }

void FakeStorePlugin::answer_ad_closed(int code) { onAdClosed.emit(code, code == 0 ? "fake-verify-token" : ""); }

void FakeStorePlugin::answer_ad_error(int code, const std::string& message) { onAdError.emit(code, message); }

// Does nothing unless the switch is given or the command line asks for a mobile device. A switch
// without a value, or mobile mode alone, gives the default script.
void install_store_plugin_from_command_line(eng::SceneTree& tree) {
    // A desktop acting as a phone has the phone's store plug-in: the fake one stands in for it.
    if (!eng::cmdline::has("--fake-store-plugin") && !eng::cmdline::mobile()) return;
    std::string text = eng::cmdline::value("--fake-store-plugin").value_or("");
    std::string bad;
    auto script = parse_fake_store_script(text, &bad);
    if (!script) {
        eng::log::warning("[TapTapSDK] 无法识别的假插件脚本项，已忽略: " + bad);
        // One bad item discards the whole script, including the good items before it; the plug-in
        // is still installed, with default answers.
        script = FakeStoreScript{};
    }
    tree.add_shared_node(std::make_unique<FakeStorePlugin>(*script));
    eng::log::print("[TapTapSDK] 已启用假 TapTap 插件（开发模式）");
}

}  // namespace game
