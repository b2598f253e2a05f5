#pragma once
// The game's local server (tools/game_server) for a test: a fresh SQLite file in a
// temporary folder, a clock the test moves, the market open at all hours, and on
// request its HTTP front on an ephemeral 127.0.0.1 port, stopped with the fixture. Its
// item catalogue is the one under the data root in force when it opens.

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/paths.h"
#include "tools/game_server/game_server.h"

namespace test_support {

struct LocalGameServer {
    std::string dir = eng::paths::make_temp_dir("game_server_");
    std::string db_path = dir + "/server.db";
    std::atomic<double> clock{1'800'000'000.0};
    int64_t keys = 0;
    std::unique_ptr<game_server::GameServer> server;
    std::unique_ptr<game_server::HttpFront> front;
    int port = -1;

    explicit LocalGameServer(bool market_always_open = true, std::string gift_client_id = "testclientid000001") {
        open(market_always_open, gift_client_id);
    }
    ~LocalGameServer() {
        stop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void open(bool market_always_open = true, std::string gift_client_id = "testclientid000001") {
        game_server::Options o;
        o.db_path = db_path;
        o.market_always_open = market_always_open;
        o.gift_client_id = std::move(gift_client_id);
        o.now = [this] { return clock.load(); };
        o.local_hour = [](double t) { return int(int64_t(t) / 3600 % 24); };
        server = std::make_unique<game_server::GameServer>(o);
    }
    /// Starts the HTTP front; its base URL.
    std::string serve() {
        front = std::make_unique<game_server::HttpFront>(*server);
        port = front->start(0);
        return "http://127.0.0.1:" + std::to_string(port);
    }
    void stop() {
        if (front) front->stop();
        front.reset();
    }

    struct Answer {
        int status;
        nlohmann::json body;
        std::string raw;
        std::string error() const { return body.value("error", std::string()); }
        bool ok() const { return body.value("ok", false); }
    };
    /// A request as the game's client sends it: a change without a key of the test's own
    /// gets a fresh one (`server->handle` sends one as it is).
    Answer call(const std::string& method, const std::string& target, const std::string& token = {},
                const std::string& body = {}, std::string key = {}) {
        if (method == "POST" && key.empty() && target != "/v1/auth/login") key = next_key();
        const game_server::Reply r =
            server->handle(method, target, token.empty() ? std::string() : "Bearer " + token, key, body);
        return {r.status, nlohmann::json::parse(r.body, nullptr, false), r.body};
    }
    /// The same request over HTTP to the front `serve` started, sent exactly as given
    /// (no key is added); status 0 when nothing answered.
    Answer over_http(const std::string& method, const std::string& target, const std::string& token = {},
                     const std::string& body = {}, const std::string& key = {}) {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(10, 0);
        httplib::Headers h;
        if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
        if (!key.empty()) h.emplace("Idempotency-Key", key);
        auto r = method == "POST" ? c.Post(target.c_str(), h, body, "application/json") : c.Get(target.c_str(), h);
        if (!r) return {0, nlohmann::json(), {}};
        return {r->status, nlohmann::json::parse(r->body, nullptr, false), r->body};
    }
    /// A fresh key, as the client makes one for each attempt.
    std::string next_key() { return "test-" + std::to_string(++keys); }
    /// Logs an id in (a first log-in keeps the key it gets); the token.
    std::string login(const std::string& openid, std::string* key = nullptr) {
        nlohmann::json b{{"openid", openid}, {"nickname", ""}, {"level", 1}};
        if (key && !key->empty()) b["key"] = *key;
        const Answer a = call("POST", "/v1/auth/login", {}, b.dump());
        if (key && a.body.contains("key")) *key = a.body["key"].get<std::string>();
        return a.body.value("token", std::string());
    }
    /// Deposits an item into the token's stash; its uid.
    std::string deposit(const std::string& token, const std::string& type = "sword", int level = 5) {
        const Answer a = call("POST", "/v1/account/deposit", token,
                              nlohmann::json{{"type", type}, {"stats", {{"level", level}}}, {"qty", 1}}.dump());
        return a.body.value("uid", std::string());
    }
};

}  // namespace test_support
