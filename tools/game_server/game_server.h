#pragma once
// The game's own server for development and tests: accounts, the stash of items it
// holds for each account, the mailbox, server gift codes, the trading house and world
// announcements, kept in one SQLite file (WAL). Beside it a stand-in for the store
// platform's gift-code service, which the game reaches over HTTPS.
//
// `GameServer::handle` is the whole protocol as a function of one request, so tests and
// the fuzz target drive it without sockets; `HttpFront` and `GiftFront` put it on
// 127.0.0.1. Every change is one `BEGIN IMMEDIATE` transaction and must carry an
// Idempotency-Key, which names one attempt: the reply is stored in that same transaction,
// so a repeat is answered from the record and never acts twice, and a key sent again with
// other content is refused. Records are kept for a retention period (a day) and pruned
// after it; a deposit also remembers its key on the item it made, so even a repeat past the
// period cannot make the item twice. A deposited item must be one the game's item catalogue could
// have made (item_check.h). Tokens and account keys are random, stored only as digests and
// never logged.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/game_server/item_check.h"

struct sqlite3;

namespace game_server {

inline constexpr size_t MAX_BODY_BYTES = size_t(64) << 10;
inline constexpr int MAX_JSON_DEPTH = 32;
inline constexpr size_t MAX_STATS_BYTES = size_t(8) << 10;
inline constexpr int STASH_LIMIT = 100;
inline constexpr int ACTIVE_LISTING_LIMIT = 10;
inline constexpr double TOKEN_SECONDS = 24 * 3600.0;
/// How long a change's key and stored reply are kept: a retry within it gets the stored
/// reply, one after it is a new request (a day, as payment services keep theirs).
inline constexpr double IDEMPOTENCY_SECONDS = 24 * 3600.0;
/// How often, in server time, the changes prune the keys past their time.
inline constexpr double IDEMPOTENCY_PRUNE_EVERY = 3600.0;
/// Rows pruned at most in one change's transaction, so no request waits on a long delete.
inline constexpr int IDEMPOTENCY_PRUNE_BATCH = 500;
/// What a claim code handed out by an administrator begins with.
inline constexpr std::string_view CLAIM_PREFIX = "CLAIM-";
inline constexpr double LISTING_SECONDS = 48 * 3600.0;
inline constexpr int MARKET_OPENS_HOUR = 8;
inline constexpr int MARKET_CLOSES_HOUR = 22;
inline constexpr int64_t GIFT_TS_WINDOW = 300;
inline constexpr std::string_view GIFT_PATH = "/api/v1.0/cdk/game/submit-simple";

struct Options {
    std::string db_path;
    bool market_always_open = false;
    /// The store client id the gift-code stand-in signs with; empty: the stand-in refuses all.
    std::string gift_client_id;
    /// Wall-clock Unix seconds; tests move it.
    std::function<double()> now;
    /// The local hour (0–23) of a Unix time, for the market's opening hours.
    std::function<int(double)> local_hour;
    /// Seconds a change's idempotency key is kept (IDEMPOTENCY_SECONDS by default).
    double idempotency_seconds = IDEMPOTENCY_SECONDS;
};

/// What an administration command did: `error` says why it refused; `claim_code` is the
/// one-time code that claims an account left without a key (made by a grant's `create`,
/// or by a reset), shown once and stored only as a digest.
struct AdminResult {
    bool ok = false;
    std::string error;
    std::string claim_code;
    explicit operator bool() const { return ok; }
};

struct Reply {
    int status = 200;
    std::string body;  ///< a JSON object
};

class GameServer {
public:
    explicit GameServer(Options options);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    /// False when the database or the catalogue could not be opened; `error()` says why.
    /// @note The catalogue is the game's data/equipment.json under the data root in force
    ///       (eng::paths::data_root), read once here.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    /// One request of the game's protocol. `target` is the raw path with its query;
    /// `authorization` and `idempotency_key` are the headers' values (empty when absent).
    Reply handle(std::string_view method, std::string_view target, std::string_view authorization,
                 std::string_view idempotency_key, std::string_view body);
    /// One request to the gift-code stand-in (the POST body of its one path).
    Reply handle_gift(std::string_view body);

    // ---- administration (the `admin` commands of the program) ----
    // A grant goes to an account that exists; `create` makes a keyless one for a new open id,
    // with a claim code for its player, so a mistyped id is refused instead of becoming an
    // account, and nobody but the holder of the code takes what was granted.
    /// Adds diamonds or gold to an account; refused on a bad currency, an amount out of 1 to
    /// INT64_MAX, a balance that would pass INT64_MAX, or no such account.
    AdminResult grant(const std::string& openid, const std::string& currency, int64_t amount, bool create = false);
    /// Mails diamonds or gold as compensation (reason "GRANT").
    AdminResult grant_mail(const std::string& openid, const std::string& currency, int64_t amount, bool create = false);
    /// Mails an item of a catalogue type as compensation (reason "GRANT").
    AdminResult grant_item(const std::string& openid, const std::string& type, int64_t level, int64_t qty,
                           bool create = false);
    bool has_account(const std::string& openid);
    /// Forgets the account's key, ends its sessions and makes a new claim code: the next
    /// log-in of the open id that sends the code is given a new key (a player locked out of a
    /// lost device). Refused for no such account.
    AdminResult reset_key(const std::string& openid);
    /// A server gift code (stored upper-case): a currency mail, or an item when `item_type` is set.
    bool add_code(const std::string& code, const std::string& currency, int64_t amount, const std::string& item_type,
                  int64_t max_uses, double expires_at);
    /// A store gift code of the stand-in: `prizes` is a JSON array of {name, number}.
    bool add_gift_code(const std::string& code, const std::string& prizes_json);
    bool announce(const std::string& id, const std::string& text, const std::string& color);

    /// The database's own check, "ok" when whole.
    std::string integrity_check();
    /// Runs a query returning one integer (tests look at the tables through it).
    int64_t count(const std::string& sql);

private:
    struct Conn;
    class Lease;

    Options options_;
    std::string error_;
    ItemRules items_;
    std::mutex pool_mutex_;
    std::vector<std::unique_ptr<Conn>> pool_;
    std::atomic<double> next_prune_{0.0};

    friend struct Handler;
    std::unique_ptr<Conn> take();
    void give_back(std::unique_ptr<Conn> conn);
    bool known_type(const std::string& type) const;
    bool market_open(double now) const;
    double now() const;
    /// Deletes up to `batch` idempotency records past their time; how many went.
    int prune_keys(sqlite3* db, double now, int batch);
    /// One grant's transaction: the account (made keyless with a claim code when `create`
    /// and new), then `give`, which refuses by returning its reason.
    AdminResult grant_to(const std::string& openid, bool create, const std::function<std::string(sqlite3*)>& give);
};

/// Runs one `admin` command of the program (`args` after the options, `create` for
/// --create) and says what it did on `out` or why not on `err`; the program's exit code.
int run_admin(GameServer& server, const std::vector<std::string>& args, bool create, std::string& out,
              std::string& err);

/// Puts a GameServer on 127.0.0.1 over plain HTTP (a loopback address only, so nothing
/// travels unencrypted across a network).
class HttpFront {
public:
    explicit HttpFront(GameServer& server);
    ~HttpFront();
    /// Listens on the port (0: an ephemeral one); the port bound, or -1.
    int start(int port = 0);
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Puts the gift-code stand-in on 127.0.0.1 over HTTPS with the given certificate and key.
class GiftFront {
public:
    explicit GiftFront(GameServer& server);
    ~GiftFront();
    int start(const std::string& cert_path, const std::string& key_path, int port = 0);
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace game_server
