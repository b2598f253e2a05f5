#include <gtest/gtest.h>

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

using namespace eng;
using namespace std::chrono_literals;

namespace {

// A local server with the cases the game meets: success, errors, a slow reply, a large one.
class LocalServer {
public:
    LocalServer() {
        server_.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Reply", "yes");
            res.set_content("{\"hello\":\"" + req.get_header_value("X-Token") + "\"}", "application/json");
        });
        server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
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
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            released_cv_.wait_for(lock, 5s, [&] { return released_; });
            res.set_content("late", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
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

// Answers one connection as `answer` says, whatever was asked: replies no HTTP server would send.
class RawServer {
public:
    using Answer = std::function<void(int client, const std::atomic<bool>& stopping)>;

    explicit RawServer(std::string reply)
        : RawServer([reply](int c, const std::atomic<bool>&) { send(c, reply.data(), reply.size(), MSG_NOSIGNAL); }) {}

    explicit RawServer(Answer answer, bool read_request = true) : answer_(std::move(answer)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        listen(fd_, 1);
        thread_ = std::thread([this, read_request] {
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            char buf[4096];
            std::string got;
            while (read_request && got.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                got.append(buf, size_t(n));
            }
            answer_(c, stopping_);
            close(c);
        });
    }
    ~RawServer() {
        stopping_ = true;
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    std::string url(const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + "/x";
    }

private:
    Answer answer_;
    std::atomic<bool> stopping_{false};
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Sends `head`, then one byte of `drip` every 50 ms until the client leaves or the test ends.
RawServer::Answer trickle(std::string head, std::string drip) {
    return [head, drip](int c, const std::atomic<bool>& stopping) {
        send(c, head.data(), head.size(), MSG_NOSIGNAL);
        for (size_t i = 0; !stopping; ++i) {
            if (send(c, &drip[i % drip.size()], 1, MSG_NOSIGNAL) != 1) return;
            std::this_thread::sleep_for(50ms);
        }
    };
}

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
    EXPECT_EQ(reply.header("x-reply"), "yes");
    EXPECT_EQ(json::parse(reply.body).value.as_dict().get("hello"), Var("abc"));

    HttpRequest post;
    post.method = HttpMethod::Post;
    post.url = server.url("/echo");
    post.body = "{\"a\":1}";
    reply = http_exchange(post);
    ASSERT_TRUE(reply.ok());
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
    HttpReply slow = http_exchange(get(server.url("/slow"), 0.3));
    EXPECT_EQ(slow.error, HttpError::Timeout) << slow.error_text;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    server.release_slow();

    EXPECT_EQ(http_exchange(get("http://127.0.0.1:" + std::to_string(closed_port()) + "/")).error,
              HttpError::ConnectionFailed);

    HttpRequest capped = get(server.url("/large"));
    capped.max_body_bytes = 100;
    EXPECT_EQ(http_exchange(capped).error, HttpError::BodyTooLarge);

    RawServer garbage("SSH-2.0-not-http\r\n\r\n");
    EXPECT_EQ(http_exchange(get(garbage.url())).error, HttpError::Transport);
    RawServer truncated("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort");
    EXPECT_EQ(http_exchange(get(truncated.url())).error, HttpError::Transport);
}

TEST(HttpExchange, TheDeadlineHoldsHoweverSlowlyTheServerTrickles) {
    // Each byte arrives well within the read timeout, so only a deadline over the
    // whole exchange ends these: in the headers, and in the TLS handshake.
    struct Case {
        const char* what;
        RawServer::Answer answer;
        const char* scheme;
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
        EXPECT_LT(took, 2s) << c.what;
    }
}

TEST(HttpExchange, HeadersPastTheCapAreRefusedWithoutHoldingThem) {
    // Endless header lines, or one header line that never ends: both are cut off at the cap.
    auto flood = [](std::string line) {
        return [line](int c, const std::atomic<bool>& stopping) {
            std::string chunk = "HTTP/1.1 200 OK\r\n";
            while (chunk.size() < 65536) chunk += line;
            for (size_t sent = 0; !stopping && sent < (size_t(8) << 20); sent += chunk.size())
                if (send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) return;
        };
    };
    for (const char* line : {"X-Fill: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}) {
        RawServer server(flood(line));
        HttpReply reply = http_exchange(get(server.url(), 5.0));
        EXPECT_EQ(reply.error, HttpError::HeadersTooLarge) << line << ": " << reply.error_text;
        EXPECT_TRUE(reply.headers.empty());
    }

    // Large headers under the cap are a reply like any other, and the body limit is its own.
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 70000\r\n";
    for (int i = 0; head.size() < MAX_HEADER_BYTES - 1024; ++i) head += "X-H" + std::to_string(i) + ": " + std::string(200, 'h') + "\r\n";
    RawServer big(head + "\r\n" + std::string(70000, 'b'));
    HttpReply reply = http_exchange(get(big.url()));
    ASSERT_TRUE(reply.ok()) << reply.error_text;
    EXPECT_EQ(reply.body.size(), 70000u);
    EXPECT_EQ(reply.header("x-h0"), std::string(200, 'h'));
}

TEST(HttpExchange, RefusesUnsafeRequestsBeforeConnecting) {
    HttpRequest header_injection = get("http://127.0.0.1:1/");
    header_injection.headers.emplace_back("X-Name", "a\r\nX-Admin: 1");
    for (const HttpRequest& r : {get("ftp://host/file"), get("http:///nohost"), get("http://user:pw@host/"),
                                 get("http://host/a b"), header_injection}) {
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
    auto slow = client.send(get(server.url("/slow")), [&](const HttpReply& r) { statuses.push_back(-1); });
    client.cancel(slow);
    EXPECT_EQ(client.pending(), 1);
    auto started = std::chrono::steady_clock::now();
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
    leaver->queue_free();

    int status = 0;
    std::string body;
    keeper->start([](HttpService& http, Node* self, std::string url, int& status, std::string& body) -> Task {
        HttpReply reply = co_await http.fetch(self, get(url));
        status = reply.status;
        body = reply.body;
    }(http, keeper, server.url("/missing"), status, body));

    for (int i = 0; i < 300 && status == 0; ++i) {
        tree.step(1.0 / 60);
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(status, 404);
    EXPECT_NE(body.find("not_found"), std::string::npos);
    EXPECT_EQ(left_replies, 0);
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
    trusted.ca_cert_path = cert.cert_path;
    HttpReply reply = http_exchange(trusted);
    EXPECT_TRUE(reply.ok()) << reply.error_text;
    EXPECT_EQ(reply.body, "secret");

    HttpReply untrusted = http_exchange(get(trusted.url));
    EXPECT_EQ(untrusted.error, HttpError::Tls) << untrusted.error_text;
    EXPECT_TRUE(untrusted.body.empty());

    server.stop();
    t.join();
    std::filesystem::remove_all(dir);
}
