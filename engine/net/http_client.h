#pragma once
// HTTP(S) requests on background threads (cpp-httplib with OpenSSL). Replies —
// status, headers and body, or a transport error — are handed over on the main
// thread by `poll`. TLS peers are verified against the system's trusted roots,
// or against a given certificate file.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace eng {

enum class HttpMethod { Get, Post };

/// Why no HTTP reply came back.
enum class HttpError {
    None,
    InvalidRequest,    ///< not an http:// or https:// URL, or a header with line breaks
    ConnectionFailed,  ///< refused, unreachable, or the name did not resolve
    Timeout,
    Tls,               ///< handshake failed or the peer's certificate was not trusted
    Transport,         ///< the connection broke or the reply was not HTTP
    BodyTooLarge,
    HeadersTooLarge,   ///< the status line and headers ran past MAX_HEADER_BYTES
    Cancelled,
};

/// Most bytes of status line and headers taken from a reply; a server that sends
/// more is cut off rather than held in memory.
constexpr size_t MAX_HEADER_BYTES = size_t(64) << 10;

const char* http_error_name(HttpError error);

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;  ///< "https://host[:port]/path?query"
    HttpHeaders headers;
    std::string body;  ///< sent with POST
    std::string content_type = "application/json";
    /// The whole exchange, connection and TLS handshake included: the connection is
    /// shut at this deadline however slowly the server trickles its bytes.
    double timeout_seconds = 10.0;
    /// A PEM file of trusted certificates; empty for the system's trusted roots.
    std::string ca_cert_path;
    /// A reply body longer than this is refused rather than held in memory.
    size_t max_body_bytes = size_t(16) << 20;
};

struct HttpReply {
    HttpError error = HttpError::None;
    std::string error_text;  ///< for logs; never holds request headers or bodies
    int status = 0;          ///< 0 when there was no reply
    HttpHeaders headers;
    std::string body;

    /// A reply arrived (any status).
    bool replied() const { return error == HttpError::None; }
    /// A 2xx reply arrived.
    bool ok() const { return replied() && status >= 200 && status < 300; }
    /// The first header of that name, compared without case; empty when absent.
    std::string header(std::string_view name) const;
};

/// Lets another thread end an exchange early: the connection is shut at once.
class HttpCancel {
public:
    void cancel();
    bool cancelled() const { return flag_.load(); }

private:
    friend struct CancelHook;
    std::atomic<bool> flag_{false};
    std::mutex mutex_;
    std::function<void()> stop_;
};

/// One exchange on the calling thread.
/// @note Nothing thrown inside escapes: the reply fails with the reason instead.
/// @note The first exchange sets SIGPIPE to be ignored for the process: a write to a
///       closed connection then fails instead of ending the game.
HttpReply http_exchange(const HttpRequest& request, HttpCancel* cancel = nullptr);

/// Runs requests on background threads; replies are delivered by `poll` on the main thread.
class HttpClient {
public:
    using RequestId = uint64_t;
    using Callback = std::function<void(const HttpReply&)>;

    HttpClient() = default;
    ~HttpClient();  ///< cancels what is in flight, without callbacks
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    RequestId send(HttpRequest request, Callback on_reply);
    /// The callback will not run; the connection is closed as soon as the worker notices.
    void cancel(RequestId id);
    void cancel_all();
    /// Delivers finished replies in the order they finished.
    void poll();
    /// Requests sent and not yet delivered or cancelled.
    int pending() const;
    /// Blocks until every request has finished (delivered by the next poll) or the time is up.
    bool wait_finished(double timeout_seconds) const;

private:
    struct Job;

    mutable std::mutex mutex_;
    mutable std::condition_variable finished_cv_;
    RequestId next_id_ = 1;
    std::unordered_map<RequestId, std::shared_ptr<Job>> jobs_;
    std::vector<std::pair<RequestId, HttpReply>> finished_;
};

}  // namespace eng
