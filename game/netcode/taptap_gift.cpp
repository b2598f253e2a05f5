/*
 * Redeems a gift code with one signed JSON POST and turns the outcome into a dictionary whose
 * status is ok, error, not_found or network. redeem answers at once when a check fails, otherwise
 * it starts a task that signs the request, awaits the reply and hands it to _interpret. That step
 * returns prizes only after the reply's time, signature and error code have passed, in that order.
 */
#include "game/netcode/taptap_gift.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/net/http_service.h"
#include "engine/net/web_codec.h"
#include "game/netcode/server_api.h"
#include "game/store_platform/taptap_config.h"

namespace game {

namespace taptap_gift {

namespace {

// Searched from the top by err_text; a code absent here gets an empty text, which _interpret
// replaces with one that shows the number.
constexpr std::array<std::pair<int64_t, std::string_view>, 19> ERR_TEXT = {{
    {100001, "礼包参数有误，请联系客服"},
    {100004, "验证码输入错误，请重试"},
    {100005, "礼包配置异常，请联系客服"},
    {100006, "该礼包领取次数已达上限"},
    {100008, "该礼包已过期"},
    {100009, "该礼包活动暂未开放"},
    {100010, "该礼包不适用于当前区服"},
    {100011, "操作过快，请稍候再试"},
    {100012, "该礼包库存不足"},
    {100013, "兑换校验未通过"},
    {100014, "领取人数过多，请稍后再试"},
    {100015, "礼包发放失败，请稍后再试"},
    {100016, "该礼包码无效"},
    {100017, "该账号领取数量已达上限"},
    {100018, "该礼包不支持的兑换方式"},
    {100022, "该地区不支持此礼包码"},
    {100025, "该礼包码已兑换"},
    {500001, "礼包服务繁忙，请稍后再试"},
    {500002, "礼包服务异常，请稍后再试"},
}};

// Reported under its own status, so a caller can tell this refusal from the others without reading
// the text.
constexpr int64_t NOT_FOUND_CODE = 100016;

eng::Dict failed(std::string_view status, std::string msg) {
    return eng::Dict{{"status", std::string(status)}, {"msg", std::move(msg)}};
}

std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

/// A JSON number as a whole number: the fraction cut off, anything else (or out of range) the fallback.
int64_t whole_of(const eng::Var* v, int64_t fallback) {
    if (!v || !v->is_num()) return fallback;
    const double d = v->as_real();
    // The bound lies just under 2^53 (about 9.007e15), up to which a double holds every whole
    // number exactly; casting NaN or a value beyond int64_t would be undefined.
    if (!std::isfinite(d) || std::fabs(d) > 9.0e15) return fallback;
    return int64_t(d);
}

// Appends to prizes. Entries that are not objects are skipped, while an object without a name or
// number still counts, with an empty name or 0.
void take_prizes(const eng::Array& list, eng::Array& prizes) {
    for (const eng::Var& v : list) {
        if (!v.is_dict()) continue;
        const eng::Dict p = v.as_dict();
        const eng::Var* name = p.find("name");
        prizes.push_back(eng::Dict{{"name", name && name->is_text() ? name->as_text() : std::string()},
                                   {"number", whole_of(p.find("number"), 0)}});
    }
}

int64_t now_whole() { return int64_t(std::floor(eng::clock::unix_time())); }

}  // namespace

bool configured() { return !taptap_config::CLIENT_ID().empty(); }

std::string err_text(int64_t code) {
    for (const auto& [c, text] : ERR_TEXT)
        if (c == code) return std::string(text);
    return {};
}

std::string _sha1_hex(std::string_view text) { return eng::web::sha1_hex(text); }

// The parts are joined without separators, in this order: timestamp 1700, nonce ab and client id
// xy hash the text 1700abxy.
std::string request_sign(int64_t timestamp, std::string_view nonce, std::string_view client_id) {
    return _sha1_hex(std::to_string(timestamp) + std::string(nonce) + std::string(client_id));
}

std::string _rand_nonce() {
    std::string nonce;
    for (int i = 0; i < NONCE_LEN; ++i) {
        uint32_t r = 0;
        // A failed random source gives an empty nonce, never a short one, and _redeem_task then
        // sends nothing.
        if (!eng::web::secure_random_u32(r)) return {};
        nonce += NONCE_CHARS[r % NONCE_CHARS.size()];
    }
    return nonce;
}

eng::Dict _validate_params(std::string_view code, std::string_view character_id) {
    if (trimmed(code).empty()) return failed("error", "请输入兑换码");
    if (character_id.empty()) return failed("error", "账号异常，请重新进入游戏");
    if (!configured()) return failed("error", "礼包服务未配置，请联系客服");
    return {};
}

eng::Dict _interpret(const eng::Dict& reply, int64_t local_time) {
    const int64_t t = whole_of(reply.find("timestamp"), 0);
    // A missing or non-numeric timestamp reads as 0 and is refused here. Both ends of the window
    // are allowed: were the window 300 and the local time 1000, then 700 and 1300 would pass, 699
    // and 1301 would not.
    if (t <= 0 || t < local_time - TS_WINDOW || t > local_time + TS_WINDOW) return failed("error", "礼包返回已过期，请重新兑换");

    // The sign covers this text exactly as received, so it is hashed before any parsing.
    const eng::Var* content_v = reply.find("content");
    const std::string content = content_v && content_v->is_text() ? content_v->as_text() : std::string();
    const eng::Var* sign_v = reply.find("c_sign");
    const std::string sign = sign_v && sign_v->is_text() ? sign_v->as_text() : std::string();
    // An empty digest (none could be made) must not match an empty or missing sign.
    const std::string expected = _sha1_hex(std::to_string(t) + content + taptap_config::CLIENT_ID());
    if (expected.empty() || sign != expected) {
        eng::log::warning("TapGift: c_sign 校验失败，疑似返回被篡改或公式不符");
        return failed("error", "礼包返回校验失败，请联系客服");
    }

    const int64_t error = whole_of(reply.find("error"), 0);
    const eng::Var* success = reply.find("success");
    // Both must agree: error 0, which is also what a missing error reads as, is not enough without
    // a success that is the boolean true.
    if (error != 0 || !(success && success->is_bool() && success->truthy())) {
        if (error == NOT_FOUND_CODE) return failed("not_found", err_text(NOT_FOUND_CODE));
        const std::string text = err_text(error);
        return failed("error", text.empty() ? eng::format("兑换失败（错误码 %d）", error) : text);
    }

    eng::Array prizes;
    if (const eng::Var* obj = reply.find("content_obj"); obj && obj->is_array()) take_prizes(obj->as_array(), prizes);
    // The text is parsed only when content_obj yielded no prize, so prizes present in both are not
    // listed twice.
    if (prizes.empty() && !content.empty()) {
        const eng::Var parsed = eng::json::parse_or_null(content);
        if (parsed.is_array()) take_prizes(parsed.as_array(), prizes);
    }
    if (prizes.empty()) return failed("error", "礼包奖品解析失败，请联系客服");
    return eng::Dict{{"status", "ok"}, {"prizes", prizes}};
}

}  // namespace taptap_gift

eng::Future<eng::Dict> TapGift::redeem(std::string_view code, std::string_view character_id) {
    eng::Promise<eng::Dict> out;
    if (eng::Dict refused = taptap_gift::_validate_params(code, character_id); !refused.empty()) {
        out.resolve(std::move(refused));
        return out.future();
    }
    if (!is_inside_tree()) {
        out.resolve(taptap_gift::failed("network", "网络异常，请稍后再试"));
        return out.future();
    }
    start(_redeem_task(out, std::string(code), std::string(character_id)));
    return out.future();
}

// The strings are taken by value because the coroutine outlives redeem's call, and views into the
// caller's text could dangle across the await.
eng::Task TapGift::_redeem_task(eng::Promise<eng::Dict> out, std::string code, std::string character_id) {
    const std::string client_id = taptap_config::CLIENT_ID();
    const std::string nonce = taptap_gift::_rand_nonce();
    const int64_t timestamp = taptap_gift::now_whole();
    const std::string url = host + std::string(taptap_gift::API_PATH);
    // Checked before the request is built, so a gift code does not leave over a refused address.
    if (nonce.empty() || !ServerAPI::transport_allowed(url)) {
        out.resolve(taptap_gift::failed("network", "网络异常，请稍后再试"));
        co_return;
    }
    eng::HttpRequest req;
    req.method = eng::HttpMethod::Post;
    req.url = url;
    req.timeout_seconds = taptap_gift::TIMEOUT;
    req.content_type = "application/json";
    req.ca_cert_path = ca_cert_path;
    req.body = eng::json::print(eng::Dict{{"client_id", client_id},
                                          {"gift_code", taptap_gift::trimmed(code)},
                                          {"character_id", character_id},
                                          {"nonce_str", nonce},
                                          {"timestamp", timestamp},
                                          {"sign", taptap_gift::request_sign(timestamp, nonce, client_id)}});

    const eng::HttpReply reply = co_await tree()->service<eng::HttpService>().fetch(this, std::move(req));
    if (!reply.replied()) {
        out.resolve(taptap_gift::failed("network", "网络异常，请稍后再试"));
        co_return;
    }
    const eng::Var parsed = eng::json::parse_or_null(reply.body);
    if (!parsed.is_dict()) {
        out.resolve(taptap_gift::failed("network", "礼包服务返回异常，请稍后再试"));
        co_return;
    }
    // The clock is read again, so time spent waiting for the reply does not count against the
    // window.
    out.resolve(taptap_gift::_interpret(parsed.as_dict(), taptap_gift::now_whole()));
}

TapGift* tap_gift(const eng::SceneTree* tree) {
    if (!tree) return nullptr;
    return dynamic_cast<TapGift*>(tree->shared_node(TapGift::NODE_NAME));
}

}  // namespace game
