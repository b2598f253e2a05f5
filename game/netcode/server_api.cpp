/*
 * Talks JSON over HTTP to the game's server for log-in, health checks, mail, redeem codes, item
 * storage and the market. An operation builds its path and body and calls authed_request, which
 * logs in when there is no token, sends through request, and logs in once more and repeats if the
 * token is refused. Failures made here are Dicts with ok false and an error code, which err_of
 * extracts and err_text words for the player. The node shares its token, online flag and last
 * log-in refusal among its tasks. It must be inside the scene tree to send.
 */
#include "game/netcode/server_api.h"

#include <array>
#include <utility>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/json_kept.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/core/clock.h"
#include "engine/net/http_client.h"
#include "engine/net/http_service.h"
#include "engine/net/repeat_get.h"
#include "engine/net/web_codec.h"
#include "game/base/state_file.h"
#include "game/store_platform/taptap_sdk.h"
#include "game/store_platform/time_capsule.h"

namespace game {

namespace {

// The size is part of the type: raise it with each added row, since too many rows do not compile
// and too few leave empty pairs at the end.
constexpr std::array<std::pair<std::string_view, std::string_view>, 37> ERR_TEXT = {{
    {"network_error", "网络异常，请稍后再试"},
    {"bad_response", "服务端返回异常"},
    {"unauthorized", "登录态失效，请重新进入"},
    {"invalid_token", "登录态失效，请重新进入"},
    {"invalid_code", "兑换码格式不对"},
    {"code_not_found", "兑换码不存在"},
    {"code_already_used", "该兑换码已被使用"},
    {"code_revoked", "该兑换码已作废"},
    {"code_expired", "兑换码已过期"},
    {"batch_revoked", "该批次已停止发放"},
    {"already_claimed_by_account", "这个账号已经领过了"},
    {"market_closed", "交易行休业中"},
    {"insufficient_diamond", "钻石不足"},
    {"insufficient_gold", "金币不足"},
    {"item_not_found", "物品已不存在"},
    {"item_not_available", "物品当前不可操作"},
    {"item_not_in_mailbox", "领取箱里没有这件物品"},
    {"mail_not_found", "该条记录已被领取"},
    {"non_tradable", "这类物品不能交易"},
    {"non_tradable_slot", "消耗品不能上架交易"},
    {"non_tradable_pet_item", "宠物相关道具不能交易"},
    {"unknown_item_type", "未知物品"},
    {"bad_stats", "物品数据异常"},
    {"listing_not_found", "该挂单已不存在"},
    {"listing_not_onsale", "该挂单已被买走或撤下"},
    {"cannot_buy_own", "不能购买自己上架的物品"},
    {"too_many_active", "在售挂单已达上限"},
    {"bad_price", "价格超出允许区间"},
    {"inventory_full", "服务端背包已满"},
    {"market_not_open", "交易行休业中"},
    {"account_key_refused", "服务器不认这台设备上的账号密钥：请登录同一 TapTap 账号、等云存档同步后再试，或联系客服重置"},
    {"claim_required", "这个账号需要客服发给你的找回码：请在兑换码栏输入找回码"},
    {"claim_refused", "找回码不对或已用过，请向客服核对"},
    {"idempotency_key_reused", "这次操作与之前的请求冲突，请重新操作"},
    {"missing_idempotency_key", "请求缺少操作编号，请更新游戏后再试"},
    {"stat_out_of_range", "物品属性超出正常范围，拍卖师不收"},
    {"bad_qty", "物品数量不对"},
}};

eng::Dict failure(std::string_view code) { return eng::Dict{{"ok", false}, {"error", std::string(code)}}; }

// Wraps a value that is already known in a settled future, so callers can await quick answers and
// real requests in the same way.
template <class T>
eng::Future<T> ready(T value) {
    eng::Promise<T> p;
    p.resolve(std::move(value));
    return p.future();
}

bool is_loopback_host(std::string_view host) {
    return host == "localhost" || host == "::1" || host == "[::1]" || host.starts_with("127.");
}

std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

}  // namespace

ServerAPI::ServerAPI() : eng::Node(std::string(NODE_NAME)) {}

ServerAPI* server_api(const eng::SceneTree* tree) {
    if (!tree) return nullptr;
    // The cast gives null when the node of that name is of another type, so callers have to test
    // the result.
    return dynamic_cast<ServerAPI*>(tree->shared_node(ServerAPI::NODE_NAME));
}

std::string ServerAPI::err_text(std::string_view code) {
    if (code.empty()) return {};
    for (const auto& [c, text] : ERR_TEXT)
        if (c == code) return std::string(text);
    // A code without a text is shown as it is, which keeps an unknown server error visible.
    return std::string(code);
}

std::string ServerAPI::err_of(const eng::Dict& reply) {
    if (reply.empty()) return "network_error";
    if (eng::flag(reply, "ok")) return {};
    const std::string error = eng::text(reply, "error");
    // A reply that is neither ok nor names an error is treated like no reply, so a failure never
    // yields an empty code, which would read as success.
    return error.empty() ? "network_error" : error;
}

bool ServerAPI::transport_allowed(std::string_view url) {
    if (url.starts_with("https://")) return true;
    if (!url.starts_with("http://")) return false;
    std::string_view authority = url.substr(7);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // With user info the host is what follows the "@": "localhost:80@elsewhere" would be cut at
    // the colon below and read as localhost.
    if (authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority;
    // The brackets stay and the port goes: "[::1]:8080" becomes "[::1]". Without a closing
    // bracket, npos + 1 wraps to 0 and the host is empty, which is refused.
    if (host.starts_with("[")) host = host.substr(0, host.find(']') + 1);
    else host = host.substr(0, host.find(':'));
    return is_loopback_host(host);
}

// ---- ids and keys ----

namespace {

/// The id this installation logs in with when no store account is signed in: one line.
game::state_file::Kind local_id_kind() {
    return {std::string(ServerAPI::LOCAL_ID_PATH), "[ServerAPI]", game::state_file::Shape::Line, 256};
}

}  // namespace

// Leaves _local_id empty when no id can be had; open_id then tries again at its next call, since
// it loads whenever the id is empty.
void ServerAPI::_load_local_id() {
    const game::state_file::Read read = game::state_file::read(local_id_kind());
    if (read.value.is_text()) {
        _local_id = read.value.as_text();
        return;
    }
    // An id the system would not let us read is still this installation's: a new one would
    // open a second account, out of reach of the first one's holdings. No id, no log-in.
    if (read.unread) return;
    // Random, not the time: an id that can be guessed opens the account to whoever guesses it.
    const std::string digits = eng::web::secure_random_hex(16);
    if (digits.empty()) return;  // no secure source: no id, so no log-in
    _local_id = "local_" + digits;
    // Unwritable: the id serves this run and the next start makes another.
    std::string error;
    if (!game::state_file::write(local_id_kind(), _local_id, {}, eng::files::FileAccess::Keep, &error))
        eng::log::warning("[ServerAPI] 无法保存本机标识: " + error);
}

namespace {

/// The keys of the accounts this installation opened, openid -> key. A key lost is an
/// account locked, so what can still be read of a damaged file is kept.
game::state_file::Kind account_keys_kind() {
    return {std::string(ServerAPI::ACCOUNT_KEY_PATH), "[ServerAPI]", game::state_file::Shape::Object,
            game::state_file::SMALL_BYTES, true};
}

eng::Dict account_keys() {
    // Read from the file at each call, so there is no copy in memory to keep in step with what
    // _keep_account_key writes.
    const eng::Var keys = game::state_file::read(account_keys_kind()).value;
    return keys.is_dict() ? keys.as_dict() : eng::Dict();
}

}  // namespace

std::string ServerAPI::account_key(std::string_view openid) {
    const eng::Var key = account_keys().get(std::string(openid));
    return key.is_text() ? key.as_text() : std::string();
}

void ServerAPI::_keep_account_key(const std::string& openid, const std::string& key) {
    // The whole object is written back, so the other accounts' keys have to be read first and go
    // along with the new one.
    eng::Dict keys = account_keys();
    keys.set(openid, key);
    // The key itself is never logged.
    if (!game::state_file::write(account_keys_kind(), keys, {}, eng::files::FileAccess::OwnerOnly))
        eng::log::warning("[ServerAPI] 无法保存账号密钥: " + game::state_file::file_path(account_keys_kind()));
}

std::string ServerAPI::open_id() {
    // A signed-in store account comes before the local id. The answer can change while the game
    // runs, as the player signs in or out, so it is asked for afresh at each log-in.
    if (TapTapSDK* sdk = taptap_sdk(is_inside_tree() ? tree() : nullptr))
        if (sdk->is_logged_in() && !sdk->current_user_id().empty()) return sdk->current_user_id();
    if (_local_id.empty()) _load_local_id();
    return _local_id;
}

// Unlike open_id this never falls back to the local id, so _login_task can compare the two to tell
// whether the id belongs to the store account.
std::string ServerAPI::_store_account_id() const {
    if (const TapTapSDK* sdk = taptap_sdk(is_inside_tree() ? tree() : nullptr))
        if (sdk->is_logged_in()) return sdk->current_user_id();
    return {};
}

std::string ServerAPI::_nickname() const {
    if (TapTapSDK* sdk = taptap_sdk(is_inside_tree() ? tree() : nullptr)) {
        const std::string numeric = sdk->numeric_user_id();
        if (!numeric.empty()) return "猎师" + numeric;
    }
    return {};
}

void ServerAPI::_set_online(bool online) {
    // Comes before the early return, so the market closes even if the node was already offline.
    // Going online does not open it; _probe_task does that from the health reply.
    if (!online) _market_open = false;
    if (_online == online) return;
    // Set before the signal goes out, so a listener that reads the state sees the new value.
    _online = online;
    online_changed.emit(online);
}

// ---- requests ----

ServerAPI::Reply ServerAPI::request(std::string_view method, std::string_view path, const eng::Dict& body,
                                    std::string_view key) {
    if (!is_inside_tree()) return ready(failure("network_error"));
    eng::Promise<eng::Dict> out;
    // The task may still be running after the caller's text is gone, so the views are copied into
    // strings.
    start(_request_task(out, std::string(method), std::string(path), body, std::string(key)));
    return out.future();
}

eng::Task ServerAPI::_request_task(eng::Promise<eng::Dict> out, std::string method, std::string path, eng::Dict body,
                                   std::string key) {
    eng::HttpRequest req;
    // Anything but exactly "POST" is sent as a GET, and the body is then dropped.
    req.method = method == "POST" ? eng::HttpMethod::Post : eng::HttpMethod::Get;
    req.url = base_url + path;
    req.timeout_seconds = TIMEOUT;
    req.content_type = "application/json";
    req.ca_cert_path = ca_cert_path;
    req.headers.emplace_back("Content-Type", "application/json");
    if (!_token.empty()) req.headers.emplace_back("Authorization", "Bearer " + _token);
    if (!key.empty()) req.headers.emplace_back("Idempotency-Key", key);
    // An empty body still goes out as "{}", so a POST carries a JSON object in every case.
    if (req.method == eng::HttpMethod::Post) req.body = body.empty() ? std::string("{}") : eng::json::print(body);
    // A token and an account key never travel in the clear beyond this machine.
    if (!transport_allowed(req.url)) {
        out.resolve(failure("network_error"));
        co_return;
    }

    const eng::HttpReply reply = co_await tree()->service<eng::HttpService>().fetch(this, std::move(req));
    // The online flag stays as it was, here and for the refused transport above: neither outcome
    // says anything about the server.
    if (reply.error == eng::HttpError::InvalidRequest) {
        out.resolve(failure("network_error"));
        co_return;
    }
    // Nothing answered (refused, unreachable, silent past the time-out): the player is told of
    // the network, not of a server that answered wrongly.
    if (!reply.replied() && reply.error != eng::HttpError::Transport && reply.error != eng::HttpError::BodyTooLarge &&
        reply.error != eng::HttpError::HeadersTooLarge) {
        _set_online(false);
        out.resolve(failure("network_error"));
        co_return;
    }
    // Transport, BodyTooLarge and HeadersTooLarge errors without a reply also get here, with a
    // null value, and so end as bad_response.
    const eng::Var parsed = reply.replied() ? eng::json::parse_or_null(reply.body) : eng::Var();
    if (!parsed.is_dict()) {
        _set_online(false);
        eng::Dict bad = failure("bad_response");
        bad.set("_http", int64_t(reply.status));
        out.resolve(std::move(bad));
        co_return;
    }
    eng::Dict copy = parsed.as_dict().duplicate(true);
    // Set last, so the real status replaces any "_http" field the server may have sent. A failure
    // made before a reply arrived has no such field, or 0 by the default _login_task reads it
    // with.
    copy.set("_http", int64_t(reply.status));
    // The reply is still handed on, so the caller sees the server's own error code. A status below
    // 500 leaves the flag alone; it is raised after a log-in or a health check, not here.
    if (reply.status >= 500) _set_online(false);
    out.resolve(std::move(copy));
}

// Prepares a reusable GET with the same address, headers and time-out as request would use. The
// caller must not send it when this returns false, and must aim again after the token changes.
bool ServerAPI::aim_repeat(eng::RepeatGet& get, std::string_view path) {
    // The headers `request` sends with a GET.
    eng::HeaderLine headers[2] = {{"Content-Type", "application/json"}, {}};
    size_t count = 1;
    if (!_token.empty()) {
        // The text is built in a member, so its storage is reused from one call to the next and
        // outlives this function.
        _repeat_auth.assign("Bearer ");
        _repeat_auth += _token;
        headers[count++] = {"Authorization", _repeat_auth};
    }
    // aim has to come first, because transport_allowed judges the address it has put together.
    // Only the filled headers are passed on: one without a token, two with it.
    return get.aim(base_url, path, std::span(headers, count), TIMEOUT) && transport_allowed(get.url());
}

// Judges the answer to a repeated GET. After Read the data is in reader.root() and whole is
// untouched, so the status must come from get; after ReadWhole it is in whole, with "_http" added.
// Failed leaves neither to be used.
ServerAPI::Heard ServerAPI::hear(const eng::RepeatGet& get, eng::json::KeptReader& reader, eng::Dict& whole) {
    if (get.error() == eng::HttpError::None) {
        switch (reader.read(get.body())) {
            case eng::json::KeptReader::Outcome::Read:
                // This break leaves the switch, so valid JSON that is not an object ends as Failed
                // below, as text that is not JSON does.
                if (!reader.root().is(eng::json::View::Kind::Object)) break;
                if (get.status() >= 500) _set_online(false);
                return Heard::Read;
            case eng::json::KeptReader::Outcome::NeedsParse:
                if (const eng::Var parsed = eng::json::parse_or_null(get.body()); parsed.is_dict()) {
                    whole = parsed.as_dict().duplicate(true);
                    whole.set("_http", int64_t(get.status()));
                    if (get.status() >= 500) _set_online(false);
                    return Heard::ReadWhole;
                }
                break;
            case eng::json::KeptReader::Outcome::NotJson: break;
        }
    }
    _set_online(false);
    return Heard::Failed;
}

eng::Future<bool> ServerAPI::ensure_login(bool force) {
    // A token in hand is taken as good without asking the server. _authed_task finds out when it
    // has gone stale and then comes back with force.
    if (!_token.empty() && !force) return ready(true);
    if (!is_inside_tree()) return ready(false);
    eng::Promise<bool> out;
    start(_login_task(out, force));
    return out.future();
}

eng::Task ServerAPI::_login_task(eng::Promise<bool> out, bool force) {
    const std::string id = open_id();
    if (id.empty()) {
        out.resolve(false);
        co_return;
    }
    // The key this device keeps, then the one the store account's chest carries (another
    // device's, or this one's before a reinstall): a key the server refuses makes way for the other.
    const std::string kept = account_key(id);
    const bool store_account = !id.empty() && _store_account_id() == id;
    std::vector<std::string> keys{kept};
    if (store_account)
        if (const std::string carried = time_capsule::server_key(id); !carried.empty() && carried != kept) {
            // With kept A and carried B the order is A, B. With nothing kept, only B is tried,
            // because a try without a key would come first otherwise. With neither, the list holds
            // one empty key and a single log-in goes out without one.
            if (kept.empty()) keys.clear();
            keys.push_back(carried);
        }
    eng::Dict reply;
    std::string used;
    for (const std::string& key : keys) {
        eng::Dict body{{"openid", id}, {"nickname", _nickname()}, {"level", int64_t(1)}};
        // Left out rather than sent empty, so the server sees a log-in that offers no key.
        if (!key.empty()) body.set("key", key);
        if (!_claim_code.empty()) body.set("claim", _claim_code);
        reply = co_await request("POST", "/v1/auth/login", body);
        used = key;
        // Only a refused key moves on to the next one; success, a network failure or a claim error
        // ends the loop. used then names the key of the last attempt.
        if (eng::text(reply, "error") != "unauthorized") break;
    }
    _claim_code.clear();  // a code serves one log-in, taken or refused
    // Only a status of 401 counts as a refusal. A failure made on this side has no "_http", reads
    // as 0 and leaves the refusal empty.
    const std::string refusal = eng::whole(reply, "_http", 0) == 401 ? eng::text(reply, "error") : std::string();
    // At log-in, "unauthorized" means the key was not accepted, while elsewhere its text speaks of
    // an expired log-in, so it gets a code of its own. Other errors leave this empty, and authed
    // calls then report network_error.
    _login_refusal = refusal == "unauthorized" ? "account_key_refused"
                     : refusal == "claim_required" || refusal == "claim_refused" ? refusal
                                                                                 : std::string();
    _login_error = eng::flag(reply, "ok") ? std::string() : ServerAPI::err_of(reply);
    if (!eng::flag(reply, "ok")) {
        // Without a token the next ensure_login tries again instead of answering true.
        _token.clear();
        _set_online(false);
        out.resolve(false);
        co_return;
    }
    // A key in the reply is new (a first log-in, or one after an administrator's reset).
    std::string key = eng::text(reply, "key");
    // When the reply brings no key, the one that worked is kept. If A was refused and the carried
    // B accepted, B differs from kept and replaces A in the file.
    if (key.empty()) key = used;
    if (!key.empty() && key != kept) _keep_account_key(id, key);
    // The node may have left the tree while the log-in was awaited, so this is tested again before
    // tree() is used. A local id's key is not put in the chest.
    if (store_account && !key.empty() && is_inside_tree()) time_capsule::carry_server_key(tree(), id, key);
    _token = eng::text(reply, "token");
    // An ok reply without a token still counts as a failed log-in: the node goes offline and the
    // caller gets false.
    _set_online(!_token.empty());
    out.resolve(!_token.empty());
}

ServerAPI::Reply ServerAPI::authed_request(std::string_view method, std::string_view path, const eng::Dict& body,
                                           std::string_view key) {
    if (!is_inside_tree()) return ready(failure("network_error"));
    eng::Promise<eng::Dict> out;
    start(_authed_task(out, std::string(method), std::string(path), body, std::string(key)));
    return out.future();
}

eng::Task ServerAPI::_authed_task(eng::Promise<eng::Dict> out, std::string method, std::string path, eng::Dict body,
                                  std::string key) {
    // A change names its attempt: the repeat below sends the same key, a new call a new one.
    if (method == "POST" && key.empty()) key = "call-" + eng::web::secure_random_hex(16);
    if (!co_await ensure_login()) {
        // A refusal is passed on by its own code, so the player learns that a key or claim code is
        // the trouble rather than the network.
        out.resolve(failure(_login_refusal.empty() ? "network_error" : _login_refusal));
        co_return;
    }
    eng::Dict reply = co_await request(method, path, body, key);
    const std::string error = eng::text(reply, "error");
    if (error == "unauthorized" || error == "invalid_token") {
        // Cleared so that the new log-in request does not carry the refused token in its
        // Authorization header.
        _token.clear();
        if (!co_await ensure_login(true)) {
            out.resolve(failure(_login_refusal.empty() ? "network_error" : _login_refusal));
            co_return;
        }
        // The second reply is final, even if it refuses the token again, so a call cannot loop
        // between log-in and request.
        reply = co_await request(method, path, body, key);
    }
    out.resolve(std::move(reply));
}

bool ServerAPI::is_claim_code(std::string_view typed) {
    const std::string t = trimmed(typed);
    static constexpr std::string_view PREFIX = "CLAIM-";
    // The bare prefix is not enough: at least one character must follow it, so "CLAIM-" is false
    // and "claim-7" is true.
    if (t.size() <= PREFIX.size()) return false;
    // Only the prefix is compared, with a to z raised to capitals; what follows is left for the
    // server to judge.
    for (size_t i = 0; i < PREFIX.size(); ++i)
        if ((t[i] >= 'a' && t[i] <= 'z' ? char(t[i] - 'a' + 'A') : t[i]) != PREFIX[i]) return false;
    return true;
}

ServerAPI::Reply ServerAPI::claim_account(std::string_view code) {
    if (!is_inside_tree()) return ready(failure("network_error"));
    // The code travels only in a log-in body, so it is stored here for _login_task, which sends it
    // and then clears it.
    _claim_code = trimmed(code);
    eng::Promise<eng::Dict> out;
    start(_claim_task(out));
    return out.future();
}

eng::Task ServerAPI::_claim_task(eng::Promise<eng::Dict> out) {
    // Forced, because a token already in hand would otherwise end the call before the code was
    // sent.
    const bool in = co_await ensure_login(true);
    out.resolve(in ? eng::Dict{{"ok", true}} : failure(_login_refusal.empty() ? "network_error" : _login_refusal));
}

eng::Future<bool> ServerAPI::probe(bool force) {
    const double now = double(eng::clock::ticks_msec()) / 1000.0;
    // Within PROBE_TTL seconds of the last check the current flag is the answer, so a caller that
    // comes while the first check is in flight gets the state from before it. A negative stamp
    // counts as no check yet.
    if (!force && _probe_stamp >= 0.0 && now - _probe_stamp < PROBE_TTL) return ready(bool(_online));
    _probe_stamp = now;  // before the request: a check in flight answers others at once
    if (!is_inside_tree()) return ready(false);
    eng::Promise<bool> out;
    start(_probe_task(out));
    return out.future();
}

eng::Task ServerAPI::_probe_task(eng::Promise<bool> out) {
    // Goes through request rather than authed_request, so the check works without an account and
    // does not start a log-in.
    const eng::Dict reply = co_await request("GET", "/health");
    const bool up = eng::flag(reply, "ok");
    // Set before _set_online, so listeners to online_changed find the market state up to date.
    // When the server is down, _set_online closes the market itself.
    if (up) _market_open = eng::flag(reply, "market_open");
    _set_online(up);
    out.resolve(up);
}

// ---- the operations ----

ServerAPI::Reply ServerAPI::me() { return authed_request("GET", "/v1/account/me"); }
ServerAPI::Reply ServerAPI::inventory() { return authed_request("GET", "/v1/account/inventory"); }
ServerAPI::Reply ServerAPI::mailbox() { return authed_request("GET", "/v1/account/mailbox"); }

ServerAPI::Reply ServerAPI::claim_mail(std::string_view mail_id, std::string_view key) {
    // Encoded: an id of "../x" or "a?b" must still name one mail.
    return authed_request("POST", "/v1/mailbox/" + eng::web::percent_encode(mail_id) + "/claim", {}, key);
}

ServerAPI::Reply ServerAPI::redeem(std::string_view code, std::string_view key) {
    // With an empty key each call counts as a new attempt; to repeat one whose reply was lost,
    // pass the same key again. This holds for the other changing operations too.
    return authed_request("POST", "/v1/redeem", eng::Dict{{"code", std::string(code)}}, key);
}

ServerAPI::Reply ServerAPI::deposit(std::string_view type, const eng::Dict& stats, int64_t qty, std::string_view key) {
    // A deep copy, because the request may be sent after this returns, and changes the caller
    // makes to stats by then must not reach it.
    return authed_request("POST", "/v1/account/deposit",
                          eng::Dict{{"type", std::string(type)}, {"stats", stats.duplicate(true)}, {"qty", qty}}, key);
}

ServerAPI::Reply ServerAPI::withdraw(std::string_view item_uid, std::string_view key) {
    return authed_request("POST", "/v1/account/withdraw", eng::Dict{{"item_uid", std::string(item_uid)}}, key);
}

ServerAPI::Reply ServerAPI::listings(std::string_view type) {
    std::string path = "/v1/market/listings?limit=100";
    // Without a type the filter is left out, not sent empty. The type is encoded so that a "&" or
    // "=" in it cannot add another parameter.
    if (!type.empty()) path += "&type=" + eng::web::percent_encode(type);
    return authed_request("GET", path);
}

ServerAPI::Reply ServerAPI::my_listings(int64_t limit) {
    return authed_request("GET", "/v1/market/my_listings?limit=" + std::to_string(limit));
}

ServerAPI::Reply ServerAPI::bounds_by_item(std::string_view item_uid) {
    return authed_request("GET", "/v1/market/bounds?item_uid=" + eng::web::percent_encode(item_uid));
}

ServerAPI::Reply ServerAPI::list_item(std::string_view item_uid, int64_t unit_price, int64_t qty, std::string_view key) {
    return authed_request("POST", "/v1/market/list",
                          eng::Dict{{"item_uid", std::string(item_uid)}, {"unit_price", unit_price}, {"qty", qty}}, key);
}

ServerAPI::Reply ServerAPI::cancel_listing(std::string_view listing_id, std::string_view key) {
    return authed_request("POST", "/v1/market/cancel", eng::Dict{{"listing_id", std::string(listing_id)}}, key);
}

ServerAPI::Reply ServerAPI::buy_listing(std::string_view listing_id, std::string_view key) {
    return authed_request("POST", "/v1/market/buy", eng::Dict{{"listing_id", std::string(listing_id)}}, key);
}

}  // namespace game
