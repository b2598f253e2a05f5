#include "game/netcode/server_api.h"

#include <array>
#include <ctime>
#include <utility>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/net/http_client.h"
#include "game/store_platform/taptap_sdk.h"

namespace game {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 30> ERR_TEXT = {{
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
}};

eng::Dict failure(std::string_view code) { return eng::Dict{{"ok", false}, {"error", std::string(code)}}; }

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
    return dynamic_cast<ServerAPI*>(tree->shared_node(ServerAPI::NODE_NAME));
}

std::string ServerAPI::err_text(std::string_view code) {
    if (code.empty()) return {};
    for (const auto& [c, text] : ERR_TEXT)
        if (c == code) return std::string(text);
    return std::string(code);
}

std::string ServerAPI::err_of(const eng::Dict& reply) {
    if (reply.empty()) return "network_error";
    if (eng::flag(reply, "ok")) return {};
    const std::string error = eng::text(reply, "error");
    return error.empty() ? "network_error" : error;
}

void ServerAPI::_load_local_id() {
    const std::string path = eng::paths::resolve(LOCAL_ID_PATH);
    if (const auto text = eng::files::read_file(path)) {
        _local_id = trimmed(*text);
        if (!_local_id.empty()) return;
    }
    _local_id = "local_" + std::to_string(int64_t(std::time(nullptr)));
    // Unwritable: the id serves this run and the next start makes another.
    eng::files::write_atomic(path, _local_id);
}

std::string ServerAPI::open_id() {
    if (TapTapSDK* sdk = taptap_sdk(is_inside_tree() ? tree() : nullptr))
        if (sdk->is_logged_in() && !sdk->current_user_id().empty()) return sdk->current_user_id();
    if (_local_id.empty()) _load_local_id();
    return _local_id;
}

std::string ServerAPI::_nickname() const {
    if (TapTapSDK* sdk = taptap_sdk(is_inside_tree() ? tree() : nullptr)) {
        const std::string numeric = sdk->numeric_user_id();
        if (!numeric.empty()) return "猎师" + numeric;
    }
    return {};
}

eng::Dict ServerAPI::request(std::string_view method, std::string_view path, const eng::Dict& body,
                             std::string_view key) {
    eng::HttpRequest req;
    req.method = method == "POST" ? eng::HttpMethod::Post : eng::HttpMethod::Get;
    req.url = base_url + std::string(path);
    req.timeout_seconds = TIMEOUT;
    req.content_type = "application/json";
    if (!_token.empty()) req.headers.emplace_back("Authorization", "Bearer " + _token);
    if (!key.empty()) req.headers.emplace_back("Idempotency-Key", std::string(key));
    if (req.method == eng::HttpMethod::Post) req.body = body.empty() ? std::string("{}") : eng::json::print(body);

    const eng::HttpReply reply = eng::http_exchange(req);
    if (reply.error == eng::HttpError::InvalidRequest) return failure("network_error");
    const eng::Var parsed = reply.replied() ? eng::json::parse_or_null(reply.body) : eng::Var();
    if (!parsed.is_dict()) {
        _online = false;
        eng::Dict out = failure("bad_response");
        out.set("_http", int64_t(reply.status));
        return out;
    }
    eng::Dict out = parsed.as_dict().duplicate(true);
    out.set("_http", int64_t(reply.status));
    if (reply.status >= 500) _online = false;
    return out;
}

bool ServerAPI::ensure_login(bool force) {
    if (!_token.empty() && !force) return true;
    const std::string id = open_id();
    if (id.empty()) return false;
    const eng::Dict reply =
        request("POST", "/v1/auth/login", eng::Dict{{"openid", id}, {"nickname", _nickname()}, {"level", int64_t(1)}});
    if (!eng::flag(reply, "ok")) {
        _token.clear();
        _online = false;
        return false;
    }
    _token = eng::text(reply, "token");
    _online = !_token.empty();
    return _online;
}

eng::Dict ServerAPI::authed_request(std::string_view method, std::string_view path, const eng::Dict& body,
                                    std::string_view key) {
    if (!ensure_login()) return failure("network_error");
    eng::Dict reply = request(method, path, body, key);
    const std::string error = eng::text(reply, "error");
    if (error != "unauthorized" && error != "invalid_token") return reply;
    _token.clear();
    if (!ensure_login(true)) return failure("network_error");
    return request(method, path, body, key);
}

eng::Dict ServerAPI::claim_mail(std::string_view mail_id, std::string_view key) {
    return authed_request("POST", "/v1/mailbox/" + std::string(mail_id) + "/claim", {}, key);
}

eng::Dict ServerAPI::withdraw(std::string_view item_uid) {
    return authed_request("POST", "/v1/account/withdraw", eng::Dict{{"item_uid", std::string(item_uid)}});
}

}  // namespace game
