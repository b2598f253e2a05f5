// The store gift-code client: the reply's reading rules on fixtures, and whole
// redemptions over HTTPS against the gift-code stand-in of the local server, with its
// certificate trusted only by the client that is given it.

#include <gtest/gtest.h>

#include <set>

#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "game/netcode/taptap_gift.h"
#include "game/store_platform/taptap_config.h"
#include "support/await_reply.h"
#include "support/game_data_fixture.h"
#include "support/local_game_server.h"
#include "support/test_certificate.h"

namespace {

namespace gift = game::taptap_gift;
using nlohmann::json;

// Tests the gift-code client in two layers. GiftReplies hands built and signed replies straight to
// _interpret with the time as an argument, so freshness, signature and error codes are judged
// without a network. GiftService inherits that setup and sends whole redemptions through TapGift
// over HTTPS to a front on the local server. For those to succeed, both ends must agree on the
// client id that enters the signatures and be within 300 seconds of each other, and the client
// must be given the server's certificate.
constexpr const char* CLIENT = "abcdefghij01234567";
constexpr int64_t NOW = 1'800'000'000;

class GiftReplies : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        game::taptap_config::set_setting("client_id", CLIENT);
    }
    void TearDown() override {
        // The settings are global, so the client id is taken back here and doesn't reach other
        // tests.
        game::taptap_config::reset();
        GameDataTest::TearDown();
    }
    /// A reply as the service signs it.
    static eng::Dict signed_reply(int64_t ts, const std::string& content, int64_t error = 0, bool success = true) {
        // The signature is the SHA-1 of timestamp, content and client id joined with nothing
        // between them. error and success aren't part of it, and a content_obj set afterwards
        // leaves it valid.
        return eng::Dict{{"timestamp", ts}, {"content", content}, {"error", error}, {"success", success},
                         {"c_sign", gift::_sha1_hex(std::to_string(ts) + content + CLIENT)}};
    }
    static std::string msg(const eng::Dict& r) { return eng::text(r, "msg"); }
};

TEST_F(GiftReplies, PrizesComeFromContentObjFirstThenFromContent) {
    eng::Dict r = signed_reply(NOW, R"([{"name": "ignored", "number": 9}])");
    // Of the four entries, the text and the number are skipped and the two objects keep their
    // order. Since they already give prizes, the one in content isn't read.
    r.set("content_obj", eng::Array{eng::Dict{{"name", "gold"}, {"number", 1000}}, "text", 5,
                                    eng::Dict{{"name", "sword"}, {"number", 3}}});
    eng::Dict out = gift::_interpret(r, NOW);
    ASSERT_EQ(eng::text(out, "status"), "ok");
    const eng::Array prizes = eng::array_of(out, "prizes");
    ASSERT_EQ(prizes.size(), 2);
    EXPECT_EQ(eng::text(prizes[0].as_dict(), "name"), "gold");
    EXPECT_EQ(eng::whole(prizes[0].as_dict(), "number"), 1000);
    EXPECT_EQ(eng::text(prizes[1].as_dict(), "name"), "sword");

    out = gift::_interpret(signed_reply(NOW, R"([{"name": "potion", "number": 2}, 7])"), NOW);
    ASSERT_EQ(eng::array_of(out, "prizes").size(), 1);
    EXPECT_EQ(eng::text(eng::array_of(out, "prizes")[0].as_dict(), "name"), "potion");
    // content_obj yielding nothing falls back to content.
    r = signed_reply(NOW, R"([{"name": "bow", "number": 1}])");
    r.set("content_obj", eng::Array{"x"});
    EXPECT_EQ(eng::text(eng::array_of(gift::_interpret(r, NOW), "prizes")[0].as_dict(), "name"), "bow");
}

TEST_F(GiftReplies, FreshnessSignatureAndCodesDecideInThatOrder) {
    const std::string prize = R"([{"name": "gold", "number": 1}])";
    eng::Dict zeros = signed_reply(NOW, prize);
    zeros.set("c_sign", std::string(40, '0'));
    eng::Dict upper = signed_reply(NOW, prize);
    std::string s = eng::text(upper, "c_sign");
    // toupper is undefined for negative values, which a plain char may hold, hence the cast to
    // unsigned char.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    upper.set("c_sign", s);
    struct Case {
        const char* what;
        eng::Dict reply;
        std::string status, msg;
    };
    // "stale error reply" breaks two rules at once: it is 400 s old and carries 100016. Getting
    // the expiry text shows that age is judged before the code. The window is 300 s both ways with
    // the edge included, and a timestamp of 0 simply falls far outside it. A code without its own
    // text is shown as a number.
    const std::vector<Case> cases = {
        {"360 s late", signed_reply(NOW - 360, prize), "error", "礼包返回已过期，请重新兑换"},
        {"360 s early", signed_reply(NOW + 360, prize), "error", "礼包返回已过期，请重新兑换"},
        {"300 s exactly", signed_reply(NOW - 300, prize), "ok", ""},
        {"no timestamp", signed_reply(0, prize), "error", "礼包返回已过期，请重新兑换"},
        {"stale error reply", signed_reply(NOW - 400, "", 100016, false), "error", "礼包返回已过期，请重新兑换"},
        {"forty zeros", zeros, "error", "礼包返回校验失败，请联系客服"},
        {"upper-case digits", upper, "error", "礼包返回校验失败，请联系客服"},
        {"100016", signed_reply(NOW, "", 100016, false), "not_found", "该礼包码无效"},
        {"100025", signed_reply(NOW, "", 100025, false), "error", "该礼包码已兑换"},
        {"100008", signed_reply(NOW, "", 100008, false), "error", "该礼包已过期"},
        {"100011", signed_reply(NOW, "", 100011, false), "error", "操作过快，请稍候再试"},
        {"999999", signed_reply(NOW, "", 999999, false), "error", "兑换失败（错误码 999999）"},
        {"success false alone", signed_reply(NOW, prize, 0, false), "error", "兑换失败（错误码 0）"},
        {"empty content", signed_reply(NOW, ""), "error", "礼包奖品解析失败，请联系客服"},
        {"content not JSON", signed_reply(NOW, "[{"), "error", "礼包奖品解析失败，请联系客服"},
    };
    for (const Case& c : cases) {
        const eng::Dict out = gift::_interpret(c.reply, NOW);
        EXPECT_EQ(eng::text(out, "status"), c.status) << c.what;
        EXPECT_EQ(msg(out), c.msg) << c.what;
    }
}

TEST_F(GiftReplies, ValidationAndNonces) {
    struct Case {
        std::string code, character, msg;
    };
    // The code is trimmed before it is checked, so blanks alone count as no code, while "  CODE  "
    // passes and gives no message.
    for (const Case& c : std::vector<Case>{{"", "c1", "请输入兑换码"},
                                           {"   ", "c1", "请输入兑换码"},
                                           {"CODE", "", "账号异常，请重新进入游戏"},
                                           {"  CODE  ", "c1", ""}})
        EXPECT_EQ(msg(gift::_validate_params(c.code, c.character)), c.msg) << c.code;
    game::taptap_config::set_setting("client_id", "");
    EXPECT_EQ(msg(gift::_validate_params("CODE", "c1")), "礼包服务未配置，请联系客服");

    std::set<std::string> seen;
    for (int i = 0; i < 30; ++i) {
        const std::string n = gift::_rand_nonce();
        ASSERT_EQ(n.size(), 5u);
        EXPECT_EQ(n.find_first_not_of(gift::NONCE_CHARS), std::string::npos) << n;
        seen.insert(n);
    }
    // Nonces are random, so a few repeats among 30 are allowed; a generator stuck on a handful of
    // values would fall below 25.
    EXPECT_GE(seen.size(), 25u);
    // Not the seeded game-wide generator: the same seed does not repeat a nonce, and drawing
    // one does not shift that generator's sequence.
    eng::random::seed(7);
    const std::string a = gift::_rand_nonce();
    const int64_t next = eng::random::randi_range(0, 1 << 30);
    eng::random::seed(7);
    EXPECT_NE(gift::_rand_nonce(), a);
    EXPECT_EQ(eng::random::randi_range(0, 1 << 30), next);
    // The order is timestamp, nonce, client id, with no separator: 1700000000, AB12C and cid are
    // hashed as one text.
    EXPECT_EQ(gift::request_sign(1700000000, "AB12C", "cid"), gift::_sha1_hex("1700000000AB12Ccid"));
}

// ---- over HTTPS against the stand-in ------------------------------------------------------------

class GiftService : public GiftReplies {
protected:
    // The server gets the same client id as the client's settings; otherwise neither side would
    // accept the other's signatures.
    test_support::LocalGameServer local{true, CLIENT};
    std::unique_ptr<game_server::GiftFront> front;
    test_support::TestCertificate cert;
    eng::SceneTree tree;
    game::TapGift* client = nullptr;

    void SetUp() override {
        GiftReplies::SetUp();
        cert = test_support::make_test_certificate(local.dir);
        front = std::make_unique<game_server::GiftFront>(*local.server);
        // Port 0 lets the system choose a free port, and start returns the one it got.
        const int port = front->start(cert.cert_path, cert.key_path, 0);
        ASSERT_GT(port, 0);
        client = tree.add_shared_node(std::make_unique<game::TapGift>());
        client->host = "https://127.0.0.1:" + std::to_string(port);
        // The certificate is made for the test and no authority vouches for it, so the client
        // accepts the host only through this path.
        client->ca_cert_path = cert.cert_path;
        // Two clocks are set, the client's here and the server's on the next line, because each
        // side compares the other's timestamp with its own time.
        eng::clock::set_fake_unix_time(double(NOW));
        local.clock = double(NOW);
        ASSERT_TRUE(local.server->add_gift_code("GIFT1", R"([{"name":"gold","number":1000},{"name":"sword","number":3}])"));
    }
    void TearDown() override {
        // Stopped first, while the server it was built on still exists.
        front->stop();
        eng::clock::use_real_clock();
        GiftReplies::TearDown();
    }
    eng::Dict redeem(const std::string& code, const std::string& who = "local_1") {
        return test_support::await_reply(tree, client->redeem(code, who));
    }
};

TEST_F(GiftService, ACodeRedeemsOnceAndUnknownCodesAreNotFound) {
    eng::Dict r = redeem("  GIFT1 ");
    ASSERT_EQ(eng::text(r, "status"), "ok") << msg(r);
    const eng::Array prizes = eng::array_of(r, "prizes");
    ASSERT_EQ(prizes.size(), 2);
    EXPECT_EQ(eng::text(prizes[1].as_dict(), "name"), "sword");
    EXPECT_EQ(eng::whole(prizes[1].as_dict(), "number"), 3);
    EXPECT_EQ(msg(redeem("GIFT1")), "该礼包码已兑换");
    // Another character may use the same code, so a redemption is counted for each character and
    // not once for the code.
    EXPECT_EQ(eng::text(redeem("GIFT1", "local_2"), "status"), "ok");
    r = redeem("NOPE");
    EXPECT_EQ(eng::text(r, "status"), "not_found");
    EXPECT_EQ(msg(r), "该礼包码无效");
}

TEST_F(GiftService, ClocksApartBy300SecondsPassAndBy301Fail) {
    // The client stays at NOW. Its request looks 300 s old to the server and the reply looks 300 s
    // early to the client, both just inside the limit; at 301 the exchange fails.
    local.clock = double(NOW + 300);
    EXPECT_EQ(eng::text(redeem("GIFT1"), "status"), "ok");
    local.clock = double(NOW + 301);
    // A character that hasn't used the code yet, so the failure can't come from an earlier
    // redemption.
    EXPECT_EQ(msg(redeem("GIFT1", "local_3")), "礼包返回已过期，请重新兑换");
}

TEST_F(GiftService, AnotherClientIdAnUntrustedHostAndPlainHttpFail) {
    game::taptap_config::set_setting("client_id", "zzzzzzzzzzzzzzzzzz");
    EXPECT_EQ(msg(redeem("GIFT1")), "礼包返回校验失败，请联系客服") << "the stand-in refuses, signed with its own id";
    // The right id is put back so that the missing certificate is the one cause of the next
    // failure.
    game::taptap_config::set_setting("client_id", CLIENT);
    client->ca_cert_path.clear();
    EXPECT_EQ(eng::text(redeem("GIFT1"), "status"), "network") << "a certificate nobody vouches for";
    client->host = "http://gift.example";
    EXPECT_EQ(msg(redeem("GIFT1")), "网络异常，请稍后再试");
}

TEST_F(GiftService, TheStandInRefusesABadSignAStaleStampAndAReusedNonce) {
    // Builds requests by hand and gives them to handle_gift directly, since the client signs and
    // stamps its own requests correctly and couldn't send these.
    auto body = [](int64_t ts, const std::string& nonce, const std::string& sign) {
        return json{{"client_id", CLIENT}, {"gift_code", "GIFT1"}, {"character_id", "c9"}, {"nonce_str", nonce},
                    {"timestamp", ts}, {"sign", sign}}
            .dump();
    };
    auto error = [&](const std::string& b) { return json::parse(local.server->handle_gift(b).body)["error"]; };
    EXPECT_EQ(error(body(NOW, "AAAAA", "00")), 100013);
    // The signature is correct for the old timestamp, so its age of 301 s is the one reason for
    // the refusal. The nonces differ from case to case so that none fails as a reuse of another's.
    EXPECT_EQ(error(body(NOW - 301, "AAAAB", gift::request_sign(NOW - 301, "AAAAB", CLIENT))), 100013);
    EXPECT_EQ(error(body(NOW, "AAAAC", gift::request_sign(NOW, "AAAAC", CLIENT))), 0);
    // The body is identical to the accepted one. The answer is 100013 and not 100025, the code for
    // an already redeemed gift, so the nonce is checked before the gift code.
    EXPECT_EQ(error(body(NOW, "AAAAC", gift::request_sign(NOW, "AAAAC", CLIENT))), 100013) << "a replayed request";
    EXPECT_EQ(error("[not an object"), 100001);
}

}  // namespace
