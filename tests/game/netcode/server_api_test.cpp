// The game server's client against the local server started in-process on 127.0.0.1,
// and against a scripted server for the replies a real one should never send: every
// endpoint's success and refusal, one fresh log-in and one repeat for a rejected token,
// the idempotency key of each change, the account key and its way to the store account's
// other devices through the cloud save, the health check's TTL, the online flag, the
// local id file, the transport rule, and a server that never answers while frames keep
// stepping.

#include <gtest/gtest.h>

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/base/cloud_buffer.h"
#include "game/netcode/server_api.h"
#include "game/store_platform/cloud_save.h"
#include "game/store_platform/fake_store_plugin.h"
#include "game/store_platform/taptap_sdk.h"
#include "game/store_platform/time_capsule.h"
#include "support/await_reply.h"
#include "support/game_data_fixture.h"
#include "support/local_game_server.h"

namespace {

using game::ServerAPI;
using test_support::await_reply;

// Checks the game server's client by calling it and passing the returned futures, with a SceneTree
// to step, to await_reply. ServerClient works against a real in-process server, OddServer against
// a scripted one whose body and status the test sets, and SecondDevice against several runs that
// share one server and one cloud folder. A silent socket and a table of error texts cover the
// rest. The port is known only once a server is bound, so the fixtures start it before they set
// base_url, and a call that needs an account logs in by itself first.
class ServerClient : public GameDataTest {
protected:
    // Declared before the tree because members are destroyed in reverse order: the client in the
    // tree goes while the server object still exists.
    test_support::LocalGameServer local;
    eng::SceneTree tree;
    // Borrowed from the tree, which was handed the unique_ptr, so it is never deleted here and is
    // dead once the tree is.
    ServerAPI* api = nullptr;
    std::vector<bool> flips;

    void SetUp() override {
        GameDataTest::SetUp();
        const std::string base = local.serve();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with api
        // still null.
        ASSERT_GT(local.port, 0);
        api = tree.add_shared_node(std::make_unique<ServerAPI>());
        api->base_url = base;
        api->online_changed.connect([this](bool on) { flips.push_back(on); });
    }
    // The future is taken by value and moved on, so a call can be waited for once and its reply is
    // then an ordinary value.
    template <class T>
    T wait(eng::Future<T> f) {
        return await_reply(tree, std::move(f));
    }
    // An accepted reply gives empty text here, which is why the tests compare with "" to check for
    // success.
    static std::string error(const eng::Dict& r) { return eng::text(r, "error"); }
};

// One long run in which each part builds on the state the last one left: the seller's sword is
// bought, arrives by mail, is claimed into the inventory and is put up for sale again by its new
// owner. Steps can't be reordered freely, since a refusal often depends on what has or hasn't
// happened yet.
TEST_F(ServerClient, TheTradingHouseRoadWorksThroughTheClient) {
    // is_market_open reports what the last health check brought and asks nothing itself, so the
    // probe has to come first.
    EXPECT_TRUE(wait(api->probe()));
    EXPECT_TRUE(api->is_market_open());
    // A seller of our own on the server, and the player as the buyer.
    const std::string seller = local.login("seller");
    const std::string uid = local.deposit(seller, "sword", 4);
    local.call("POST", "/v1/market/list", seller, R"({"item_uid":")" + uid + R"(","unit_price":12})");

    eng::Dict me = wait(api->me());
    ASSERT_TRUE(eng::flag(me, "ok")) << error(me);
    EXPECT_EQ(eng::whole(eng::dict_of(me, "account"), "diamond"), 0);
    EXPECT_EQ(eng::whole(me, "_http"), 200);
    const eng::Array offers = eng::array_of(wait(api->listings("sword")), "listings");
    ASSERT_EQ(offers.size(), 1);
    const std::string listing = eng::text(offers[0].as_dict(), "id");
    EXPECT_EQ(error(wait(api->buy_listing(listing, "buy-x"))), "insufficient_diamond");
    // The listing asks 12 a unit and the balance began at 0, so the first purchase was refused for
    // money and the listing stayed on sale. With 20 granted, the next one goes through.
    ASSERT_TRUE(local.server->grant(api->open_id(), "diamond", 20));
    EXPECT_EQ(error(wait(api->buy_listing(listing, "buy-" + api->open_id() + "-" + listing))), "");
    // A new key makes this a new attempt and not a repeat of the purchase above, so the answer is
    // the state of the listing now.
    EXPECT_EQ(error(wait(api->buy_listing(listing, "buy-other"))), "listing_not_onsale");

    const eng::Array mails = eng::array_of(wait(api->mailbox()), "mails");
    ASSERT_EQ(mails.size(), 1);
    const eng::Dict mail = mails[0].as_dict();
    EXPECT_EQ(eng::text(mail, "reason"), "PURCHASE");
    EXPECT_EQ(error(wait(api->claim_mail(eng::text(mail, "id"), "claim-k"))), "");
    EXPECT_EQ(error(wait(api->claim_mail(eng::text(mail, "id"), "claim-k2"))), "mail_not_found");
    const eng::Array stash = eng::array_of(wait(api->inventory()), "items");
    ASSERT_EQ(stash.size(), 1);
    // The item keeps the uid that the seller's deposit gave it, through sale, mail and claim, so
    // the buyer can ask its price bounds and list it under the same one.
    const eng::Dict bounds = wait(api->bounds_by_item(uid));
    EXPECT_EQ(eng::whole(bounds, "min"), 4);
    EXPECT_EQ(eng::whole(bounds, "max"), 400);
    // 401 is one above the upper bound just read and is refused, which leaves the item unlisted;
    // 40 lies between 4 and 400, so the next call can list it.
    EXPECT_EQ(error(wait(api->list_item(uid, 401))), "bad_price");
    EXPECT_EQ(error(wait(api->list_item(uid, 40))), "");
    const eng::Array mine = eng::array_of(wait(api->my_listings(5)), "listings");
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(error(wait(api->cancel_listing(eng::text(mine[0].as_dict(), "id")))), "");

    const eng::Dict given = wait(api->deposit("bow", eng::Dict{{"level", 2}}, 1, "deposit-k"));
    EXPECT_EQ(eng::text(given, "type"), "bow");
    EXPECT_EQ(error(wait(api->deposit("potion", {}, 1))), "non_tradable_slot");
    const eng::Dict back = wait(api->withdraw(eng::text(given, "uid"), "withdraw-k"));
    EXPECT_EQ(eng::text(back, "type"), "bow");
    EXPECT_EQ(eng::text(wait(api->withdraw(eng::text(given, "uid"), "withdraw-k")), "type"), "bow")
        << "a repeated key returns the same item";
    // With no key given the client makes a fresh one, so this is a new withdrawal of an item that
    // has already left, where the call before it was a repeat.
    EXPECT_EQ(error(wait(api->withdraw(eng::text(given, "uid")))), "item_not_found");

    ASSERT_TRUE(local.server->add_code("WELCOME", "diamond", 5, "", 10, 0));
    // The code was added as WELCOME and is sent in lower case: the case of its letters makes no
    // difference.
    EXPECT_EQ(error(wait(api->redeem("welcome", "redeem-k"))), "");
    EXPECT_EQ(error(wait(api->redeem("welcome", "redeem-k2"))), "already_claimed_by_account");
    EXPECT_EQ(error(wait(api->redeem("x y"))), "invalid_code");
    ASSERT_TRUE(local.server->announce("a1", "公告", "red"));
    const eng::Dict news = wait(api->request("GET", "/v1/announcements"));
    EXPECT_EQ(eng::text(eng::array_of(news, "items")[0].as_dict(), "text"), "公告");
}

TEST_F(ServerClient, AnExpiredTokenMakesOneFreshLogInAndOneRepeat) {
    ASSERT_TRUE(eng::flag(wait(api->me()), "ok"));
    EXPECT_TRUE(api->is_online());
    // Read after the first call, so the number already includes the token made by that call's
    // log-in.
    const int64_t tokens = local.server->count("SELECT COUNT(*) FROM tokens");
    // Only the server's clock moves, by 25 hours of 3600 seconds. The client still holds its token
    // and finds out from the server's refusal.
    local.clock = local.clock + 25 * 3600.0;
    const eng::Dict r = wait(api->me());
    EXPECT_TRUE(eng::flag(r, "ok")) << error(r);
    // An equal count shows two things at once: the expired row is gone, and a single new one took
    // its place. A second needless log-in would make the count one higher.
    EXPECT_EQ(local.server->count("SELECT COUNT(*) FROM tokens"), tokens) << "the old token expired, one new one";
}

// A key lost is an account locked: when a log-in keeps its key in a file that was cut
// short (a write the system never finished, a full disk), the keys still readable stay.
TEST_F(ServerClient, ADamagedKeyFileKeepsTheKeysItStillHolds) {
    const std::string path = eng::paths::resolve(ServerAPI::ACCOUNT_KEY_PATH);
    // The text stops inside the value of other_c, with no closing quote or brace, so it can't be
    // parsed as a whole; the two pairs before the cut are complete.
    ASSERT_TRUE(eng::files::write_atomic(path, R"({"other_a": "key-a", "other_b": "key-b", "other_c": "ke)"));
    // This log-in adds its own new key to the same file, and that rewrite is the moment when the
    // older entries could be lost.
    ASSERT_TRUE(wait(api->ensure_login()));
    EXPECT_EQ(ServerAPI::account_key("other_a"), "key-a");
    EXPECT_EQ(ServerAPI::account_key("other_b"), "key-b");
    EXPECT_EQ(ServerAPI::account_key("other_c"), "") << "the cut entry is not made up";
    EXPECT_EQ(ServerAPI::account_key(api->open_id()).size(), 32u) << "and the new key beside them";
}

TEST_F(ServerClient, TheAccountKeyOpensTheAccountAndIsKeptForTheOwnerOnly) {
    ASSERT_TRUE(wait(api->ensure_login()));
    const std::string path = eng::paths::resolve(ServerAPI::ACCOUNT_KEY_PATH);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file-type bits of st_mode. What remains, 0600, is read and write for the
    // owner and nothing for the group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string key = ServerAPI::account_key(api->open_id());
    EXPECT_EQ(key.size(), 32u);
    // A fresh client of the same installation gets in with the kept key ...
    ServerAPI* again = tree.add_shared_node(std::make_unique<ServerAPI>());
    again->set_name("ServerAPI2");
    again->base_url = api->base_url;
    EXPECT_TRUE(wait(again->ensure_login()));
    // ... and one that knows the id but lost the key does not, and says why in the player's words.
    eng::files::remove(path);
    // The argument forces a new log-in although the one above left a token. The refusal also takes
    // that token away, so later calls can't go on with it.
    EXPECT_FALSE(wait(again->ensure_login(true)));
    EXPECT_FALSE(again->has_token());
    EXPECT_TRUE(again->key_refused());
    // me() has no token to use, so it tries to log in again and hands back the reason that log-in
    // failed in place of a reply of its own.
    EXPECT_EQ(error(wait(again->me())), "account_key_refused") << "a refused log-in inside a call";
    EXPECT_NE(ServerAPI::err_text("account_key_refused").find("TapTap 账号"), std::string::npos);
    // A server that is not there is still only a network error.
    local.stop();
    EXPECT_EQ(error(wait(again->me())), "network_error");
    // An unreachable server has said nothing about the key, so the earlier refusal is cleared and
    // the player isn't told that the account is locked.
    EXPECT_FALSE(again->key_refused());
}

TEST_F(ServerClient, TheLocalIdIsRandomMadeOnceAndKept) {
    const std::string id = api->open_id();
    // The prefix local_ has 6 characters and 32 hexadecimal digits follow. The search below starts
    // at index 6 so that it looks at the digits alone.
    ASSERT_EQ(id.size(), 6u + 32u);
    EXPECT_EQ(id.rfind("local_", 0), 0u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 6), std::string::npos);
    // This client is in no tree and has made no call, yet it gives the same id, so the id doesn't
    // depend on a log-in.
    ServerAPI other;
    EXPECT_EQ(other.open_id(), id);
    const std::string path = eng::paths::resolve(ServerAPI::LOCAL_ID_PATH);
    // Blanks and line ends around an id are trimmed, so the first text gives local_42. A file of
    // blanks alone counts as holding no id, and a new one is drawn.
    for (const auto& [text, kept] : std::vector<std::pair<std::string, bool>>{{"  local_42\n", true}, {"   ", false}}) {
        eng::files::write_atomic(path, text);
        ServerAPI third;
        if (kept) EXPECT_EQ(third.open_id(), "local_42");
        else EXPECT_NE(third.open_id(), id);
    }
}

TEST_F(ServerClient, PlainHttpGoesToTheLoopbackOnly) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"http://127.0.0.1:8787", true}, {"http://localhost:1", true},  {"http://[::1]:80", true},
        {"https://game.example", true},  {"http://game.example", false}, {"http://127.0.0.1@evil.example", false},
        {"http://10.0.0.1:8787", false}, {"ftp://127.0.0.1", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(ServerAPI::transport_allowed(url), allowed) << url;
    api->base_url = "http://game.example";
    // A base_url that the rule rejects reaches the caller as network_error, the code for an
    // unreachable server, so callers need no extra case for it.
    EXPECT_EQ(error(wait(api->request("GET", "/health"))), "network_error");
}

TEST_F(ServerClient, BadInputOnTheServerComesBackAsItsCode) {
    ASSERT_TRUE(wait(api->ensure_login()));
    // A mail id that would change the path is encoded into one segment.
    EXPECT_EQ(error(wait(api->claim_mail("../../account/withdraw"))), "mail_not_found");
    EXPECT_EQ(error(wait(api->authed_request("POST", "/v1/nowhere"))), "not_found");
    // The note alone makes the body more than 70,000 bytes. The refusal arrives with the server's
    // own code and its status in _http, and isn't turned into a network error.
    const eng::Dict big = wait(api->deposit("sword", eng::Dict{{"note", std::string(70000, 'x')}}, 1));
    EXPECT_EQ(error(big), "bad_request");
    EXPECT_EQ(eng::whole(big, "_http"), 400);
    EXPECT_TRUE(api->is_online()) << "a 4xx leaves the flag";
}

// ---- replies no real server sends ----------------------------------------------------------------

class OddServer : public GameDataTest {
protected:
    httplib::Server server;
    std::thread thread;
    // Atomic because the handler counts on the server's threads while the test reads on its own.
    std::atomic<int> health_calls{0}, logins{0}, calls{0};
    // body and status are the test's script for replies other than log-ins. Change them only
    // between calls, since the handler reads them on another thread without a lock.
    std::string body = R"({"ok": true})";
    int status = 200;
    // These hold the last request that wasn't a log-in, because the handler returns from a log-in
    // before it reaches them.
    std::string seen_body, seen_method;
    std::vector<std::string> seen_keys;  // the Idempotency-Key of each call but log-ins and health checks
    eng::SceneTree tree;
    ServerAPI* api = nullptr;

    void SetUp() override {
        GameDataTest::SetUp();
        // One handler serves each GET and POST path. Log-ins succeed whatever body and status say,
        // so a test can have calls refused for good while the client still gets new tokens.
        auto reply = [this](const httplib::Request& req, httplib::Response& res) {
            if (req.path == "/v1/auth/login") {
                // The counter is raised before it is read, so the tokens run t1, t2 and so on, and
                // a fresh log-in gets a different one from the last.
                res.set_content(R"({"ok": true, "token": "t)" + std::to_string(++logins) + "\"}", "application/json");
                return;
            }
            if (req.path == "/health") {
                ++health_calls;
            } else {
                ++calls;
                seen_keys.push_back(req.get_header_value("Idempotency-Key"));
            }
            seen_body = req.body;
            seen_method = req.method;
            res.status = status;
            res.set_content(body, "application/json");
        };
        server.Get(".*", reply);
        server.Post(".*", reply);
        // Binding comes before the thread starts, so the port is known here and can go into
        // base_url.
        const int port = server.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until the server is stopped, hence a thread of its own.
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        api = tree.add_shared_node(std::make_unique<ServerAPI>());
        api->base_url = "http://127.0.0.1:" + std::to_string(port);
    }
    void TearDown() override {
        // Stopping makes listen_after_bind return; a join before it would wait forever.
        server.stop();
        // The thread isn't joinable when SetUp never got as far as starting it, and joining it
        // then would throw. Left running and unjoined, its destructor would end the whole process.
        if (thread.joinable()) thread.join();
        GameDataTest::TearDown();
    }
    template <class T>
    T wait(eng::Future<T> f) {
        return await_reply(tree, std::move(f));
    }
};

TEST_F(OddServer, StatusAndShapeDecideTheReplyAndTheOnlineFlag) {
    struct Case {
        int status;
        std::string body, error;
        bool online_after;
    };
    // An object's own error code is passed on for a 503 as for a 404, while an array or an empty
    // body becomes bad_response. The online flag falls for the 503 and for unreadable replies; a
    // 404 leaves it up, since the server did answer properly.
    const std::vector<Case> cases = {
        {503, R"({"ok": false, "error": "market_not_open"})", "market_not_open", false},
        {200, "[1, 2]", "bad_response", false},
        {200, "", "bad_response", false},
        {204, "", "bad_response", false},
        {404, R"({"ok": false, "error": "listing_not_found"})", "listing_not_found", true},
    };
    for (const Case& c : cases) {
        body = R"({"ok": true, "market_open": true})";
        status = 200;
        // Each case has to start online with the market open, or a flag left down by the case
        // before would hide a change. The probe is forced because a recent health check would
        // otherwise be reused without asking.
        ASSERT_TRUE(wait(api->probe(true)));
        ASSERT_TRUE(api->is_market_open());
        body = c.body;
        status = c.status;
        const eng::Dict r = wait(api->request("GET", "/v1/x"));
        EXPECT_EQ(eng::text(r, "error"), c.error) << c.body;
        EXPECT_EQ(eng::whole(r, "_http"), c.status) << c.body;
        EXPECT_EQ(api->is_online(), c.online_after) << c.body;
        // The probe's "open" counts only while the client is online, so both flags are expected to
        // fall together.
        EXPECT_EQ(api->is_market_open(), c.online_after) << c.body;
    }
}

TEST_F(OddServer, AGetSendsNoBodyAndAnEmptyPostSendsAnEmptyObject) {
    // The fields passed with a GET are left out of the body; the next check sees an empty one.
    wait(api->request("GET", "/a", eng::Dict{{"x", 1}}));
    EXPECT_EQ(seen_method, "GET");
    EXPECT_EQ(seen_body, "");
    wait(api->request("POST", "/a"));
    EXPECT_EQ(seen_body, "{}");
}

TEST_F(OddServer, TheHealthCheckStandsForFiveSecondsUnlessForced) {
    // Time stands still for the next three probes: the first asks the server, the second is
    // answered from memory, and the forced third asks again, which makes two calls.
    eng::clock::set_fake_ticks_msec(100'000);
    std::vector<bool> flips;
    api->online_changed.connect([&](bool on) { flips.push_back(on); });
    EXPECT_TRUE(wait(api->probe()));
    EXPECT_TRUE(wait(api->probe()));
    EXPECT_EQ(health_calls, 1);
    EXPECT_TRUE(wait(api->probe(true)));
    EXPECT_EQ(health_calls, 2);
    // This is 5,001 ms after the forced check, one more than a result stands for, so the next
    // probe asks the server without being forced.
    eng::clock::set_fake_ticks_msec(105'001);
    body = R"({"ok": false})";
    EXPECT_FALSE(wait(api->probe()));
    EXPECT_EQ(health_calls, 3);
    // The client starts offline, so the first good probe is a change and the next two are not. The
    // failed one is the second change.
    EXPECT_EQ(flips, (std::vector<bool>{true, false})) << "a flip each time, never a repeat";
    // The fake clock belongs to the process and would reach later tests. The checks above are
    // EXPECTs, which carry on after a failure, so this line is still reached.
    eng::clock::use_real_clock();
}

TEST_F(OddServer, ARejectedRepeatIsTheAnswerWithoutAThirdTry) {
    body = R"({"ok": false, "error": "unauthorized"})";
    const eng::Dict r = wait(api->me());
    EXPECT_EQ(eng::text(r, "error"), "unauthorized");
    // The trace is log-in t1, call refused, log-in t2, call repeated and refused: two of each,
    // then the refusal is the answer. This server refuses each call, so a client that retried
    // until it was accepted would never finish.
    EXPECT_EQ(logins, 2);
    EXPECT_EQ(calls, 2);
}

TEST_F(OddServer, EveryChangeNamesItsAttemptAndTheRepeatAfterALogInNamesTheSame) {
    // invalid_token sends the client to a fresh log-in, as unauthorized does in the test above, so
    // each of the four calls below goes out twice and leaves two keys.
    body = R"({"ok": false, "error": "invalid_token"})";
    wait(api->list_item("it_1", 10));  // a change given no key: one is made for the attempt
    wait(api->list_item("it_1", 10));
    wait(api->buy_listing("ls_1", "buy-mine"));
    wait(api->me());
    // Four calls sent twice make 8 keys, in pairs: 0 and 1 for the first call, 2 and 3 for the
    // second, and so on. It is an ASSERT because the lines below index into the vector.
    ASSERT_EQ(seen_keys.size(), 8u);
    EXPECT_FALSE(seen_keys[0].empty());
    EXPECT_EQ(seen_keys[1], seen_keys[0]) << "the repeat after a fresh log-in is the same attempt";
    // Both calls have the same arguments, yet they are two separate wishes of the player; a key
    // made from the arguments alone would merge them into one.
    EXPECT_NE(seen_keys[2], seen_keys[0]) << "a new call is a new attempt";
    EXPECT_EQ(seen_keys[3], seen_keys[2]);
    EXPECT_EQ(seen_keys[4], "buy-mine");
    EXPECT_EQ(seen_keys[5], "buy-mine");
    // A header that wasn't sent reads as empty text on the server.
    EXPECT_EQ(seen_keys[6], "") << "a read names none";
}

TEST(ServerSilence, AServerThatNeverAnswersDoesNotStopTheFrames) {
    // A socket that takes connections and never says a word.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    // The port stays 0 from the empty braces above, which lets the system pick a free one;
    // getsockname reads it back for the URL.
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // accept is never called. The system completes connections into the queue of 8, so the client
    // connects and then waits for a reply that doesn't come.
    ASSERT_EQ(::listen(fd, 8), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    {
        // The inner scope ends before the socket is closed, so the tree has to drop a call that is
        // still unanswered, without a closed connection to help it.
        eng::SceneTree tree;
        ServerAPI* api = tree.add_shared_node(std::make_unique<ServerAPI>());
        api->base_url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
        auto reply = api->me();
        int frames = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until) {
            tree.step(1.0 / 60.0);
            ++frames;
        }
        EXPECT_FALSE(reply.ready());
        // The loop doesn't pace itself, and 1/60 is only the time each step is told has passed.
        // More than 30 steps in 300 ms means under 10 ms each on average, out of reach if a step
        // waited on the socket.
        EXPECT_GT(frames, 30) << "each frame returned while the call waited";
    }  // the tree goes, and the call with it
    ::close(fd);
}

TEST(ServerErrorTexts, CodesBecomeThePlayersTexts) {
    // Two market codes share one text, no error stays empty, and a code without a text comes back
    // as it is, so the player still sees something for it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"network_error", "网络异常，请稍后再试"}, {"mail_not_found", "该条记录已被领取"},
        {"item_not_in_mailbox", "领取箱里没有这件物品"}, {"market_closed", "交易行休业中"},
        {"market_not_open", "交易行休业中"}, {"", ""}, {"no_such_code", "no_such_code"},
        {"idempotency_key_reused", "这次操作与之前的请求冲突，请重新操作"}, {"stat_out_of_range", "物品属性超出正常范围，拍卖师不收"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(ServerAPI::err_text(code), text) << code;
    // An empty reply, or a failed one without a code, counts as network_error, so a failure never
    // yields empty text, which would read as success.
    EXPECT_EQ(ServerAPI::err_of({}), "network_error");
    EXPECT_EQ(ServerAPI::err_of(eng::Dict{{"ok", true}}), "");
    EXPECT_EQ(ServerAPI::err_of(eng::Dict{{"ok", false}}), "network_error");
    EXPECT_EQ(ServerAPI::err_of(eng::Dict{{"ok", false}, {"error", "bad_price"}}), "bad_price");
}

}  // namespace

// ---- the account key on another device of the same store account ---------------------------------

namespace {

using game::FakeStorePlugin;
using game::TapTapSDK;

/// One run of the game on a device: the fake store plug-in (its cloud folder shared by all
/// devices of the account), the store facade logged in, and the game server's client.
struct DeviceRun {
    // Held by pointer so that a run can be moved out of start() while the tree stays at its
    // address, and with it the nodes the raw pointers below refer to.
    std::unique_ptr<eng::SceneTree> tree = std::make_unique<eng::SceneTree>();
    FakeStorePlugin* plugin = nullptr;
    TapTapSDK* sdk = nullptr;
    ServerAPI* api = nullptr;

    void frames(int n = 6) {
        for (int i = 0; i < n; ++i) tree->step(1.0 / 60.0);
    }
    template <class T>
    T wait(eng::Future<T> f) {
        T value = await_reply(*tree, std::move(f));
        frames();  // the chest's upload, when the log-in started one
        return value;
    }
};

class SecondDevice : public GameDataTest {
protected:
    test_support::LocalGameServer local;
    std::string base, cloud_dir;
    std::vector<std::string> devices;

    // Makes what outlasts a run: the server, the cloud folder and three user folders. A device is
    // its folder, so starting twice with the same one means the same device started again.
    void SetUp() override {
        GameDataTest::SetUp();
        base = local.serve();
        cloud_dir = eng::paths::make_temp_dir("cloud_");
        for (int i = 0; i < 3; ++i) devices.push_back(eng::paths::make_temp_dir("device_"));
    }
    void TearDown() override {
        forget_run();
        // The platform override is global and would otherwise decide the path taken in later
        // tests.
        game::cloud_buffer::set_android_for_tests(std::nullopt);
        game::cloud_buffer::reset();
        for (const std::string& d : devices) std::filesystem::remove_all(d);
        std::filesystem::remove_all(cloud_dir);
        GameDataTest::TearDown();
    }
    // Clears what these modules keep in the process, as ending the game would. Without it the next
    // device would find the last one's chest in memory, and the test could pass with no cloud at
    // all.
    static void forget_run() {
        game::cloud_save::reset();
        game::cloud_buffer::clear_memory();
        game::time_capsule::reset(false);
    }
    // The order counts. Memory is cleared before the user folder changes, the plug-in is in the
    // tree before the facade that uses it, and the store log-in gets its frames before the client
    // is made, so that open_id gives the store account's id and not a local one.
    DeviceRun start(const std::string& device, const std::string& script_extra = "") {
        forget_run();
        eng::paths::set_user_dir(device);
        DeviceRun r;
        // script_extra has to begin with a comma, as in ",user=desk-open-id,cloud=error:500",
        // because it is joined straight to the cloud_dir entry.
        const auto script = game::parse_fake_store_script("cloud_dir=" + cloud_dir + script_extra);
        EXPECT_TRUE(script);
        r.plugin = r.tree->add_shared_node(std::make_unique<FakeStorePlugin>(*script));
        r.sdk = r.tree->add_shared_node(std::make_unique<TapTapSDK>());
        r.sdk->login();
        r.frames();
        r.api = r.tree->add_shared_node(std::make_unique<ServerAPI>());
        r.api->base_url = base;
        return r;
    }
};

}  // namespace

// Each round makes five runs in turn: device 0 creates the key, device 1 receives it, device 1
// claims a new one after the reset, device 0 picks that up, and device 2 fails without the cloud.
// Each run ends with its block, so no two are alive together.
TEST_F(SecondDevice, TheKeyReachesTheAccountsOtherDevicesWithTheCloudSave) {
    for (const bool android : {false, true}) {
        SCOPED_TRACE(android ? "phone" : "desktop");
        game::cloud_buffer::set_android_for_tests(android);
        // The second round reuses the same folders, so whatever the first left in them has to go.
        // The server isn't restarted, which is why the rounds differ in account id as well.
        for (const std::string& d : std::vector<std::string>{devices[0], devices[1], devices[2], cloud_dir}) {
            std::filesystem::remove_all(d);
            std::filesystem::create_directories(d);
        }
        eng::log::Capture log;
        // Each round its own store account.
        const std::string id = android ? "phone-open-id" : "desk-open-id";
        const std::string as = ",user=" + id;
        std::string first;
        {
            DeviceRun a = start(devices[0], as);
            ASSERT_EQ(a.api->open_id(), id);
            // A sword goes into the chest before the log-in, so that later checks can show the key
            // travelling beside the items without replacing them.
            game::time_capsule::put("sword", eng::Dict{{"level", 3}}, 1);
            game::time_capsule::save_and_sync(a.tree.get());
            ASSERT_TRUE(a.wait(a.api->ensure_login()));
            first = ServerAPI::account_key(id);
            ASSERT_EQ(first.size(), 32u);
            if (!android) {
                struct stat st {};
                ASSERT_EQ(::stat(eng::paths::resolve(game::time_capsule::DEFAULT_PATH).c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0600u) << "the chest's file carries a key: the owner's only";
            }
        }
        {
            // A second device, or this one after a reinstall: nothing local, the chest comes down.
            DeviceRun b = start(devices[1], as);
            // Checked before the log-in, so the equality below can't come from a key this device
            // already had.
            EXPECT_TRUE(ServerAPI::account_key(id).empty());
            ASSERT_TRUE(b.wait(b.api->ensure_login()));
            EXPECT_TRUE(eng::flag(b.wait(b.api->me()), "ok"));
            EXPECT_EQ(ServerAPI::account_key(id), first) << "kept on this device from now on";
            // Wherever the chest's record lands on this device, it is the owner's only.
            const std::string landed = android ? "user://_cloud_up_yexun_capsule.json" : std::string(game::time_capsule::DEFAULT_PATH);
            // In the phone setting the record passes through this file on its way up, so an upload
            // is made first to have the file written.
            if (android) game::cloud_save::upload_capsule(b.tree.get());
            struct stat st {};
            ASSERT_EQ(::stat(eng::paths::resolve(landed).c_str(), &st), 0) << landed;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << landed;
        }
        // An administrator resets the key; the device whose player types the claim code is given
        // a new one, and the cloud carries it to the others, whose own kept key the server now refuses.
        const game_server::AdminResult reset = local.server->reset_key(id);
        ASSERT_TRUE(reset);
        std::string second;
        {
            DeviceRun b = start(devices[1], as);
            // The key kept on this device no longer opens the account, and nobody has claimed it
            // since the reset, so the cloud has nothing newer to offer either.
            EXPECT_FALSE(b.wait(b.api->ensure_login()));
            EXPECT_EQ(b.api->login_refusal(), "claim_required");
            ASSERT_TRUE(eng::flag(b.wait(b.api->claim_account(reset.claim_code)), "ok"));
            second = ServerAPI::account_key(id);
            EXPECT_NE(second, first);
            EXPECT_EQ(eng::text(game::time_capsule::entry_at(0), "type"), "sword") << "the key joins the chest, whole";
        }
        {
            DeviceRun a = start(devices[0], as);
            EXPECT_EQ(ServerAPI::account_key(id), first);
            // The kept key is out of date, so within this one call the client has to get the
            // second key from the cloud's chest. It then stays on the device in place of the
            // first.
            ASSERT_TRUE(a.wait(a.api->ensure_login()));
            EXPECT_EQ(ServerAPI::account_key(id), second);
            // Still the one sword: bringing the chest down again neither doubled the item nor lost
            // it.
            EXPECT_EQ(game::time_capsule::used_count(), 1);
        }
        {
            // A device the cloud does not reach yet: refused, and the player is told so.
            DeviceRun c = start(devices[2], as + ",cloud=error:500");
            // This folder was emptied at the start of the round and not used since, and the cloud
            // answers with error 500, so no key can come from either place.
            EXPECT_FALSE(c.wait(c.api->ensure_login()));
            EXPECT_TRUE(c.api->key_refused());
            EXPECT_EQ(eng::text(c.wait(c.api->mailbox()), "error"), "account_key_refused");
        }
        for (const std::string& key : {first, second, reset.claim_code})
            EXPECT_FALSE(log.contains(key)) << "a key is never logged";
    }
}
