/*
 * Exercises HTTP against servers run inside the test process, over three ways of asking: the
 * blocking http_exchange, HttpClient with callbacks run by poll, and HttpService, which works as a
 * SceneTree is stepped and serves callbacks, coroutines and the reusable RepeatGet. LocalServer
 * gives ordinary replies by path, while RawServer runs a function that writes chosen bytes, for
 * malformed, slow or endless replies. Several tests put the same case through http_exchange and
 * RepeatGet and hold both to the same result. Tests of the service step the tree in a loop with
 * short sleeps and a turn limit.
 */
#include <gtest/gtest.h>

#include "support/raw_server.h"
#include "support/test_certificate.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/core/json.h"
#include "engine/core/scene_tree.h"
#include "engine/net/http_client.h"
#include "engine/net/http_service.h"
#include "engine/net/repeat_get.h"

using namespace eng;
using testing_support::RawServer;
using namespace std::chrono_literals;

namespace {

// A local server with the cases the game meets: success, errors, a slow reply, a large one.
class LocalServer {
public:
    // Sets up the handlers before listening and returns only when the server is running, so a test
    // may connect as soon as it has the object.
    LocalServer() {
        server_.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Reply", "yes");
            res.set_content("{\"hello\":\"" + req.get_header_value("X-Token") + "\"}", "application/json");
        });
        server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // Sends back the content type with the body, so one reply shows both what was sent and
            // how it was labelled.
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("{\"error\":\"not_found\"}", "application/json");
        });
        server_.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("oops", "text/plain");
        });
        server_.Get("/not_json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"ok\": tru", "application/json");
        });
        server_.Get("/large", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(4096, 'x'), "text/plain");
        });
        // Holds the reply until release_slow or for five seconds, longer than the tests are ready
        // to wait. The flag stays set, so a request that arrives after the release is answered at
        // once.
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            released_cv_.wait_for(lock, 5s, [&] { return released_; });
            res.set_content("late", "text/plain");
        });
        // The system picks a free port, so test runs side by side don't collide.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    // Slow handlers are let go first, since the server thread could otherwise be held up by one
    // for up to five seconds. The join comes before the members that the handlers use are
    // destroyed.
    ~LocalServer() {
        release_slow();
        server_.stop();
        thread_.join();
    }
    void release_slow() {
        std::lock_guard lock(mutex_);
        released_ = true;
        released_cv_.notify_all();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_cv_;
    bool released_ = false;
};

// Sends `head`, then one byte of `drip` every 50 ms until the client leaves or the test ends.
RawServer::Answer trickle(std::string head, std::string drip) {
    // Both strings are captured by copy, because the answer runs on after trickle has returned.
    return [head, drip](int c, const std::atomic<bool>& stopping) {
        // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE
        // and end the whole test process.
        send(c, head.data(), head.size(), MSG_NOSIGNAL);
        for (size_t i = 0; !stopping; ++i) {
            // Any result but 1 means that the client has left. The drip starts again from its
            // beginning when it runs out, so the reply never ends by itself.
            if (send(c, &drip[i % drip.size()], 1, MSG_NOSIGNAL) != 1) return;
            std::this_thread::sleep_for(50ms);
        }
    };
}

// Binds to port 0 so that the system picks a free port, reads the number back and closes the
// socket without ever listening, so a connection to it is refused.
int closed_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

HttpRequest get(std::string url, double timeout = 5.0) {
    HttpRequest r;
    r.url = std::move(url);
    r.timeout_seconds = timeout;
    return r;
}

}  // namespace

TEST(HttpExchange, SuccessCarriesStatusHeadersAndBody) {
    LocalServer server;
    HttpRequest req = get(server.url("/hello"));
    req.headers.emplace_back("X-Token", "abc");
    HttpReply reply = http_exchange(req);
    ASSERT_TRUE(reply.ok()) << reply.error_text;
    EXPECT_EQ(reply.status, 200);
    // The server wrote the name as X-Reply; the lookup ignores case.
    EXPECT_EQ(reply.header("x-reply"), "yes");
    EXPECT_EQ(json::parse(reply.body).value.as_dict().get("hello"), Var("abc"));

    HttpRequest post;
    post.method = HttpMethod::Post;
    post.url = server.url("/echo");
    post.body = "{\"a\":1}";
    reply = http_exchange(post);
    ASSERT_TRUE(reply.ok());
    // The test set no content type, so application/json is what a request with a body gets by
    // default.
    EXPECT_EQ(reply.body, "application/json|{\"a\":1}");
}

TEST(HttpExchange, ErrorStatusesAreRepliesNotTransportFailures) {
    LocalServer server;
    struct Case {
        const char* path;
        int status;
    } cases[] = {{"/missing", 404}, {"/broken", 500}};
    for (auto c : cases) {
        HttpReply reply = http_exchange(get(server.url(c.path)));
        // An answer of any status counts as replied, while ok also needs a successful one. The
        // body of an error reply is kept, since it may say what went wrong.
        EXPECT_TRUE(reply.replied());
        EXPECT_FALSE(reply.ok());
        EXPECT_EQ(reply.status, c.status);
        EXPECT_FALSE(reply.body.empty());
    }
    // A body that is not JSON still arrives; the caller's parse is what refuses it.
    HttpReply reply = http_exchange(get(server.url("/not_json")));
    ASSERT_TRUE(reply.ok());
    EXPECT_FALSE(json::parse(reply.body).ok);
}

TEST(HttpExchange, TransportFailuresAreNamed) {
    LocalServer server;
    auto started = std::chrono::steady_clock::now();
    // The handler would hold for five seconds, so only the 0.3 s timeout can end this in time. The
    // bound of three seconds leaves room for a busy machine and still lies below the handler's own
    // wait.
    HttpReply slow = http_exchange(get(server.url("/slow"), 0.3));
    EXPECT_EQ(slow.error, HttpError::Timeout) << slow.error_text;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    server.release_slow();

    EXPECT_EQ(http_exchange(get("http://127.0.0.1:" + std::to_string(closed_port()) + "/")).error,
              HttpError::ConnectionFailed);

    HttpRequest capped = get(server.url("/large"));
    // The reply has 4096 bytes against a limit of 100.
    capped.max_body_bytes = 100;
    EXPECT_EQ(http_exchange(capped).error, HttpError::BodyTooLarge);

    RawServer garbage("SSH-2.0-not-http\r\n\r\n");
    EXPECT_EQ(http_exchange(get(garbage.url())).error, HttpError::Transport);
    // Promises 100 bytes and gives 5, so the body is cut short when the connection closes.
    RawServer truncated("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort");
    EXPECT_EQ(http_exchange(get(truncated.url())).error, HttpError::Transport);
}

TEST(HttpExchange, TheDeadlineHoldsHoweverSlowlyTheServerTrickles) {
    // Each byte arrives well within the read timeout, so only a deadline over the
    // whole exchange ends these: in the headers, and in the TLS handshake.
    struct Case {
        const char* what;
        // The handshake case builds its opening with an explicit length of 5, because the last
        // byte is zero and a plain C string would end before it.
        RawServer::Answer answer;
        const char* scheme;
        // False for TLS, where the handshake comes before any HTTP request that the server could
        // read.
        bool read_request;
    } cases[] = {
        {"header lines", trickle("HTTP/1.1 200 OK\r\n", "X-Slow: a\r\n"), "http", true},
        {"a TLS handshake record", trickle(std::string("\x16\x03\x03\x40\x00", 5), "\x02"), "https", false},
    };
    for (auto& c : cases) {
        RawServer server(c.answer, c.read_request);
        auto started = std::chrono::steady_clock::now();
        HttpReply reply = http_exchange(get(server.url(c.scheme), 0.4));
        auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(reply.error, HttpError::Timeout) << c.what << ": " << reply.error_text;
        // With a byte every 50 ms no single read is ever late, so finishing near 0.4 s shows that
        // the limit covers the exchange as a whole.
        EXPECT_LT(took, 2s) << c.what;
    }
}

TEST(HttpExchange, HeadersPastTheCapAreRefusedWithoutHoldingThem) {
    // Endless header lines, or one header line that never ends: both are cut off at the cap.
    auto flood = [](std::string line) {
        return [line](int c, const std::atomic<bool>& stopping) {
            std::string chunk = "HTTP/1.1 200 OK\r\n";
            while (chunk.size() < 65536) chunk += line;
            // Stops after 8 MiB even if the client goes on reading, and earlier when the client
            // closes the connection.
            for (size_t sent = 0; !stopping && sent < (size_t(8) << 20); sent += chunk.size())
                if (send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) return;
        };
    };
    // The first text ends in a line break and gives endless header lines; the second has none, so
    // it grows into one line without end.
    for (const char* line : {"X-Fill: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}) {
        RawServer server(flood(line));
        HttpReply reply = http_exchange(get(server.url(), 5.0));
        EXPECT_EQ(reply.error, HttpError::HeadersTooLarge) << line << ": " << reply.error_text;
        EXPECT_TRUE(reply.headers.empty());
    }

    // Large headers under the cap are a reply like any other, and the body limit is its own.
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 70000\r\n";
    // Stops at the first size no longer below the cap less 1024. A line is a little over 200
    // bytes, so the overshoot is small and the headers stay under the cap.
    for (int i = 0; head.size() < MAX_HEADER_BYTES - 1024; ++i) head += "X-H" + std::to_string(i) + ": " + std::string(200, 'h') + "\r\n";
    RawServer big(head + "\r\n" + std::string(70000, 'b'));
    HttpReply reply = http_exchange(get(big.url()));
    ASSERT_TRUE(reply.ok()) << reply.error_text;
    // The body is checked at its full size, to show that bytes of the body are not counted against
    // the header cap.
    EXPECT_EQ(reply.body.size(), 70000u);
    EXPECT_EQ(reply.header("x-h0"), std::string(200, 'h'));
}

TEST(HttpExchange, RefusesUnsafeRequestsBeforeConnecting) {
    HttpRequest header_injection = get("http://127.0.0.1:1/");
    // Sent as it stands, the line break in the value would start a second header line of the
    // sender's choosing.
    header_injection.headers.emplace_back("X-Name", "a\r\nX-Admin: 1");
    for (const HttpRequest& r : {get("ftp://host/file"), get("http:///nohost"), get("http://user:pw@host/"),
                                 get("http://host/a b"), header_injection}) {
        // Nothing is set up to answer at these addresses, so InvalidRequest in place of a
        // connection error shows that the request was judged before connecting.
        EXPECT_EQ(http_exchange(r).error, HttpError::InvalidRequest) << r.url;
    }
}

TEST(HttpClient, RepliesArriveOnlyThroughPollAndCancelledOnesNever) {
    LocalServer server;
    HttpClient client;
    std::vector<int> statuses;
    std::thread::id main = std::this_thread::get_id(), delivered_on;
    client.send(get(server.url("/hello")), [&](const HttpReply& r) {
        statuses.push_back(r.status);
        delivered_on = std::this_thread::get_id();
    });
    // The callback would record -1, so a cancelled request that was answered after all would show
    // up in the list.
    auto slow = client.send(get(server.url("/slow")), [&](const HttpReply& r) { statuses.push_back(-1); });
    client.cancel(slow);
    // The cancelled request leaves the count at once, although its connection may still be
    // closing.
    EXPECT_EQ(client.pending(), 1);
    auto started = std::chrono::steady_clock::now();
    // Waits for the transfers to end without delivering anything: the list is still empty
    // afterwards, and the callback runs inside poll, on the thread that calls it.
    ASSERT_TRUE(client.wait_finished(3.0));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << "a cancel closes the connection at once";
    EXPECT_TRUE(statuses.empty());
    client.poll();
    EXPECT_EQ(statuses, std::vector<int>{200});
    EXPECT_EQ(delivered_on, main);
    EXPECT_EQ(client.pending(), 0);
}

TEST(HttpService, FreedOwnerCancelsAndCoroutinesAwaitReplies) {
    LocalServer server;
    SceneTree tree;
    auto& http = tree.service<HttpService>();
    Node* keeper = tree.root()->make_child<Node>("Keeper");
    Node* leaver = tree.root()->make_child<Node>("Leaver");

    int left_replies = 0;
    http.request(leaver, get(server.url("/hello")), [&](const HttpReply&) { ++left_replies; });
    // The owner is marked for freeing while its request is under way, so the reply has nobody left
    // to go to and the callback must not run.
    leaver->queue_free();

    int status = 0;
    std::string body;
    // As a captureless lambda, the coroutine keeps its arguments in its own frame. The url is
    // taken by value because the string passed in is a temporary; status and body refer to locals
    // of the test.
    keeper->start([](HttpService& http, Node* self, std::string url, int& status, std::string& body) -> Task {
        HttpReply reply = co_await http.fetch(self, get(url));
        status = reply.status;
        body = reply.body;
    }(http, keeper, server.url("/missing"), status, body));

    // The coroutine sets status and body without a pause between them, so a loop that ends on the
    // status finds the body filled in too.
    for (int i = 0; i < 300 && status == 0; ++i) {
        tree.step(1.0 / 60);
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(status, 404);
    EXPECT_NE(body.find("not_found"), std::string::npos);
    EXPECT_EQ(left_replies, 0);
    // Counts the dropped request as well: freeing its owner must not leave it pending.
    EXPECT_EQ(http.pending(), 0);
}

// ---- TLS against a certificate made for the test -------------------------------

namespace {

using test_support::TestCertificate;
const auto make_certificate = test_support::make_test_certificate;

}  // namespace

TEST(HttpExchange, TlsTrustsOnlyCertificatesItWasGiven) {
    auto dir = std::filesystem::temp_directory_path() / ("http_tls_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    TestCertificate cert = make_certificate(dir);
    httplib::SSLServer server(cert.cert_path.c_str(), cert.key_path.c_str());
    ASSERT_TRUE(server.is_valid());
    server.Get("/secure", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread t([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(1ms);

    HttpRequest trusted = get("https://127.0.0.1:" + std::to_string(port) + "/secure");
    // The server's own certificate is named as the authority to accept, which is what makes this
    // request succeed.
    trusted.ca_cert_path = cert.cert_path;
    HttpReply reply = http_exchange(trusted);
    EXPECT_TRUE(reply.ok()) << reply.error_text;
    EXPECT_EQ(reply.body, "secret");

    // The same address without that certificate must fail in the TLS step, and no body may come
    // through.
    HttpReply untrusted = http_exchange(get(trusted.url));
    EXPECT_EQ(untrusted.error, HttpError::Tls) << untrusted.error_text;
    EXPECT_TRUE(untrusted.body.empty());

    // The server is stopped and its thread joined before the directory with its key and
    // certificate is removed.
    server.stop();
    t.join();
    std::filesystem::remove_all(dir);
}

// ---- a GET repeated from kept storage ------------------------------------------------------

namespace {

// Reads one request into `into`, then answers with `reply` in pieces of `piece` bytes, a
// millisecond apart (0: all at once).
RawServer::Answer capture(std::string& into, std::string reply, size_t piece = 0) {
    // The request is written into the caller's string from the server's side, so that string has
    // to be declared before the server and outlive it.
    return [&into, reply, piece](int c, const std::atomic<bool>&) {
        char buf[4096];
        // A request can arrive in several reads, so it is collected until the blank line that ends
        // its headers.
        while (into.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            into.append(buf, size_t(n));
        }
        // With a piece of 0 the step is the whole reply, so the loop runs once. With 7, a reply of
        // 18 bytes goes out as 7, 7 and 4, the minimum cutting the last piece short.
        for (size_t at = 0; at < reply.size(); at += piece ? piece : reply.size()) {
            send(c, reply.data() + at, std::min(reply.size() - at, piece ? piece : reply.size()), MSG_NOSIGNAL);
            if (piece) std::this_thread::sleep_for(1ms);
        }
    };
}

std::string base_of(const RawServer& server) {
    std::string url = server.url();
    return url.substr(0, url.size() - 2);  // without its "/x"
}

// Steps the tree until the get's reply is handed over; false when none came in 5 s.
bool exchange_once(SceneTree& tree, RepeatGet& get, const Node* owner = nullptr) {
    bool replied = false;
    get.on_reply = [&](const RepeatGet&) { replied = true; };
    if (!tree.service<HttpService>().start(get, owner)) return false;
    for (int i = 0; i < 5000 && !replied; ++i) {
        // Steps with no game time, so only the exchange moves on. A sleep follows just the steps
        // that brought no reply, which makes the limit about five seconds.
        tree.step(0.0);
        if (!replied) std::this_thread::sleep_for(1ms);
    }
    get.on_reply = nullptr;
    return replied;
}

}  // namespace

TEST(RepeatGet, SendsTheBytesTheGeneralRoadSends) {
    struct Case {
        const char* what;
        const char* path;
        std::vector<std::pair<std::string, std::string>> headers;
    } cases[] = {
        {"no headers", "/v1/announcements", {}},
        {"the game server's", "/v1/announcements", {{"Content-Type", "application/json"}, {"Authorization", "Bearer t0k"}}},
        {"a query and a fragment", "/a/b?limit=5&x=%20#part", {{"X-Zeta", "1"}, {"x-alpha", "2"}}},
        {"one of the library's own set", "?q", {{"accept", "text/plain"}, {"User-Agent", "mine"}}},
    };
    SceneTree tree;
    // One object goes through all the cases, so bytes left over from a longer request before it
    // would show up in the comparison.
    RepeatGet kept;
    for (const Case& c : cases) {
        std::string by_general, by_kept;
        {
            // The inner braces end the server before the captured text is read, and give each road
            // a server of its own.
            RawServer server(capture(by_general, "HTTP/1.1 204 No Content\r\n\r\n"), false);
            HttpRequest req = get(base_of(server) + c.path);
            for (auto& [k, v] : c.headers) req.headers.emplace_back(k, v);
            ASSERT_TRUE(http_exchange(req).replied()) << c.what;
        }
        {
            RawServer server(capture(by_kept, "HTTP/1.1 204 No Content\r\n\r\n"), false);
            std::vector<HeaderLine> lines;
            for (auto& [k, v] : c.headers) lines.push_back({k, v});
            ASSERT_TRUE(kept.aim(base_of(server), c.path, lines)) << c.what;
            ASSERT_TRUE(exchange_once(tree, kept)) << c.what;
            EXPECT_EQ(kept.error(), HttpError::None) << c.what;
            EXPECT_EQ(kept.status(), 204) << c.what;
        }
        // The port differs between the two servers and is the only difference.
        const size_t g = by_general.find("Host: 127.0.0.1:"), k = by_kept.find("Host: 127.0.0.1:");
        ASSERT_NE(g, std::string::npos) << by_general;
        ASSERT_NE(k, std::string::npos) << by_kept;
        by_general.erase(g + 16, by_general.find("\r\n", g) - g - 16);
        by_kept.erase(k + 16, by_kept.find("\r\n", k) - k - 16);
        EXPECT_EQ(by_kept, by_general) << c.what;
    }
}

TEST(RepeatGet, ReadsRepliesAsTheGeneralRoadDoes) {
    std::string many_headers = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n";
    for (int i = 0; many_headers.size() < MAX_HEADER_BYTES - 1024; ++i) many_headers += "X-H" + std::to_string(i) + ": " + std::string(200, 'h') + "\r\n";
    // Covers the ways a body can end: by length with extra bytes after it, by chunks, by chunks
    // that override a stated length, and by the connection closing. Chunk sizes are hexadecimal: E
    // is 14 bytes, and the line breaks inside that chunk belong to the body.
    const std::string cases[] = {
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n{\"ok\":true}",
        "HTTP/1.1 200 OK\r\ncontent-length: 4\r\n\r\nabcdEXTRA",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n5;ext=1\r\npedia\r\nE\r\n in\r\n\r\nchunks.\r\n0\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: CHUNKED\r\nContent-Length: 99\r\n\r\n1\r\na\r\n0\r\n\r\n",
        "HTTP/1.0 200 OK\r\n\r\nuntil the connection closes",
        "HTTP/1.1 404 Not Found\r\nContent-Length: 21\r\n\r\n{\"error\":\"not_found\"}",
        "HTTP/1.1 503\r\nContent-Length: 2\r\n\r\n{}",
        many_headers + "\r\nabc",
    };
    SceneTree tree;
    RepeatGet kept;
    // Replies of 1000 bytes or more are sent whole both times, since pieces of 7 with a
    // millisecond between them would make long ones slow.
    for (const std::string& reply : cases) {
        // Small replies come a few bytes at a time too, to be read across many frame steps.
        for (size_t piece : {size_t(0), reply.size() < 1000 ? size_t(7) : size_t(0)}) {
            std::string ignored, ignored2;
            HttpReply general;
            {
                RawServer server(capture(ignored, reply, piece), false);
                general = http_exchange(get(server.url()));
            }
            RawServer server(capture(ignored2, reply, piece), false);
            ASSERT_TRUE(kept.aim(base_of(server), "/x", {}));
            ASSERT_TRUE(exchange_once(tree, kept));
            // The general road must have read the reply itself, or the comparisons below would set
            // one failure against another.
            ASSERT_TRUE(general.replied()) << reply.substr(0, 60);
            EXPECT_EQ(kept.error(), HttpError::None) << reply.substr(0, 60);
            EXPECT_EQ(kept.status(), general.status) << reply.substr(0, 60);
            EXPECT_EQ(kept.body(), general.body) << reply.substr(0, 60) << " in pieces of " << piece;
        }
    }
    // Where the library's client falls short of HTTP/1.1: trailer lines after the last chunk
    // (it refuses the reply) and a 204 (it gives no status).
    const std::pair<std::string, int> own[] = {
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n0\r\nX-T: 1\r\nX-U: 2\r\n\r\n", 200},
        {"HTTP/1.1 204 No Content\r\nContent-Type: text/plain\r\n\r\n", 204},
    };
    // These are held to fixed expectations instead of the other road's result. Pieces of 3 bytes
    // split status lines, chunk sizes and trailers between reads.
    for (const auto& [reply, status] : own) {
        std::string ignored;
        RawServer server(capture(ignored, reply, 3), false);
        ASSERT_TRUE(kept.aim(base_of(server), "/x", {}));
        ASSERT_TRUE(exchange_once(tree, kept));
        EXPECT_EQ(kept.error(), HttpError::None) << status;
        EXPECT_EQ(kept.status(), status);
        EXPECT_EQ(kept.body(), status == 200 ? "Wiki" : "");
    }
}

TEST(RepeatGet, BadRepliesAndSilentServersEndWithTheirReason) {
    // Goes 4096 bytes past the cap before the headers would end.
    std::string flood = "HTTP/1.1 200 OK\r\n";
    while (flood.size() < MAX_HEADER_BYTES + 4096) flood += "X-Fill: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
    // The sizes sit close to the limit of 100 used below. A stated length of 101 is one too many,
    // and two chunks of hexadecimal 40, 64 bytes each, pass singly but make 128 together. In
    // "chunks cut short", 10 means 16 bytes, of which 3 come.
    struct Case {
        const char* what;
        std::string reply;
        HttpError error;
    } cases[] = {
        {"not HTTP", "SSH-2.0-not-http\r\n\r\n", HttpError::Transport},
        {"a body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort", HttpError::Transport},
        {"chunks cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc", HttpError::Transport},
        {"a chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n", HttpError::Transport},
        {"a chunk without its line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcXY0\r\n\r\n", HttpError::Transport},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc", HttpError::Transport},
        {"headers cut short", "HTTP/1.1 200 OK\r\nContent-Le", HttpError::Transport},
        {"headers past the cap", flood, HttpError::HeadersTooLarge},
        {"a length past the cap", "HTTP/1.1 200 OK\r\nContent-Length: 101\r\n\r\n" + std::string(101, 'b'), HttpError::BodyTooLarge},
        {"chunks past the cap", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n40\r\n" + std::string(64, 'b') + "\r\n40\r\n" + std::string(64, 'b') + "\r\n0\r\n\r\n", HttpError::BodyTooLarge},
        {"a close-ended body past the cap", "HTTP/1.1 200 OK\r\n\r\n" + std::string(150, 'b'), HttpError::BodyTooLarge},
    };
    SceneTree tree;
    RepeatGet kept;
    for (const Case& c : cases) {
        std::string ignored;
        RawServer server(capture(ignored, c.reply), false);
        ASSERT_TRUE(kept.aim(base_of(server), "/x", {}, 5.0, 100));
        ASSERT_TRUE(exchange_once(tree, kept)) << c.what;
        EXPECT_EQ(kept.error(), c.error) << c.what << ": " << http_error_name(kept.error());
        // Several of these replies begin with a good 200 line, and an earlier part of the body may
        // have been read; a failed exchange shows neither.
        EXPECT_EQ(kept.status(), 0) << c.what;
        EXPECT_TRUE(kept.body().empty()) << c.what;
    }

    // Aiming succeeds although nobody listens there, because it only judges the address; the
    // refusal shows up in the exchange.
    ASSERT_TRUE(kept.aim("http://127.0.0.1:" + std::to_string(closed_port()), "/", {}));
    ASSERT_TRUE(exchange_once(tree, kept));
    EXPECT_EQ(kept.error(), HttpError::ConnectionFailed);

    // A server that takes the request and trickles its headers: the deadline ends it.
    RawServer slow(trickle("HTTP/1.1 200 OK\r\n", "X-Slow: a\r\n"));
    ASSERT_TRUE(kept.aim(base_of(slow), "/x", {}, 0.3));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(exchange_once(tree, kept));
    EXPECT_EQ(kept.error(), HttpError::Timeout);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

// A 204 and trailer lines after the last chunk are HTTP/1.1 the library's own client gets
// wrong (no status; a refused reply): the general road reads them as the kept one does.
TEST(HttpExchange, NoContentAndChunkTrailersReadAlikeOnBothRoads) {
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Stops within 600 bytes of the cap. Lines of 110 bytes leave several hundred bytes free, so a
    // trailer of 8 bytes still fits while the one of about 1000 bytes does not.
    const std::string head_near_cap = [] {
        std::string h = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n";
        while (h.size() < MAX_HEADER_BYTES - 600) h += "X-Fill: " + std::string(100, 'f') + "\r\n";
        return h + "\r\n";
    }();
    const std::string long_trailer = "X-Sum: " + std::string(1000, 's') + "\r\n";
    // Each case is one reply with the result that both roads must give. Failures expect status 0
    // and an empty body, even where a good status line and some chunks came first.
    struct Case {
        const char* what;
        std::string reply;
        HttpError error;
        int status;
        std::string body;
    } cases[] = {
        {"a 204", "HTTP/1.1 204 No Content\r\nX-Why: nothing\r\n\r\n", HttpError::None, 204, ""},
        {"a 204 that says chunked", "HTTP/1.1 204 No Content\r\nTransfer-Encoding: chunked\r\n\r\n", HttpError::None, 204, ""},
        {"chunks", chunked + "4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n", HttpError::None, 200, "Wikipedia"},
        {"chunks and trailers", chunked + "4\r\nWiki\r\n0\r\nX-T: 1\r\nX-Checksum: abc\r\n\r\n", HttpError::None, 200, "Wiki"},
        {"a trailer past a size line's length", chunked + "2\r\nok\r\n0\r\n" + long_trailer + "\r\n", HttpError::None, 200, "ok"},
        {"trailers past the header cap",
         chunked + "2\r\nok\r\n0\r\n" + [] {
             // These trailers reach the cap by themselves, so they are refused however small the
             // headers were.
             std::string t;
             while (t.size() < MAX_HEADER_BYTES) t += "X-T: " + std::string(100, 't') + "\r\n";
             return t;
         }() + "\r\n",
         HttpError::HeadersTooLarge, 0, ""},
        {"trailers within the cap alone, past it with the headers", head_near_cap + "2\r\nok\r\n0\r\n" + long_trailer + "\r\n",
         HttpError::HeadersTooLarge, 0, ""},
        {"headers and trailers just within the cap", head_near_cap + "2\r\nok\r\n0\r\nX-T: 1\r\n\r\n", HttpError::None, 200, "ok"},
        {"chunks past the body cap", chunked + "80\r\n" + std::string(128, 'b') + "\r\n0\r\n\r\n", HttpError::BodyTooLarge, 0, ""},
        {"chunks cut short", chunked + "10\r\nabc", HttpError::Transport, 0, ""},
        {"trailers cut short", chunked + "2\r\nok\r\n0\r\nX-T: 1\r\n", HttpError::Transport, 0, ""},
        {"a chunk without its line end", chunked + "3\r\nabcXY0\r\n\r\n", HttpError::Transport, 0, ""},
    };
    SceneTree tree;
    RepeatGet kept;
    for (const Case& c : cases) {
        // Whole, and a few bytes at a time (the kept road across frame steps).
        for (size_t piece : {size_t(0), c.reply.size() < 1000 ? size_t(7) : size_t(0)}) {
            SCOPED_TRACE(std::string(c.what) + (piece ? " in pieces" : ""));
            std::string ignored, ignored2;
            HttpReply general;
            {
                RawServer server(capture(ignored, c.reply, piece), false);
                HttpRequest request = get(server.url());
                // The same body limit of 100 is given to both roads; the chunk of hexadecimal 80,
                // 128 bytes, is there to exceed it.
                request.max_body_bytes = 100;
                general = http_exchange(request);
            }
            EXPECT_EQ(general.error, c.error) << general.error_text;
            EXPECT_EQ(general.status, c.status);
            EXPECT_EQ(general.body, c.body);
            if (c.status == 204) EXPECT_TRUE(general.ok()) << "a reply with nothing in it, not a failure";
            // The expected value is taken from the case itself: "nothing" where the reply carries
            // X-Why, and otherwise the empty string that an absent header gives.
            EXPECT_EQ(general.header("X-Why"), c.reply.find("X-Why") != std::string::npos ? "nothing" : "");
            EXPECT_TRUE(general.header("X-T").empty()) << "trailers are passed over, not taken as headers";

            RawServer server(capture(ignored2, c.reply, piece), false);
            ASSERT_TRUE(kept.aim(base_of(server), "/x", {}, 5.0, 100));
            ASSERT_TRUE(exchange_once(tree, kept));
            EXPECT_EQ(kept.error(), c.error) << http_error_name(kept.error());
            EXPECT_EQ(kept.status(), c.status);
            EXPECT_EQ(kept.body(), c.body);
        }
    }
}

TEST(RepeatGet, TakesOnlyLoopbackAddressesWrittenOut) {
    // Numeric addresses in 127.x.x.x and [::1] are taken, with or without a port. A name is
    // refused even if it is localhost, as are https, user names, the short form 127.1, an empty
    // port, port 0 and a port past 65535.
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:8787", true},     {"http://127.9.8.7:1", true},
        {"http://[::1]:8787", true},         {"http://127.0.0.1", true},
        {"https://127.0.0.1:8787", false},   {"http://localhost:8787", false},
        {"http://example.com", false},       {"http://10.0.0.1:8787", false},
        {"http://[::2]:8787", false},        {"http://user@127.0.0.1:8787", false},
        {"http://127.0.0.1:0", false},       {"http://127.0.0.1:99999", false},
        {"http://127.0.0.1:", false},        {"http://127.0.0.1:8787 /", false},
        {"ftp://127.0.0.1", false},          {"http://127.1:8787", false},
    };
    RepeatGet kept;
    for (auto [base, taken] : cases) {
        EXPECT_EQ(kept.aim(base, "/v1/x", {}), taken) << base;
        // The object is reused, so a refused address must also clear the one taken before it;
        // otherwise a later start would go to the old target.
        EXPECT_EQ(kept.aimed(), taken) << base;
    }
    // Header lines are judged when aiming: a line break in a value, an empty name and a colon in a
    // name are each refused, as is a line break in the path.
    const HeaderLine injected[] = {{"X-Name", "a\r\nX-Admin: 1"}};
    const HeaderLine nameless[] = {{"", "v"}};
    const HeaderLine colon[] = {{"X:Y", "v"}};
    for (auto headers : {std::span(injected), std::span(nameless), std::span(colon)})
        EXPECT_FALSE(kept.aim("http://127.0.0.1:8787", "/", headers));
    EXPECT_FALSE(kept.aim("http://127.0.0.1:8787", "/a\nb", {}));
    SceneTree tree;
    // The last aim was refused, so there is no target left to start with.
    EXPECT_FALSE(tree.service<HttpService>().start(kept, nullptr)) << "an unaimed get does not start";
}

TEST(RepeatGet, OneGetServesExchangeAfterExchangeAndALeavingOwnerGetsNoReply) {
    LocalServer server;
    SceneTree tree;
    RepeatGet kept;
    // Replies of different sizes and framings one after another: each shows only its own.
    for (const char* path : {"/large", "/hello", "/missing", "/hello"}) {
        // An empty path makes url return just the scheme, host and port, which is the form that
        // aim takes as its base.
        ASSERT_TRUE(kept.aim(server.url(""), path, {}));
        ASSERT_TRUE(exchange_once(tree, kept)) << path;
        // The general road asks the same server for the same path, so no expected bodies are
        // written out here. The 4096 bytes of /large come first, to show up if any stay behind in
        // the shorter replies.
        HttpReply general = http_exchange(get(server.url(path)));
        EXPECT_EQ(kept.status(), general.status) << path;
        EXPECT_EQ(kept.body(), general.body) << path;
    }

    auto& http = tree.service<HttpService>();
    Node* leaver = tree.root()->make_child<Node>("Leaver");
    int replies = 0;
    kept.on_reply = [&](const RepeatGet&) { ++replies; };
    ASSERT_TRUE(http.start(kept, leaver));
    // The object holds the state of a single exchange, so a second start is refused while it is
    // busy, and the pending count stays at 1.
    EXPECT_FALSE(http.start(kept, leaver)) << "one exchange at a time";
    EXPECT_EQ(http.pending(), 1);
    leaver->queue_free();
    // Runs all 200 turns without an early end, to give a reply that should not be delivered time
    // to arrive.
    for (int i = 0; i < 200; ++i) {
        tree.step(0.0);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(replies, 0);
    EXPECT_EQ(http.pending(), 0);
    // Losing its owner ends the exchange but not the object, which is started again below.
    EXPECT_FALSE(kept.busy());

    // A handler that asks again is answered in a later step, not inside its own.
    int depth = 0, most = 0;
    kept.on_reply = [&](const RepeatGet&) {
        // Depth goes up on entry and down on exit, so a reply delivered from inside the handler's
        // own start would make the peak 2.
        most = std::max(most, ++depth);
        // Starting again from within the handler works because the finished exchange no longer
        // counts as busy. Replies 1 and 2 each ask again and the third does not, which gives three
        // in all.
        if (++replies < 3) http.start(kept, nullptr);
        --depth;
    };
    ASSERT_TRUE(http.start(kept, nullptr));
    for (int i = 0; i < 3000 && replies < 3; ++i) {
        tree.step(0.0);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(replies, 3);
    EXPECT_EQ(most, 1);
    // The handler refers to locals declared after kept, which are destroyed before it.
    kept.on_reply = nullptr;

    // Freed while under way: the service forgets it.
    {
        RepeatGet gone;
        // The slow path is held by the server, so the exchange is still open when the object goes
        // out of scope.
        ASSERT_TRUE(gone.aim(server.url(""), "/slow", {}));
        ASSERT_TRUE(http.start(gone, nullptr));
    }
    // Checked before any step: destroying the object takes it off the service's list at once. The
    // step after it then runs with the object already gone.
    EXPECT_EQ(http.pending(), 0);
    tree.step(0.0);
}
