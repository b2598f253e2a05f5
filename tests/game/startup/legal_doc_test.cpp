/*
 * Checks three layers of the legal texts: the bundle a LegalDoc starts with, the rule by which a
 * server answer may replace it, and the consent record on disk. The LegalDocTest cases hand status
 * and body straight to apply_refresh_answer(). The LegalRefresh cases send the same kind of answer
 * through a real HTTPS server on a second thread, while the test steps a SceneTree until the reply
 * has arrived. The consent cases write bytes at CONSENT_PATH and ask _consent_agreed() how it
 * reads them.
 */
#include <gtest/gtest.h>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "game/startup/legal_consent.h"
#include "game/startup/legal_doc.h"
#include "support/game_data_fixture.h"

using namespace game;

using LegalDocTest = GameDataTest;

TEST_F(LegalDocTest, ShippedBundleHoldsBothTextsAndAVersion) {
    LegalDoc doc;
    EXPECT_EQ(doc.version(), "1.0.0");
    EXPECT_NE(doc.user_agreement().find("用户协议"), std::string::npos);
    EXPECT_NE(doc.privacy_policy().find("隐私政策"), std::string::npos);
    EXPECT_NE(doc.age_rating_desc().find("12"), std::string::npos);
    EXPECT_EQ(doc.age_rating(), "12+");
    // Counted in characters, not bytes: Chinese characters take three bytes each in UTF-8, so a
    // byte count would already pass 300 with little more than 100 of them.
    EXPECT_GT(eng::utf8::length(doc.user_agreement()), 300) << "long enough for the summary to cut it";
}

TEST_F(LegalDocTest, MissingOrBrokenBundleGivesTheDefaults) {
    use_own_data_root();
    // The missing case has to come first: the data root is shared by all rounds, and a file
    // written in one round is still there in the next. The cast gives the braced list one element
    // type, which a bare nullptr next to string literals would not.
    for (const char* content : {static_cast<const char*>(nullptr), "[1, 2]", "{ not json"}) {
        SCOPED_TRACE(content ? content : "(missing)");
        // Without this, a later round could be answered from what an earlier round loaded.
        DataLoader::clear_cache_for_tests();
        if (content) write_data("data/policies.json", content);
        // Made before the LegalDoc, so that a warning from its constructor is caught too, and made
        // anew each round, so that only this round's lines are searched.
        eng::log::Capture log;
        LegalDoc doc;
        EXPECT_EQ(doc.version(), "1.0.0");
        EXPECT_EQ(doc.age_rating(), "12+");
        EXPECT_EQ(doc.user_agreement(), "");
        EXPECT_EQ(doc.privacy_policy(), "");
        EXPECT_EQ(doc.age_rating_desc(), "");
        EXPECT_EQ(doc.operator_name(), "");
        EXPECT_EQ(doc.copyright_owner(), "");
        if (!content) {
            EXPECT_TRUE(log.contains("[LegalDoc] 离线政策包缺失：data/policies.json", eng::log::Level::Warning));
        }
    }
}

TEST_F(LegalDocTest, RefreshAnswerReplacesTheBundleOnlyWithAHigherVersion) {
    struct Case {
        int status;
        const char* body;
        bool replaced;
    };
    // Each row is measured against 1.0.0, because the loop builds a fresh LegalDoc: 1.0.1 wins in
    // the last part, 1.10.0 in the middle one, and 1.0.0 is a tie and loses. The rows with bad
    // bytes and with status 404 carry 2.0.0, so the version cannot be what refuses them.
    const Case cases[] = {
        {200, R"({"version":"1.0.1","user_agreement":"新协议"})", true},
        {200, R"({"version":"1.10.0","user_agreement":"新协议"})", true},
        {200, R"({"version":"1.0.0","user_agreement":"新协议"})", false},  // the same version
        {200, R"({"version":"0.9.0","user_agreement":"旧协议"})", false},  // older: never rolled back
        {200, R"({"user_agreement":"无版本"})", false},
        {200, R"({"version":"","user_agreement":"空版本"})", false},
        {200, R"(["version","2.0.0"])", false},
        {200, "not json", false},
        {200, "{\"version\":\"2.0.0\",\"user_agreement\":\"\xff\xfe\"}", false},  // not UTF-8
        {404, R"({"version":"2.0.0"})", false},
        {0, "", false},  // no connection, time-out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        LegalDoc doc;
        int updates = 0;
        doc.legal_updated.connect([&] { ++updates; });
        std::string before = doc.user_agreement();
        EXPECT_EQ(doc.apply_refresh_answer(c.status, c.body), c.replaced);
        EXPECT_EQ(updates, c.replaced ? 1 : 0);
        if (c.replaced) {
            EXPECT_EQ(doc.user_agreement(), "新协议");
            EXPECT_EQ(doc.privacy_policy(), "") << "the answer replaces the whole bundle";
        } else {
            // A refused answer must not leave part of itself behind, so the text is compared with
            // the one read before the call.
            EXPECT_EQ(doc.user_agreement(), before);
        }
    }
}

TEST_F(LegalDocTest, RefreshAsksOnlyAnHttpsEndpoint) {
    LegalDoc doc;
    // Captured before the first call, since a missing endpoint must stay silent while a non-HTTPS
    // one must warn.
    eng::log::Capture log;
    doc.refresh_from_server();  // no endpoint configured: nothing to ask
    EXPECT_FALSE(doc.refresh_in_flight());
    EXPECT_TRUE(log.lines().empty());

    doc.POLICY_URL = "http://127.0.0.1:1/legal_bundle";
    doc.refresh_from_server();
    // An accepted endpoint is in flight as soon as the call returns, so false at this point means
    // the scheme was rejected before a request began.
    EXPECT_FALSE(doc.refresh_in_flight());
    EXPECT_TRUE(log.contains("[LegalDoc] 政策包地址不是 HTTPS，已跳过刷新", eng::log::Level::Warning));
}

using ConsentFile = GameDataTest;

TEST_F(ConsentFile, OnlyAnObjectWithAgreedTrueCounts) {
    // Asked before the loop, whose rounds leave a file behind.
    EXPECT_FALSE(legal_consent::_consent_agreed()) << "no file";
    struct Case {
        const char* content;
        bool agreed;
    };
    // The agreed version 0.5.0 still counts, so consent is not tied to the bundle's version. The
    // text "false" and the number 1 would both pass a loose truth test; only the boolean true is
    // accepted. Naming Case in the first row lets the compiler deduce the list's element type.
    for (Case c : {Case{R"({"agreed":true,"version":"0.5.0"})", true}, {R"({"agreed":false,"version":"1.0.0"})", false},
                   {R"({"version":"1.0.0"})", false}, {R"([true])", false}, {R"({"agreed":"false"})", false}, {R"({"agreed":1})", false}, {"agreed", false}, {"", false}}) {
        ASSERT_TRUE(eng::files::write_atomic(eng::paths::resolve(legal_consent::CONSENT_PATH), c.content));
        EXPECT_EQ(legal_consent::_consent_agreed(), c.agreed) << c.content;
    }
}

TEST_F(ConsentFile, AgreementIsWrittenWholeWithTheBundleVersion) {
    ASSERT_TRUE(legal_consent::write_consent("1.2.3"));
    auto bytes = eng::files::read_file(eng::paths::resolve(legal_consent::CONSENT_PATH));
    ASSERT_TRUE(bytes);
    eng::Var record = eng::json::parse_or_null(*bytes);
    ASSERT_TRUE(record.is_dict());
    // Exactly two entries: a field added to the record has to be added here as well.
    EXPECT_EQ(record.as_dict().size(), 2);
    EXPECT_EQ(record.as_dict().get("agreed"), eng::Var(true));
    EXPECT_EQ(record.as_dict().get("version"), eng::Var("1.2.3"));
    EXPECT_TRUE(legal_consent::_consent_agreed());

    EXPECT_TRUE(legal_consent::revoke());
    EXPECT_FALSE(legal_consent::_consent_agreed());
}

TEST_F(ConsentFile, UnwritableFolderReportsFailureAndLeavesNothing) {
    // A user folder that is really a file: nothing can be created inside it.
    std::string blocker = user_dir() + "/not_a_dir";
    ASSERT_TRUE(eng::files::write_atomic(blocker, "x"));
    eng::paths::set_user_dir(blocker);
    eng::log::Capture log;
    EXPECT_FALSE(legal_consent::write_consent("1.0.0"));
    EXPECT_FALSE(legal_consent::_consent_agreed());
    // The user folder is process-wide, so the fixture's own is put back before its teardown. The
    // checks above are EXPECTs, which do not return early, so a failure there still reaches this
    // line.
    eng::paths::set_user_dir(user_dir());
}

// ---- refresh against a local HTTPS stand-in ----------------------------------

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/core/scene_tree.h"
#include "support/test_certificate.h"

namespace {

// Runs a TLS server on its own thread for each test. The request handler shares hits, status and
// body with the test thread, hence the atomics and the mutex.
struct LegalRefresh : GameDataTest {
    // Making an RSA key takes a while: one certificate serves the whole suite.
    static inline std::filesystem::path cert_dir;
    static inline test_support::TestCertificate cert;
    static void SetUpTestSuite() {
        cert_dir = eng::paths::make_temp_dir("legal_tls_");
        cert = test_support::make_test_certificate(cert_dir);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(cert_dir); }

    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    std::atomic<int> hits{0};
    std::atomic<int> status{200};
    std::string body;
    std::mutex body_mutex;
    eng::SceneTree tree;
    // Not owned: the tree holds the node and frees it.
    LegalDoc* doc = nullptr;

    void SetUp() override {
        GameDataTest::SetUp();
        server = std::make_unique<httplib::SSLServer>(cert.cert_path.c_str(), cert.key_path.c_str());
        ASSERT_TRUE(server->is_valid());
        server->Get("/legal_bundle", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            std::lock_guard lock(body_mutex);
            res.status = status;
            res.set_content(body, "application/json");
        });
        // Binding comes before listening because the system picks the port, and the address below
        // needs it.
        port = server->bind_to_any_port("127.0.0.1");
        // listen_after_bind() blocks until stop() is called, so it needs a thread of its own.
        thread = std::thread([this] { server->listen_after_bind(); });
        while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

        doc = tree.add_shared_node(std::make_unique<LegalDoc>());
        doc->POLICY_URL = "https://127.0.0.1:" + std::to_string(port) + "/legal_bundle";
        // Makes the test certificate an accepted root for this node; without it the handshake
        // fails, as the last test shows.
        doc->POLICY_CA_CERT = cert.cert_path;
    }
    void TearDown() override {
        // stop() lets the listening call return, and only then can join() finish. Destroying a
        // thread that was not joined would end the program.
        server->stop();
        thread.join();
        GameDataTest::TearDown();
    }
    void answer(int code, std::string text) {
        // The handler takes the same lock, so a request sees a status and body that belong
        // together.
        std::lock_guard lock(body_mutex);
        status = code;
        body = std::move(text);
    }
    // Steps frames until the reply has been handed over (at most a few seconds of real time).
    void finish_refresh() {
        // The limit is real time, not frames, because the reply travels over a real socket while
        // the steps only simulate 1/60 s each.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (doc->refresh_in_flight() && std::chrono::steady_clock::now() < until) {
            tree.step(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(doc->refresh_in_flight());
    }
};

}  // namespace

TEST_F(LegalRefresh, NewerBundleFromTheEndpointReplacesTheShippedOne) {
    int updates = 0;
    doc->legal_updated.connect([&] { ++updates; });
    answer(200, R"({"version":"1.1.0","user_agreement":"新版协议","privacy_policy":"新版政策"})");

    doc->refresh_from_server();
    EXPECT_TRUE(doc->refresh_in_flight());
    doc->refresh_from_server();  // one request at a time
    finish_refresh();
    // Both refresh calls came before any frame was stepped, so one hit shows that the second was
    // dropped, not queued.
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(doc->version(), "1.1.0");
    EXPECT_EQ(doc->user_agreement(), "新版协议");

    // The same version again, an older one and a server error change nothing.
    for (auto [code, text] : {std::pair{200, R"({"version":"1.1.0","user_agreement":"重复"})"},
                              std::pair{200, R"({"version":"1.0.0","user_agreement":"旧版"})"},
                              std::pair{500, R"({"version":"9.0.0","user_agreement":"错误"})"}}) {
        answer(code, text);
        doc->refresh_from_server();
        finish_refresh();
        EXPECT_EQ(doc->user_agreement(), "新版协议") << text;
    }
    EXPECT_EQ(updates, 1);
}

TEST_F(LegalRefresh, AnUntrustedPeerIsNeverBelieved) {
    // Version 5.0.0 would win against the shipped 1.0.0, so only the certificate check can keep
    // this text out.
    answer(200, R"({"version":"5.0.0","user_agreement":"伪造"})");
    doc->POLICY_CA_CERT.clear();  // the stand-in's certificate is not among the system's roots
    doc->refresh_from_server();
    finish_refresh();
    EXPECT_EQ(doc->version(), "1.0.0");
    EXPECT_NE(doc->user_agreement(), "伪造");
}
