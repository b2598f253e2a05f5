// The game server's client over real HTTP on 127.0.0.1: log-in on first use, one fresh
// log-in and one repeat for a rejected token, replies that are no JSON object, the
// local id kept in its file, and the error texts.

#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <thread>

#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "game/netcode/server_api.h"
#include "support/game_data_fixture.h"

namespace {

using game::ServerAPI;

class ServerClient : public GameDataTest {
protected:
    httplib::Server server;
    std::thread thread;
    std::atomic<int> logins{0}, calls{0};
    std::atomic<int> reject_tokens{0};  ///< how many calls answer "invalid_token"
    std::string body = R"({"ok": true, "type": "sword", "qty": 1})";
    int status = 200;
    std::string last_auth, last_login_body;
    ServerAPI api;

    void SetUp() override {
        GameDataTest::SetUp();
        server.Post("/v1/auth/login", [this](const httplib::Request& req, httplib::Response& res) {
            last_login_body = req.body;
            res.set_content(R"({"ok": true, "token": "tok)" + std::to_string(++logins) + "\"}", "application/json");
        });
        server.Post("/v1/account/withdraw", [this](const httplib::Request& req, httplib::Response& res) {
            ++calls;
            last_auth = req.get_header_value("Authorization");
            if (reject_tokens > 0) {
                --reject_tokens;
                res.set_content(R"({"ok": false, "error": "invalid_token"})", "application/json");
                return;
            }
            res.status = status;
            res.set_content(body, "application/json");
        });
        const int port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        api.base_url = "http://127.0.0.1:" + std::to_string(port);
    }
    void TearDown() override {
        server.stop();
        if (thread.joinable()) thread.join();
        GameDataTest::TearDown();
    }
};

TEST_F(ServerClient, LogsInOnceAndRetriesARejectedTokenOnce) {
    eng::Dict r = api.withdraw("u1");
    EXPECT_EQ(eng::text(r, "type"), "sword");
    EXPECT_EQ(eng::whole(r, "_http"), 200);
    EXPECT_EQ(last_auth, "Bearer tok1");
    EXPECT_NE(last_login_body.find(api.open_id()), std::string::npos);
    api.withdraw("u1");
    EXPECT_EQ(logins, 1);

    reject_tokens = 1;
    r = api.withdraw("u1");
    EXPECT_EQ(eng::text(r, "type"), "sword");
    EXPECT_EQ(logins, 2);
    EXPECT_EQ(last_auth, "Bearer tok2");

    // Rejected again after the fresh log-in: the second answer stands, no third try.
    reject_tokens = 5;
    const int before = calls;
    r = api.withdraw("u1");
    EXPECT_EQ(eng::text(r, "error"), "invalid_token");
    EXPECT_EQ(calls - before, 2);
}

TEST_F(ServerClient, RepliesThatAreNoObjectAndServersThatAreGoneFailAsCodes) {
    struct Case {
        std::string body;
        int status;
        std::string error;
        bool online_after;
    };
    const std::vector<Case> cases = {
        {"[1, 2]", 200, "bad_response", false},
        {"", 200, "bad_response", false},
        {R"({"ok": false, "error": "inventory_full"})", 400, "inventory_full", true},
        {R"({"ok": false, "error": "boom"})", 503, "boom", false},
    };
    for (const Case& c : cases) {
        api.ensure_login(true);
        body = c.body;
        status = c.status;
        const eng::Dict r = api.withdraw("u1");
        EXPECT_EQ(eng::text(r, "error"), c.error) << c.body;
        EXPECT_EQ(api.is_online(), c.online_after) << c.body;
    }
    server.stop();
    thread.join();
    ServerAPI fresh;
    fresh.base_url = api.base_url;
    EXPECT_EQ(eng::text(fresh.withdraw("u1"), "error"), "network_error");
    EXPECT_FALSE(fresh.has_token());
}

TEST_F(ServerClient, TheLocalIdIsMadeOnceAndKept) {
    const std::string id = api.open_id();
    EXPECT_EQ(id.rfind("local_", 0), 0u);
    ServerAPI other;
    EXPECT_EQ(other.open_id(), id);
    eng::files::write_atomic(eng::paths::resolve(ServerAPI::LOCAL_ID_PATH), "  local_42\n");
    ServerAPI third;
    EXPECT_EQ(third.open_id(), "local_42");
}

TEST(ServerErrorTexts, CodesBecomeThePlayersTexts) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"network_error", "网络异常，请稍后再试"}, {"mail_not_found", "该条记录已被领取"},
        {"item_not_in_mailbox", "领取箱里没有这件物品"}, {"market_closed", "交易行休业中"},
        {"market_not_open", "交易行休业中"}, {"", ""}, {"no_such_code", "no_such_code"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(ServerAPI::err_text(code), text) << code;
    EXPECT_EQ(ServerAPI::err_of({}), "network_error");
    EXPECT_EQ(ServerAPI::err_of(eng::Dict{{"ok", true}}), "");
    EXPECT_EQ(ServerAPI::err_of(eng::Dict{{"ok", false}}), "network_error");
}

}  // namespace
