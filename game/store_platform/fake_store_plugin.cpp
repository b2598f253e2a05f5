#include "game/store_platform/fake_store_plugin.h"

#include <charconv>

#include "engine/core/command_line.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"

namespace game {

namespace {

std::optional<int> parse_int(std::string_view s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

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

std::optional<FakeStoreScript> parse_fake_store_script(std::string_view text, std::string* error) {
    FakeStoreScript script;
    if (text.empty()) return script;
    for (std::string_view item : split(text, ',')) {
        if (item.empty()) continue;
        size_t eq = item.find('=');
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
            if (ok) (key == "age" ? script.age_range : script.remain_time) = *v;
        } else if (key == "ad") {
            if (value == "watch") script.ad = FakeStoreScript::Ad::Watch;
            else if (value == "skip") script.ad = FakeStoreScript::Ad::Skip;
            else if (value == "error") script.ad = FakeStoreScript::Ad::Error;
            else if (value == "none") script.ad = FakeStoreScript::Ad::None;
            else ok = false;
        } else if (key == "manual" && eq == std::string_view::npos) {
            script.manual = true;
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

int FakeStorePlugin::next_code(std::vector<int>& codes, int requests_so_far) const {
    if (codes.empty()) return 0;
    size_t i = std::min(size_t(std::max(requests_so_far - 1, 0)), codes.size() - 1);
    return codes[i];
}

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
    now.swap(pending_);
    for (auto& fn : now) fn();
}

void FakeStorePlugin::initialize(const std::string& client_id, const std::string& client_token,
                                 const std::string& region, bool debug) {
    calls.push_back(eng::format("initialize %s %s %s %s", client_id, client_token, region, debug));
}

void FakeStorePlugin::tap_login() {
    calls.push_back("tap_login");
    ++login_requests;
    if (script.manual) return;
    int code = next_code(script.login_codes, login_requests);
    later([this, code] { answer_login(code); });
}

void FakeStorePlugin::logOut() { calls.push_back("logOut"); }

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

void FakeStorePlugin::submit_leaderboard_scores(const eng::Array& scores) {
    calls.push_back("submit_leaderboard_scores " + eng::Var(scores).to_string());
}

void FakeStorePlugin::open_leaderboard(const std::string& board_id, const std::string& collection) {
    calls.push_back(eng::format("open_leaderboard %s %s", board_id, collection));
}

void FakeStorePlugin::ad_initialize(const std::string& media_id, const std::string& media_name,
                                    const std::string& media_key, bool debug) {
    calls.push_back(eng::format("ad_initialize %s %s %s %s", media_id, media_name,
                                media_key.empty() ? "(empty)" : "(key)", debug));
}

void FakeStorePlugin::ad_load_reward_video(const std::string& space_id, const std::string& reward_name,
                                           const std::string& reward_amount, const std::string& extra) {
    calls.push_back(eng::format("ad_load_reward_video %s %s %s", space_id, reward_name, reward_amount));
    switch (script.ad) {
        case FakeStoreScript::Ad::None: break;
        case FakeStoreScript::Ad::Error:
            later([this] { onAdError.emit(-1, "fake ad error"); });
            break;
        default:
            later([this, space_id] { onAdCached.emit(space_id); });
            break;
    }
}

void FakeStorePlugin::ad_show_reward_video() {
    calls.push_back("ad_show_reward_video");
    int code = script.ad == FakeStoreScript::Ad::Skip ? 1 : 0;
    later([this, code] { onAdClosed.emit(code, code == 0 ? "fake-verify-token" : ""); });
}

void FakeStorePlugin::answer_login(int code) {
    eng::Var profile = code == 200 ? eng::Var(eng::format("{\"openId\":\"%s\"}", script.open_id)) : eng::Var();
    onLoginResult.emit(code, profile);
}

void FakeStorePlugin::answer_compliance(int code) { onAntiAddictionCallback.emit(code); }

void install_store_plugin_from_command_line(eng::SceneTree& tree) {
    // A desktop acting as a phone has the phone's store plug-in: the fake one stands in for it.
    if (!eng::cmdline::has("--fake-store-plugin") && !eng::cmdline::mobile()) return;
    std::string text = eng::cmdline::value("--fake-store-plugin").value_or("");
    std::string bad;
    auto script = parse_fake_store_script(text, &bad);
    if (!script) {
        eng::log::warning("[TapTapSDK] 无法识别的假插件脚本项，已忽略: " + bad);
        script = FakeStoreScript{};
    }
    tree.add_shared_node(std::make_unique<FakeStorePlugin>(*script));
    eng::log::print("[TapTapSDK] 已启用假 TapTap 插件（开发模式）");
}

}  // namespace game
