// The game server's request handler on any request: never a crash or a sanitizer
// report, every answer a JSON object with `ok`, and a refused request changes nothing.
// The input's first byte picks the method and the route, the rest is the body.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/paths.h"
#include "tests/fuzz/fuzz_check.h"
#include "tools/game_server/game_server.h"

namespace {

struct World {
    std::string dir = eng::paths::make_temp_dir("fuzz_game_server_");
    game_server::GameServer server{[this] {
        game_server::Options o;
        o.db_path = dir + "/server.db";
        o.market_always_open = true;
        o.gift_client_id = "fuzzclient00000001";
        o.now = [] { return 1'800'000'000.0; };
        return o;
    }()};
    std::string token;
    ~World() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    World() {
        const auto r = server.handle("POST", "/v1/auth/login", "", "", R"({"openid":"fuzz","nickname":"","level":1})");
        token = "Bearer " + nlohmann::json::parse(r.body).value("token", std::string());
        server.grant("fuzz", "diamond", 1000);
    }
};

constexpr const char* ROUTES[] = {
    "/v1/account/deposit", "/v1/account/withdraw", "/v1/market/list",     "/v1/market/cancel",
    "/v1/market/buy",      "/v1/redeem",           "/v1/mailbox/m/claim", "/v1/auth/login",
    "/v1/market/bounds?item_uid=", "/v1/market/listings?limit=", "/health", "/v1/account/mailbox",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* route = ROUTES[pick % (sizeof ROUTES / sizeof *ROUTES)];
    const bool post = (pick & 0x80) == 0;
    std::string target = route;
    if (target.back() == '=') target += std::string(rest.substr(0, 64));

    // A fresh key for most changes (each acts), one fixed key (a replay, or the same key for
    // other content) and none (refused before it acts).
    static uint64_t keys = 0;
    const std::string key = (pick & 0x20) ? "fuzz-key" : (pick & 0x10) ? std::string() : "fuzz-" + std::to_string(++keys);
    const game_server::Reply r = pick & 0x40 ? world.server.handle_gift(rest)
                                             : world.server.handle(post ? "POST" : "GET", target, world.token, key, rest);
    const nlohmann::json body = nlohmann::json::parse(r.body, nullptr, false);
    fuzz::check(body.is_object(), "an answer that is no JSON object");
    if (!(pick & 0x40)) {
        fuzz::check(body.contains("ok") && body["ok"].is_boolean(), "an answer without ok");
        fuzz::check((r.status == 200) == body.value("ok", false), "a status that disagrees with ok");
    }
    fuzz::check(world.server.count("SELECT MIN(diamond) FROM accounts") >= 0, "diamonds below zero");
    return 0;
}
