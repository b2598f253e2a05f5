// The local game server over HTTP on 127.0.0.1: requests per second and the 99th
// percentile of one request for the listings page, a purchase and a mail claim, each
// from one client, and the account read from eight client threads at once; through the
// handler alone, the listings page and a deposit of a forged item, and the catalogue's
// check of that item by itself.

#include <benchmark/benchmark.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "game/items/forge_system.h"
#include "game/items/item_db.h"
#include "tools/game_server/game_server.h"
#include "tools/game_server/item_check.h"

namespace {

using nlohmann::json;
using steady = std::chrono::steady_clock;

struct Bench {
    std::string dir = eng::paths::make_temp_dir("bench_game_server_");
    std::unique_ptr<game_server::GameServer> server;
    std::unique_ptr<game_server::HttpFront> front;
    int port = 0;
    std::string seller, buyer;
    int64_t listed = 0, keys = 0;

    Bench() {
        game_server::Options o;
        o.db_path = dir + "/server.db";
        o.market_always_open = true;
        server = std::make_unique<game_server::GameServer>(o);
        front = std::make_unique<game_server::HttpFront>(*server);
        port = front->start(0);
        seller = login("seller");
        buyer = login("buyer");
        server->grant("buyer", "diamond", int64_t(1) << 40);
    }
    ~Bench() {
        front->stop();
        server.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string login(const std::string& id) {
        const auto r = server->handle("POST", "/v1/auth/login", "", "", json{{"openid", id}, {"level", 1}}.dump());
        return json::parse(r.body).value("token", std::string());
    }
    /// A listing made straight through the handler, by a new seller every ten (the cap of one seller).
    std::string listing() {
        if (listed++ % game_server::ACTIVE_LISTING_LIMIT == 0) seller = login("seller" + std::to_string(listed));
        const std::string auth = "Bearer " + seller;
        const auto d = server->handle("POST", "/v1/account/deposit", auth, key(),
                                      json{{"type", "sword"}, {"stats", {{"level", 3}}}}.dump());
        const std::string uid = json::parse(d.body).value("uid", std::string());
        const auto l =
            server->handle("POST", "/v1/market/list", auth, key(), json{{"item_uid", uid}, {"unit_price", 10}}.dump());
        return json::parse(l.body).value("listing_id", std::string());
    }
    httplib::Headers auth(const std::string& token) const { return {{"Authorization", "Bearer " + token}}; }
    std::string key() { return "bench-" + std::to_string(++keys); }
};

Bench& bench() {
    static Bench b;
    return b;
}

void report(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["p99_us"] = micros[size_t(double(micros.size() - 1) * 0.99)];
    state.counters["requests_per_s"] = benchmark::Counter(double(micros.size()), benchmark::Counter::kIsRate);
}

/// One request over HTTP: a GET, or a POST of a JSON body.
struct Request {
    bool post = false;
    std::string path;
    httplib::Headers headers;
    std::string body;
};

/// The loop of every endpoint over HTTP: one kept-alive client (one per thread), one
/// request an iteration, each timed for the 99th percentile. `next`, when given, makes
/// each iteration's request (with the client, for what it must ask first) while the
/// timer stands; otherwise `request` is sent every time.
void request_loop(benchmark::State& state, const char* failure, Request request,
                  const std::function<Request(httplib::Client&)>& next = {}) {
    httplib::Client client("127.0.0.1", bench().port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    std::vector<double> micros;
    for (auto _ : state) {
        if (next) {
            state.PauseTiming();
            request = next(client);
            state.ResumeTiming();
        }
        const auto t0 = steady::now();
        auto r = request.post ? client.Post(request.path, request.headers, request.body, "application/json")
                              : client.Get(request.path, request.headers);
        micros.push_back(std::chrono::duration<double, std::micro>(steady::now() - t0).count());
        // A skipped run stops here: the timer may not be paused once it is.
        if (!r || r->status != 200) {
            state.SkipWithError(failure);
            break;
        }
    }
    report(state, micros);
}

void BM_ServerListings(benchmark::State& state) {
    Bench& b = bench();
    while (b.server->count("SELECT COUNT(*) FROM listings WHERE state='ON_SALE'") < 100) b.listing();
    request_loop(state, "listings failed", {false, "/v1/market/listings?limit=100", b.auth(b.buyer), ""});
}
BENCHMARK(BM_ServerListings)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The listings page through the handler alone: the server's own share of a request.
void BM_HandlerListings(benchmark::State& state) {
    Bench& b = bench();
    while (b.server->count("SELECT COUNT(*) FROM listings WHERE state='ON_SALE'") < 100) b.listing();
    const std::string auth = "Bearer " + b.buyer;
    for (auto _ : state) benchmark::DoNotOptimize(b.server->handle("GET", "/v1/market/listings?limit=100", auth, "", ""));
}
BENCHMARK(BM_HandlerListings)->Unit(benchmark::kMicrosecond);

/// A level-30 sword at +8 with a gem, as the forge makes one.
json forged_sword() {
    eng::random::seed(70);
    eng::Dict stats = game::item_db::gen_item_stats("sword", 30, 30);
    for (int i = 0; i < 8; ++i) game::forge_system::use_rune_stone(stats);
    while (game::forge_system::free_sockets(stats) == 0) game::forge_system::use_socket_stone(stats);
    game::forge_system::use_rainbow_gem(stats);
    return json::parse(eng::json::print(eng::Var(stats)));
}

// A deposit through the handler: the transaction with its idempotency record and the
// catalogue's check; a new depositor each hundred (the stash's limit).
void BM_HandlerDeposit(benchmark::State& state) {
    Bench& b = bench();
    const std::string body = json{{"type", "sword"}, {"stats", forged_sword()}, {"qty", 1}}.dump();
    int64_t n = 0;
    std::string auth;
    for (auto _ : state) {
        if (n++ % game_server::STASH_LIMIT == 0) {
            state.PauseTiming();
            auth = "Bearer " + b.login("depositor" + std::to_string(n));
            state.ResumeTiming();
        }
        const game_server::Reply r = b.server->handle("POST", "/v1/account/deposit", auth, b.key(), body);
        if (r.status != 200) {
            state.SkipWithError("deposit failed");
            break;
        }
    }
}
BENCHMARK(BM_HandlerDeposit)->Unit(benchmark::kMicrosecond)->Iterations(1000);

void BM_ItemCheck(benchmark::State& state) {
    game_server::ItemRules rules;
    if (!rules.load()) state.SkipWithError("no catalogue");
    const json stats = forged_sword();
    for (auto _ : state) benchmark::DoNotOptimize(rules.check("sword", stats, 1));
}
BENCHMARK(BM_ItemCheck)->Unit(benchmark::kMicrosecond);

void BM_ServerBuy(benchmark::State& state) {
    Bench& b = bench();
    // Keys new across repetitions: a key used again answers for its first purchase.
    request_loop(state, "buy failed", {}, [&](httplib::Client&) {
        Request r{true, "/v1/market/buy", b.auth(b.buyer), json{{"listing_id", b.listing()}}.dump()};
        r.headers.emplace("Idempotency-Key", b.key());
        return r;
    });
}
BENCHMARK(BM_ServerBuy)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(400);

void BM_ServerClaim(benchmark::State& state) {
    Bench& b = bench();
    request_loop(state, "claim failed", {}, [&](httplib::Client& client) {
        b.server->grant_mail("buyer", "diamond", 5);
        auto box = client.Get("/v1/account/mailbox", b.auth(b.buyer));
        const json mails = json::parse(box->body)["mails"];
        const std::string id = mails.back()["id"].get<std::string>();
        Request r{true, "/v1/mailbox/" + id + "/claim", b.auth(b.buyer), "{}"};
        r.headers.emplace("Idempotency-Key", "claim-buyer-" + id);
        return r;
    });
}
BENCHMARK(BM_ServerClaim)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(400);

void BM_ServerAccountEightClients(benchmark::State& state) {
    Bench& b = bench();
    request_loop(state, "me failed", {false, "/v1/account/me", b.auth(b.buyer), ""});
}
BENCHMARK(BM_ServerAccountEightClients)->Unit(benchmark::kMicrosecond)->UseRealTime()->Threads(8);

}  // namespace
