#pragma once
// The game server's client: the one road to the game's own server. Every call is
// asynchronous: it returns a Future that a caller's task awaits while the game runs on,
// and every outcome is a reply dictionary (`ok`, `error`, `_http`), never an exception.
// `err_text` turns error codes into the player's texts.
//
// Log-in is by open id plus the account key the server gave on the first log-in, kept in
// an owner-only file (an account an administrator made or reset is taken once with the
// claim code the player types into the redeem field); a store account's key also travels with its time capsule through the
// cloud save, so another device of the account logs in with it. The token lives in memory
// only. Every change (each POST but the log-in) carries an idempotency key, the caller's or
// one made for the call: the repeat after a fresh log-in is the same attempt. A server address may be plain
// http:// only on the loopback address; elsewhere it must be https://, with the
// certificate verified. One node named "ServerAPI" under the tree's root; `server_api`
// finds it.

#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/core/var.h"

namespace eng {
class SceneTree;
class RepeatGet;
namespace json {
class KeptReader;
}
}  // namespace eng

namespace game {

class ServerAPI : public eng::Node {
public:
    using Reply = eng::Future<eng::Dict>;

    static constexpr std::string_view NODE_NAME = "ServerAPI";
    static constexpr double TIMEOUT = 10.0;
    /// How long a health check's result stands for a call that does not force a new one.
    static constexpr double PROBE_TTL = 5.0;
    /// The installation's own id while nobody is logged in on the store platform.
    static constexpr std::string_view LOCAL_ID_PATH = "user://server_local_id";
    /// The account keys the server gave, by open id (owner-only: a key opens the account).
    static constexpr std::string_view ACCOUNT_KEY_PATH = "user://server_account_key";
    static constexpr std::string_view DEFAULT_BASE_URL = "http://127.0.0.1:8787";

    ServerAPI();

    /// The server's address; every path is appended to it unchanged.
    std::string base_url{DEFAULT_BASE_URL};
    /// A PEM file of trusted certificates for an https:// server; empty: the system's roots.
    std::string ca_cert_path;

    /// Emitted each time the online flag flips.
    eng::Signal<bool> online_changed;

    // ---- general requests ----
    /// One request as it stands: POST when `method` is "POST", else GET (without a body).
    /// The reply object with `_http` set, or {ok false, error "network_error" / "bad_response"}.
    Reply request(std::string_view method, std::string_view path, const eng::Dict& body = {},
                  std::string_view key = {});
    /// Logs in first when no token is held; a rejected token makes one fresh log-in and one repeat.
    Reply authed_request(std::string_view method, std::string_view path, const eng::Dict& body = {},
                         std::string_view key = {});
    eng::Future<bool> ensure_login(bool force = false);

    // ---- a GET asked again and again, from kept storage ----
    /// Aims `get` at `path` as `request("GET", path)` would ask it; false when this server's
    /// address needs `request` itself (https://, a host name, one `request` refuses).
    bool aim_repeat(eng::RepeatGet& get, std::string_view path);
    enum class Heard { Failed, Read, ReadWhole };
    /// Takes a kept GET's reply as `request` takes a reply, without making a dictionary:
    /// Read with the reply's object in `reader`; ReadWhole with it in `whole` (a text only
    /// the full reader reads); Failed for no reply or no JSON object. The online flag
    /// falls as `request` lets it fall.
    Heard hear(const eng::RepeatGet& get, eng::json::KeptReader& reader, eng::Dict& whole);
    /// The health check; within PROBE_TTL of the last one an unforced call answers the online flag.
    eng::Future<bool> probe(bool force = false);

    // ---- the account, the stash and the mailbox ----
    Reply me();
    Reply inventory();
    Reply mailbox();
    Reply claim_mail(std::string_view mail_id, std::string_view key = {});
    Reply redeem(std::string_view code, std::string_view key = {});
    Reply deposit(std::string_view type, const eng::Dict& stats, int64_t qty, std::string_view key = {});
    /// `key` makes a repeat return the same item instead of failing ("withdraw-%s-%s").
    Reply withdraw(std::string_view item_uid, std::string_view key = {});

    // ---- the trading house ----
    Reply listings(std::string_view type = {});
    Reply my_listings(int64_t limit = 50);
    Reply bounds_by_item(std::string_view item_uid);
    Reply list_item(std::string_view item_uid, int64_t unit_price, int64_t qty = 1, std::string_view key = {});
    Reply cancel_listing(std::string_view listing_id, std::string_view key = {});
    Reply buy_listing(std::string_view listing_id, std::string_view key = {});

    /// The store platform's user id while logged in there, else the local id.
    std::string open_id();
    bool has_token() const { return !_token.empty(); }
    /// The last log-in was refused for its account key (the server knows the open id under
    /// another key); an authenticated call then answers "account_key_refused".
    bool key_refused() const { return _login_refusal == "account_key_refused"; }
    /// Why the last log-in was refused, as a code for `err_text`: "account_key_refused", or
    /// "claim_required" / "claim_refused" for an account an administrator made or reset that
    /// waits for its claim code; empty when it was not refused for the account.
    const std::string& login_refusal() const { return _login_refusal; }

    /// Whether a code the player typed is an administrator's claim code ("CLAIM-…", any case).
    static bool is_claim_code(std::string_view typed);
    /// Logs in afresh with the claim code an administrator handed the player, which takes an
    /// account made or reset without a key; {ok true} or the refusal's `error`.
    Reply claim_account(std::string_view code);
    /// The error of the last log-in that failed ("network_error" when the server did not
    /// answer it); empty once a log-in succeeds.
    const std::string& login_error() const { return _login_error; }
    bool is_online() const { return _online; }
    bool is_market_open() const { return _online && _market_open; }

    /// The player's text of an error code; empty for an empty code, an unknown code as it is.
    static std::string err_text(std::string_view code);
    /// "network_error" for an empty reply, empty for an ok one, else its error.
    static std::string err_of(const eng::Dict& reply);
    /// Whether a URL may be asked at all: https://, or http:// to a loopback address.
    static bool transport_allowed(std::string_view url);

    /// The key the server gave this open id, empty when none is kept.
    static std::string account_key(std::string_view openid);

private:
    std::string _local_id;
    std::string _token;
    std::string _repeat_auth;  // "Bearer " and the token, rewritten in place for a kept GET
    bool _online = false;
    bool _market_open = false;
    std::string _login_refusal;
    std::string _claim_code;  // sent with the next log-in only
    std::string _login_error;
    double _probe_stamp = -1.0;

    void _load_local_id();
    std::string _nickname() const;
    /// The store platform's open id while logged in there, else empty.
    std::string _store_account_id() const;
    void _set_online(bool online);
    static void _keep_account_key(const std::string& openid, const std::string& key);

    eng::Task _request_task(eng::Promise<eng::Dict> out, std::string method, std::string path, eng::Dict body,
                            std::string key);
    eng::Task _login_task(eng::Promise<bool> out, bool force);
    eng::Task _authed_task(eng::Promise<eng::Dict> out, std::string method, std::string path, eng::Dict body,
                           std::string key);
    eng::Task _probe_task(eng::Promise<bool> out);
    eng::Task _claim_task(eng::Promise<eng::Dict> out);
};

/// The client registered under the tree's root, or null.
ServerAPI* server_api(const eng::SceneTree* tree);

}  // namespace game
