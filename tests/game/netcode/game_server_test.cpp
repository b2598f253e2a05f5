// The local game server (tools/game_server) on its own: the trading house's whole road
// from deposit to claimed proceeds, the refusals of each rule, replays by idempotency
// key, account keys and token expiry, bad input that changes nothing, and the
// transactions under concurrent buyers and a kill -9.

#include <gtest/gtest.h>

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/local_game_server.h"

namespace {

using nlohmann::json;
using test_support::LocalGameServer;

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
        return s.server->count("SELECT COUNT(*) FROM items WHERE uid='" + uid + "'");
    }
};

TEST_F(GameServerTest, AnItemTravelsFromSellerToBuyerAndTheDiamondsBack) {
    const std::string uid = s.deposit(seller, "sword", 5);
    ASSERT_FALSE(uid.empty());
    const auto bounds = s.call("GET", "/v1/market/bounds?item_uid=" + uid, seller);
    EXPECT_EQ(bounds.body["min"], 5);
    EXPECT_EQ(bounds.body["max"], 500);
    const std::string listing = list(uid, 30);
    ASSERT_FALSE(listing.empty());
    EXPECT_EQ(s.call("GET", "/v1/account/inventory", seller).body["items"].size(), 0u);
    const json on_sale = s.call("GET", "/v1/market/listings?limit=100&type=sword", buyer).body["listings"];
    ASSERT_EQ(on_sale.size(), 1u);
    EXPECT_EQ(on_sale[0]["unit_price"], 30);
    EXPECT_EQ(json::parse(on_sale[0]["stats_json"].get<std::string>())["level"], 5);

    ASSERT_TRUE(s.server->grant("buyer", "diamond", 100));
    const auto bought = s.call("POST", "/v1/market/buy", buyer, json{{"listing_id", listing}}.dump());
    ASSERT_TRUE(bought.ok()) << bought.raw;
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
    EXPECT_EQ(s.call("POST", "/v1/mailbox/" + proceeds[0]["id"].get<std::string>() + "/claim", seller, "{}").error(),
              "mail_not_found");
    EXPECT_EQ(places(uid), 1);
}

TEST_F(GameServerTest, ACancelledListingComesBackByMail) {
    const std::string uid = s.deposit(seller);
    const std::string listing = list(uid, 10);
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
    const std::string uid = s.deposit(seller, "sword", 2);
    const std::string listing = list(uid, 10);
    for (int i = 0; i < 9; ++i) ASSERT_FALSE(list(s.deposit(seller), 20).empty());
    const std::string spare = s.deposit(seller);
    struct Case {
        const char* what;
        std::string token, target, body, error;
    };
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
    for (int i = 0; i < game_server::STASH_LIMIT; ++i) ASSERT_FALSE(s.deposit(buyer).empty()) << i;
    EXPECT_EQ(s.call("POST", "/v1/account/deposit", buyer, json{{"type", "sword"}, {"stats", json::object()}}.dump())
                  .error(),
              "inventory_full");
}

TEST_F(GameServerTest, OldListingsExpireHomeAndClosedHoursStopTheMarket) {
    const std::string uid = s.deposit(seller);
    const std::string listing = list(uid, 10);
    s.clock = s.clock + game_server::LISTING_SECONDS + 1;
    ASSERT_TRUE(s.server->grant("buyer", "diamond", 100));
    buyer = s.login("buyer2");
    ASSERT_TRUE(s.server->grant("buyer2", "diamond", 100));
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
        hours.clock = double(int64_t(hours.clock.load()) / 86400 * 86400 + hour * 3600);
        EXPECT_EQ(hours.call("GET", "/health").body["market_open"], open) << hour;
        const auto a = hours.call("POST", "/v1/market/list", t, json{{"item_uid", item}, {"unit_price", 0}}.dump());
        EXPECT_EQ(a.error(), open ? "bad_price" : "market_closed") << hour;
    }
}

TEST_F(GameServerTest, AKeyActsOnceAndAKeyReusedForOtherContentIsRefused) {
    const std::string body = json{{"type", "sword"}, {"stats", {{"level", 3}}}, {"qty", 1}}.dump();
    const auto first = s.call("POST", "/v1/account/deposit", buyer, body, "deposit-buyer-0-1");
    const auto again = s.call("POST", "/v1/account/deposit", buyer, body, "deposit-buyer-0-1");
    EXPECT_EQ(again.raw, first.raw);
    // 3 and 3.0 are one JSON number: a body read back from a journal is the same content.
    const auto reread = s.call("POST", "/v1/account/deposit", buyer,
                               R"({"qty": 1.0, "stats": {"level": 3.0}, "type": "sword"})", "deposit-buyer-0-1");
    EXPECT_EQ(reread.raw, first.raw);
    EXPECT_EQ(s.call("GET", "/v1/account/inventory", buyer).body["items"].size(), 1u);
    const auto other = s.call("POST", "/v1/account/deposit", buyer,
                              json{{"type", "bow"}, {"stats", json::object()}}.dump(), "deposit-buyer-0-1");
    EXPECT_EQ(other.status, 409);
    EXPECT_EQ(other.error(), "item_not_available");
    // A refusal is not recorded: the same key may succeed once the cause is gone.
    const std::string uid = s.deposit(seller);
    const std::string listing = list(uid, 10);
    const std::string buy = json{{"listing_id", listing}}.dump();
    EXPECT_EQ(s.call("POST", "/v1/market/buy", buyer, buy, "buy-k").error(), "insufficient_diamond");
    ASSERT_TRUE(s.server->grant("buyer", "diamond", 10));
    EXPECT_TRUE(s.call("POST", "/v1/market/buy", buyer, buy, "buy-k").ok());
    EXPECT_TRUE(s.call("POST", "/v1/market/buy", buyer, buy, "buy-k").ok());
    EXPECT_EQ(diamonds(buyer), 0);
}

TEST_F(GameServerTest, AnAccountOpensOnlyWithItsKeyAndTokensLastADay) {
    std::string key;
    const std::string first = s.login("keyed", &key);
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
    // An account an administrator made is claimed by its first log-in.
    ASSERT_TRUE(s.server->grant("granted", "diamond", 5));
    std::string granted_key;
    EXPECT_FALSE(s.login("granted", &granted_key).empty());
    EXPECT_EQ(granted_key.size(), 32u);
}

TEST_F(GameServerTest, BadInputIsRefusedWholeAndChangesNothing) {
    std::string deep = "{\"type\":\"sword\",\"stats\":";
    for (int i = 0; i < 40; ++i) deep += "{\"a\":";
    deep += "1" + std::string(40, '}') + "}";
    struct Case {
        std::string method, target, body;
        int status;
        std::string error;
    };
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
        const auto a = s.call(c.method, c.target, buyer, c.body, "k1");
        EXPECT_EQ(a.status, c.status) << c.target << " " << c.body.substr(0, 60);
        EXPECT_EQ(a.body, (json{{"ok", false}, {"error", c.error}})) << c.body.substr(0, 60);
    }
    EXPECT_EQ(tables(), before);
}

TEST_F(GameServerTest, ServerCodesMailTheirPrizeOncePerAccount) {
    ASSERT_TRUE(s.server->add_code("GIFT-100", "diamond", 100, "", 2, 0));
    ASSERT_TRUE(s.server->add_code("SWORDS", "", 0, "sword", 5, 0));
    ASSERT_TRUE(s.server->add_code("OLD-1", "gold", 5, "", 5, s.clock - 1));
    const std::string third = s.login("third");
    struct Case {
        std::string token, code, error;
    };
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

// ---- over HTTP, many at once ----

TEST_F(GameServerTest, ConcurrentBuyersKeysAndTokensSettleOnce) {
    const std::string base = s.serve();
    ASSERT_GT(s.port, 0);
    const std::string listing = list(s.deposit(seller), 40);
    std::vector<std::string> buyers;
    for (int i = 0; i < 32; ++i) {
        buyers.push_back(s.login("b" + std::to_string(i)));
        ASSERT_TRUE(s.server->grant("b" + std::to_string(i), "diamond", 50));
    }
    auto post = [&](const std::string& token, const std::string& path, const std::string& body,
                    const std::string& key) {
        httplib::Client c("127.0.0.1", s.port);
        c.set_read_timeout(10, 0);
        httplib::Headers h{{"Authorization", "Bearer " + token}};
        if (!key.empty()) h.emplace("Idempotency-Key", key);
        auto r = c.Post(path.c_str(), h, body, "application/json");
        return r ? r->status : 0;
    };
    auto storm = [&](int n, auto&& one) {
        std::atomic<int> ok{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i) threads.emplace_back([&, i] { ok += one(i) == 200; });
        for (auto& t : threads) t.join();
        return ok.load();
    };

    // 32 buyers, one listing: one purchase.
    EXPECT_EQ(storm(32, [&](int i) { return post(buyers[i], "/v1/market/buy", json{{"listing_id", listing}}.dump(), ""); }),
              1);
    EXPECT_EQ(s.server->count("SELECT COUNT(*) FROM mails WHERE reason='PURCHASE'"), 1);
    EXPECT_EQ(s.server->count("SELECT SUM(diamond) FROM accounts"), 32 * 50 - 40);

    // One key twenty times at once: every answer is the one settlement.
    const std::string body = json{{"type", "bow"}, {"stats", json::object()}, {"qty", 1}}.dump();
    EXPECT_EQ(storm(20, [&](int) { return post(buyers[0], "/v1/account/deposit", body, "deposit-b0-3-9"); }), 20);
    EXPECT_EQ(s.server->count("SELECT COUNT(*) FROM items WHERE type='bow'"), 1);

    // Two tokens of one account spend the same 50 diamonds on eight 20-diamond listings.
    std::vector<std::string> cheap;
    for (int i = 0; i < 8; ++i) cheap.push_back(list(s.deposit(seller), 20 + 0 * i));
    std::string key;
    const std::string a = s.login("spender", &key);
    std::string again = key;
    const std::string b = s.login("spender", &again);
    ASSERT_TRUE(s.server->grant("spender", "diamond", 50));
    const int bought = storm(8, [&](int i) {
        return post(i % 2 ? a : b, "/v1/market/buy", json{{"listing_id", cheap[size_t(i)]}}.dump(), "");
    });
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
    s.server.reset();

    int pipe_fd[2];
    ASSERT_EQ(::pipe(pipe_fd), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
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
                const std::string body = buy ? json{{"listing_id", listings[size_t(i / 2 % 10)]}}.dump()
                                             : json{{"type", "sword"}, {"stats", json::object()}}.dump();
                const std::string key = "storm-" + std::to_string(t) + "-" + std::to_string(i);
                auto r = c.Post(path.c_str(), {{"Authorization", "Bearer " + tokens[size_t(t)]}, {"Idempotency-Key", key}},
                                body, "application/json");
                if (!r) break;
                if (r->status == 200) {
                    std::lock_guard lock(mutex);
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
    EXPECT_EQ(s.server->integrity_check(), "ok");
    for (const auto& [token, request, key, reply] : answered) {
        const auto nl = request.find('\n');
        const auto again = s.call("POST", request.substr(0, nl), token, request.substr(nl + 1), key);
        EXPECT_EQ(again.raw, reply) << key;
    }
    EXPECT_LE(s.server->count("SELECT COUNT(*) FROM listings WHERE state='SOLD'"), 10);
    EXPECT_EQ(s.server->count("SELECT COUNT(*) FROM mails WHERE reason='PURCHASE'"),
              s.server->count("SELECT COUNT(*) FROM listings WHERE state='SOLD'"));
    EXPECT_EQ(s.server->count("SELECT SUM(diamond) FROM accounts"),
              8 * 1000 - 5 * s.server->count("SELECT COUNT(*) FROM listings WHERE state='SOLD'"));
}

}  // namespace
