// tools/game-server: the game's server on SQLite, on 127.0.0.1.
//
//   game_server --db FILE [--port 8787] [--gift-port N --tls-cert F --tls-key F --gift-client-id ID]
//               [--market-always-open] [--data-root DIR] [--key-retention-hours 24]
//   game_server admin --db FILE grant OPENID diamond|gold AMOUNT [--create]       (into the account)
//   game_server admin --db FILE grant-mail OPENID diamond|gold AMOUNT [--create]  (a compensation mail)
//   game_server admin --db FILE grant-item OPENID TYPE [LEVEL] [QTY] [--create]
//   game_server admin --db FILE reset-key OPENID   (prints the claim code that takes the account)
//   game_server admin --db FILE add-code CODE (diamond|gold AMOUNT | item TYPE) [MAX_USES]
//   game_server admin --db FILE add-gift-code CODE PRIZES_JSON
//   game_server admin --db FILE announce ID TEXT [COLOR]
//
// A grant refuses an open id without an account unless --create makes one, and prints the
// claim code of the account it made. A change's idempotency key is kept
// --key-retention-hours (a day). The item
// catalogue is the game's data/equipment.json under --data-root (default: the game's own
// data folder). Plain HTTP is served on the loopback address only; the gift-code stand-in
// speaks HTTPS.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/paths.h"
#include "tools/game_server/game_server.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

int usage() {
    std::fprintf(stderr,
                 "usage: game-server --db FILE [--port 8787] [--gift-port N --tls-cert F --tls-key F "
                 "--gift-client-id ID] [--market-always-open] [--data-root DIR] [--key-retention-hours N]\n"
                 "       game-server admin --db FILE grant|grant-mail|grant-item|reset-key|add-code|add-gift-code|announce ...\n");
    return 2;
}

bool whole(const std::string& s, long long& out) {
    char* end = nullptr;
    out = std::strtoll(s.c_str(), &end, 10);
    return !s.empty() && end && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool admin = !args.empty() && args[0] == "admin";
    if (admin) args.erase(args.begin());

    game_server::Options options;
    int port = 8787, gift_port = 0;
    std::string cert, key;
    std::vector<std::string> rest;
    bool create = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
        long long n = 0;
        if (a == "--db") options.db_path = value();
        else if (a == "--data-root") eng::paths::set_data_root(value());
        else if (a == "--create" && admin) create = true;
        else if (a == "--market-always-open") options.market_always_open = true;
        else if (a == "--gift-client-id") options.gift_client_id = value();
        else if (a == "--tls-cert") cert = value();
        else if (a == "--tls-key") key = value();
        else if (a == "--key-retention-hours" && !admin) {
            if (!whole(value(), n) || n < 1 || n > 24 * 365) return usage();
            options.idempotency_seconds = double(n) * 3600.0;
        } else if (a == "--port" || a == "--gift-port") {
            if (!whole(value(), n) || n < 0 || n > 65535) return usage();
            (a == "--port" ? port : gift_port) = int(n);
        } else rest.push_back(a);
    }
    if (options.db_path.empty()) return usage();
    game_server::GameServer server(options);
    if (!server.ok()) {
        std::fprintf(stderr, "game-server: %s\n", server.error().c_str());
        return 1;
    }

    if (admin) {
        std::string out, err;
        const int code = game_server::run_admin(server, rest, create, out, err);
        std::fputs(out.c_str(), stdout);
        std::fputs(err.c_str(), stderr);
        return code;
    }
    if (!rest.empty()) return usage();

    game_server::HttpFront front(server);
    const int bound = front.start(port);
    if (bound < 0) {
        std::fprintf(stderr, "game-server: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("game-server: http://127.0.0.1:%d (%s)\n", bound, options.db_path.c_str());
    game_server::GiftFront gift(server);
    if (gift_port > 0 || !cert.empty()) {
        if (cert.empty() || key.empty()) return usage();
        const int g = gift.start(cert, key, gift_port);
        if (g < 0) {
            std::fprintf(stderr, "game-server: cannot serve the gift-code stand-in with %s\n", cert.c_str());
            return 1;
        }
        std::printf("game-server: gift codes at https://127.0.0.1:%d%s\n", g, std::string(game_server::GIFT_PATH).c_str());
    }
    std::fflush(stdout);
    std::signal(SIGINT, [](int) { g_stop = 1; });
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gift.stop();
    front.stop();
    return 0;
}
