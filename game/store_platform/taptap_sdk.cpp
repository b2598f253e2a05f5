#include "game/store_platform/taptap_sdk.h"

#include <charconv>

#include "engine/core/format.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/os.h"
#include "game/store_platform/anti_addiction.h"
#include "game/store_platform/store_plugin.h"
#include "game/store_platform/taptap_config.h"

namespace game {

namespace {

// Where the platform may keep the account's numeric id in a log-in profile, in the order they are tried.
constexpr std::string_view NUMERIC_ID_KEYS[] = {"tap_id", "tapId", "tap_id_str", "userId", "user_id",
                                               "playerId", "player_id", "id", "sub"};

bool is_whole_number(const std::string& s) {
    if (s.empty()) return false;
    long long v = 0;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    auto [end, ec] = std::from_chars(first, last, v);
    return ec == std::errc() && end == last;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

}  // namespace

StorePlugin* store_plugin(const eng::SceneTree* tree) {
    if (!tree) return nullptr;
    return dynamic_cast<StorePlugin*>(tree->shared_node(StorePlugin::NODE_NAME));
}

TapTapSDK* taptap_sdk(const eng::SceneTree* tree) {
    if (!tree) return nullptr;
    return dynamic_cast<TapTapSDK*>(tree->shared_node(TapTapSDK::NODE_NAME));
}

TapTapSDK::TapTapSDK() : eng::Node(std::string(TapTapSDK::NODE_NAME)) {}

void TapTapSDK::_ready() {
    StorePlugin* tt = store_plugin(tree());
    if (!tt) return;
    _tt = tt;
    // Connected with the facade as owner: a plug-in that outlives a test's facade calls nobody.
    tt->onLoginResult.connect([this](int code, eng::Var profile) { on_login_result(code, profile); }, this);
    tt->onAntiAddictionCallback.connect([this](int code) { on_anti_addiction_callback(code); }, this);
}

StorePlugin* TapTapSDK::plugin() const { return _tt.get(); }

bool TapTapSDK::has_plugin() const { return plugin() != nullptr; }

void TapTapSDK::init_sdk() {
    StorePlugin* tt = plugin();
    if (!tt) return;
    tt->initialize(taptap_config::CLIENT_ID(), taptap_config::CLIENT_TOKEN(), upper(taptap_config::REGION),
                   eng::os::is_debug_build());
    sdk_initialized.emit();
}

void TapTapSDK::login() {
    if (StorePlugin* tt = plugin()) tt->tap_login();
}

void TapTapSDK::logout() {
    StorePlugin* tt = plugin();
    if (!tt) return;
    tt->logOut();
    local_logout();
}

void TapTapSDK::recheck_compliance() {
    if (StorePlugin* tt = plugin()) tt->quickCheck("");
}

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
    if (!_logged_in) {
        show_status("排行榜：未登录，先拉起 TapTap 登录");
        tt->tap_login();
        return;
    }
    tt->open_leaderboard(id, "public");
}

bool TapTapSDK::submit_player_level(int64_t level) { return submit_score("level", level); }

bool TapTapSDK::submit_dungeon_record(int64_t record) { return submit_score("dungeon", record); }

bool TapTapSDK::submit_enhance_level(int64_t level) { return submit_score("enhance", level); }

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
        if (score > eng::whole(_held_scores, key, 0)) _held_scores.set(key, score);
        show_status(eng::format("排行榜提交推迟（未登录），已缓存 %s=%d", board, score));
        return false;
    }
    if (score <= eng::whole(_sent_scores, key, 0)) return false;
    _sent_scores.set(key, score);
    tt->submit_leaderboard_scores(eng::Array{eng::Dict{{"leaderboardId", id}, {"score", score}}});
    show_status(eng::format("排行榜提交：%s = %d", taptap_config::leaderboard_name_of(board), score));
    return true;
}

void TapTapSDK::on_login_result(int code, const eng::Var& profile) {
    if (code != 200) {
        show_status(eng::format("TapTap 登录：失败/取消 code=%d", code));
        login_failed.emit(code, "登录失败/取消");
        return;
    }

    _login_profile_raw = profile.is_text() ? profile.as_text() : eng::json::print(profile);
    eng::Var parsed = eng::json::parse_or_null(_login_profile_raw);
    std::string open_id = parsed.is_dict() ? eng::text(parsed.as_dict(), "openId") : std::string();

    _logged_in = true;
    _ever_logged_in = true;
    _user_id = open_id;
    show_status(eng::format("TapTap 登录：成功 openId=%s", open_id.empty() ? std::string("(空)") : open_id));
    login_succeeded.emit(open_id);

    // Scores held back while logged out go now.
    const eng::Dict held = _held_scores;
    _held_scores = eng::Dict();
    for (const auto& [board, score] : held) submit_score(board.as_text(), score.as_int());

    // The verdict that opens the game follows every log-in.
    if (StorePlugin* tt = plugin()) tt->quickCheck("");
}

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
        anti_addiction::note_sdk_block(reason);
    }
    anti_addiction_checked.emit(playable, minor, 0);
    if (!playable) eng::log::warning(eng::format("[TapTapSDK] 防沉迷：当前不可进入游戏 code=%d", code));
    query_compliance_info();
}

void TapTapSDK::local_logout() {
    _logged_in = false;
    _user_id.clear();
    logout_done.emit();
}

}  // namespace game
