/*
 * Runs an account, stash, mailbox and market service over SQLite. GameServer::handle borrows a
 * pooled connection and Handler::route parses, authenticates and picks the path; changes after
 * login run inside Handler::change, one write transaction that also stores the reply for retries.
 * A Refusal thrown on the way becomes an error body with its status, and other failures a plain
 * 500. Items are rows whose place moves between new, stash, mail, listing and withdrawn. The admin
 * methods and the gift endpoint work on the same pool, and the two fronts at the end serve it all
 * on loopback.
 */
#include "tools/game_server/game_server.h"

#include <httplib.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include <algorithm>
#include <climits>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/paths.h"
#include "engine/net/web_codec.h"

namespace game_server {

using json = nlohmann::json;

namespace {

// A failure of the database or of the random source, as opposed to a refusal: a client sees only
// server_error, while the admin commands that return an AdminResult pass its text on.
struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A failure the client is told about: the transaction is rolled back and nothing changes.
struct Refusal {
    // Sent to the client as `error`; status_of derives the HTTP status from the same text.
    std::string code;
};

// ASCII letters only, so the bytes of UTF-8 text pass unchanged and the locale plays no part.
// Redeem codes and claim codes go through it both when they are made and when they are typed,
// which is what makes them match in any case.
std::string to_upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::string trim(std::string_view s) {
    const auto a = s.find_first_not_of(" \t\r\n");
    // A text of blanks alone has nothing to keep and comes back empty.
    if (a == std::string_view::npos) return {};
    const auto b = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(a, b - a + 1));
}

// The suffix and prefix tests take in whole families, such as mail_not_found and
// non_tradable_slot. A code that matches nothing falls through to 409, meant for conflicts of
// state such as insufficient_diamond or inventory_full, so a new code for malformed input has to
// be added here or it goes out as a conflict.
int status_of(const std::string& code) {
    if (code == "bad_request" || code == "invalid_code" || code == "bad_price" || code == "bad_stats" ||
        code == "stat_out_of_range" || code == "bad_qty" || code == "missing_idempotency_key")
        return 400;
    // The request is well formed but its key names another request.
    if (code == "idempotency_key_reused") return 422;
    if (code == "unauthorized" || code == "invalid_token" || code == "claim_required" || code == "claim_refused")
        return 401;
    if (code == "market_closed" || code == "cannot_buy_own" || code.starts_with("non_tradable")) return 403;
    if (code.ends_with("_not_found") || code == "not_found" || code == "item_not_in_mailbox" ||
        code == "unknown_item_type")
        return 404;
    return 409;
}

std::string error_body(const std::string& code) { return json{{"ok", false}, {"error", code}}.dump(); }

Reply refused(const std::string& code) { return {status_of(code), error_body(code)}; }

// Deeper than MAX_JSON_DEPTH is refused before the parser sees it, so no text can make
// the parser recurse without bound.
bool depth_within(std::string_view text, int limit) {
    // Brackets inside strings do not count, and a backslash hides the character after it, so an
    // escaped quote does not end the string. With a limit of 2, [[1]] passes and [[[1]]] fails at
    // its third bracket. Whether the brackets match is left to the parser.
    int depth = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// dump() writes a non-finite float as null, so stats holding one would be stored as something
// other than what was judged. The recursion is bounded for request bodies, whose depth was checked
// before parsing.
bool all_finite(const json& v) {
    if (v.is_number_float()) return std::isfinite(v.get<double>());
    if (v.is_object() || v.is_array())
        for (const auto& e : v)
            if (!all_finite(e)) return false;
    return true;
}

// The same value whatever the sender's printer made of it: 3 and 3.0 are one number in
// JSON, so a client that resends a body read back from its own journal matches its record.
json canonical(const json& v) {
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Below 9.0e15 a double holds each whole number exactly, so the cast loses nothing; 2.5
        // and larger values stay floats. A body with qty 3.0 thus dumps as qty 3 and gets the
        // digest of the one with 3.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) return json(int64_t(d));
        return v;
    }
    if (v.is_object()) {
        json out = json::object();
        // json keeps the members of an object sorted by key, so their order in the sent text does
        // not change the digest either.
        for (const auto& [k, e] : v.items()) out[k] = canonical(e);
        return out;
    }
    if (v.is_array()) {
        json out = json::array();
        for (const auto& e : v) out.push_back(canonical(e));
        return out;
    }
    // Above INT64_MAX the value stays unsigned, since the cast would turn it negative.
    if (v.is_number_unsigned() && v.get<uint64_t>() <= uint64_t(INT64_MAX)) return json(int64_t(v.get<uint64_t>()));
    return v;
}

// The argument counts bytes, so an id is the prefix and 24 hex digits. The prefix tells the kinds
// apart: ml_ for mails, it_ for items, ls_ for listings, an_ for announcements.
std::string new_id(const char* prefix) { return prefix + eng::web::secure_random_hex(12); }

/// A claim code as the player types it: trimmed, any case.
std::string claim_text(std::string_view typed) { return to_upper(trim(typed)); }

/// A new claim code, "CLAIM-" and four groups of four hex digits (64 bits): short enough
/// to read out to a player, too many to guess.
std::string new_claim_code() {
    // Upper case because claim_text raises what the player types before it is hashed; a lower-case
    // digit here would give a digest that no typed code could match.
    const std::string hex = to_upper(eng::web::secure_random_hex(8));
    // Anything but 16 digits means that the random source failed. The empty result tells the
    // caller to roll back rather than store the digest of a half-made code.
    if (hex.size() != 16) return {};
    return std::string(CLAIM_PREFIX) + hex.substr(0, 4) + "-" + hex.substr(4, 4) + "-" + hex.substr(8, 4) + "-" +
           hex.substr(12, 4);
}

// ---- SQLite with bound parameters only ----

class Stmt {
public:
    // Prepares and binds in one go: the first argument fills the first question mark, counted from
    // 1 as SQLite does. The comma fold runs from left to right, which keeps i in step with the
    // arguments. Pass as many arguments as the SQL has marks, since a mark left without one reads
    // as NULL.
    template <class... Args>
    Stmt(sqlite3* db, const char* sql, const Args&... args) : db_(db) {
        // A throw from a constructor skips the destructor, but SQLite leaves the statement null
        // when preparing fails, so there is nothing to finalize.
        if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) throw DbError(sqlite3_errmsg(db));
        int i = 0;
        (bind(++i, args), ...);
    }
    ~Stmt() { sqlite3_finalize(s_); }
    // A copy would finalize the same statement a second time.
    Stmt(const Stmt&) = delete;

    // One step: true with a row to read, false at the end. The column readers below are meaningful
    // only after a true, and until the next step.
    bool row() {
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw DbError(sqlite3_errmsg(db_));
    }
    // Steps to the end and drops any rows. A broken constraint, such as a balance below zero,
    // comes out of row() as a DbError.
    void run() {
        while (row()) {
        }
    }
    // NULL reads as an empty string. The length is asked after the text, because column_text may
    // convert the value and so change its size; using it keeps zero bytes inside the text.
    std::string text(int c) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, c));
        return p ? std::string(p, size_t(sqlite3_column_bytes(s_, c))) : std::string();
    }
    int64_t i64(int c) const { return sqlite3_column_int64(s_, c); }
    double real(int c) const { return sqlite3_column_double(s_, c); }

private:
    // SQLITE_TRANSIENT makes SQLite take its own copy. A named statement outlives the temporaries
    // it was built from, such as the std::string(key) in change, and would otherwise read freed
    // memory when it steps.
    void bind(int i, const std::string& v) { sqlite3_bind_text(s_, i, v.data(), int(v.size()), SQLITE_TRANSIENT); }
    void bind(int i, const char* v) { sqlite3_bind_text(s_, i, v, -1, SQLITE_TRANSIENT); }
    void bind(int i, int64_t v) { sqlite3_bind_int64(s_, i, v); }
    // Without this overload an int would convert equally well to int64_t and to double, and the
    // call would be ambiguous.
    void bind(int i, int v) { sqlite3_bind_int64(s_, i, v); }
    void bind(int i, double v) { sqlite3_bind_double(s_, i, v); }

    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
};

// For SQL without bound values, and for several statements in one string: Stmt prepares only the
// first of them.
void exec(sqlite3* db, const char* sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        // The message belongs to SQLite, so it is copied before it is freed and the copy is
        // thrown.
        std::string why = msg ? msg : "sqlite error";
        sqlite3_free(msg);
        throw DbError(why);
    }
}

// Run at each start. IF NOT EXISTS leaves a table that is there as it is, so a column added here
// needs an entry in ADDED_COLUMNS too, or an older database stays without it. Some rules of the
// service live in the constraints: balances stay at zero or above, an account claims a code once,
// a character claims a gift code once, and a gift nonce serves once per stamp. Session tokens,
// account keys and claim codes are kept as SHA-256 digests, not as text.
constexpr const char* SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS accounts(openid TEXT PRIMARY KEY, key_hash TEXT NOT NULL DEFAULT '',
  nickname TEXT NOT NULL DEFAULT '', diamond INTEGER NOT NULL DEFAULT 0 CHECK(diamond >= 0),
  gold INTEGER NOT NULL DEFAULT 0 CHECK(gold >= 0), claim_hash TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS tokens(token_hash TEXT PRIMARY KEY, openid TEXT NOT NULL, expires REAL NOT NULL);
CREATE TABLE IF NOT EXISTS items(uid TEXT PRIMARY KEY, owner TEXT NOT NULL, place TEXT NOT NULL,
  type TEXT NOT NULL, stats TEXT NOT NULL, qty INTEGER NOT NULL, level INTEGER NOT NULL,
  deposit_key TEXT NOT NULL DEFAULT '', deposit_digest TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS items_by_owner ON items(owner, place);
CREATE TABLE IF NOT EXISTS mails(id TEXT PRIMARY KEY, owner TEXT NOT NULL, kind TEXT NOT NULL, reason TEXT NOT NULL,
  currency TEXT NOT NULL DEFAULT '', amount INTEGER NOT NULL DEFAULT 0, item_uid TEXT NOT NULL DEFAULT '',
  created REAL NOT NULL, claimed INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS mails_by_owner ON mails(owner, claimed);
CREATE TABLE IF NOT EXISTS listings(id TEXT PRIMARY KEY, seller TEXT NOT NULL, item_uid TEXT NOT NULL,
  type TEXT NOT NULL, level INTEGER NOT NULL, qty INTEGER NOT NULL, unit_price INTEGER NOT NULL,
  state TEXT NOT NULL, stats_json TEXT NOT NULL, created REAL NOT NULL, expires REAL NOT NULL);
CREATE INDEX IF NOT EXISTS listings_by_state ON listings(state, expires);
CREATE TABLE IF NOT EXISTS codes(code TEXT PRIMARY KEY, currency TEXT NOT NULL DEFAULT '',
  amount INTEGER NOT NULL DEFAULT 0, item_type TEXT NOT NULL DEFAULT '', max_uses INTEGER NOT NULL DEFAULT 1,
  used INTEGER NOT NULL DEFAULT 0, expires REAL NOT NULL DEFAULT 0, revoked INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS code_claims(code TEXT NOT NULL, openid TEXT NOT NULL, PRIMARY KEY(code, openid));
CREATE TABLE IF NOT EXISTS idempotency(openid TEXT NOT NULL, key TEXT NOT NULL, digest TEXT NOT NULL,
  status INTEGER NOT NULL, body TEXT NOT NULL, created REAL NOT NULL DEFAULT 0, PRIMARY KEY(openid, key));
CREATE TABLE IF NOT EXISTS announcements(id TEXT PRIMARY KEY, text TEXT NOT NULL, color TEXT NOT NULL,
  created REAL NOT NULL);
CREATE TABLE IF NOT EXISTS gift_codes(code TEXT PRIMARY KEY, prizes TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS gift_claims(code TEXT NOT NULL, character_id TEXT NOT NULL, PRIMARY KEY(code, character_id));
CREATE TABLE IF NOT EXISTS gift_nonces(nonce TEXT NOT NULL, ts INTEGER NOT NULL, PRIMARY KEY(nonce, ts));
)sql";

// Columns a database made before them lacks, added in place; then the indexes on them.
struct AddedColumn {
    const char* table;
    const char* column;
    // SQLite adds a NOT NULL column to an existing table only with a default that is not null, so
    // each declaration carries one.
    const char* declaration;
};
constexpr AddedColumn ADDED_COLUMNS[] = {
    {"accounts", "claim_hash", "TEXT NOT NULL DEFAULT ''"},
    {"items", "deposit_key", "TEXT NOT NULL DEFAULT ''"},
    {"items", "deposit_digest", "TEXT NOT NULL DEFAULT ''"},
    {"idempotency", "created", "REAL NOT NULL DEFAULT 0"},
};
// Kept out of SCHEMA because they name added columns: SCHEMA runs first, and on an older database
// the columns are not there yet, so creating the index would fail.
constexpr const char* LATER_INDEXES = R"sql(
CREATE INDEX IF NOT EXISTS items_by_deposit ON items(owner, deposit_key);
CREATE INDEX IF NOT EXISTS idempotency_by_age ON idempotency(created);
)sql";

// ---- reading a request body ----

// Typed members of a body: a member of the wrong JSON type is a bad request.
struct Body {
    // An object from the start, so a GET, which brings no body here, hashes like an empty one.
    json v = json::object();

    // required decides only about an absent member. One of the wrong type, null included, is
    // refused either way.
    std::string text(const char* key, bool required = true) const {
        const auto it = v.find(key);
        if (it == v.end()) {
            if (required) throw Refusal{"bad_request"};
            return {};
        }
        if (!it->is_string()) throw Refusal{"bad_request"};
        return it->get<std::string>();
    }
    int64_t whole(const char* key, int64_t fallback, bool required = false) const {
        const auto it = v.find(key);
        if (it == v.end()) {
            if (required) throw Refusal{"bad_request"};
            return fallback;
        }
        // A whole number however it is printed (3 or 3.0); 1.5 or "3" is a bad request.
        if (it->is_number_integer()) return it->get<int64_t>();
        if (!it->is_number_float()) throw Refusal{"bad_request"};
        const double d = it->get<double>();
        // Within this bound a double holds whole numbers exactly, so the cast returns what was
        // sent. 1e16 is refused, while 10000000000000000 written out takes the integer branch
        // above.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15) throw Refusal{"bad_request"};
        return int64_t(d);
    }
};

// The query of a target as a map; a broken escape makes the request bad.
std::map<std::string, std::string> parse_query(std::string_view query) {
    std::map<std::string, std::string> out;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // The pair is taken off before it is looked at, so skipping an empty one, as in a=1&&b=2,
        // still moves the loop on.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        std::string key, value;
        // Without an equals sign eq is npos and the whole pair becomes the key, with an empty
        // value. A key given twice keeps its last value.
        if (!eng::web::percent_decode(pair.substr(0, eq), key)) throw Refusal{"bad_request"};
        if (eq != std::string_view::npos && !eng::web::percent_decode(pair.substr(eq + 1), value))
            throw Refusal{"bad_request"};
        out[key] = value;
    }
    return out;
}

// An absent key gives the fallback, and a number outside the range is clamped rather than refused:
// with a range of 1 to 200, limit=500 gives 200 and limit=0 gives 1. A sign, a blank or an empty
// value is a bad request.
int64_t query_whole(const std::map<std::string, std::string>& q, const char* key, int64_t fallback, int64_t lo,
                    int64_t hi) {
    const auto it = q.find(key);
    if (it == q.end()) return fallback;
    // Nine digits at most, so stoll cannot run out of range and throw something other than a
    // Refusal.
    if (it->second.empty() || it->second.size() > 9 ||
        it->second.find_first_not_of("0123456789") != std::string::npos)
        throw Refusal{"bad_request"};
    return std::clamp<int64_t>(std::stoll(it->second), lo, hi);
}

// first is the column of uid, and the other four must follow it in the order below; the mailbox
// query has them from column 5, after the mail's own. Stored stats that do not parse as an object
// are answered as {}, so a client can count on the type.
json item_json(const Stmt& s, int first) {
    // columns: uid, type, stats, qty, level
    json stats = json::parse(s.text(first + 2), nullptr, false);
    if (!stats.is_object()) stats = json::object();
    return json{{"uid", s.text(first)}, {"type", s.text(first + 1)}, {"stats", stats},
                {"qty", s.i64(first + 3)}, {"level", s.i64(first + 4)}};
}

}  // namespace

// ---- connections ----

struct GameServer::Conn {
    sqlite3* db = nullptr;
    // SQLite may hand back a handle even when opening fails, and it needs closing all the same;
    // closing a null one does nothing.
    ~Conn() { sqlite3_close(db); }
};

// Holds a connection for one scope and gives it back on each way out, exceptions included. Declare
// it before the statements that use it: locals are destroyed in reverse order, so the statements
// are finalized before another thread can take the connection. A null db() means that opening
// failed, and callers check for it first.
class GameServer::Lease {
public:
    explicit Lease(GameServer& s) : server_(s), conn_(s.take()) {}
    ~Lease() { server_.give_back(std::move(conn_)); }
    sqlite3* db() const { return conn_ ? conn_->db : nullptr; }

private:
    GameServer& server_;
    std::unique_ptr<Conn> conn_;
};

// Reuses an idle connection or opens a new one, so the pool grows to the largest number of leases
// held at once. The lock covers only the pool itself, and a slow open does not hold up other
// threads.
std::unique_ptr<GameServer::Conn> GameServer::take() {
    {
        std::lock_guard lock(pool_mutex_);
        if (!pool_.empty()) {
            auto c = std::move(pool_.back());
            pool_.pop_back();
            return c;
        }
    }
    auto c = std::make_unique<Conn>();
    // NOMUTEX turns off SQLite's own lock on the connection. That holds because a Lease keeps a
    // connection to a single user at a time; sharing one between threads would break it.
    if (sqlite3_open_v2(options_.db_path.c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        return nullptr;
    sqlite3_busy_timeout(c->db, 15000);
    try {
        // With the write-ahead log, queries go on reading while another connection holds the write
        // lock.
        exec(c->db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
    } catch (const DbError&) {
        return nullptr;
    }
    return c;
}

void GameServer::give_back(std::unique_ptr<Conn> conn) {
    // A lease whose opening failed has nothing to return; a null in the pool would be handed to
    // the next caller as a connection.
    if (!conn) return;
    std::lock_guard lock(pool_mutex_);
    pool_.push_back(std::move(conn));
}

// The order matters: the clocks come first because later steps call now(), then the catalogue, the
// tables, the added columns, the indexes on them and the pruning. Failures of the catalogue or the
// database do not throw but leave a message in error_, so the owner has to ask before serving.
GameServer::GameServer(Options options) : options_(std::move(options)) {
    if (!options_.now)
        options_.now = [] {
            return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        };
    if (!options_.local_hour)
        options_.local_hour = [](double t) {
            const std::time_t s = std::time_t(t);
            std::tm tm{};
            // localtime_r fills the caller's own tm, where localtime shares one buffer between the
            // threads.
            localtime_r(&s, &tm);
            return tm.tm_hour;
        };
    if (!items_.load()) {
        error_ = "cannot read the item catalogue under " + eng::paths::data_root();
        return;
    }
    Lease lease(*this);
    if (!lease.db()) {
        error_ = "cannot open the database " + options_.db_path;
        return;
    }
    try {
        exec(lease.db(), SCHEMA);
        for (const AddedColumn& c : ADDED_COLUMNS) {
            bool present = false;
            // Column 1 of table_info is the column's name. A table name cannot be bound as a
            // parameter, so it is joined into the text; it comes from the constant list above.
            Stmt info(lease.db(), (std::string("PRAGMA table_info(") + c.table + ")").c_str());
            while (info.row()) present = present || info.text(1) == c.column;
            // This makes the upgrade repeatable: on the next start the columns are found and
            // nothing is altered.
            if (present) continue;
            exec(lease.db(), (std::string("ALTER TABLE ") + c.table + " ADD COLUMN " + c.column + " " + c.declaration).c_str());
            // Records older than their age: their period starts now, so no retry in flight
            // across the upgrade loses its stored reply.
            if (std::string_view(c.column) == "created")
                Stmt(lease.db(), "UPDATE idempotency SET created=?", now()).run();
        }
        exec(lease.db(), LATER_INDEXES);
        // A full batch means there may be more; the first short one ends the loop.
        while (prune_keys(lease.db(), now(), IDEMPOTENCY_PRUNE_BATCH) == IDEMPOTENCY_PRUNE_BATCH) {
        }
        next_prune_ = now() + IDEMPOTENCY_PRUNE_EVERY;
    } catch (const DbError& e) {
        error_ = std::string("cannot set up the database: ") + e.what();
    }
}

// Deletes at most one batch of outdated records and returns how many went. The limit sits in a
// subquery because a plain DELETE takes LIMIT only in specially built copies of SQLite. A record
// exactly at the cut-off stays, which agrees with the created>=? by which change looks records up.
int GameServer::prune_keys(sqlite3* db, double t, int batch) {
    Stmt(db, "DELETE FROM idempotency WHERE rowid IN (SELECT rowid FROM idempotency WHERE created<? LIMIT ?)",
         t - options_.idempotency_seconds, batch)
        .run();
    return sqlite3_changes(db);
}

GameServer::~GameServer() = default;

double GameServer::now() const { return options_.now(); }

bool GameServer::market_open(double t) const {
    if (options_.market_always_open) return true;
    const int h = options_.local_hour(t);
    // The opening hour counts and the closing hour does not: the market shuts on the stroke of the
    // latter.
    return h >= MARKET_OPENS_HOUR && h < MARKET_CLOSES_HOUR;
}

// ---- the protocol ----

struct Handler {
    // The server and the connection are borrowed, so the Lease they come from has to outlive the
    // handler.
    GameServer& server;
    sqlite3* db;
    // Read once per request, so expiry, market hours and the stamps written all agree within it.
    double now;
    std::string openid;  // after authentication

    // One transaction: BEGIN IMMEDIATE takes the write lock up front, so two changes never
    // interleave their reads and writes.
    template <class F>
    Reply change(std::string_view key, const std::string& digest, F&& body) {
        // From time to time the records past their time go, a batch at a time, in a
        // transaction of their own so a refused change cannot roll the pruning back.
        if (double due = server.next_prune_.load();
            now >= due && server.next_prune_.compare_exchange_strong(due, now + IDEMPOTENCY_PRUNE_EVERY)) {
            // The compare_exchange lets one thread through for each due time. Others that read the
            // same time fail the swap and go on to their own change without pruning.
            exec(db, "BEGIN IMMEDIATE");
            try {
                if (server.prune_keys(db, now, IDEMPOTENCY_PRUNE_BATCH) == IDEMPOTENCY_PRUNE_BATCH)
                    server.next_prune_ = now;  // more to go at the next change
                exec(db, "COMMIT");
            } catch (...) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        }
        // The look-up of the key, the change and the record of its reply all happen under this
        // lock. Two copies of one request sent at the same moment therefore run one after the
        // other, and the second finds the record of the first instead of acting again.
        exec(db, "BEGIN IMMEDIATE");
        try {
            if (!key.empty()) {
                // A record past its time answers nothing even before it is pruned: the retry is a new request.
                Stmt seen(db, "SELECT digest, status, body FROM idempotency WHERE openid=? AND key=? AND created>=?",
                          openid, std::string(key), now - server.options_.idempotency_seconds);
                if (seen.row()) {
                    // The same digest replays the stored reply word for word, so a balance in it
                    // is the one of the first attempt. Another path or body under the same key is
                    // refused rather than answered with a reply that does not belong to it.
                    Reply r = seen.text(0) == digest ? Reply{int(seen.i64(1)), seen.text(2)}
                                                     : refused("idempotency_key_reused");
                    exec(db, "ROLLBACK");
                    return r;
                }
            }
            // The body runs with the write lock held and either returns an object or throws a
            // Refusal, which undoes everything below. A refusal leaves no record, so the same key
            // is judged afresh on a retry: a buy refused for lack of diamonds can succeed under
            // its old key once the balance is there.
            json out = body();
            out["ok"] = true;
            Reply r{200, out.dump()};
            // The record is committed together with the change, so neither can exist without the
            // other. OR REPLACE is for a key whose earlier record is past its time but not yet
            // pruned.
            if (!key.empty())
                Stmt(db, "INSERT OR REPLACE INTO idempotency(openid, key, digest, status, body, created) VALUES(?,?,?,?,?,?)",
                     openid, std::string(key), digest, r.status, r.body, now)
                    .run();
            exec(db, "COMMIT");
            return r;
        } catch (...) {
            // sqlite3_exec rather than exec: a ROLLBACK that fails must not throw and take the
            // place of the error being passed on.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    // On success it fills openid, on which the account queries below depend; otherwise it names
    // the reason in error. The scheme and its blank are seven characters, so a size of 7 means
    // there is no token.
    bool authenticate(std::string_view authorization, std::string& error) {
        if (!authorization.starts_with("Bearer ") || authorization.size() <= 7) {
            error = "unauthorized";
            return false;
        }
        const std::string hash = eng::web::sha256_hex(authorization.substr(7));
        Stmt s(db, "SELECT openid, expires FROM tokens WHERE token_hash=?", hash);
        // The expiry is tested here because outdated rows are swept only when somebody logs in.
        if (!s.row() || s.real(1) < now) {
            error = "invalid_token";
            return false;
        }
        openid = s.text(0);
        return true;
    }

    // Within change it reads through the same connection and so sees balances not yet committed:
    // the answer to a buy shows what is left after paying.
    json account_json() {
        Stmt s(db, "SELECT diamond, gold FROM accounts WHERE openid=?", openid);
        if (!s.row()) return json{{"diamond", 0}, {"gold", 0}};
        return json{{"diamond", s.i64(0)}, {"gold", s.i64(1)}};
    }

    int64_t stash_count() {
        Stmt s(db, "SELECT COUNT(*) FROM items WHERE owner=? AND place='stash'", openid);
        // COUNT(*) yields one row even for an empty stash, so the result of the step needs no
        // test.
        s.row();
        return s.i64(0);
    }

    // Hands the item to the owner and makes the mail that points at it, so in a sale this is where
    // ownership changes. The two statements belong together and need an open transaction. While
    // its place is 'mail' the item can be neither withdrawn nor listed, as both look in the stash.
    void mail_item(const std::string& owner, const std::string& reason, const std::string& uid) {
        Stmt(db, "UPDATE items SET owner=?, place='mail' WHERE uid=?", owner, uid).run();
        Stmt(db, "INSERT INTO mails(id, owner, kind, reason, item_uid, created) VALUES(?,?,'ITEM',?,?,?)",
             new_id("ml_"), owner, reason, uid, now)
            .run();
    }
    // No balance changes here; the amount reaches the player only when the mail is claimed. In a
    // sale the buyer pays at once, while the seller's diamonds wait in the mailbox.
    void mail_currency(const std::string& owner, const std::string& reason, const std::string& currency,
                       int64_t amount) {
        Stmt(db, "INSERT INTO mails(id, owner, kind, reason, currency, amount, created) VALUES(?,?,'CURRENCY',?,?,?,?)",
             new_id("ml_"), owner, reason, currency, amount, now)
            .run();
    }

    // Listings past their 48 hours go back to their sellers by mail.
    void expire_listings() {
        // The rows are collected first and the block ends the query before any update: changing
        // the state of listings while stepping through a query that selects by state could skip or
        // repeat some.
        std::vector<std::pair<std::string, std::pair<std::string, std::string>>> due;
        {
            Stmt s(db, "SELECT id, seller, item_uid FROM listings WHERE state='ON_SALE' AND expires<=?", now);
            while (s.row()) due.push_back({s.text(0), {s.text(1), s.text(2)}});
        }
        for (const auto& [id, who] : due) {
            // Leaving ON_SALE is what keeps the next sweep from mailing the item again.
            Stmt(db, "UPDATE listings SET state='EXPIRED' WHERE id=?", id).run();
            mail_item(who.first, "EXPIRE", who.second);
        }
    }

    // Throws unless the type may be traded. Listing asks again after deposit has, because a stash
    // also receives items from grants and codes, and those are checked only for being in the
    // catalogue.
    void check_type(const std::string& type) {
        switch (server.items_.kind(type)) {
            case ItemRules::Kind::PetItem: throw Refusal{"non_tradable_pet_item"};
            case ItemRules::Kind::Consumable: throw Refusal{"non_tradable_slot"};
            case ItemRules::Kind::Unknown: throw Refusal{"unknown_item_type"};
            case ItemRules::Kind::Tradable: break;
        }
    }

    Reply route(std::string_view method, std::string_view target, std::string_view authorization,
                std::string_view key, std::string_view raw_body);
};

// The order of the steps decides the answers: the body is checked first, then come the open paths,
// the list of known paths, the token, the idempotency key and the market sweep, and only then the
// work. An unknown path is therefore not_found even without a token, and a missing key is reported
// only to a caller who is logged in.
Reply Handler::route(std::string_view method, std::string_view target, std::string_view authorization,
                     std::string_view key, std::string_view raw_body) {
    const auto qmark = target.find('?');
    const std::string path(target.substr(0, qmark));
    const auto query = parse_query(qmark == std::string_view::npos ? std::string_view() : target.substr(qmark + 1));
    const bool post = method == "POST";
    if (!post && method != "GET") return refused("not_found");

    Body body;
    if (post) {
        if (raw_body.size() > MAX_BODY_BYTES || !depth_within(raw_body, MAX_JSON_DEPTH)) return refused("bad_request");
        // With exceptions off, broken text gives a discarded value, which is no object and so
        // falls to the next test.
        body.v = json::parse(raw_body, nullptr, false);
        if (!body.v.is_object()) return refused("bad_request");
    }
    // What a repeat must match to be answered from its record.
    const std::string digest = eng::web::sha256_hex(std::string(method) + " " + path + "\n" + canonical(body.v).dump());

    if (!post && path == "/health")
        return {200, json{{"ok", true}, {"market_open", server.market_open(now)}}.dump()};
    if (!post && path == "/v1/announcements") {
        json items = json::array();
        Stmt s(db, "SELECT id, text, color FROM announcements ORDER BY created DESC, id LIMIT 50");
        while (s.row()) items.push_back({{"id", s.text(0)}, {"text", s.text(1)}, {"color", s.text(2)}});
        return {200, json{{"ok", true}, {"items", items}}.dump()};
    }
    // Login keeps no idempotency record, so a repeat simply yields another token. Under the write
    // lock there are three cases: an unknown open id gets an account and a key, an account without
    // a key hash asks for its claim code, and any other account asks for its key.
    if (post && path == "/v1/auth/login") {
        const std::string id = trim(body.text("openid"));
        const std::string nickname = body.text("nickname", false);
        const std::string account_key = body.text("key", false);
        const std::string claim_given = body.text("claim", false);
        // The value is not used; reading it refuses a login whose level is not a whole number.
        body.whole("level", 1);
        if (id.empty() || id.size() > 128 || nickname.size() > 128) return refused("bad_request");
        // Filled only when a key is issued. That reply is the one place where the key appears in
        // clear, as the database holds its hash, so the client has to keep it.
        std::string given_key;
        // Drawn before the transaction, so a failing random source leaves no account behind.
        const std::string token = eng::web::secure_random_hex(24);
        if (token.empty()) throw DbError("no secure random source");
        exec(db, "BEGIN IMMEDIATE");
        try {
            Stmt s(db, "SELECT key_hash FROM accounts WHERE openid=?", id);
            if (!s.row()) {
                given_key = eng::web::secure_random_hex(16);
                Stmt(db, "INSERT INTO accounts(openid, key_hash, nickname) VALUES(?,?,?)", id,
                     eng::web::sha256_hex(given_key), nickname)
                    .run();
            } else if (s.text(0).empty()) {
                // Made by an administrator's grant, or reset: only the holder of the claim code
                // the administrator handed out takes it, and the code serves once.
                const std::string claim = claim_text(claim_given);
                Stmt c(db, "SELECT claim_hash FROM accounts WHERE openid=?", id);
                c.row();
                // An account with no stored claim hash is refused whatever is typed, until a reset
                // issues a code for it.
                if (claim.empty() || c.text(0).empty() || eng::web::sha256_hex(claim) != c.text(0)) {
                    exec(db, "ROLLBACK");
                    return refused(claim.empty() ? "claim_required" : "claim_refused");
                }
                given_key = eng::web::secure_random_hex(16);
                // Setting the key also closes this branch: the next login of the account goes to
                // the key check.
                Stmt(db, "UPDATE accounts SET key_hash=?, claim_hash='' WHERE openid=?", eng::web::sha256_hex(given_key), id)
                    .run();
            } else if (account_key.empty() || eng::web::sha256_hex(account_key) != s.text(0)) {
                exec(db, "ROLLBACK");
                return refused("unauthorized");
            }
            // Sweeps the outdated tokens of all accounts. Live ones stay, so a new login does not
            // end the account's other sessions.
            Stmt(db, "DELETE FROM tokens WHERE expires<?", now).run();
            Stmt(db, "INSERT INTO tokens(token_hash, openid, expires) VALUES(?,?,?)", eng::web::sha256_hex(token), id,
                 now + TOKEN_SECONDS)
                .run();
            exec(db, "COMMIT");
        } catch (...) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        json out{{"ok", true}, {"token", token}};
        if (!given_key.empty()) out["key"] = given_key;
        return {200, out.dump()};
    }

    // A new path that needs a login has to be entered here as well as handled below, or it stays
    // not_found. A listed path called with the wrong method passes this test and ends at the
    // not_found that closes its branch.
    static const std::vector<std::string> KNOWN = {
        "/v1/account/me", "/v1/account/inventory", "/v1/account/mailbox", "/v1/redeem", "/v1/market/listings",
        "/v1/market/my_listings", "/v1/market/bounds", "/v1/account/deposit", "/v1/account/withdraw",
        "/v1/market/list", "/v1/market/cancel", "/v1/market/buy"};
    const bool is_claim = post && path.starts_with("/v1/mailbox/") && path.ends_with("/claim");
    if (!is_claim && std::find(KNOWN.begin(), KNOWN.end(), path) == KNOWN.end()) return refused("not_found");

    std::string auth_error;
    if (!authenticate(authorization, auth_error)) return refused(auth_error);
    // Every change names its attempt: without a key a client's retry would act twice.
    if (post && key.empty()) return refused("missing_idempotency_key");
    if (path.starts_with("/v1/market/")) {
        // Listings past their time go home in a transaction of their own, so a refused
        // market call cannot roll their return back.
        exec(db, "BEGIN IMMEDIATE");
        try {
            // This runs for reads as well as changes, so for the rest of the request no listing
            // past its time is still ON_SALE. Buy and cancel rely on that: they test the state and
            // not the expiry.
            expire_listings();
            exec(db, "COMMIT");
        } catch (...) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    if (!post) {
        if (path == "/v1/account/me")
            return {200, json{{"ok", true}, {"account", account_json()}, {"market_open", server.market_open(now)}}.dump()};
        if (path == "/v1/account/inventory") {
            json items = json::array();
            Stmt s(db, "SELECT uid, type, stats, qty, level FROM items WHERE owner=? AND place='stash' ORDER BY rowid",
                   openid);
            while (s.row()) items.push_back(item_json(s, 0));
            return {200, json{{"ok", true}, {"items", items}}.dump()};
        }
        if (path == "/v1/account/mailbox") {
            json mails = json::array();
            // The LEFT JOIN keeps currency mails, whose empty item_uid matches no item; an inner
            // join would hide them.
            Stmt s(db,
                   "SELECT m.id, m.kind, m.reason, m.currency, m.amount, i.uid, i.type, i.stats, i.qty, i.level "
                   "FROM mails m LEFT JOIN items i ON i.uid=m.item_uid WHERE m.owner=? AND m.claimed=0 "
                   "ORDER BY m.created, m.rowid",
                   openid);
            while (s.row()) {
                json m{{"id", s.text(0)}, {"kind", s.text(1)}, {"reason", s.text(2)}};
                if (s.text(1) == "CURRENCY") {
                    m["currency"] = s.text(3);
                    m["amount"] = s.i64(4);
                } else {
                    m["item"] = item_json(s, 5);
                }
                mails.push_back(m);
            }
            return {200, json{{"ok", true}, {"mails", mails}}.dump()};
        }
        if (path == "/v1/market/listings" || path == "/v1/market/my_listings") {
            // Sellers see their own listings in any state, newest first. The market shows those on
            // sale, oldest first, and only there does the type filter apply.
            const bool mine = path == "/v1/market/my_listings";
            const int64_t limit = query_whole(query, "limit", mine ? 50 : 100, 1, 200);
            const auto type = query.find("type");
            json listings = json::array();
            // One reader serves three queries, so its indexes must follow the column order in
            // cols.
            auto add = [&](Stmt& s) {
                while (s.row()) {
                    listings.push_back({{"id", s.text(0)}, {"type", s.text(1)}, {"level", s.i64(2)},
                                        {"qty", s.i64(3)}, {"unit_price", s.i64(4)}, {"state", s.text(5)},
                                        {"stats_json", s.text(6)}});
                }
            };
            const char* cols = "SELECT id, type, level, qty, unit_price, state, stats_json FROM listings ";
            if (mine) {
                Stmt s(db, (std::string(cols) + "WHERE seller=? ORDER BY created DESC, rowid DESC LIMIT ?").c_str(),
                       openid, limit);
                add(s);
            } else if (type != query.end() && !type->second.empty()) {
                Stmt s(db,
                       (std::string(cols) + "WHERE state='ON_SALE' AND expires>? AND type=? ORDER BY created, rowid LIMIT ?")
                           .c_str(),
                       now, type->second, limit);
                add(s);
            } else {
                Stmt s(db, (std::string(cols) + "WHERE state='ON_SALE' AND expires>? ORDER BY created, rowid LIMIT ?").c_str(),
                       now, limit);
                add(s);
            }
            return {200, json{{"ok", true}, {"listings", listings}}.dump()};
        }
        if (path == "/v1/market/bounds") {
            const auto uid = query.find("item_uid");
            if (uid == query.end()) return refused("bad_request");
            Stmt s(db, "SELECT level, type FROM items WHERE uid=? AND owner=? AND place='stash'", uid->second, openid);
            if (!s.row()) return refused("item_not_found");
            // The same range that /v1/market/list enforces, so a change belongs in both places. An
            // item of level 7 may ask from 7 to 700 diamonds a unit, and a level below 1 counts as
            // 1.
            const int64_t level = std::max<int64_t>(1, s.i64(0));
            return {200, json{{"ok", true}, {"min", level}, {"max", 100 * level}}.dump()};
        }
        return refused("not_found");
    }

    if (is_claim) {
        std::string mail_id;
        // 12 is the length of /v1/mailbox/ and 6 that of /claim. /v1/mailbox/ml_ab/claim has 23
        // characters, which leaves 5 for the id ml_ab.
        const std::string raw_id = path.substr(12, path.size() - 12 - 6);
        if (raw_id.empty() || raw_id.find('/') != std::string::npos || !eng::web::percent_decode(raw_id, mail_id))
            return refused("bad_request");
        return change(key, digest, [&] {
            // The owner in the condition keeps players to their own mail. A second claim under a
            // new key finds claimed set and gets mail_not_found, while a retry under the old key
            // gets its stored reply.
            Stmt m(db, "SELECT kind, currency, amount, item_uid FROM mails WHERE id=? AND owner=? AND claimed=0",
                   mail_id, openid);
            if (!m.row()) throw Refusal{"mail_not_found"};
            const std::string kind = m.text(0), currency = m.text(1), uid = m.text(3);
            const int64_t amount = m.i64(2);
            json out = json::object();
            if (kind == "CURRENCY") {
                // Diamonds live in the account; gold goes to the game's own purse.
                if (currency == "diamond")
                    Stmt(db, "UPDATE accounts SET diamond=diamond+? WHERE openid=?", amount, openid).run();
                out["currency"] = currency;
                out["amount"] = amount;
            } else {
                // The refusal leaves the mail unclaimed, so the item can be fetched once there is
                // room.
                if (stash_count() >= STASH_LIMIT) throw Refusal{"inventory_full"};
                Stmt(db, "UPDATE items SET place='stash', owner=? WHERE uid=? AND place='mail'", openid, uid).run();
                // No row changed means the item has left the mailbox by another way; the refusal
                // then rolls back and the mail is not marked.
                if (sqlite3_changes(db) != 1) throw Refusal{"item_not_in_mailbox"};
                out["item_uid"] = uid;
            }
            Stmt(db, "UPDATE mails SET claimed=1 WHERE id=?", mail_id).run();
            out["account"] = account_json();
            return out;
        });
    }
    if (path == "/v1/redeem") {
        // add_code trims and raises a code in the same way before storing it, so typing abcd-1
        // finds ABCD-1.
        const std::string code = to_upper(trim(body.text("code")));
        if (code.size() < 4 || code.size() > 32 ||
            code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") != std::string::npos)
            return refused("invalid_code");
        return change(key, digest, [&] {
            Stmt c(db, "SELECT currency, amount, item_type, max_uses, used, expires, revoked FROM codes WHERE code=?",
                   code);
            if (!c.row()) throw Refusal{"code_not_found"};
            if (c.i64(6)) throw Refusal{"code_revoked"};
            // An expiry of 0 stands for none.
            if (c.real(5) > 0 && c.real(5) < now) throw Refusal{"code_expired"};
            // Asked before the remaining uses, so an account that took the last use itself hears
            // already_claimed_by_account rather than code_already_used.
            Stmt mine(db, "SELECT 1 FROM code_claims WHERE code=? AND openid=?", code, openid);
            if (mine.row()) throw Refusal{"already_claimed_by_account"};
            if (c.i64(4) >= c.i64(3)) throw Refusal{"code_already_used"};
            Stmt(db, "UPDATE codes SET used=used+1 WHERE code=?", code).run();
            Stmt(db, "INSERT INTO code_claims(code, openid) VALUES(?,?)", code, openid).run();
            if (!c.text(2).empty()) {
                // The item starts in the place 'new' and mail_item moves it on within the same
                // transaction, so no other connection sees it there. Going by mail also means that
                // a full stash does not block redeeming.
                const std::string uid = new_id("it_");
                Stmt(db, "INSERT INTO items(uid, owner, place, type, stats, qty, level) VALUES(?,?,'new',?,?,1,1)", uid,
                     openid, c.text(2), json{{"level", 1}}.dump())
                    .run();
                mail_item(openid, "CDKEY", uid);
            } else {
                mail_currency(openid, "CDKEY", c.text(0), c.i64(1));
            }
            return json::object();
        });
    }
    if (path == "/v1/account/deposit") {
        const std::string type = body.text("type");
        const int64_t qty = body.whole("qty", 1);
        const auto stats = body.v.find("stats");
        // The cheap tests run before change, so malformed input does not take the write lock.
        if (qty < 1 || qty > 9999) return refused("bad_request");
        if (stats == body.v.end() || !stats->is_object()) return refused("bad_stats");
        const std::string stats_text = stats->dump();
        if (stats_text.size() > MAX_STATS_BYTES || !all_finite(*stats)) return refused("bad_stats");
        int64_t level = 1;
        // The level column comes from the stats and later sets the price range: 12.7 becomes 12, 0
        // becomes 1 and 5000 becomes 1000. Without a numeric level it stays 1. The stats
        // themselves are stored as sent, and the catalogue check below judges them.
        if (const auto l = stats->find("level"); l != stats->end() && l->is_number())
            level = int64_t(std::clamp(l->get<double>(), 1.0, 1000.0));  // clamped before the cast
        return change(key, digest, [&] {
            // A repeat past the key's record still finds the item it made: it is answered
            // with that item, never made twice.
            Stmt made(db,
                      "SELECT uid, type, stats, qty, level, deposit_digest FROM items WHERE owner=? AND deposit_key=?",
                      openid, std::string(key));
            if (made.row()) {
                // This is the digest that change compares, so another body under an old key is
                // refused here in the same way.
                if (made.text(5) != digest) throw Refusal{"idempotency_key_reused"};
                return item_json(made, 0);
            }
            check_type(type);
            // Only what the game's catalogue could have made, so a client cannot mint an item.
            if (const std::string why = server.items_.check(type, *stats, qty); !why.empty()) throw Refusal{why};
            if (stash_count() >= STASH_LIMIT) throw Refusal{"inventory_full"};
            const std::string uid = new_id("it_");
            Stmt(db,
                 "INSERT INTO items(uid, owner, place, type, stats, qty, level, deposit_key, deposit_digest) "
                 "VALUES(?,?,'stash',?,?,?,?,?,?)",
                 uid, openid, type, stats_text, qty, level, std::string(key), digest)
                .run();
            // The same members as item_json gives, so a first answer and a repeat have one shape.
            return json{{"uid", uid}, {"type", type}, {"stats", *stats}, {"qty", qty}, {"level", level}};
        });
    }
    if (path == "/v1/account/withdraw") {
        const std::string uid = body.text("item_uid");
        return change(key, digest, [&] {
            Stmt s(db, "SELECT uid, type, stats, qty, level FROM items WHERE uid=? AND owner=? AND place='stash'", uid,
                   openid);
            if (!s.row()) throw Refusal{"item_not_found"};
            json out = item_json(s, 0);
            // The row is kept, in a place that the stash, mail and listing queries do not match. A
            // late repeat of its deposit can still find it by deposit_key and so makes no second
            // item.
            Stmt(db, "UPDATE items SET place='withdrawn' WHERE uid=?", uid).run();
            return out;
        });
    }
    if (path == "/v1/market/list") {
        const std::string uid = body.text("item_uid");
        // A price must be given, whereas a missing qty stands for a single piece.
        const int64_t price = body.whole("unit_price", 0, true);
        const int64_t qty = body.whole("qty", 1);
        return change(key, digest, [&] {
            // Tested inside change, after the look-up of the key: a retry of a listing made just
            // before closing still gets its stored reply when the market has shut.
            if (!server.market_open(now)) throw Refusal{"market_closed"};
            Stmt s(db, "SELECT type, stats, qty, level FROM items WHERE uid=? AND owner=? AND place='stash'", uid, openid);
            if (!s.row()) throw Refusal{"item_not_found"};
            check_type(s.text(0));
            // A stack is sold whole, and qty only confirms what the client believes it holds:
            // offering 3 of a stack of 5 is refused.
            if (qty != s.i64(2)) throw Refusal{"item_not_available"};
            const int64_t level = std::max<int64_t>(1, s.i64(3));
            if (price < level || price > 100 * level) throw Refusal{"bad_price"};
            Stmt active(db, "SELECT COUNT(*) FROM listings WHERE seller=? AND state='ON_SALE'", openid);
            active.row();
            if (active.i64(0) >= ACTIVE_LISTING_LIMIT) throw Refusal{"too_many_active"};
            const std::string id = new_id("ls_");
            // Type, level, quantity and stats are copied into the listing, so the market can be
            // shown without looking at the items.
            Stmt(db,
                 "INSERT INTO listings(id, seller, item_uid, type, level, qty, unit_price, state, stats_json, created, "
                 "expires) VALUES(?,?,?,?,?,?,?,'ON_SALE',?,?,?)",
                 id, openid, uid, s.text(0), level, s.i64(2), price, s.text(1), now, now + LISTING_SECONDS)
                .run();
            // Out of the stash, the item can be neither withdrawn nor listed a second time while
            // it is on sale.
            Stmt(db, "UPDATE items SET place='listing' WHERE uid=?", uid).run();
            return json{{"listing_id", id}};
        });
    }
    if (path == "/v1/market/cancel") {
        const std::string id = body.text("listing_id");
        // Unlike listing and buying, cancelling does not ask whether the market is open.
        return change(key, digest, [&] {
            Stmt s(db, "SELECT seller, state, item_uid FROM listings WHERE id=?", id);
            // Another seller's listing is answered like one that does not exist.
            if (!s.row() || s.text(0) != openid) throw Refusal{"listing_not_found"};
            if (s.text(1) != "ON_SALE") throw Refusal{"listing_not_onsale"};
            Stmt(db, "UPDATE listings SET state='CANCELLED' WHERE id=?", id).run();
            // The item comes back by mail, so a full stash does not stand in the way.
            mail_item(openid, "CANCEL", s.text(2));
            return json::object();
        });
    }
    if (path == "/v1/market/buy") {
        const std::string id = body.text("listing_id");
        return change(key, digest, [&] {
            if (!server.market_open(now)) throw Refusal{"market_closed"};
            Stmt s(db, "SELECT seller, state, item_uid, unit_price, qty FROM listings WHERE id=?", id);
            if (!s.row()) throw Refusal{"listing_not_found"};
            if (s.text(1) != "ON_SALE") throw Refusal{"listing_not_onsale"};
            if (s.text(0) == openid) throw Refusal{"cannot_buy_own"};
            // The price is per unit: 5 pieces at 20 each cost 100.
            const int64_t total = s.i64(3) * s.i64(4);
            // The test of the balance and the payment are one statement: the row changes only if
            // the diamonds cover the total, so the count of changed rows tells whether the buyer
            // paid.
            Stmt(db, "UPDATE accounts SET diamond=diamond-? WHERE openid=? AND diamond>=?", total, openid, total).run();
            if (sqlite3_changes(db) != 1) throw Refusal{"insufficient_diamond"};
            Stmt(db, "UPDATE listings SET state='SOLD' WHERE id=? AND state='ON_SALE'", id).run();
            // Both sides are settled by mail in the transaction that took the payment. The seller
            // is sent the full total, with nothing held back.
            mail_item(openid, "PURCHASE", s.text(2));
            mail_currency(s.text(0), "SALE_PROCEEDS", "diamond", total);
            return json{{"account", account_json()}};
        });
    }
    return refused("not_found");
}

// Each outcome below ends in a Reply: a Refusal is answered with its own code, and any other
// standard exception with a plain 500 that does not show its text. May be called from several
// threads, as each call leases a connection of its own.
Reply GameServer::handle(std::string_view method, std::string_view target, std::string_view authorization,
                         std::string_view idempotency_key, std::string_view body) {
    if (!ok()) return {500, error_body("server_error")};
    if (idempotency_key.size() > 256) return refused("bad_request");
    Lease lease(*this);
    if (!lease.db()) return {500, error_body("server_error")};
    Handler h{*this, lease.db(), now(), {}};
    try {
        return h.route(method, target, authorization, idempotency_key, body);
    } catch (const Refusal& r) {
        return refused(r.code);
    } catch (const std::exception&) {
        return {500, error_body("server_error")};
    }
}

// ---- the store's gift-code stand-in ----

Reply GameServer::handle_gift(std::string_view raw) {
    const int64_t t = int64_t(now());
    // Each outcome goes out with status 200 and its result in `error`. The signature covers the
    // stamp, the content text and the client id in that order, so content has to be sent exactly
    // as it was signed; that is why the prizes are dumped once and reused. content_obj repeats
    // them as JSON for convenience of reading.
    auto answer = [&](int error, const json& prizes) {
        const std::string content = prizes.is_array() ? prizes.dump() : std::string();
        json out{{"timestamp", t}, {"content", content}, {"error", error}, {"success", error == 0},
                 {"c_sign", eng::web::sha1_hex(std::to_string(t) + content + options_.gift_client_id)}};
        if (prizes.is_array()) out["content_obj"] = prizes;
        return Reply{200, out.dump()};
    };
    if (raw.size() > MAX_BODY_BYTES || !depth_within(raw, MAX_JSON_DEPTH)) return answer(100001, nullptr);
    const json b = json::parse(raw, nullptr, false);
    // With no client id configured, each request is refused here.
    if (!b.is_object() || options_.gift_client_id.empty()) return answer(100001, nullptr);
    // A member that is absent or not a string reads as empty, so the tests below need not tell the
    // two apart.
    auto str = [&](const char* k) { return b.contains(k) && b[k].is_string() ? b[k].get<std::string>() : std::string(); };
    const std::string client = str("client_id"), code = str("gift_code"), character = str("character_id"),
                      nonce = str("nonce_str"), sign = str("sign");
    if (!b.contains("timestamp") || !b["timestamp"].is_number_integer() || client.empty() || code.empty() ||
        character.empty() || nonce.empty())
        return answer(100001, nullptr);
    const int64_t ts = b["timestamp"].get<int64_t>();
    if (client != options_.gift_client_id) return answer(100001, nullptr);
    // Compared without subtracting: a stamp near the integer limits must not overflow.
    const bool stale = ts < t - GIFT_TS_WINDOW || ts > t + GIFT_TS_WINDOW;
    // The signed text is the stamp, the nonce and the client id without separators: stamp 100,
    // nonce ab and client c give 100abc.
    if (sign != eng::web::sha1_hex(std::to_string(ts) + nonce + client) || stale)
        return answer(100013, nullptr);
    Lease lease(*this);
    if (!lease.db()) return answer(500002, nullptr);
    try {
        exec(lease.db(), "BEGIN IMMEDIATE");
        try {
            // A nonce is kept for two windows, while a stamp older than one is already turned away
            // above. A nonce dropped here can therefore not come back with its old stamp.
            Stmt(lease.db(), "DELETE FROM gift_nonces WHERE ts<?", t - 2 * GIFT_TS_WINDOW).run();
            Stmt used(lease.db(), "SELECT 1 FROM gift_nonces WHERE nonce=? AND ts=?", nonce, ts);
            if (used.row()) {
                exec(lease.db(), "ROLLBACK");
                return answer(100013, nullptr);
            }
            Stmt(lease.db(), "INSERT INTO gift_nonces(nonce, ts) VALUES(?,?)", nonce, ts).run();
            Stmt c(lease.db(), "SELECT prizes FROM gift_codes WHERE code=?", code);
            if (!c.row()) {
                exec(lease.db(), "COMMIT");  // the nonce stays spent
                return answer(100016, nullptr);
            }
            const json prizes = json::parse(c.text(0), nullptr, false);
            Stmt claimed(lease.db(), "SELECT 1 FROM gift_claims WHERE code=? AND character_id=?", code, character);
            if (claimed.row()) {
                // Committed rather than rolled back, so the nonce stays spent here as well.
                exec(lease.db(), "COMMIT");
                return answer(100025, nullptr);
            }
            Stmt(lease.db(), "INSERT INTO gift_claims(code, character_id) VALUES(?,?)", code, character).run();
            exec(lease.db(), "COMMIT");
            // Stored prizes that are not an array are answered as an empty one, since answer would
            // otherwise leave content blank.
            return answer(0, prizes.is_array() ? prizes : json::array());
        } catch (...) {
            sqlite3_exec(lease.db(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (const std::exception&) {
        return answer(500002, nullptr);
    }
}

// ---- administration ----

bool GameServer::has_account(const std::string& openid) {
    Lease lease(*this);
    if (!lease.db()) return false;
    try {
        Stmt s(lease.db(), "SELECT 1 FROM accounts WHERE openid=?", openid);
        return s.row();
    } catch (const DbError&) {
        // False also stands for a database that could not be read, so it does not prove that the
        // account is absent.
        return false;
    }
}

namespace {

AdminResult admin_refusal(std::string why) { return AdminResult{false, std::move(why), {}}; }

/// A fresh claim code for the account, its digest stored in place of any earlier one; empty
/// without a secure random source.
std::string issue_claim_code(sqlite3* db, const std::string& openid) {
    const std::string code = new_claim_code();
    if (code.empty()) return {};
    // Hashed with its prefix and dashes, so the player has to type those too. The returned text is
    // the only copy in clear and has to reach the administrator.
    Stmt(db, "UPDATE accounts SET claim_hash=? WHERE openid=?", eng::web::sha256_hex(code), openid).run();
    return code;
}

// An empty result means that the pair may be used. grant joins the currency into its SQL as a
// column name, so it depends on this test letting through those two words and nothing else.
std::string amount_refusal(const std::string& currency, int64_t amount) {
    if (currency != "diamond" && currency != "gold") return "the currency is diamond or gold, not " + currency;
    if (amount < 1) return "the amount must be a whole number from 1 to " + std::to_string(INT64_MAX);
    return {};
}

}  // namespace

// Takes the key from an account and returns a claim code in its place; balances, items and mail
// stay. The key, the sessions and the code change in one transaction, so after a failure the old
// key still works.
AdminResult GameServer::reset_key(const std::string& openid) {
    Lease lease(*this);
    if (!lease.db()) return admin_refusal("cannot open the database");
    try {
        exec(lease.db(), "BEGIN IMMEDIATE");
        Stmt(lease.db(), "UPDATE accounts SET key_hash='' WHERE openid=?", openid).run();
        // SQLite counts a matched row even when the value was already the same, so a second reset
        // works and simply replaces the claim code. A count of 0 means there is no such account.
        if (sqlite3_changes(lease.db()) != 1) {
            exec(lease.db(), "ROLLBACK");
            return admin_refusal("no account " + openid);
        }
        // Whoever held a session under the old key holds it no more.
        Stmt(lease.db(), "DELETE FROM tokens WHERE openid=?", openid).run();
        const std::string code = issue_claim_code(lease.db(), openid);
        if (code.empty()) {
            exec(lease.db(), "ROLLBACK");
            return admin_refusal("no secure random source for a claim code");
        }
        exec(lease.db(), "COMMIT");
        return AdminResult{true, {}, code};
    } catch (const DbError& e) {
        sqlite3_exec(lease.db(), "ROLLBACK", nullptr, nullptr, nullptr);
        return admin_refusal(e.what());
    }
}

// The frame shared by the grants: it opens the transaction, makes the account if asked, sees that
// it exists and calls give. give returns an empty text for success or the reason to undo
// everything. An account made a moment earlier is undone as well, so a refused grant leaves none
// behind.
AdminResult GameServer::grant_to(const std::string& openid, bool create,
                                 const std::function<std::string(sqlite3*)>& give) {
    if (openid.empty()) return admin_refusal("no open id");
    Lease lease(*this);
    if (!lease.db()) return admin_refusal("cannot open the database");
    try {
        exec(lease.db(), "BEGIN IMMEDIATE");
        AdminResult done{true, {}, {}};
        if (create) {
            Stmt(lease.db(), "INSERT OR IGNORE INTO accounts(openid) VALUES(?)", openid).run();
            // A new account is claimed with its code; one that was there keeps what it had.
            if (sqlite3_changes(lease.db()) == 1) {
                done.claim_code = issue_claim_code(lease.db(), openid);
                if (done.claim_code.empty()) {
                    exec(lease.db(), "ROLLBACK");
                    return admin_refusal("no secure random source for a claim code");
                }
            }
        }
        Stmt there(lease.db(), "SELECT 1 FROM accounts WHERE openid=?", openid);
        std::string why = there.row() ? give(lease.db()) : "no account " + openid + " (--create makes one)";
        if (!why.empty()) {
            exec(lease.db(), "ROLLBACK");
            return admin_refusal(std::move(why));
        }
        exec(lease.db(), "COMMIT");
        return done;
    } catch (const DbError& e) {
        sqlite3_exec(lease.db(), "ROLLBACK", nullptr, nullptr, nullptr);
        return admin_refusal(e.what());
    }
}

AdminResult GameServer::grant(const std::string& openid, const std::string& currency, int64_t amount, bool create) {
    if (std::string why = amount_refusal(currency, amount); !why.empty()) return admin_refusal(std::move(why));
    return grant_to(openid, create, [&](sqlite3* db) -> std::string {
        // Compared without adding, so the sum never leaves the integers (SQLite would make it a real).
        const std::string sql = "UPDATE accounts SET " + currency + "=" + currency + "+? WHERE openid=? AND " + currency +
                                "<=?";
        // The last parameter is the highest balance that still has room: a grant of 10 goes
        // through only on INT64_MAX - 10 or less. grant_to has already found the account, so when
        // no row changes the limit is the reason.
        Stmt(db, sql.c_str(), amount, openid, INT64_MAX - amount).run();
        if (sqlite3_changes(db) == 1) return {};
        return "the " + currency + " balance of " + openid + " would pass " + std::to_string(INT64_MAX);
    });
}

AdminResult GameServer::grant_mail(const std::string& openid, const std::string& currency, int64_t amount,
                                   bool create) {
    if (std::string why = amount_refusal(currency, amount); !why.empty()) return admin_refusal(std::move(why));
    return grant_to(openid, create, [&](sqlite3* db) -> std::string {
        // The handler works on the connection of grant_to, so the mail is part of that
        // transaction. With a connection of its own it would wait for the lock held here.
        Handler h{*this, db, now(), openid};
        h.mail_currency(openid, "GRANT", currency, amount);
        return {};
    });
}

bool GameServer::known_type(const std::string& type) const { return items_.kind(type) != ItemRules::Kind::Unknown; }

AdminResult GameServer::grant_item(const std::string& openid, const std::string& type, int64_t level, int64_t qty,
                                   bool create) {
    if (!known_type(type)) return admin_refusal("no item type " + type + " in the catalogue");
    if (level < 1 || qty < 1) return admin_refusal("the level and the count must be 1 or more");
    return grant_to(openid, create, [&](sqlite3* db) -> std::string {
        // As with a redeemed code, the item passes through 'new' into the mailbox within one
        // transaction, and its stats hold the level alone.
        const std::string uid = new_id("it_");
        Stmt(db, "INSERT INTO items(uid, owner, place, type, stats, qty, level) VALUES(?,?,'new',?,?,?,?)", uid, openid,
             type, json{{"level", level}}.dump(), qty, level)
            .run();
        Handler h{*this, db, now(), openid};
        h.mail_item(openid, "GRANT", uid);
        return {};
    });
}

// An item code needs a type from the catalogue and its currency and amount go unused; a currency
// code needs both. expires_at is in the seconds of the server's clock.
bool GameServer::add_code(const std::string& code, const std::string& currency, int64_t amount,
                          const std::string& item_type, int64_t max_uses, double expires_at) {
    if (code.empty() || max_uses < 1) return false;
    if (!item_type.empty() && !known_type(item_type)) return false;
    if (item_type.empty() && ((currency != "diamond" && currency != "gold") || amount <= 0)) return false;
    Lease lease(*this);
    if (!lease.db()) return false;
    try {
        // Adding a code that exists writes its row anew, so used and revoked return to their
        // default of 0. The claims are kept in another table and stay: an account that took the
        // code before is still refused.
        Stmt(lease.db(), "INSERT OR REPLACE INTO codes(code, currency, amount, item_type, max_uses, expires) VALUES(?,?,?,?,?,?)",
             to_upper(trim(code)), currency, amount, item_type, max_uses, expires_at)
            .run();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

bool GameServer::add_gift_code(const std::string& code, const std::string& prizes_json) {
    const json prizes = json::parse(prizes_json, nullptr, false);
    if (code.empty() || !prizes.is_array()) return false;
    Lease lease(*this);
    if (!lease.db()) return false;
    try {
        // The array is stored in the parser's compact form. The code is kept exactly as given,
        // without the trimming and upper case that add_code applies, and handle_gift looks it up
        // as sent.
        Stmt(lease.db(), "INSERT OR REPLACE INTO gift_codes(code, prizes) VALUES(?,?)", code, prizes.dump()).run();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

bool GameServer::announce(const std::string& id, const std::string& text, const std::string& color) {
    if (trim(text).empty()) return false;
    Lease lease(*this);
    if (!lease.db()) return false;
    try {
        // An id already there gets the new text and a new stamp, which moves it to the head of the
        // list; an empty id is replaced by a generated one.
        Stmt(lease.db(), "INSERT OR REPLACE INTO announcements(id, text, color, created) VALUES(?,?,?,?)",
             id.empty() ? new_id("an_") : id, text, color, now())
            .run();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

// SQLite answers `ok` for a sound database and otherwise a list of problems, of which the first is
// returned.
std::string GameServer::integrity_check() {
    Lease lease(*this);
    if (!lease.db()) return "cannot open";
    try {
        Stmt s(lease.db(), "PRAGMA integrity_check");
        return s.row() ? s.text(0) : "no answer";
    } catch (const DbError& e) {
        return e.what();
    }
}

// The SQL runs as given, with nothing bound, so it must be the program's own text. -1 stands for a
// failure or for no row at all, which a count cannot be mistaken for.
int64_t GameServer::count(const std::string& sql) {
    Lease lease(*this);
    if (!lease.db()) return -1;
    try {
        Stmt s(lease.db(), sql.c_str());
        return s.row() ? s.i64(0) : -1;
    } catch (const DbError&) {
        return -1;
    }
}

// ---- the fronts ----

namespace {

template <class S>
void serve_json(S& http, GameServer& server) {
    auto reply = [&server](const httplib::Request& req, httplib::Response& res) {
        const Reply r = server.handle(req.method, req.target, req.get_header_value("Authorization"),
                                      req.get_header_value("Idempotency-Key"), req.body);
        res.status = r.status;
        res.set_content(r.body, "application/json");
    };
    // The pattern matches every path, so the routing is left to handle.
    http.Get(".*", reply);
    http.Post(".*", reply);
    // Four times what route accepts, so a body somewhat too large still reaches route and gets its
    // refusal there; the library itself cuts off only far larger ones.
    http.set_payload_max_length(MAX_BODY_BYTES * 4);
    // Small replies on kept-alive connections would otherwise wait out Nagle and delayed ACKs.
    http.set_tcp_nodelay(true);
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // The library calls this for error statuses that handle has set, too; a body already there
        // is the right answer and stays.
        if (!res.body.empty()) return;
        const std::string code = res.status == 404 ? "not_found" : "bad_request";
        // The library's status for an oversized body is changed to the one route gives for the
        // same fault.
        if (res.status == 413) res.status = 400;
        res.set_content(error_body(code), "application/json");
    });
    // Nothing about a request is logged: its headers carry tokens.
}

// Binds to loopback, starts the serving thread and returns the port once the server is running, so
// a caller can connect at once. Port 0 lets the system choose. A failed bind gives -1 with no
// thread started. http has to outlive the thread, which is why both fronts stop and join in their
// destructors.
template <class S>
int start_on_loopback(S& http, std::thread& thread, int port) {
    socket_t listening = INVALID_SOCKET;
    http.set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    const int bound = port == 0 ? http.bind_to_any_port("127.0.0.1") : (http.bind_to_port("127.0.0.1", port) ? port : -1);
    // The callback above refers to a local variable that ends with this function, so it must not
    // stay installed.
    http.set_socket_options(httplib::default_socket_options);
    if (bound <= 0) return -1;
    // The library listens with a backlog of five: a burst of clients beyond that waits out
    // SYN retransmits and some reads fail. A second listen() sets a new backlog.
    if (listening != INVALID_SOCKET) ::listen(listening, SOMAXCONN);
    thread = std::thread([&http] { http.listen_after_bind(); });
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return bound;
}

}  // namespace

struct HttpFront::Impl {
    httplib::Server http;
    std::thread thread;
};

HttpFront::HttpFront(GameServer& server) : impl_(std::make_unique<Impl>()) { serve_json(impl_->http, server); }
HttpFront::~HttpFront() { stop(); }
int HttpFront::start(int port) { return start_on_loopback(impl_->http, impl_->thread, port); }
// The server is told to stop before the join, which would otherwise wait without end. The test for
// joinable allows a call before start and a second one from the destructor.
void HttpFront::stop() {
    impl_->http.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

struct GiftFront::Impl {
    GameServer& server;
    // Null until start, because the certificate and key have to be known when the server is made.
    std::unique_ptr<httplib::SSLServer> https;
    std::thread thread;
};

GiftFront::GiftFront(GameServer& server) : impl_(std::make_unique<Impl>(Impl{server, nullptr, {}})) {}
GiftFront::~GiftFront() { stop(); }

int GiftFront::start(const std::string& cert_path, const std::string& key_path, int port) {
    impl_->https = std::make_unique<httplib::SSLServer>(cert_path.c_str(), key_path.c_str());
    // A certificate or key that cannot be loaded shows here and gives the same -1 as a failed
    // bind.
    if (!impl_->https->is_valid()) return -1;
    // Taken out as a reference so the callback holds the server itself and not the front.
    GameServer& server = impl_->server;
    impl_->https->Post(std::string(GIFT_PATH), [&server](const httplib::Request& req, httplib::Response& res) {
        const Reply r = server.handle_gift(req.body);
        res.status = r.status;
        res.set_content(r.body, "application/json");
    });
    impl_->https->set_payload_max_length(MAX_BODY_BYTES * 4);
    impl_->https->set_tcp_nodelay(true);
    return start_on_loopback(*impl_->https, impl_->thread, port);
}

void GiftFront::stop() {
    if (impl_->https) impl_->https->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace game_server
