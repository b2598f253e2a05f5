// The local game server (tools/game_server) on its own: the trading house's whole road
// from deposit to claimed proceeds, the refusals of each rule, replays by idempotency
// key and the keys every change needs, deposited items checked against the game's own
// catalogue and stat roller, account keys, their reset and token expiry, administrators'
// grants, bad input that changes nothing, and the transactions under concurrent buyers
// and a kill -9.

#include <gtest/gtest.h>

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sqlite3.h>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/random.h"
#include "game/base/data_loader.h"
#include "game/items/forge_system.h"
#include "game/items/item_db.h"
#include "support/local_game_server.h"

namespace {

using nlohmann::json;
using test_support::LocalGameServer;

// Base for most server tests: one server with a settable clock and two logged-in players. Session
// tokens are kept in seller and buyer; seller_key is kept too, because a second login as a known
// account needs the key from the first.
class GameServerTest : public testing::Test {
protected:
    LocalGameServer s;
    std::string seller, buyer, seller_key;

    void SetUp() override {
        ASSERT_TRUE(s.server->ok()) << s.server->error();
        seller = s.login("seller", &seller_key);
        buyer = s.login("buyer");
        ASSERT_FALSE(seller.empty());
    }
    // A refused listing gives an empty string, so callers can assert on the result.
    std::string list(const std::string& uid, int price) {
        const auto a = s.call("POST", "/v1/market/list", seller,
                              json{{"item_uid", uid}, {"unit_price", price}, {"qty", 1}}.dump());
        return a.body.value("listing_id", std::string());
    }
    int64_t diamonds(const std::string& token) {
        return s.call("GET", "/v1/account/me", token).body["account"].value("diamond", int64_t(-1));
    }
    json mails(const std::string& token) { return s.call("GET", "/v1/account/mailbox", token).body["mails"]; }
    /// Where each item lies: every uid once, in one place.
    int64_t places(const std::string& uid) {
        // A uid still has its row after a withdrawal, which is why the journey test expects 1 at
        // the end and not 0.
        return s.server->count("SELECT COUNT(*) FROM items WHERE uid='" + uid + "'");
    }
};

TEST_F(GameServerTest, AnItemTravelsFromSellerToBuyerAndTheDiamondsBack) {
    const std::string uid = s.deposit(seller, "sword", 5);
    ASSERT_FALSE(uid.empty());
    const auto bounds = s.call("GET", "/v1/market/bounds?item_uid=" + uid, seller);
    // The price range follows the item's level: at level 5 the floor is 5 and the ceiling 100 x 5
    // = 500.
    EXPECT_EQ(bounds.body["min"], 5);
    EXPECT_EQ(bounds.body["max"], 500);
    const std::string listing = list(uid, 30);
    ASSERT_FALSE(listing.empty());
    EXPECT_EQ(s.call("GET", "/v1/account/inventory", seller).body["items"].size(), 0u);
    const json on_sale = s.call("GET", "/v1/market/listings?limit=100&type=sword", buyer).body["listings"];
    ASSERT_EQ(on_sale.size(), 1u);
    EXPECT_EQ(on_sale[0]["unit_price"], 30);
    // The stats travel as a string of JSON inside the JSON reply, so they need a second parse.
    EXPECT_EQ(json::parse(on_sale[0]["stats_json"].get<std::string>())["level"], 5);

    ASSERT_TRUE(s.server->grant("buyer", "diamond", 100));
    const auto bought = s.call("POST", "/v1/market/buy", buyer, json{{"listing_id", listing}}.dump());
    ASSERT_TRUE(bought.ok()) << bought.raw;
    // The price is taken at the purchase, 100 - 30 = 70, while the seller's diamonds wait in a
    // mail until it is claimed.
    EXPECT_EQ(diamonds(buyer), 70);
    EXPECT_EQ(s.call("GET", "/v1/market/my_listings?limit=5", seller).body["listings"][0]["state"], "SOLD");

    const json got = mails(buyer);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["reason"], "PURCHASE");
    EXPECT_EQ(got[0]["item"]["uid"], uid);
    ASSERT_TRUE(s.call("POST", "/v1/mailbox/" + got[0]["id"].get<std::string>() + "/claim", buyer, "{}").ok());
    const auto out = s.call("POST", "/v1/account/withdraw", buyer, json{{"item_uid", uid}}.dump());
    EXPECT_EQ(out.body["type"], "sword");
    EXPECT_EQ(s.call("POST", "/v1/account/withdraw", buyer, json{{"item_uid", uid}}.dump()).error(), "item_not_found");

    const json proceeds = mails(seller);
    ASSERT_EQ(proceeds.size(), 1u);
    EXPECT_EQ(proceeds[0]["reason"], "SALE_PROCEEDS");
    EXPECT_EQ(proceeds[0]["amount"], 30);
    ASSERT_TRUE(s.call("POST", "/v1/mailbox/" + proceeds[0]["id"].get<std::string>() + "/claim", seller, "{}").ok());
    EXPECT_EQ(diamonds(seller), 30);
    // A claimed mail answers as if it did not exist, which keeps the same proceeds from being paid
    // twice.
    EXPECT_EQ(s.call("POST", "/v1/mailbox/" + proceeds[0]["id"].get<std::string>() + "/claim", seller, "{}").error(),
              "mail_not_found");
    EXPECT_EQ(places(uid), 1);
}

TEST_F(GameServerTest, ACancelledListingComesBackByMail) {
    const std::string uid = s.deposit(seller);
    const std::string listing = list(uid, 10);
    // Ownership is checked before state. A stranger hears that the listing does not exist, while
    // its seller, cancelling again, hears that it is no longer on sale.
    EXPECT_EQ(s.call("POST", "/v1/market/cancel", buyer, json{{"listing_id", listing}}.dump()).error(),
              "listing_not_found");
    EXPECT_TRUE(s.call("POST", "/v1/market/cancel", seller, json{{"listing_id", listing}}.dump()).ok());
    EXPECT_EQ(s.call("POST", "/v1/market/cancel", seller, json{{"listing_id", listing}}.dump()).error(),
              "listing_not_onsale");
    const json back = mails(seller);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]["reason"], "CANCEL");
    EXPECT_EQ(back[0]["item"]["uid"], uid);
    EXPECT_EQ(places(uid), 1);
}

TEST_F(GameServerTest, EachRuleRefusesWithItsCode) {
    // This level 2 sword goes on sale at 10, inside its range of 2 to 200. With the nine below,
    // the seller has ten active listings, which is the limit.
    const std::string uid = s.deposit(seller, "sword", 2);
    const std::string listing = list(uid, 10);
    for (int i = 0; i < 9; ++i) ASSERT_FALSE(list(s.deposit(seller), 20).empty());
    // Stays in the stash as the item for the listing cases. Being level 5 by default, it may cost
    // 5 to 500, so 4 and 501 miss by one at either end.
    const std::string spare = s.deposit(seller);
    struct Case {
        const char* what;
        std::string token, target, body, error;
    };
    // The cases also fix the order of the checks. The seller already has ten listings, yet a wrong
    // price is reported first; the seller has no diamonds, yet buying the own listing is refused
    // for ownership.
    const std::vector<Case> cases = {
        {"below the level", seller, "/v1/market/list", json{{"item_uid", spare}, {"unit_price", 4}}.dump(), "bad_price"},
        {"over 100 x level", seller, "/v1/market/list", json{{"item_uid", spare}, {"unit_price", 501}}.dump(), "bad_price"},
        {"an eleventh listing", seller, "/v1/market/list", json{{"item_uid", spare}, {"unit_price", 50}}.dump(),
         "too_many_active"},
        {"someone else's item", buyer, "/v1/market/list", json{{"item_uid", spare}, {"unit_price", 50}}.dump(),
         "item_not_found"},
        {"own listing", seller, "/v1/market/buy", json{{"listing_id", listing}}.dump(), "cannot_buy_own"},
        {"no diamonds", buyer, "/v1/market/buy", json{{"listing_id", listing}}.dump(), "insufficient_diamond"},
        {"no such listing", buyer, "/v1/market/buy", json{{"listing_id", "ls_x"}}.dump(), "listing_not_found"},
        {"a consumable", seller, "/v1/account/deposit", json{{"type", "potion"}, {"stats", json::object()}}.dump(),
         "non_tradable_slot"},
        {"a pet egg", seller, "/v1/account/deposit", json{{"type", "slime_egg"}, {"stats", json::object()}}.dump(),
         "non_tradable_pet_item"},
        {"no such type", seller, "/v1/account/deposit", json{{"type", "laser"}, {"stats", json::object()}}.dump(),
         "unknown_item_type"},
        {"stats not an object", seller, "/v1/account/deposit", json{{"type", "sword"}, {"stats", 3}}.dump(), "bad_stats"},
        {"stats over 8 KiB", seller, "/v1/account/deposit",
         json{{"type", "sword"}, {"stats", {{"note", std::string(9000, 'x')}}}}.dump(), "bad_stats"},
        {"no token", "", "/v1/account/me", "", "unauthorized"},
        {"a made-up token", "abc", "/v1/account/me", "", "invalid_token"},
    };
    for (const Case& c : cases) {
        const auto a = s.call(c.body.empty() ? "GET" : "POST", c.target, c.token, c.body);
        EXPECT_EQ(a.error(), c.error) << c.what;
        EXPECT_FALSE(a.ok()) << c.what;
        EXPECT_GE(a.status, 400) << c.what;
    }
    EXPECT_EQ(s.server->count("SELECT COUNT(*) FROM listings WHERE state='ON_SALE'"), 10);
}

TEST_F(GameServerTest, TheStashHoldsAHundredItems) {
    // The loop fills the stash to the server's own constant, so the next deposit is the first one
    // over the limit.
    for (int i = 0; i < game_server::STASH_LIMIT; ++i) ASSERT_FALSE(s.deposit(buyer).empty()) << i;
    EXPECT_EQ(s.call("POST", "/v1/account/deposit", buyer, json{{"type", "sword"}, {"stats", json::object()}}.dump())
                  .error(),
              "inventory_full");
}

TEST_F(GameServerTest, OldListingsExpireHomeAndClosedHoursStopTheMarket) {
    const std::string uid = s.deposit(seller);
    const std::string listing = list(uid, 10);
    // One second past the listing's life. This also outlasts the players' tokens, and the buyer's
    // key was not kept, so a new buyer account is logged in below.
    s.clock = s.clock + game_server::LISTING_SECONDS + 1;
    ASSERT_TRUE(s.server->grant("buyer", "diamond", 100));
    buyer = s.login("buyer2");
    ASSERT_TRUE(s.server->grant("buyer2", "diamond", 100));
    // The buyer has 100 diamonds for a price of 10, so the balance is not what stops the purchase.
    EXPECT_EQ(s.call("POST", "/v1/market/buy", buyer, json{{"listing_id", listing}}.dump()).error(),
              "listing_not_onsale");
    seller = s.login("seller", &seller_key);  // its token has run out meanwhile
    const json back = mails(seller);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]["reason"], "EXPIRE");
    EXPECT_EQ(back[0]["item"]["uid"], uid);

    // Opening hours: 08:00 to 22:00 (the fixture's clock counts UTC hours).
    LocalGameServer hours(false);
    const std::string t = hours.login("x");
    const std::string item = hours.deposit(t);
    for (const auto& [hour, open] : std::vector<std::pair<int, bool>>{{7, false}, {8, true}, {21, true}, {22, false}}) {
        // Integer division cuts the clock down to midnight before the hour is added: 1800000000
        // becomes 1799971200, and hour 7 then gives 1799996400.
        hours.clock = double(int64_t(hours.clock.load()) / 86400 * 86400 + hour * 3600);
        EXPECT_EQ(hours.call("GET", "/health").body["market_open"], open) << hour;
        // A price of 0 is refused even when the market is open, so the item stays in the stash for
        // the next hour tried. The two error codes show that the hours are checked before the
        // price.
        const auto a = hours.call("POST", "/v1/market/list", t, json{{"item_uid", item}, {"unit_price", 0}}.dump());
        EXPECT_EQ(a.error(), open ? "bad_price" : "market_closed") << hour;
    }
}

TEST_F(GameServerTest, AKeyActsOnceAndAKeyReusedForOtherContentIsRefused) {
    const std::string body = json{{"type", "sword"}, {"stats", {{"level", 3}}}, {"qty", 1}}.dump();
    const auto first = s.call("POST", "/v1/account/deposit", buyer, body, "deposit-buyer-0-1");
    const auto again = s.call("POST", "/v1/account/deposit", buyer, body, "deposit-buyer-0-1");
    // Comparing the raw text means the stored reply is sent again byte for byte, rather than a new
    // one that merely agrees.
    EXPECT_EQ(again.raw, first.raw);
    // 3 and 3.0 are one JSON number: a body read back from a journal is the same content.
    const auto reread = s.call("POST", "/v1/account/deposit", buyer,
                               R"({"qty": 1.0, "stats": {"level": 3.0}, "type": "sword"})", "deposit-buyer-0-1");
    EXPECT_EQ(reread.raw, first.raw);
    EXPECT_EQ(s.call("GET", "/v1/account/inventory", buyer).body["items"].size(), 1u);
    const auto other = s.call("POST", "/v1/account/deposit", buyer,
                              json{{"type", "bow"}, {"stats", json::object()}}.dump(), "deposit-buyer-0-1");
    // The key is tied to the sword, so a bow under it is refused instead of being answered with
    // the sword's reply.
    EXPECT_EQ(other.status, 422);
    EXPECT_EQ(other.error(), "idempotency_key_reused");
    // A refusal is not recorded: the same key may succeed once the cause is gone.
    const std::string uid = s.deposit(seller);
    const std::string listing = list(uid, 10);
    const std::string buy = json{{"listing_id", listing}}.dump();
    EXPECT_EQ(s.call("POST", "/v1/market/buy", buyer, buy, "buy-k").error(), "insufficient_diamond");
    ASSERT_TRUE(s.server->grant("buyer", "diamond", 10));
    // The same key now succeeds, and the third call gets the stored reply. The buyer had exactly
    // 10 diamonds for a price of 10, so two successes with a balance of 0 at the end mean one
    // payment.
    EXPECT_TRUE(s.call("POST", "/v1/market/buy", buyer, buy, "buy-k").ok());
    EXPECT_TRUE(s.call("POST", "/v1/market/buy", buyer, buy, "buy-k").ok());
    EXPECT_EQ(diamonds(buyer), 0);
}

// A key names its attempt for a day: a retry inside it gets the stored reply, one after
// it is answered afresh, and the records past their time are pruned (at start, and by the
// changes from time to time) so the table does not grow with every change ever made.
TEST_F(GameServerTest, AKeyIsKeptADayThenPrunedAndARetryAfterItIsANewRequest) {
    s.serve();
    auto records = [&] { return s.server->count("SELECT COUNT(*) FROM idempotency"); };
    // Tokens last a day too: each step logs the player in afresh with its key.
    std::string key;
    s.login("keeper", &key);
    // The account key is held outside the lambda, so each call opens the same account with a fresh
    // token, however far the clock has moved.
    auto token = [&] { return s.login("keeper", &key); };
    ASSERT_TRUE(s.server->grant_mail("keeper", "gold", 30));
    const std::string mail = mails(token())[0].value("id", std::string());
    const std::string claim = "/v1/mailbox/" + mail + "/claim";
    const std::string sword = json{{"type", "sword"}, {"stats", {{"level", 3}}}, {"qty", 1}}.dump();
    const auto claimed = s.over_http("POST", claim, token(), "{}", "claim-k");
    const auto deposited = s.over_http("POST", "/v1/account/deposit", token(), sword, "deposit-k");
    ASSERT_TRUE(claimed.ok());
    ASSERT_TRUE(deposited.ok());

    struct Retry {
        const char* what;
        double at;  ///< seconds after the first attempts
        int status;
        const char* error;
    };
    const double day = game_server::IDEMPOTENCY_SECONDS;
    for (const Retry& r : {Retry{"inside the day: the stored reply", day - 1, 200, ""},
                           Retry{"past the day: answered afresh", day + 1, 404, "mail_not_found"}}) {
        // The time is set from the start and not added to the last step, so the second retry comes
        // at day + 1 and not at two days.
        s.clock = 1'800'000'000.0 + r.at;
        const std::string t = token();
        const auto again = s.over_http("POST", claim, t, "{}", "claim-k");
        EXPECT_EQ(again.status, r.status) << r.what;
        // After the day the claim counts as a new request. The mail was already claimed the first
        // time, so the answer is mail_not_found rather than a second payment.
        EXPECT_EQ(again.error(), r.error) << r.what;
        if (r.status == 200) EXPECT_EQ(again.raw, claimed.raw) << r.what;
        // A deposit repeated even past the day finds the item it made: never a second one.
        EXPECT_EQ(s.over_http("POST", "/v1/account/deposit", t, sword, "deposit-k").raw, deposited.raw) << r.what;
        EXPECT_EQ(s.call("GET", "/v1/account/inventory", t).body["items"].size(), 1u) << r.what;
    }
    EXPECT_EQ(s.over_http("POST", "/v1/account/deposit", token(),
                          json{{"type", "bow"}, {"stats", {{"level", 3}}}, {"qty", 1}}.dump(), "deposit-k")
                  .error(),
              "idempotency_key_reused")
        << "the item's key still names its first content";

    // A change an hour of server time later, even a refused one, prunes what is past its day.
    s.clock = s.clock + game_server::IDEMPOTENCY_PRUNE_EVERY;
    const std::string t = token();
    // The code does not exist and the request fails with 404, but the pruning it sets off must be
    // kept all the same. If a refusal undid the deletions along with its own work, the counts
    // below would not be zero.
    EXPECT_EQ(s.over_http("POST", "/v1/redeem", t, json{{"code", "NONE-1"}}.dump(), "redeem-k").status, 404);
    // The cutoff is the server's clock minus one day; a record made before it must be gone. The
    // check by name then looks for claim-k, which is known to be that old.
    const double cutoff = s.clock - day;
    EXPECT_EQ(s.server->count("SELECT COUNT(*) FROM idempotency WHERE created<" + std::to_string(cutoff)), 0);
    EXPECT_EQ(s.server->count("SELECT COUNT(*) FROM idempotency WHERE key='claim-k'"), 0);
    EXPECT_EQ(s.server->count("SELECT COUNT(*) FROM items WHERE owner='keeper'"), 1) << "only records go";

    // A server started again prunes at once, even with a shorter period set.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(s.over_http("POST", "/v1/account/deposit", t, sword, "many-" + std::to_string(i)).ok());
    // Three fresh deposits leave records that are far inside a day, so there is something for the
    // restarted server to prune.
    EXPECT_GT(records(), 0);
    s.stop();
    // One second more than the shorter period set below, 3600. Under the one-day period these
    // records would have stayed.
    s.clock = s.clock + 3601;
    // The second server opens the same database file and reads the same clock, so the age of a
    // record is judged on one time line.
    game_server::Options o;
    o.db_path = s.db_path;
    o.now = [&] { return s.clock.load(); };
    o.idempotency_seconds = 3600;
    game_server::GameServer restarted(o);
    ASSERT_TRUE(restarted.ok()) << restarted.error();
    EXPECT_EQ(restarted.count("SELECT COUNT(*) FROM idempotency"), 0);
}

// A database made before keys had an age or accounts a claim code opens as it is: its
// records start their day at the upgrade, and its items and accounts are kept.
TEST(GameServerUpgrade, AnOlderDatabaseOpensAndKeepsItsRecordsForADay) {
    LocalGameServer s;
    // The current server is closed and its database removed, so that the old schema can be built
    // at the same path.
    s.server.reset();
    // The write-ahead log and shared-memory files must go with the main file; SQLite would
    // otherwise find a leftover log beside the new database.
    for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(s.db_path + end);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(s.db_path.c_str(), &db), SQLITE_OK);
    // This schema has no creation time on idempotency records and no claim code on accounts. It
    // holds one row of each kind: an account with 7 diamonds, a sword in its stash and a stored
    // reply.
    ASSERT_EQ(sqlite3_exec(db, R"sql(
        CREATE TABLE accounts(openid TEXT PRIMARY KEY, key_hash TEXT NOT NULL DEFAULT '',
          nickname TEXT NOT NULL DEFAULT '', diamond INTEGER NOT NULL DEFAULT 0 CHECK(diamond >= 0),
          gold INTEGER NOT NULL DEFAULT 0 CHECK(gold >= 0));
        CREATE TABLE items(uid TEXT PRIMARY KEY, owner TEXT NOT NULL, place TEXT NOT NULL,
          type TEXT NOT NULL, stats TEXT NOT NULL, qty INTEGER NOT NULL, level INTEGER NOT NULL);
        CREATE TABLE idempotency(openid TEXT NOT NULL, key TEXT NOT NULL, digest TEXT NOT NULL,
          status INTEGER NOT NULL, body TEXT NOT NULL, PRIMARY KEY(openid, key));
        INSERT INTO accounts(openid, diamond) VALUES('old', 7);
        INSERT INTO items VALUES('it_old', 'old', 'stash', 'sword', '{"level":1}', 1, 1);
        INSERT INTO idempotency VALUES('old', 'k', 'd', 200, '{"ok":true}');
    )sql", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    s.open();
    ASSERT_TRUE(s.server->ok()) << s.server->error();
    EXPECT_EQ(s.server->count("SELECT COUNT(*) FROM idempotency"), 1) << "not pruned as if it were ancient";
    EXPECT_EQ(s.server->count("SELECT diamond FROM accounts WHERE openid='old'"), 7);
    // The account had no key: a reset hands out its claim code.
    const game_server::AdminResult reset = s.server->reset_key("old");
    ASSERT_TRUE(reset);
    // An account without a key takes the claim code in its place; the token from this login then
    // opens the inventory that holds the old sword.
    const auto in = s.call("POST", "/v1/auth/login", {}, json{{"openid", "old"}, {"claim", reset.claim_code}}.dump());
    ASSERT_TRUE(in.ok()) << in.raw;
    EXPECT_EQ(s.call("GET", "/v1/account/inventory", in.body.value("token", std::string())).body["items"].size(), 1u);
    // Far enough for the record's day, counted from the upgrade, to be over. Opening the server
    // again prunes it at the start.
    s.clock = s.clock + game_server::IDEMPOTENCY_SECONDS + game_server::IDEMPOTENCY_PRUNE_EVERY + 1;
    s.open();
    EXPECT_EQ(s.server->count("SELECT COUNT(*) FROM idempotency"), 0);
}

// What an administrator types: an amount out of the balance's range, or one that would carry
// the balance past it, is refused with its reason and changes nothing.
TEST_F(GameServerTest, AGrantOutOfTheBalancesRangeIsRefusedAndSaysWhy) {
    s.serve();
    const std::string max = std::to_string(INT64_MAX);
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* says;        ///< in the output (exit 0) or the error (else)
        int64_t diamond_after;   ///< the buyer's balance over HTTP, always a whole number
    };
    // The rows share one balance and run in order. It goes from 0 to 10, then by INT64_MAX - 10 to
    // exactly INT64_MAX, after which even 1 more would overflow. Reordering the rows changes the
    // expected balances.
    const std::vector<Case> cases = {
        {{"grant", "buyer", "diamond", "99999999999999999999"}, 1, "from 1 to 9223372036854775807", 0},
        {{"grant", "buyer", "diamond", "-5"}, 1, "from 1 to", 0},
        {{"grant", "buyer", "diamond", "0"}, 1, "from 1 to", 0},
        {{"grant", "buyer", "diamond", "1.5"}, 1, "from 1 to", 0},
        {{"grant-mail", "buyer", "diamond", "99999999999999999999"}, 1, "from 1 to", 0},
        {{"grant-item", "buyer", "sword", "99999999999999999999"}, 1, "from 1 to", 0},
        {{"grant", "buyer", "ruby", "5"}, 1, "diamond or gold", 0},
        {{"grant", "buyer", "diamond", "10"}, 0, "granted to buyer", 10},
        {{"grant", "buyer", "diamond", max}, 1, "would pass 9223372036854775807", 10},
        {{"grant", "buyer", "diamond", std::to_string(INT64_MAX - 10)}, 0, "granted", INT64_MAX},
        {{"grant", "buyer", "diamond", "1"}, 1, "would pass", INT64_MAX},
        {{"grant", "typo", "diamond", "1"}, 1, "no account typo (--create makes one)", INT64_MAX},
    };
    for (const Case& c : cases) {
        std::string out, err;
        const std::string line = c.args[0] + " " + c.args[c.args.size() - 1];
        // The false argument means that no account may be made, so the grant to typo fails instead
        // of creating it.
        EXPECT_EQ(game_server::run_admin(*s.server, c.args, false, out, err), c.exit) << line;
        EXPECT_NE((c.exit == 0 ? out : err).find(c.says), std::string::npos) << line << ": " << out << err;
        const json account = s.over_http("GET", "/v1/account/me", buyer).body["account"];
        // SQLite turns an integer addition that overflows into a floating-point number. A balance
        // that is no longer an integer would therefore reveal an addition made without a range
        // check.
        EXPECT_TRUE(account["diamond"].is_number_integer()) << line << ": " << account.dump();
        EXPECT_EQ(account.value("diamond", int64_t(-1)), c.diamond_after) << line;
    }
    EXPECT_EQ(mails(buyer).size(), 0u) << "no refused grant mailed anything";
    // A reset and a grant that makes an account print the claim code for the player.
    for (const auto& [args, create] : std::vector<std::pair<std::vector<std::string>, bool>>{
             {{"reset-key", "seller"}, false}, {{"grant", "fresh", "gold", "5"}, true}}) {
        // The reset works on an existing account, while the grant needs create set to true for
        // fresh. Both leave an account without a key and so print a code.
        std::string out, err;
        EXPECT_EQ(game_server::run_admin(*s.server, args, create, out, err), 0) << err;
        EXPECT_NE(out.find("claim code CLAIM-"), std::string::npos) << out;
    }
}

TEST_F(GameServerTest, AnAccountOpensOnlyWithItsKeyAndTokensLastADay) {
    std::string key;
    const std::string first = s.login("keyed", &key);
    // The first login creates the account and hands out its key of 32 characters. Passing an empty
    // key for the known id, as below, must fail rather than issue another.
    ASSERT_EQ(key.size(), 32u);
    std::string none;
    EXPECT_TRUE(s.login("keyed", &none).empty()) << "a known id without its key";
    std::string wrong = "0123456789abcdef0123456789abcdef";
    EXPECT_TRUE(s.login("keyed", &wrong).empty());
    std::string right = key;
    const std::string second = s.login("keyed", &right);
    EXPECT_FALSE(second.empty());
    EXPECT_EQ(right, key) << "the key is given once";
    // Neither token nor key is stored as sent.
    EXPECT_EQ(s.server->count("SELECT COUNT(*) FROM tokens WHERE token_hash='" + first + "'"), 0);
    EXPECT_EQ(s.server->count("SELECT COUNT(*) FROM accounts WHERE key_hash='" + key + "'"), 0);

    EXPECT_TRUE(s.call("GET", "/v1/account/me", second).ok());
    s.clock = s.clock + game_server::TOKEN_SECONDS + 1;
    EXPECT_EQ(s.call("GET", "/v1/account/me", second).error(), "invalid_token");
}

TEST_F(GameServerTest, BadInputIsRefusedWholeAndChangesNothing) {
    std::string deep = "{\"type\":\"sword\",\"stats\":";
    // The braces balance, one outer object, 40 nested ones and their 41 closings, so the text is
    // valid JSON and is refused for its depth alone.
    for (int i = 0; i < 40; ++i) deep += "{\"a\":";
    deep += "1" + std::string(40, '}') + "}";
    struct Case {
        std::string method, target, body;
        int status;
        std::string error;
    };
    // Several bodies parse but must still be refused: an array at the root, a number where the
    // type's name belongs, a quantity given as text or as 1.5, and 70000 characters of padding.
    // The 1e999 lies beyond the range of a double.
    const std::vector<Case> cases = {
        {"POST", "/v1/account/deposit", "[1]", 400, "bad_request"},
        {"POST", "/v1/account/deposit", "not json", 400, "bad_request"},
        {"POST", "/v1/account/deposit", "", 400, "bad_request"},
        {"POST", "/v1/account/deposit", deep, 400, "bad_request"},
        {"POST", "/v1/account/deposit",
         json{{"type", "sword"}, {"stats", json::object()}, {"pad", std::string(70000, 'x')}}.dump(), 400, "bad_request"},
        {"POST", "/v1/account/deposit", R"({"type": 5, "stats": {}})", 400, "bad_request"},
        {"POST", "/v1/account/deposit", R"({"type": "sword", "stats": {}, "qty": "2"})", 400, "bad_request"},
        {"POST", "/v1/account/deposit", R"({"type": "sword", "stats": {}, "qty": 1.5})", 400, "bad_request"},
        {"POST", "/v1/market/list", R"({"item_uid": "x", "unit_price": "10"})", 400, "bad_request"},
        {"POST", "/v1/account/deposit", R"({"type": "sword", "stats": {"attack": 1e999}})", 400, "bad_request"},
        {"GET", "/v1/market/listings?limit=abc", "", 400, "bad_request"},
        {"GET", "/v1/market/bounds?item_uid=%zz", "", 400, "bad_request"},
        {"POST", "/v1/mailbox/a%2Fb/claim/x", "{}", 404, "not_found"},
        {"GET", "/v1/nowhere", "", 404, "not_found"},
        {"DELETE", "/v1/account/me", "", 404, "not_found"},
    };
    auto tables = [&] {
        return s.server->count("SELECT (SELECT COUNT(*) FROM items) + (SELECT COUNT(*) FROM mails) + "
                               "(SELECT COUNT(*) FROM listings) + (SELECT COUNT(*) FROM idempotency)");
    };
    const int64_t before = tables();
    for (const Case& c : cases) {
        // These requests share the one key, k1. Since refusals are not recorded, they do not
        // collide, and the count of idempotency records in the sum stays the same.
        const auto a = s.call(c.method, c.target, buyer, c.body, "k1");
        EXPECT_EQ(a.status, c.status) << c.target << " " << c.body.substr(0, 60);
        // The reply is compared as a whole, so a refusal may contain the error code and nothing
        // more.
        EXPECT_EQ(a.body, (json{{"ok", false}, {"error", c.error}})) << c.body.substr(0, 60);
    }
    EXPECT_EQ(tables(), before);
}

TEST_F(GameServerTest, ServerCodesMailTheirPrizeOncePerAccount) {
    // GIFT-100 has 2 uses and, by its last argument of 0, no end date. SWORDS pays an item instead
    // of currency. OLD-1 ended one second ago.
    ASSERT_TRUE(s.server->add_code("GIFT-100", "diamond", 100, "", 2, 0));
    ASSERT_TRUE(s.server->add_code("SWORDS", "", 0, "sword", 5, 0));
    ASSERT_TRUE(s.server->add_code("OLD-1", "gold", 5, "", 5, s.clock - 1));
    const std::string third = s.login("third");
    struct Case {
        std::string token, code, error;
    };
    // The order matters. The first buyer and the seller take the two uses, so the third player
    // finds none left. The typed code is trimmed and its case ignored, as " gift-100 " shows.
    for (const Case& c : std::vector<Case>{{buyer, " gift-100 ", ""},
                                           {buyer, "GIFT-100", "already_claimed_by_account"},
                                           {seller, "GIFT-100", ""},
                                           {third, "GIFT-100", "code_already_used"},
                                           {buyer, "SWORDS", ""},
                                           {buyer, "NOPE1", "code_not_found"},
                                           {buyer, "OLD-1", "code_expired"},
                                           {buyer, "a b", "invalid_code"}}) {
        const auto a = s.call("POST", "/v1/redeem", c.token, json{{"code", c.code}}.dump());
        EXPECT_EQ(a.error(), c.error) << c.code;
    }
    const json got = mails(buyer);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]["reason"], "CDKEY");
    EXPECT_EQ(got[0]["kind"], "CURRENCY");
    EXPECT_EQ(got[0]["amount"], 100);
    EXPECT_EQ(got[1]["item"]["type"], "sword");
}

// ---- keys, deposits and administration, over HTTP on 127.0.0.1 ----

TEST_F(GameServerTest, AKeySentAgainWithOtherContentIsAConflictOfItsOwnOnEveryPath) {
    s.serve();
    ASSERT_TRUE(s.server->add_code("TWICE", "gold", 5, "", 10, 0));
    ASSERT_TRUE(s.server->grant("buyer", "diamond", 100));
    const std::string listing = list(s.deposit(seller), 10);
    const std::string sword3 = json{{"type", "sword"}, {"stats", {{"level", 3}}}, {"qty", 1}}.dump();
    const std::string sword4 = json{{"type", "sword"}, {"stats", {{"level", 4}}}, {"qty", 1}}.dump();
    struct Case {
        const char* what;
        std::string first_path, first, second_path, second;
    };
    // The second requests of the middle cases and the last name a code, a listing and an item that
    // do not exist. Getting the key conflict instead of a not-found error shows that the key is
    // checked first. The last case carries a key over to another path.
    const std::vector<Case> cases = {
        {"a deposit, then another item", "/v1/account/deposit", sword3, "/v1/account/deposit", sword4},
        {"a code, then another code", "/v1/redeem", json{{"code", "TWICE"}}.dump(), "/v1/redeem",
         json{{"code", "OTHER-1"}}.dump()},
        {"a purchase, then another listing", "/v1/market/buy", json{{"listing_id", listing}}.dump(), "/v1/market/buy",
         json{{"listing_id", "ls_other"}}.dump()},
        {"a deposit, then a listing", "/v1/account/deposit", sword3, "/v1/market/list",
         json{{"item_uid", "it_x"}, {"unit_price", 10}}.dump()},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new key for each case keeps the deposit of sword3 in the last one from being a replay
        // of the first.
        const std::string key = "reused-" + std::to_string(++n);
        const auto first = s.over_http("POST", c.first_path, buyer, c.first, key);
        ASSERT_TRUE(first.ok()) << c.what << ": " << first.raw;
        EXPECT_EQ(s.over_http("POST", c.first_path, buyer, c.first, key).raw, first.raw) << c.what << ": a retry";
        // The sum covers items, mails, claimed codes and diamonds, taken after the retry and
        // before the conflict, so a trace of the second request in one of them would move it.
        const int64_t rows = s.server->count("SELECT (SELECT COUNT(*) FROM items) + (SELECT COUNT(*) FROM mails) + "
                                             "(SELECT COUNT(*) FROM code_claims) + (SELECT SUM(diamond) FROM accounts)");
        const auto second = s.over_http("POST", c.second_path, buyer, c.second, key);
        EXPECT_EQ(second.status, 422) << c.what;
        EXPECT_EQ(second.body, (json{{"ok", false}, {"error", "idempotency_key_reused"}})) << c.what;
        EXPECT_EQ(s.server->count("SELECT (SELECT COUNT(*) FROM items) + (SELECT COUNT(*) FROM mails) + "
                                  "(SELECT COUNT(*) FROM code_claims) + (SELECT SUM(diamond) FROM accounts)"),
                  rows)
            << c.what << ": nothing acted";
    }
}

TEST_F(GameServerTest, EveryChangeWithoutAKeyIsRefusedBeforeItActs) {
    s.serve();
    ASSERT_TRUE(s.server->add_code("FREE-1", "gold", 5, "", 10, 0));
    ASSERT_TRUE(s.server->grant("buyer", "diamond", 100));
    ASSERT_TRUE(s.server->grant_mail("buyer", "gold", 7));
    const std::string mail = mails(buyer)[0]["id"].get<std::string>();
    // The stash item, the listings and the mail are prepared so that the requests below would be
    // valid if they carried a key.
    const std::string kept = s.deposit(buyer);
    const std::string on_sale = list(s.deposit(seller), 10);
    const std::string own = list(s.deposit(seller), 10);
    struct Case {
        std::string token, path, body;
    };
    const std::vector<Case> cases = {
        {buyer, "/v1/account/deposit", json{{"type", "sword"}, {"stats", {{"level", 2}}}, {"qty", 1}}.dump()},
        {buyer, "/v1/account/withdraw", json{{"item_uid", kept}}.dump()},
        {buyer, "/v1/market/list", json{{"item_uid", kept}, {"unit_price", 10}}.dump()},
        {seller, "/v1/market/cancel", json{{"listing_id", own}}.dump()},
        {buyer, "/v1/market/buy", json{{"listing_id", on_sale}}.dump()},
        {buyer, "/v1/redeem", json{{"code", "FREE-1"}}.dump()},
        {buyer, "/v1/mailbox/" + mail + "/claim", "{}"},
    };
    // The weights pack several counts into one number: an item in the stash adds 1000000, an
    // unclaimed mail 10000 and a listing on sale 100. Diamonds and code claims are added as they
    // are.
    auto state = [&] {
        return s.server->count("SELECT (SELECT COUNT(*) FROM items WHERE place='stash') * 1000000 + "
                               "(SELECT COUNT(*) FROM mails WHERE claimed=0) * 10000 + "
                               "(SELECT COUNT(*) FROM listings WHERE state='ON_SALE') * 100 + "
                               "(SELECT COUNT(*) FROM code_claims) + (SELECT SUM(diamond) FROM accounts)");
    };
    const int64_t before = state();
    for (const Case& c : cases) {
        const auto a = s.over_http("POST", c.path, c.token, c.body);
        EXPECT_EQ(a.status, 400) << c.path;
        EXPECT_EQ(a.error(), "missing_idempotency_key") << c.path;
    }
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(s.over_http("GET", "/v1/account/me", buyer).ok()) << "a read needs none";
    EXPECT_EQ(s.over_http("POST", "/v1/account/deposit", "", cases[0].body).error(), "unauthorized")
        << "a stranger learns nothing of the rules";
}

/// Stats the game itself makes for an item: the roller's, then forging, as a player would.
json game_made(const std::string& type, int64_t level, int rune_stones, bool gem) {
    eng::Dict stats = game::item_db::gen_item_stats(type, level, level);
    for (int i = 0; i < rune_stones; ++i) game::forge_system::use_rune_stone(stats);
    if (gem) {
        // A socket stone can miss, so it gets up to three tries, and the loop ends early when the
        // item is destroyed or has a free socket.
        for (int i = 0; i < 3 && game::forge_system::free_sockets(stats) == 0; ++i)
            if (eng::flag(game::forge_system::use_socket_stone(stats), "destroyed")) break;
        // Without a free socket the gem is left out, so a request for a gem may return an item
        // without one.
        if (game::forge_system::free_sockets(stats) > 0) game::forge_system::use_rainbow_gem(stats);
    }
    // Printing with the engine and parsing again gives the numbers as the game would write them,
    // not as they lie in memory.
    return json::parse(eng::json::print(eng::Var(stats)));
}

TEST_F(GameServerTest, ADepositIsAnItemTheGameCouldHaveMade) {
    s.serve();
    eng::random::seed(70);
    // Every tradable type the roller makes, at levels below, at and above the ladder's bend,
    // plain and forged: all of them are taken.
    std::string owner = s.login("roller0");
    int taken = 0, accounts = 0;
    for (const auto& [id, entry] : game::item_db::load_equip_config()) {
        const std::string type = id.as_text();
        const std::string slot = game::item_db::get_equip_slot(type);
        // Consumables, pet items and eggs cannot be traded, and the server refuses them, so they
        // are left out of the loop.
        if (slot == game::item_db::SLOT_CONSUME || type.starts_with("pet_") || type.ends_with("_egg")) continue;
        for (const auto& [level, runes, gem] : std::vector<std::tuple<int64_t, int, bool>>{
                 {1, 0, false}, {17, 6, true}, {30, 0, false}, {35, 12, true}, {80, 3, false}}) {
            // Moves to a new account before the stash is full. With a limit of 100 the switch
            // comes at 99, 199 and so on: the first account holds 99 items and the later ones up
            // to 100.
            if (taken % game_server::STASH_LIMIT == game_server::STASH_LIMIT - 1)
                owner = s.login("roller" + std::to_string(++accounts));
            const json stats = game_made(type, level, runes, gem);
            const auto a = s.over_http("POST", "/v1/account/deposit", owner,
                                       json{{"type", type}, {"stats", stats}, {"qty", 1}}.dump(), s.next_key());
            ASSERT_TRUE(a.ok()) << type << " lv " << level << " +" << runes << ": " << a.raw << "\n" << stats.dump();
            ++taken;
        }
    }
    // Guards against a catalogue that loads empty or a filter that skips too much, in which case
    // the loop would pass without testing anything.
    EXPECT_GT(taken, 800);

    // What no roll or forging gives is refused, and none of it reaches the stash or the market.
    const json sword = game_made("sword", 10, 0, false);
    // merge_patch replaces the named fields, adds new ones and deletes a field whose patch value
    // is null. The gem case uses that to take the sockets away.
    auto with = [&](json base, const json& patch) {
        base.merge_patch(patch);
        return base;
    };
    // Four rune stones leave steps in enh_log. The patched copy below changes the attack recorded
    // before the first of them, while the attack the item shows stays one the game could have
    // made.
    const json forged = game_made("sword", 10, 4, false);
    json inflated_log = forged;
    inflated_log["enh_log"][0]["before"] = 99999999;
    struct Case {
        const char* what;
        std::string type;
        json stats;
        int64_t qty;
        std::string error;
    };
    // The cases start from items the game made, so the change named in each is the reason for its
    // refusal. The second takes the levelled attack times 1.3, rounds up and adds 2, which puts it
    // just above the best roll.
    const std::vector<Case> cases = {
        {"an iron sword of attack 99999999", "sword", with(sword, {{"attack", 99999999}}), 1, "stat_out_of_range"},
        {"an attack a little above the best roll", "sword",
         with(sword, {{"attack", std::ceil(1.3 * game::item_db::leveled_stat_for("sword", "attack", 8, 1.6, 10)) + 2}}),
         1, "stat_out_of_range"},
        {"a negative attack", "sword", with(sword, {{"attack", -40}}), 1, "stat_out_of_range"},
        {"a stat the sword never has", "sword", with(sword, {{"defense", 5}}), 1, "bad_stats"},
        {"a stat nothing in the game knows", "sword", with(sword, {{"gold_per_hit", 1}}), 1, "bad_stats"},
        {"level 0", "sword", with(sword, {{"level", 0}}), 1, "bad_stats"},
        {"level beyond any table", "sword", with(sword, {{"level", 5000}}), 1, "bad_stats"},
        {"another type in its stats", "sword", with(sword, {{"type", "bow"}}), 1, "bad_stats"},
        {"an enhancement without its steps", "sword", with(sword, {{"enh", 9}}), 1, "bad_stats"},
        {"boosts beyond its steps", "sword", with(forged, {{"attack", forged["attack"].get<double>() * 3}}), 1,
         "stat_out_of_range"},
        {"a step that would put back an attack of 99999999", "sword", inflated_log, 1, "stat_out_of_range"},
        {"a forge skill no step taught", "sword", with(sword, {{"fskills", {"meteor"}}}), 1, "bad_stats"},
        {"an element amplification without an affix or gem", "sword", with(sword, {{"elem_amp_fire", 0.5}}), 1,
         "stat_out_of_range"},
        {"an affix beyond the roller's", "sword",
         with(sword, {{"affixes", {{{"key", "elem_amp_fire"}, {"value", 3.0}}}}, {"elem_amp_fire", 3.0}}), 1,
         "stat_out_of_range"},
        {"a gem without a socket", "sword",
         with(sword, {{"sockets", nullptr}, {"gems", {{{"key", "elem_amp_fire"}, {"value", 0.1}}}}, {"elem_amp_fire", 0.1}}),
         1, "bad_stats"},
        {"two swords in one", "sword", sword, 2, "bad_qty"},
    };
    const int64_t stash = s.server->count("SELECT COUNT(*) FROM items");
    for (const Case& c : cases) {
        const auto a = s.over_http("POST", "/v1/account/deposit", buyer,
                                   json{{"type", c.type}, {"stats", c.stats}, {"qty", c.qty}}.dump(), s.next_key());
        EXPECT_EQ(a.status, 400) << c.what;
        EXPECT_EQ(a.error(), c.error) << c.what << ": " << c.stats.dump();
    }
    EXPECT_EQ(s.server->count("SELECT COUNT(*) FROM items"), stash);
    // Arrows stack: a quiver of them is one deposit.
    const auto quiver = s.over_http("POST", "/v1/account/deposit", buyer,
                                    json{{"type", "arrows"}, {"stats", game_made("arrows", 5, 0, false)}, {"qty", 50}}.dump(),
                                    s.next_key());
    EXPECT_TRUE(quiver.ok()) << quiver.raw;
}

TEST(GameServerCatalogue, AScrambledCatalogueIsReadWithTheGamesOwnLoader) {
    const std::string root = eng::paths::make_temp_dir("scrambled_data_");
    std::filesystem::create_directories(root + "/data");
    for (const char* file : {"equipment.json", "equipment_sets.json"}) {
        // The two catalogue files are read from the source tree, scrambled and written under the
        // same names to a temporary root, with no plain copy beside them.
        const auto plain = eng::files::read_file(std::string(GAME_SOURCE_ROOT) + "/data/" + file);
        ASSERT_TRUE(plain);
        ASSERT_TRUE(eng::files::write_atomic(root + "/data/" + file, game::DataLoader::scramble(*plain)));
    }
    // The root is changed first, then the loader's cache and the item tables are dropped, so the
    // next lookup reads the scrambled files.
    eng::paths::set_data_root(root);
    game::DataLoader::clear_cache_for_tests();
    game::item_db::reset();
    {
        LocalGameServer s;
        ASSERT_TRUE(s.server->ok()) << s.server->error();
        s.serve();
        const std::string token = s.login("scrambled");
        const json sword = game_made("sword", 20, 2, false);
        EXPECT_TRUE(s.over_http("POST", "/v1/account/deposit", token,
                                json{{"type", "sword"}, {"stats", sword}, {"qty", 1}}.dump(), s.next_key())
                        .ok());
        // The honest sword was taken and this one is refused for its range, so the server must
        // have read the scrambled tables: without them it would know neither the type nor its
        // limits.
        json forged = sword;
        forged["attack"] = 99999999;
        EXPECT_EQ(s.over_http("POST", "/v1/account/deposit", token,
                              json{{"type", "sword"}, {"stats", forged}, {"qty", 1}}.dump(), s.next_key())
                      .error(),
                  "stat_out_of_range");
    }
    // These settings are shared by the whole process, so the tests that follow depend on their
    // being restored.
    eng::paths::set_data_root("");
    game::DataLoader::clear_cache_for_tests();
    game::item_db::reset();
    std::filesystem::remove_all(root);
}

TEST_F(GameServerTest, GrantsGoOnlyToAccountsThatExist) {
    s.serve();
    struct Grant {
        const char* what;
        std::function<game_server::AdminResult(bool create)> run;
    };
    const std::vector<Grant> grants = {
        {"grant", [&](bool c) { return s.server->grant("typo-id", "diamond", 5, c); }},
        {"grant-mail", [&](bool c) { return s.server->grant_mail("typo-id", "gold", 5, c); }},
        {"grant-item", [&](bool c) { return s.server->grant_item("typo-id", "sword", 3, 1, c); }},
    };
    // The first loop must finish before the second starts: the first grant with create makes
    // typo-id, and after that a grant without it would succeed as well.
    for (const Grant& g : grants) {
        EXPECT_FALSE(g.run(false)) << g.what;
        EXPECT_FALSE(s.server->has_account("typo-id")) << g.what << " made no account";
    }
    for (const Grant& g : grants) EXPECT_TRUE(g.run(true)) << g.what;
    EXPECT_TRUE(s.server->grant("buyer", "gold", 5)) << "an account that exists";
}

// An account left without a key, by a reset or by a grant that made it, is taken only with
// the claim code the administrator handed out, once; until then its holdings stay put.
TEST_F(GameServerTest, AResetOrCreatedAccountIsClaimedOnlyWithItsCodeOnce) {
    s.serve();
    EXPECT_FALSE(s.server->reset_key("nobody"));
    EXPECT_TRUE(s.over_http("GET", "/v1/account/me", seller).ok());
    ASSERT_TRUE(s.server->grant("seller", "diamond", 40));
    const game_server::AdminResult reset = s.server->reset_key("seller");
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset.claim_code.rfind("CLAIM-", 0), 0u);
    EXPECT_EQ(s.over_http("GET", "/v1/account/me", seller).error(), "invalid_token") << "the old sessions end";
    const game_server::AdminResult made = s.server->grant("newcomer", "diamond", 5, true);
    ASSERT_TRUE(made);
    EXPECT_EQ(made.claim_code.size(), reset.claim_code.size());
    EXPECT_TRUE(s.server->grant("newcomer", "gold", 5, true).claim_code.empty()) << "the account was there";
    // The code is stored as a digest only.
    EXPECT_EQ(s.server->count("SELECT COUNT(*) FROM accounts WHERE claim_hash LIKE '%" + reset.claim_code + "%'"), 0);

    std::string lower = reset.claim_code;
    for (char& c : lower) c = char(std::tolower(c));
    struct Attempt {
        const char* what;
        std::string id, key, claim;
        int status;
        const char* error;
    };
    // The rows run in order on two accounts. The seller's refusals come first to show that a wrong
    // guess does not use up the code; the code then works once, and sending it again gives
    // unauthorized because the account has a key by then.
    const std::vector<Attempt> attempts = {
        {"the open id alone", "seller", "", "", 401, "claim_required"},
        {"the key before the reset", "seller", seller_key, "", 401, "claim_required"},
        {"a wrong code", "seller", "", "CLAIM-0000-0000-0000-0000", 401, "claim_refused"},
        {"the other account's code", "seller", "", made.claim_code, 401, "claim_refused"},
        {"the created account with nothing", "newcomer", "", "", 401, "claim_required"},
        {"its code as typed, any case, with spaces", "seller", "", "  " + lower + " ", 200, ""},
        {"the code once more", "seller", "", reset.claim_code, 401, "unauthorized"},
        {"the created account with its code", "newcomer", "", made.claim_code, 200, ""},
    };
    std::map<std::string, std::string> keys;
    for (const Attempt& a : attempts) {
        json body{{"openid", a.id}, {"nickname", ""}, {"level", 1}};
        if (!a.key.empty()) body["key"] = a.key;
        if (!a.claim.empty()) body["claim"] = a.claim;
        const auto r = s.over_http("POST", "/v1/auth/login", "", body.dump());
        EXPECT_EQ(r.status, a.status) << a.what;
        EXPECT_EQ(r.error(), a.error) << a.what;
        if (r.ok()) {
            keys[a.id] = r.body.value("key", std::string());
            EXPECT_EQ(keys[a.id].size(), 32u) << a.what;
            // The grants made before the claim are 40 diamonds for the seller and 5 for the
            // newcomer, whose 5 gold do not count here.
            EXPECT_EQ(s.over_http("GET", "/v1/account/me", r.body.value("token", std::string()))
                          .body["account"]
                          .value("diamond", int64_t(-1)),
                      a.id == "seller" ? 40 : 5)
                << a.what << ": the holdings wait for their player";
        }
    }
    // From now on the new key opens the account, and only it.
    for (const auto& [key, opens] :
         std::vector<std::pair<std::string, bool>>{{seller_key, false}, {"", false}, {keys["seller"], true}}) {
        const auto again = s.over_http("POST", "/v1/auth/login", "", json{{"openid", "seller"}, {"key", key}}.dump());
        EXPECT_EQ(again.status, opens ? 200 : 401) << key;
    }
}

// ---- over HTTP, many at once ----

TEST_F(GameServerTest, ConcurrentBuyersKeysAndTokensSettleOnce) {
    const std::string base = s.serve();
    ASSERT_GT(s.port, 0);
    const std::string listing = list(s.deposit(seller), 40);
    std::vector<std::string> buyers;
    // Each buyer can afford the listing at 40 out of 50, so the race alone decides who gets it.
    for (int i = 0; i < 32; ++i) {
        buyers.push_back(s.login("b" + std::to_string(i)));
        ASSERT_TRUE(s.server->grant("b" + std::to_string(i), "diamond", 50));
    }
    // Makes its own client on each call, so no connection is shared between threads. A call
    // without an answer returns 0, which cannot be taken for a success.
    auto post = [&](const std::string& token, const std::string& path, const std::string& body,
                    const std::string& key) {
        httplib::Client c("127.0.0.1", s.port);
        c.set_read_timeout(10, 0);
        httplib::Headers h{{"Authorization", "Bearer " + token}};
        if (!key.empty()) h.emplace("Idempotency-Key", key);
        auto r = c.Post(path.c_str(), h, body, "application/json");
        return r ? r->status : 0;
    };
    // Starts n threads, waits for them and returns how many got a 200. The counter is atomic
    // because the threads add to it together.
    auto storm = [&](int n, auto&& one) {
        std::atomic<int> ok{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i) threads.emplace_back([&, i] { ok += one(i) == 200; });
        for (auto& t : threads) t.join();
        return ok.load();
    };

    // 32 buyers, one listing: one purchase.
    EXPECT_EQ(storm(32,
                    [&](int i) {
                        return post(buyers[i], "/v1/market/buy", json{{"listing_id", listing}}.dump(),
                                    "buy-" + std::to_string(i));
                    }),
              1);
    EXPECT_EQ(s.server->count("SELECT COUNT(*) FROM mails WHERE reason='PURCHASE'"), 1);
    // One payment of 40 leaves 32 x 50 - 40 = 1560 in the accounts. The seller's 40 are not in
    // this sum, because they lie unclaimed in a mail.
    EXPECT_EQ(s.server->count("SELECT SUM(diamond) FROM accounts"), 32 * 50 - 40);

    // One key twenty times at once: every answer is the one settlement.
    const std::string body = json{{"type", "bow"}, {"stats", json::object()}, {"qty", 1}}.dump();
    // The requests that lose the race get the stored reply with status 200, so twenty successes
    // still mean one bow.
    EXPECT_EQ(storm(20, [&](int) { return post(buyers[0], "/v1/account/deposit", body, "deposit-b0-3-9"); }), 20);
    EXPECT_EQ(s.server->count("SELECT COUNT(*) FROM items WHERE type='bow'"), 1);

    // Two tokens of one account spend the same 50 diamonds on eight 20-diamond listings.
    std::vector<std::string> cheap;
    for (int i = 0; i < 8; ++i) cheap.push_back(list(s.deposit(seller), 20 + 0 * i));
    std::string key;
    const std::string a = s.login("spender", &key);
    std::string again = key;
    // The second login uses the key from the first, giving the account two valid tokens at the
    // same time.
    const std::string b = s.login("spender", &again);
    ASSERT_TRUE(s.server->grant("spender", "diamond", 50));
    const int bought = storm(8, [&](int i) {
        // Odd numbers spend with one token and even ones with the other, each with a key of its
        // own, so these are eight separate purchases.
        return post(i % 2 ? a : b, "/v1/market/buy", json{{"listing_id", cheap[size_t(i)]}}.dump(),
                    "spend-" + std::to_string(i));
    });
    // 50 diamonds pay for two listings at 20 and leave 10; a third would need 60.
    EXPECT_EQ(bought, 2);
    EXPECT_EQ(diamonds(a), 10);
    EXPECT_EQ(s.server->count("SELECT MIN(diamond) FROM accounts"), 0);
    // Every item is in one place, and no item was lost or doubled.
    EXPECT_EQ(s.server->count("SELECT COUNT(*) FROM items WHERE place='mail'"),
              s.server->count("SELECT COUNT(*) FROM mails WHERE kind='ITEM' AND claimed=0"));
    (void)base;
}

TEST(GameServerKill, AKillMidStormLeavesAWholeDatabaseThatAnswersReplaysAsBefore) {
    LocalGameServer s;
    const std::string seller = s.login("seller");
    std::vector<std::string> listings;
    // The list first holds item uids; the loop below replaces each with the id of its listing.
    for (int i = 0; i < 10; ++i) listings.push_back(s.deposit(seller));
    for (auto& uid : listings) {
        uid = s.call("POST", "/v1/market/list", seller, json{{"item_uid", uid}, {"unit_price", 5}}.dump())
                  .body.value("listing_id", std::string());
    }
    std::vector<std::string> tokens;
    for (int i = 0; i < 8; ++i) {
        tokens.push_back(s.login("k" + std::to_string(i)));
        s.server->grant("k" + std::to_string(i), "diamond", 1000);
    }
    // Closed before the fork, because an open SQLite connection must not be carried into a child
    // process.
    s.server.reset();

    int pipe_fd[2];
    ASSERT_EQ(::pipe(pipe_fd), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child opens the database itself, reports its port through the pipe and then sleeps
        // in an endless loop, so it never returns into the test runner and ends with the kill.
        s.open();
        game_server::HttpFront front(*s.server);
        const int port = front.start(0);
        (void)!::write(pipe_fd[1], &port, sizeof port);
        for (;;) ::pause();
    }
    int port = 0;
    ASSERT_EQ(::read(pipe_fd[0], &port, sizeof port), ssize_t(sizeof port));
    ASSERT_GT(port, 0);

    // Buyers and depositors hammer the server; the server dies under them.
    std::mutex mutex;
    // Holds replies that arrived. A request cut off by the kill may or may not have been
    // committed, so nothing is expected of it.
    std::vector<std::tuple<std::string, std::string, std::string, std::string>> answered;  // token, path, key, reply
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            httplib::Client c("127.0.0.1", port);
            c.set_read_timeout(5, 0);
            for (int i = 0; i < 200 && !stop; ++i) {
                const bool buy = i % 2 == 0;
                const std::string path = buy ? "/v1/market/buy" : "/v1/account/deposit";
                // i / 2 % 10 walks through the ten listings: 0 gives the first, 18 the last and 20
                // the first again. The eight threads use the same order, so they compete for the
                // same listings.
                const std::string body = buy ? json{{"listing_id", listings[size_t(i / 2 % 10)]}}.dump()
                                             : json{{"type", "sword"}, {"stats", json::object()}}.dump();
                const std::string key = "storm-" + std::to_string(t) + "-" + std::to_string(i);
                auto r = c.Post(path.c_str(), {{"Authorization", "Bearer " + tokens[size_t(t)]}, {"Idempotency-Key", key}},
                                body, "application/json");
                if (!r) break;
                // Refusals are not stored under their key and could come out differently after the
                // restart, so they are not kept for comparison.
                if (r->status == 200) {
                    std::lock_guard lock(mutex);
                    // Path and body are joined with a line feed and split at the first one later,
                    // which works because the path has none.
                    answered.emplace_back(tokens[size_t(t)], path + "\n" + body, key, r->body);
                }
            }
        });
    }
    // Killed in full flight: once a few calls have been answered (bounded at 5 s).
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard lock(mutex);
            if (answered.size() >= 20) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    stop = true;
    for (auto& t : threads) t.join();
    ASSERT_FALSE(answered.empty());

    s.open();
    // The file is as the kill left it, so opening it includes SQLite's own recovery.
    EXPECT_EQ(s.server->integrity_check(), "ok");
    for (const auto& [token, request, key, reply] : answered) {
        const auto nl = request.find('\n');
        // A 200 seen by a client promises that the change was stored first. Each such request is
        // sent again with its key and must get the same text, from a new server on the same file.
        const auto again = s.call("POST", request.substr(0, nl), token, request.substr(nl + 1), key);
        EXPECT_EQ(again.raw, reply) << key;
    }
    EXPECT_LE(s.server->count("SELECT COUNT(*) FROM listings WHERE state='SOLD'"), 10);
    // A purchase writes its mail and marks the listing sold together; unequal counts would mean
    // that half of it survived.
    EXPECT_EQ(s.server->count("SELECT COUNT(*) FROM mails WHERE reason='PURCHASE'"),
              s.server->count("SELECT COUNT(*) FROM listings WHERE state='SOLD'"));
    // Eight players began with 1000, and a sold listing takes 5 from them: with ten sold the sum
    // is 7950. The seller's share is still in unclaimed mails.
    EXPECT_EQ(s.server->count("SELECT SUM(diamond) FROM accounts"),
              8 * 1000 - 5 * s.server->count("SELECT COUNT(*) FROM listings WHERE state='SOLD'"));
}

}  // namespace
