#pragma once
// One GET asked again and again of a server on this machine, from kept storage: the
// request's text is rewritten in place when something in it changes, the reply lands in a
// buffer kept from one exchange to the next, and no thread, task or callback is made per
// exchange. Plain HTTP/1.1 over non-blocking sockets, advanced by the HTTP service's frame
// step on the main thread; the request is the one `http_exchange` sends, byte for byte,
// with the same whole-exchange deadline and the same limits on the reply. Only numeric
// loopback addresses are taken (127.x.x.x, [::1]): anything else goes the general road.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "engine/net/chunked_body.h"
#include "engine/net/http_client.h"

namespace eng {

class HttpService;

struct HeaderLine {
    std::string_view name;
    std::string_view value;
};

class RepeatGet {
public:
    RepeatGet();
    ~RepeatGet();  ///< an exchange under way is dropped, without a reply
    RepeatGet(const RepeatGet&) = delete;
    RepeatGet& operator=(const RepeatGet&) = delete;

    /// Aims the next exchanges at `base` + `path` (the two written one after the other make
    /// the URL) with these request headers; false for what this road does not take (not
    /// http://, no numeric loopback address, a line break in a header), which leaves it
    /// unaimed. Not while an exchange is under way.
    bool aim(std::string_view base, std::string_view path, std::span<const HeaderLine> headers,
             double timeout_seconds = 10.0, size_t max_body_bytes = size_t(16) << 20);
    bool aimed() const { return aimed_; }

    /// Runs on the main thread, in the HTTP service's frame step, when an exchange ends.
    std::function<void(const RepeatGet&)> on_reply;

    bool busy() const { return stage_ != Stage::Idle; }
    /// The last exchange's outcome; valid until the next one starts.
    HttpError error() const { return error_; }
    int status() const { return status_; }
    std::string_view body() const { return std::string_view(in_).substr(body_at_, body_len_); }
    /// The URL last aimed at.
    std::string_view url() const { return url_; }
    /// The request as it goes out (for a look at what the server sees).
    std::string_view request_text() const { return request_; }

private:
    friend class HttpService;
    enum class Stage { Idle, Connecting, Sending, Receiving, Done };

    /// Starts an exchange; false when unaimed or under way. It may end at once (a refused
    /// connection), to be handed over by the next `advance`.
    bool begin();
    /// Moves the exchange on without waiting; true once it has ended.
    bool advance();
    /// Ends the exchange without a reply.
    void drop();
    void finish(HttpError error);
    bool read_reply(bool closed);
    bool read_head();

    std::string url_;      // base + path, rewritten in place
    std::string request_;  // the request's bytes, rewritten in place
    unsigned char address_[28]{};  // the server's socket address
    uint32_t address_len_ = 0;
    int family_ = 0;
    bool aimed_ = false;
    std::chrono::microseconds timeout_{};
    size_t max_body_ = 0;

    HttpService* service_ = nullptr;  // while handed to a service
    uint64_t owner_ = 0;              // the node it is handed over for (0: nobody)

    Stage stage_ = Stage::Idle;
    bool handing_ = false;  // ended in this frame step, its reply to be handed over
    int fd_ = -1;
    std::chrono::steady_clock::time_point deadline_;
    size_t sent_ = 0;
    std::string in_;       // what came back; its size is its room, `filled_` what is used
    size_t filled_ = 0;
    size_t scanned_ = 0;   // how far the search for the headers' end got
    size_t head_len_ = 0;  // bytes of status line and headers, once whole
    enum class Framing { Length, Chunked, UntilClose, None } framing_ = Framing::None;
    size_t content_length_ = 0;
    ChunkedBody chunks_;  // chunked bodies are joined in place
    HttpError error_ = HttpError::None;
    int status_ = 0;
    size_t body_at_ = 0, body_len_ = 0;
};

}  // namespace eng
