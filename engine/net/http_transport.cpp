// The half of the HTTP client and of the web codecs that calls cpp-httplib and OpenSSL.
// On the Linux desktop this file is built as a module of its own that the game opens on
// its first exchange or digest (engine/net/net_library.cpp): linked into the game, the two
// libraries and OpenSSL's configuration load before main() on every start. Elsewhere it
// is compiled into the engine and the table is taken directly.

#include "engine/net/chunked_body.h"
#include "engine/net/net_library.h"
#include "engine/net/url_parts.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/rand.h>


#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace eng {

namespace {

using steady = std::chrono::steady_clock;

struct Url {
    std::string host;    // without the brackets of an IPv6 address
    int port = 0;
    std::string target;  // /path?query
    bool https = false;
};

bool parse_url(std::string_view url, Url& out) {
    UrlParts parts;
    if (!parse_url_parts(url, parts)) return false;
    out.https = parts.https;
    out.host = std::string(parts.host);
    out.port = parts.port;
    out.target = std::string(parts.target);
    if (out.target.empty() || out.target[0] != '/') out.target.insert(out.target.begin(), '/');
    return true;
}

HttpReply failure(HttpError error, std::string text) {
    HttpReply r;
    r.error = error;
    r.error_text = std::move(text);
    return r;
}

// Shuts the exchange's connection from another thread (a cancel or the deadline).
// Each socket the client opens is duplicated here, so shutting it down can never
// reach a descriptor the client has closed and the system has handed out again.
class ConnectionStopper {
public:
    ~ConnectionStopper() {
        for (int fd : fds_) ::close(fd);
    }
    /// Called by the client for every socket it creates, before it connects.
    void adopt(int sock) {
        std::lock_guard lock(mutex_);
        const int fd = ::fcntl(sock, F_DUPFD_CLOEXEC, 0);
        if (fd >= 0) fds_.push_back(fd);
        if (stopped_) ::shutdown(sock, SHUT_RDWR);
    }
    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
    }

private:
    std::mutex mutex_;
    std::vector<int> fds_;
    bool stopped_ = false;
};

// Stops the connection when the deadline passes, whatever the client is waiting on.
class Watchdog {
public:
    Watchdog(steady::time_point deadline, ConnectionStopper& stopper)
        : thread_([this, deadline, &stopper] {
              std::unique_lock lock(mutex_);
              if (done_cv_.wait_until(lock, deadline, [&] { return done_; })) return;
              fired_ = true;
              stopper.stop();
          }) {}
    ~Watchdog() { disarm(); }
    /// Ends the watch; true when the deadline had already stopped the connection.
    bool disarm() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_all();
        if (thread_.joinable()) thread_.join();
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;
};

// What the status line and headers may still take before the reply is refused.
struct HeaderBudget {
    size_t left = MAX_HEADER_BYTES;
    bool headers_done = false;  // from here on the body limit applies instead
    bool exceeded = false;
};

// The connection as the HTTP library reads and writes it, over a plain or a TLS
// socket, counting what arrives before the headers are complete.
class ReplyStream final : public httplib::Stream {
public:
    ReplyStream(int sock, SSL* ssl, timeval read_timeout, timeval write_timeout, HeaderBudget& budget)
        : sock_(sock), ssl_(ssl), read_ms_(millis(read_timeout)), write_ms_(millis(write_timeout)), budget_(budget) {}

    bool is_readable() const override { return next_ < filled_ || (ssl_ && SSL_pending(ssl_) > 0) || wait(POLLIN, read_ms_); }
    bool is_writable() const override { return wait(POLLOUT, write_ms_); }

    ssize_t read(char* out, size_t size) override {
        if (!budget_.headers_done) {
            if (budget_.left == 0) {
                budget_.exceeded = true;
                return -1;
            }
            size = std::min(size, budget_.left);
        }
        // The library reads header lines a byte at a time: serve those from a buffer.
        if (next_ == filled_ && size < sizeof buffer_) {
            const ssize_t n = raw_read(buffer_, sizeof buffer_);
            if (n <= 0) return n;
            next_ = 0;
            filled_ = size_t(n);
        }
        ssize_t n;
        if (next_ < filled_) {
            n = ssize_t(std::min(size, filled_ - next_));
            std::memcpy(out, buffer_ + next_, size_t(n));
            next_ += size_t(n);
        } else {
            n = raw_read(out, size);
        }
        if (n > 0 && !budget_.headers_done) budget_.left -= size_t(n);
        return n;
    }

    ssize_t write(const char* data, size_t size) override {
        if (!is_writable()) return -1;
        if (ssl_) {
            ERR_clear_error();
            return SSL_write(ssl_, data, int(std::min<size_t>(size, INT_MAX)));
        }
        for (;;) {
            const ssize_t n = ::send(sock_, data, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(false, ip, port); }
    socket_t socket() const override { return sock_; }

private:
    static int millis(timeval t) { return int(std::min<int64_t>(int64_t(t.tv_sec) * 1000 + t.tv_usec / 1000, INT_MAX)); }

    bool wait(short events, int ms) const {
        pollfd p{sock_, events, 0};
        for (;;) {
            const int r = ::poll(&p, 1, ms);
            if (r < 0 && errno == EINTR) continue;
            return r > 0;
        }
    }

    ssize_t raw_read(char* out, size_t size) {
        if (!ssl_) {
            if (!wait(POLLIN, read_ms_)) return -1;
            for (;;) {
                const ssize_t n = ::recv(sock_, out, size, 0);
                if (n < 0 && errno == EINTR) continue;
                return n;
            }
        }
        // A TLS record may arrive in pieces: wait for more while the library asks for it.
        for (int tries = 0; tries < 1000; ++tries) {
            if (SSL_pending(ssl_) <= 0 && !wait(POLLIN, read_ms_)) return -1;
            ERR_clear_error();
            const int n = SSL_read(ssl_, out, int(std::min<size_t>(size, INT_MAX)));
            if (n > 0) return n;
            const int err = SSL_get_error(ssl_, n);
            if (err == SSL_ERROR_ZERO_RETURN) return 0;
            if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) return -1;
        }
        return -1;
    }

    void address(bool remote, std::string& ip, int& port) const {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        auto* a = reinterpret_cast<sockaddr*>(&addr);
        if ((remote ? ::getpeername(sock_, a, &len) : ::getsockname(sock_, a, &len)) != 0) return;
        char host[NI_MAXHOST], serv[NI_MAXSERV];
        if (::getnameinfo(a, len, host, sizeof host, serv, sizeof serv, NI_NUMERICHOST | NI_NUMERICSERV) != 0) return;
        ip = host;
        port = std::atoi(serv);
    }

    int sock_;
    SSL* ssl_;
    int read_ms_, write_ms_;
    HeaderBudget& budget_;
    char buffer_[4096];
    size_t next_ = 0, filled_ = 0;
};

// A chunked body, read by the chunk reader both roads share instead of the library's
// (which refuses trailer lines): the library reads the status line and headers, then its
// reply handler hands the rest of the exchange over by stopping it.
struct ChunkedTakeover {
    bool taken = false;  // the headers said chunked: read below
    size_t trailer_room = 0;
    size_t max_body = 0;
    std::string* body = nullptr;
    std::function<bool()> keep_going;
    ChunkedBody::Outcome outcome = ChunkedBody::Outcome::More;

    bool read(httplib::Stream& stream) {
        std::string& in = *body;
        ChunkedBody chunks;
        chunks.start(0, max_body, trailer_room);
        size_t filled = 0;
        for (;;) {
            if (in.size() - filled < 4096) in.resize(filled + std::max<size_t>(4096, filled));
            const ssize_t n = stream.read(in.data() + filled, in.size() - filled);
            if (n <= 0) break;  // closed or failed before the last chunk
            filled += size_t(n);
            outcome = chunks.read(in.data(), filled);
            if (outcome == ChunkedBody::Outcome::Whole) {
                in.resize(chunks.body_size());
                return true;
            }
            if (outcome != ChunkedBody::Outcome::More || !keep_going()) break;
        }
        in.clear();
        return false;
    }
};

// The library's client with our stream under it (the header cap); `Base` is its
// plain or its TLS client.
template <class Base>
class CappedClient final : public Base {
public:
    CappedClient(const std::string& host, int port, HeaderBudget& budget, ChunkedTakeover& chunked)
        : Base(host, port), budget_(budget), chunked_(chunked) {}

private:
    bool process_socket(const typename Base::Socket& socket, std::function<bool(httplib::Stream&)> callback) override {
        ReplyStream stream(socket.sock, socket.ssl, {this->read_timeout_sec_, suseconds_t(this->read_timeout_usec_)},
                           {this->write_timeout_sec_, suseconds_t(this->write_timeout_usec_)}, budget_);
        const bool done = callback(stream);
        if (done || !chunked_.taken) return done;
        return chunked_.read(stream);
    }

    HeaderBudget& budget_;
    ChunkedTakeover& chunked_;
};

bool is_chunked(const httplib::Response& r) {
    const std::string value = r.get_header_value("Transfer-Encoding");
    return value.size() == 7 && std::equal(value.begin(), value.end(), "chunked", [](char a, char b) {
               return std::tolower((unsigned char)a) == b;
           });
}

}  // namespace

namespace {

HttpReply exchange(const HttpRequest& request, HttpCancel* cancel) {
    Url url;
    if (!parse_url(request.url, url)) return failure(HttpError::InvalidRequest, "not an http(s) URL");
    for (auto& [k, v] : request.headers)
        if (k.empty() || has_control_chars(k) || has_control_chars(v) || k.find(':') != std::string::npos)
            return failure(HttpError::InvalidRequest, "header with a line break or no name");
    if (has_control_chars(request.content_type)) return failure(HttpError::InvalidRequest, "bad content type");
    if (cancel && cancel->cancelled()) return failure(HttpError::Cancelled, "cancelled");

    const std::string origin = (url.https ? "https://" : "http://") + url.host + ":" + std::to_string(url.port);
    HeaderBudget budget;
    ChunkedTakeover chunked;
    std::unique_ptr<httplib::ClientImpl> client;
    if (url.https) client = std::make_unique<CappedClient<httplib::SSLClient>>(url.host, url.port, budget, chunked);
    else client = std::make_unique<CappedClient<httplib::ClientImpl>>(url.host, url.port, budget, chunked);
    if (!client->is_valid()) return failure(HttpError::InvalidRequest, "cannot reach " + origin);
    double limit = std::clamp(std::isfinite(request.timeout_seconds) ? request.timeout_seconds : 10.0, 0.01, 3600.0);
    auto seconds = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(limit));
    client->set_connection_timeout(seconds);
    client->set_read_timeout(seconds);
    client->set_write_timeout(seconds);
    client->set_keep_alive(false);
    client->set_follow_location(false);
    if (url.https) {
        client->enable_server_certificate_verification(true);
        if (!request.ca_cert_path.empty()) client->set_ca_cert_path(request.ca_cert_path);
    }

    // A cancel and the deadline stop the exchange the same way: the connection is shut.
    ConnectionStopper stopper;
    client->set_socket_options([&stopper](socket_t sock) { stopper.adopt(sock); });
    if (cancel && !CancelHook::arm(*cancel, [&stopper] { stopper.stop(); }))
        return failure(HttpError::Cancelled, "cancelled");
    struct Unhook {
        HttpCancel* c;
        ~Unhook() {
            if (c) CancelHook::disarm(*c);
        }
    } unhook{cancel};

    const auto started = steady::now();
    const auto deadline = started + seconds;
    bool too_large = false;
    bool late = false;
    HttpReply reply;

    httplib::Request req;
    req.method = request.method == HttpMethod::Post ? "POST" : "GET";
    req.path = url.target;
    for (auto& [k, v] : request.headers) req.headers.emplace(k, v);
    if (request.method == HttpMethod::Post) {
        req.body = request.body;
        if (!req.has_header("Content-Type")) req.headers.emplace("Content-Type", request.content_type);
    }
    auto keep_going = [&] {
        if (cancel && cancel->cancelled()) return false;
        if (steady::now() > deadline) return late = true, false;
        return true;
    };
    req.response_handler = [&](const httplib::Response& r) {
        budget.headers_done = true;
        reply.status = r.status;
        for (auto& [k, v] : r.headers) reply.headers.emplace_back(k, v);
        if (is_chunked(r) && keep_going()) {
            chunked.taken = true;
            chunked.trailer_room = budget.left;
            chunked.max_body = request.max_body_bytes;
            chunked.body = &reply.body;
            chunked.keep_going = keep_going;
            return false;  // the library stops here; the chunks are read after it
        }
        return keep_going();
    };
    req.content_receiver = [&](const char* data, size_t len, uint64_t, uint64_t) {
        if (reply.body.size() + len > request.max_body_bytes) return too_large = true, false;
        reply.body.append(data, len);
        return keep_going();
    };
    req.progress = [&](uint64_t, uint64_t) { return keep_going(); };

    httplib::Response res;
    httplib::Error err = httplib::Error::Success;
    Watchdog watchdog(deadline, stopper);
    const bool sent = client->send(req, res, err);
    late = watchdog.disarm() || late;
    if (sent) {
        // The library hands a reply with no body (a 204) to no handler: its status and
        // headers are taken from what it read.
        if (reply.status == 0) {
            reply.status = res.status;
            for (auto& [k, v] : res.headers) reply.headers.emplace_back(k, v);
        }
        return reply;  // whole, even when the deadline passed just after
    }

    bool out_of_time = late || steady::now() - started >= seconds * 0.95;
    if (cancel && cancel->cancelled()) return failure(HttpError::Cancelled, "cancelled");
    if (too_large || chunked.outcome == ChunkedBody::Outcome::BodyTooLarge)
        return failure(HttpError::BodyTooLarge, "reply body over the limit");
    if (budget.exceeded || chunked.outcome == ChunkedBody::Outcome::TrailersTooLarge)
        return failure(HttpError::HeadersTooLarge, "reply headers over the limit");
    if (out_of_time) return failure(HttpError::Timeout, "no reply within the time limit");
    if (chunked.taken) return failure(HttpError::Transport, "the chunked body broke off or was not chunked");
    switch (err) {
        case httplib::Error::Connection: return failure(HttpError::ConnectionFailed, "cannot connect to " + origin);
        case httplib::Error::ConnectionTimeout: return failure(HttpError::Timeout, "connection timed out");
        case httplib::Error::SSLConnection:
        case httplib::Error::SSLLoadingCerts:
        case httplib::Error::SSLServerVerification: return failure(HttpError::Tls, httplib::to_string(err));
        default: return failure(HttpError::Transport, httplib::to_string(err));
    }
}

bool digest(net::Digest which, std::string_view bytes, unsigned char* out, unsigned int& length) {
    const EVP_MD* md = which == net::Digest::Sha1 ? EVP_sha1() : EVP_sha256();
    return EVP_Digest(bytes.data(), bytes.size(), out, &length, md, nullptr) == 1;
}

bool random_bytes(unsigned char* out, int count) { return RAND_bytes(out, count) == 1; }

const net::Library TABLE{net::LIBRARY_VERSION, exchange, digest, random_bytes};

}  // namespace

}  // namespace eng

extern "C" const eng::net::Library* night_patrol_net_library() { return &eng::TABLE; }
