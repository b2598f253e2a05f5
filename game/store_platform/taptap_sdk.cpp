/*
 * Connects the game to the store platform's plug-in: requests go out through it, and its signals
 * come back as calls to the handlers here. A successful log-in starts a chain: held scores are
 * submitted, a compliance check is requested, then cloud archives are downloaded and the upload
 * queue is flushed. Archive replies are unpacked and passed to cloud_save, compliance verdicts to
 * anti_addiction. The log-in flag and user id are shared by these paths, and scores are held or
 * sent depending on that flag. The plug-in is looked up in _ready(), so it has to be registered
 * before that runs.
 */
#include "game/store_platform/taptap_sdk.h"

#include <algorithm>
#include <charconv>

#include "engine/core/format.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/os.h"
#include "game/base/game_state.h"
#include "game/base/save_system.h"
#include "engine/net/base64.h"
#include "game/store_platform/anti_addiction.h"
#include "game/store_platform/cloud_save.h"
#include "game/store_platform/store_plugin.h"
#include "game/store_platform/taptap_config.h"

namespace game {

namespace {

// Where the platform may keep the account's numeric id in a log-in profile, in the order they are tried.
constexpr std::string_view NUMERIC_ID_KEYS[] = {"tap_id", "tapId", "tap_id_str", "userId", "user_id",
                                               "playerId", "player_id", "id", "sub"};

// The whole text must be one integer that fits a long long. "12a" fails because parsing stops
// before the end, and a number too large fails through the error code. A leading minus is
// accepted, a leading plus is not.
bool is_whole_number(const std::string& s) {
    if (s.empty()) return false;
    long long v = 0;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    auto [end, ec] = std::from_chars(first, last, v);
    return ec == std::errc() && end == last;
}

// Changes ASCII letters only; other bytes, including those of multi-byte UTF-8 characters, pass
// through as they are.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

// Kept inside a function so that it is constructed on first use, whichever caller comes first. It
// may hold no scan, so callers test it before calling.
TapTapSDK::SaveScoreScan& save_score_scan() {
    static TapTapSDK::SaveScoreScan scan;
    return scan;
}

}  // namespace

void TapTapSDK::set_save_score_scan(SaveScoreScan scan) { save_score_scan() = std::move(scan); }

StorePlugin* store_plugin(const eng::SceneTree* tree) {
    if (!tree) return nullptr;
    // The cast also gives null when a node of that name exists but is of another type.
    return dynamic_cast<StorePlugin*>(tree->shared_node(StorePlugin::NODE_NAME));
}

TapTapSDK* taptap_sdk(const eng::SceneTree* tree) {
    if (!tree) return nullptr;
    return dynamic_cast<TapTapSDK*>(tree->shared_node(TapTapSDK::NODE_NAME));
}

TapTapSDK::TapTapSDK() : eng::Node(std::string(TapTapSDK::NODE_NAME)) {}

void TapTapSDK::_ready() {
    StorePlugin* tt = store_plugin(tree());
    // Without a plug-in nothing is connected, and the lookup is not repeated here later.
    if (!tt) return;
    _tt = tt;
    // Connected with the facade as owner: a plug-in that outlives a test's facade calls nobody.
    tt->onLoginResult.connect([this](int code, eng::Var profile) { on_login_result(code, profile); }, this);
    tt->onAntiAddictionCallback.connect([this](int code) { on_anti_addiction_callback(code); }, this);
    connect_leaderboard_replies(tt);
    connect_cloud_replies(tt);
}

void TapTapSDK::connect_cloud_replies(StorePlugin* tt) {
    tt->onCloudSaveArchiveCreated.connect([this](eng::Var a) { on_archive_confirmed(a); }, this);
    tt->onCloudSaveArchiveUpdated.connect([this](eng::Var a) { on_archive_confirmed(a); }, this);
    tt->onCloudSaveArchiveList.connect([this](eng::Var list) { on_archive_list(list); }, this);
    tt->onCloudSaveArchiveData.connect([this](std::string data) { on_archive_data(data); }, this);
    tt->onCloudSaveError.connect([this](std::string code, std::string message) { on_cloud_error(code, message); },
                                 this);
}

eng::Dict TapTapSDK::archive_metadata(const std::string& archive_name) const {
    return eng::Dict{{"name", archive_name}, {"summary", "夜巡手札存档"}, {"extra", _user_id}};
}

void TapTapSDK::cs_create(const std::string& archive_name, const std::string& data_file_path) {
    if (StorePlugin* tt = plugin()) tt->create_cloud_archive(archive_metadata(archive_name), data_file_path, "");
}

void TapTapSDK::cs_update(const std::string& uuid, const std::string& archive_name,
                          const std::string& data_file_path) {
    if (StorePlugin* tt = plugin()) tt->update_cloud_archive(uuid, archive_metadata(archive_name), data_file_path, "");
}

void TapTapSDK::cs_list() {
    if (StorePlugin* tt = plugin()) tt->get_cloud_archive_list();
}

// The data reply carries only the file's bytes, so the name is remembered here for
// on_archive_data(). There is room for one name: a second request made before the first reply
// replaces it.
void TapTapSDK::cs_get_data(const std::string& uuid, const std::string& file_id, const std::string& archive_name) {
    _pending_archive_name = archive_name;
    if (StorePlugin* tt = plugin()) tt->get_cloud_archive_data(uuid, file_id);
}

namespace {

/// The plug-in hands records over as JSON text or as values.
eng::Var as_value(const eng::Var& v) { return v.is_text() ? eng::json::parse_or_null(v.as_text()) : v; }

// Accepts both spellings of the key and prefers "fileId". A null value counts as missing, and with
// neither present the result is empty.
std::string file_id_of(const eng::Dict& record) {
    if (const eng::Var* id = record.find("fileId"); id && !id->is_null()) return id->as_text();
    if (const eng::Var* id = record.find("file_id"); id && !id->is_null()) return id->as_text();
    return {};
}

}  // namespace

// Shared by the created and updated replies. A record without a uuid or a name is dropped without
// any signal, because the upload could not be matched to an archive.
void TapTapSDK::on_archive_confirmed(const eng::Var& archive) {
    const eng::Var v = as_value(archive);
    if (!v.is_dict()) return;
    const eng::Dict record = v.as_dict();
    const eng::Var* uuid = record.find("uuid");
    const eng::Var* name = record.find("name");
    if (!uuid || !name || uuid->is_null() || name->is_null()) return;
    const std::string archive_name = name->as_text();
    // The uuid and file id are handed over before the upload is reported as done, so that code
    // reacting to the success comes after them.
    cloud_save::_store_uuid(archive_name, uuid->as_text(), file_id_of(record));
    cloud_save::_on_upload_ok(tree(), archive_name);
    save_uploaded.emit(true, archive_name);
    show_status("云存档：已同步 " + archive_name);
}

// Builds a readable summary for the log, then passes the entries on unfiltered. An entry that is
// not an object shows as "?(uuid=?)" but still reaches cloud_save, which has to cope with it.
void TapTapSDK::on_archive_list(const eng::Var& list) {
    const eng::Var v = as_value(list);
    if (!v.is_array()) return;
    const eng::Array entries = v.as_array();
    std::string described;
    for (const eng::Var& entry : entries) {
        const auto field = [&](std::string_view key) -> std::string {
            if (!entry.is_dict()) return "?";
            const eng::Var* f = entry.as_dict().find(eng::Var(key));
            return f && !f->is_null() ? f->as_text() : std::string("?");
        };
        if (!described.empty()) described += ", ";
        described += eng::format("%s(uuid=%s)", field("name"), field("uuid"));
    }
    show_status(eng::format("云存档：服务端共 %d 个档案 %s", int64_t(entries.size()),
                            described.empty() ? std::string("(无)") : described));
    cloud_save::_on_archive_list(tree(), entries);
}

void TapTapSDK::on_archive_data(const std::string& base64) {
    // Text that is not Base64 carries no bytes: the reply is handed on empty, which the
    // cloud save refuses like any other record that is not an object.
    const std::string bytes = eng::base64::decode(base64).value_or(std::string());
    // The remembered name is only the fallback. The content decides when it can: an object with
    // "slots" is the capsule archive, and one with "character_id" or "player" is the save. This
    // keeps a reply from being filed under the wrong name when requests overlap.
    std::string name = _pending_archive_name;
    const eng::Var parsed = eng::json::parse_or_null(bytes);
    if (parsed.is_dict()) {
        const eng::Dict record = parsed.as_dict();
        if (record.find("slots")) name = std::string(cloud_save::ARCHIVE_CAPSULE);
        else if (record.find("character_id") || record.find("player")) name = std::string(cloud_save::ARCHIVE_SAVE);
    }
    cloud_save::_on_data_received(tree(), name, bytes);
}

// The error does not say which operation failed, so both the upload and the download listeners are
// told, with an empty archive name.
void TapTapSDK::on_cloud_error(const std::string& code, const std::string& message) {
    eng::log::error(eng::format("[TapTapSDK] 云存档错误 %s: %s", code, message));
    cloud_save::_on_upload_failed();
    show_status(eng::format("云存档：失败 code=%s %s", code, message));
    save_uploaded.emit(false, "");
    save_downloaded.emit(false, "");
}

void TapTapSDK::connect_leaderboard_replies(StorePlugin* tt) {
    tt->onLeaderboardSubmitScores.connect(
        [this](std::string result) {
            leaderboard_submitted.emit(true, best_sent_score());
            show_status("排行榜提交成功：" + result);
        },
        this);
    tt->onLeaderboardError.connect(
        [this](std::string operation, std::string code, std::string message) {
            leaderboard_submitted.emit(false, best_sent_score());
            show_status(eng::format("排行榜错误 operation=%s code=%s %s", operation, code, message));
        },
        this);
    tt->onLeaderboardStatus.connect(
        [this](int code, std::string message) {
            if (code == 500102) {
                show_status("排行榜：未登录（500102）→ 拉起登录");
                // This only starts the log-in; its result arrives through on_login_result(). The
                // status is still passed on to listeners below.
                login();
            }
            leaderboard_status.emit(code, message);
        },
        this);
    // Makes a handler that logs its text behind a fixed prefix. The prefix is captured by value
    // because the handler runs long after this function has returned.
    const auto status_line = [this](std::string prefix) {
        return [this, prefix](std::string text) { show_status(prefix + text); };
    };
    tt->onLeaderboardShareSuccess.connect(status_line("排行榜分享成功："), this);
    tt->onLeaderboardShareError.connect(status_line("排行榜分享失败："), this);
    tt->onLeaderboardScores.connect(status_line("排行榜数据："), this);
    tt->onLeaderboardCurrentScore.connect(status_line("排行榜当前成绩："), this);
    tt->onLeaderboardPlayerCenteredScores.connect(status_line("排行榜附近排名："), this);
}

// Gives the highest score sent to any board, not the score of one board: level 40 and dungeon 12
// give 40. With nothing sent it is 0.
int64_t TapTapSDK::best_sent_score() const {
    int64_t best = 0;
    for (const auto& [board, score] : _sent_scores) best = std::max(best, score.as_int());
    return best;
}

StorePlugin* TapTapSDK::plugin() const { return _tt.get(); }

bool TapTapSDK::has_plugin() const { return plugin() != nullptr; }

void TapTapSDK::init_sdk() {
    StorePlugin* tt = plugin();
    if (!tt) return;
    tt->initialize(taptap_config::CLIENT_ID(), taptap_config::CLIENT_TOKEN(), upper(taptap_config::REGION),
                   eng::os::is_debug_build());
    // Emitted as soon as the call returns; no reply from the plug-in is awaited.
    sdk_initialized.emit();
}

void TapTapSDK::login() {
    if (StorePlugin* tt = plugin()) tt->tap_login();
}

// The platform's log-out comes first, then the local state is cleared. Without a plug-in neither
// happens and logout_done is not emitted.
void TapTapSDK::logout() {
    StorePlugin* tt = plugin();
    if (!tt) return;
    tt->logOut();
    local_logout();
}

void TapTapSDK::recheck_compliance() {
    if (StorePlugin* tt = plugin()) tt->quickCheck("");
}

// Returns true only when the plug-in supplied a JSON object. An answer of age_range 18 and
// remain_time -1 passes 18 on and leaves the remaining time as it was.
bool TapTapSDK::query_compliance_info() {
    StorePlugin* tt = plugin();
    if (!tt) return false;
    std::optional<std::string> info = tt->compliance_info();
    if (!info || info->empty()) return false;
    eng::Var parsed = eng::json::parse_or_null(*info);
    if (!parsed.is_dict()) return false;
    eng::Dict d = parsed.as_dict();
    anti_addiction::set_age_from_range(int(eng::whole(d, "age_range", -1)));
    int64_t remain = eng::whole(d, "remain_time", -1);
    if (remain >= 0) anti_addiction::set_server_remain(int(remain));
    return true;
}

// Parses the stored profile on each call and returns the first key's value that is a whole number.
// With tap_id "abc" and userId 12345, the first is skipped and the result is "12345". Empty means
// no usable id.
std::string TapTapSDK::numeric_user_id() const {
    if (_login_profile_raw.empty()) return {};
    eng::Var parsed = eng::json::parse_or_null(_login_profile_raw);
    if (!parsed.is_dict()) return {};
    eng::Dict d = parsed.as_dict();
    for (std::string_view key : NUMERIC_ID_KEYS) {
        const eng::Var* v = d.find(eng::Var(key));
        if (!v || v->is_null()) continue;
        // Numbers read from JSON are reals; an id of 12345 prints as "12345.0" otherwise.
        std::string s = v->is_num() && v->as_real() == double(v->as_int()) ? std::to_string(v->as_int())
                                                                           : v->as_text();
        if (is_whole_number(s)) return s;
    }
    return {};
}

bool TapTapSDK::check_payment_limit(double amount) const { return anti_addiction::check_payment_limit(amount); }

void TapTapSDK::record_payment(double amount) { anti_addiction::record_payment(amount); }

void TapTapSDK::show_status(std::string_view text) const { eng::log::print("[CloudStatus] " + std::string(text)); }

void TapTapSDK::open_leaderboard_board(std::string_view board) {
    StorePlugin* tt = plugin();
    if (!tt) {
        show_status("TapTap 插件不可用，排行榜入口降级（桌面开发环境属正常）");
        return;
    }
    std::string id = taptap_config::leaderboard_id_of(board);
    if (id.empty()) {
        show_status(eng::format("排行榜「%s」未配置 leaderboard_id，入口不可用，请在平台配置中填写榜单 ID", board));
        return;
    }
    // The board is not opened once the log-in succeeds; the player has to ask for it again.
    if (!_logged_in) {
        show_status("排行榜：未登录，先拉起 TapTap 登录");
        tt->tap_login();
        return;
    }
    // The board shows what the player has now, not what the last submission sent.
    submit_current_scores();
    tt->open_leaderboard(id, "public");
}

bool TapTapSDK::submit_player_level(int64_t level) { return submit_score("level", level); }

bool TapTapSDK::submit_dungeon_record(int64_t record) { return submit_score("dungeon", record); }

bool TapTapSDK::submit_pet_score(int64_t score) { return submit_score("pet_score", score); }

bool TapTapSDK::submit_enhance_level(int64_t enhance) { return submit_score("enhance", enhance); }

// The dungeon record comes from the running game, the other three scores from the raw save through
// the registered scan. Without a scan they default to 0, which submit_score() refuses, so nothing
// is sent for them.
void TapTapSDK::submit_current_scores() {
    submit_dungeon_record(game_state::dungeon_record());
    eng::Dict scores;
    if (save_score_scan()) scores = save_score_scan()(save_system::load_raw());
    submit_player_level(eng::whole(scores, "level", 0));
    submit_pet_score(eng::whole(scores, "pet_score", 0));
    submit_enhance_level(eng::whole(scores, "enhance", 0));
}

// Returns true only when the score was handed to the plug-in; the platform's verdict comes later
// by signal. Zero and negative scores are refused.
bool TapTapSDK::submit_score(std::string_view board, int64_t score) {
    StorePlugin* tt = plugin();
    if (!tt) return false;
    const std::string id = taptap_config::leaderboard_id_of(board);
    if (id.empty()) {
        show_status(eng::format("排行榜「%s」未配置 leaderboard_id，跳过提交（score=%d）", board, score));
        return false;
    }
    if (score <= 0) return false;
    const eng::Var key(board);
    if (!_logged_in) {
        // Only the best score per board is held: after 12, a 10 changes nothing and a 15 replaces
        // it.
        if (score > eng::whole(_held_scores, key, 0)) _held_scores.set(key, score);
        show_status(eng::format("排行榜提交推迟（未登录），已缓存 %s=%d", board, score));
        return false;
    }
    // Only an improvement on the last score sent is submitted. After level 30, another 30 returns
    // false and 31 goes out.
    if (score <= eng::whole(_sent_scores, key, 0)) return false;
    _sent_scores.set(key, score);
    tt->submit_leaderboard_scores(eng::Array{eng::Dict{{"leaderboardId", id}, {"score", score}}});
    show_status(eng::format("排行榜提交：%s = %d", taptap_config::leaderboard_name_of(board), score));
    return true;
}

void TapTapSDK::on_login_result(int code, const eng::Var& profile) {
    // A failed or cancelled log-in leaves the log-in flag and user id untouched.
    if (code != 200) {
        show_status(eng::format("TapTap 登录：失败/取消 code=%d", code));
        login_failed.emit(code, "登录失败/取消");
        return;
    }

    // Kept as text whichever form the plug-in used, so numeric_user_id() has one format to parse.
    _login_profile_raw = profile.is_text() ? profile.as_text() : eng::json::print(profile);
    eng::Var parsed = eng::json::parse_or_null(_login_profile_raw);
    std::string open_id = parsed.is_dict() ? eng::text(parsed.as_dict(), "openId") : std::string();

    // State is set before login_succeeded is emitted, so listeners see the account, and before the
    // held scores are replayed, since submit_score() would otherwise hold them again. A profile
    // without an openId still counts as a log-in, with an empty user id.
    _logged_in = true;
    _ever_logged_in = true;
    _user_id = open_id;
    show_status(eng::format("TapTap 登录：成功 openId=%s", open_id.empty() ? std::string("(空)") : open_id));
    login_succeeded.emit(open_id);

    // Scores held back while logged out go now.
    const eng::Dict held = _held_scores;
    // Emptied before the replay: submit_score() may write to _held_scores, and the loop must not
    // walk a container that is changing.
    _held_scores = eng::Dict();
    for (const auto& [board, score] : held) submit_score(board.as_text(), score.as_int());

    // The verdict that opens the game follows every log-in.
    if (StorePlugin* tt = plugin()) tt->quickCheck("");

    // The account's archives come down, then what was saved while logged out goes up.
    cloud_save::download_on_startup(tree());
    cloud_save::flush_queue(tree());
}

// Codes 1000 and 1001 end the session locally; any other code is a verdict on whether play is
// allowed. For example, 1030 notes "minor_time" and emits playable false, minor true. An unlisted
// code blocks play as "not_playable" and is not treated as a minor's.
void TapTapSDK::on_anti_addiction_callback(int code) {
    if (code == 1000 || code == 1001) {
        show_status(eng::format("TapTap 防沉迷：服务端要求登出/切号 code=%d", code));
        // Logged out before anyone hears the verdict, so a listener that asks sees no account.
        local_logout();
        anti_addiction_checked.emit(false, false, 0);
        return;
    }

    bool playable = code == 500;
    bool minor = code == 1030 || code == 1050 || code == 1100;
    _is_minor = minor;
    if (!playable) {
        std::string_view reason = "not_playable";
        switch (code) {
            case 1030: reason = "minor_time"; break;
            case 1050: reason = "minor_exhausted"; break;
            case 1100: reason = "age_restrict"; break;
            case 9002: reason = "unverified"; break;
            case 1200: reason = "sdk_error"; break;
            default: break;
        }
        // Noted before the signal goes out, so a listener that asks for the reason finds the
        // current one.
        anti_addiction::note_sdk_block(reason);
    }
    anti_addiction_checked.emit(playable, minor, 0);
    if (!playable) eng::log::warning(eng::format("[TapTapSDK] 防沉迷：当前不可进入游戏 code=%d", code));
    // Asked after every verdict, playable or not, to refresh the age range and remaining time. A
    // false result is ignored because the query is optional.
    query_compliance_info();
}

// Clears the game's side only and does not call the plug-in, so it also serves when the platform
// itself demanded the log-out. Listeners of logout_done run last, when the account and the cloud
// memory are already cleared.
void TapTapSDK::local_logout() {
    _logged_in = false;
    _user_id.clear();
    // The next account must not see this one's progress in memory.
    cloud_save::clear_memory();
    logout_done.emit();
}

}  // namespace game
