/*
 * Runs a plain HTTP GET to a loopback address on a non-blocking socket, repeatable from storage it
 * keeps. Aiming checks the URL and writes the request text and socket address once; beginning
 * opens the socket, and each advance moves through connecting, sending and receiving as far as it
 * can without waiting. The reply gathers in one buffer, where the body is marked by an offset and
 * a length. Success and failure both end in Stage::Done, which HttpService sees in its frame step
 * before it calls the handler. A further start needs no new aim.
 */
#include "engine/net/repeat_get.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/core/stable_sort.h"
#include "engine/net/http_service.h"
#include "engine/net/url_parts.h"

namespace eng {

namespace {

using steady = std::chrono::steady_clock;

// What `http_exchange`'s client adds to every request unless the caller set it: the server
// sees one client whichever road a request took.
constexpr std::string_view AGENT = "cpp-httplib/0.11.4";
// Counts the four default headers too, so a caller may pass at most 28.
constexpr size_t MOST_HEADERS = 32;

// The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
char lower(char c) { return char(std::tolower((unsigned char)c)); }

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// The library orders a request's headers by name without case.
bool name_before(const HeaderLine& a, const HeaderLine& b) {
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](char x, char y) { return lower(x) < lower(y); });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Takes the descriptor by reference and leaves -1, so finish, drop and the destructor can follow
// one another without closing a number the system has since given to another socket.
void close_quietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

RepeatGet::RepeatGet() {
    // Room for the usual request and reply, made once.
    url_.reserve(256);
    request_.reserve(512);
    // Resized, not reserved: recv writes into in_ up to its size, and filled_ tells how much of it
    // is reply.
    in_.resize(4096);
}

RepeatGet::~RepeatGet() {
    // The service lists a bare pointer to this object, so it must be taken off the list before the
    // memory goes.
    if (service_) service_->forget(*this);
    close_quietly(fd_);
}

bool RepeatGet::aim(std::string_view base, std::string_view path, std::span<const HeaderLine> headers,
                    double timeout_seconds, size_t max_body_bytes) {
    if (busy()) return false;
    // Cleared first and set again on the last line, so after a refused aim begin fails instead of
    // sending a half-replaced request.
    aimed_ = false;
    url_.assign(base);
    url_.append(path);
    UrlParts parts;
    if (!parse_url_parts(url_, parts) || parts.https) return false;
    const std::string_view host = parts.host;
    const bool bracketed = parts.bracketed;
    const int port = parts.port;

    // Only an address written out, on this machine: no name to look up, no other host.
    char host_z[64];
    // At most 63 characters, which leaves room for the terminator inet_pton needs.
    if (host.empty() || host.size() >= sizeof host_z) return false;
    std::memcpy(host_z, host.data(), host.size());
    host_z[host.size()] = '\0';
    std::memset(address_, 0, sizeof address_);
    in_addr v4{};
    in6_addr v6{};
    auto keep = [&](const auto& address, int family) {
        static_assert(sizeof address <= sizeof address_);
        std::memcpy(address_, &address, sizeof address);
        address_len_ = sizeof address;
        family_ = family;
    };
    if (!bracketed && ::inet_pton(AF_INET, host_z, &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127) {
        sockaddr_in a{};
        a.sin_family = AF_INET, a.sin_port = htons(uint16_t(port)), a.sin_addr = v4;
        keep(a, AF_INET);
    } else if (::inet_pton(AF_INET6, host_z, &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6)) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6, a.sin6_port = htons(uint16_t(port)), a.sin6_addr = v6;
        keep(a, AF_INET6);
    } else {
        return false;
    }

    // The headers as the library writes them: the caller's, then its own where the caller
    // set none, in the order of their names.
    std::array<HeaderLine, MOST_HEADERS> lines;
    size_t count = 0;
    // Keeps four slots free for the defaults, so the unchecked lines[count++] below stays within
    // the array.
    if (headers.size() > MOST_HEADERS - 4) return false;
    for (const HeaderLine& h : headers) {
        // A line break in a name or value would end the header early and start another; a colon in
        // a name would move the place where its value begins.
        if (h.name.empty() || has_control_chars(h.name) || has_control_chars(h.value) ||
            h.name.find(':') != std::string_view::npos)
            return false;
        lines[count++] = h;
    }
    char host_line[80];
    char* end = host_line;
    auto put = [&](std::string_view s) { end = std::copy(s.begin(), s.end(), end); };
    // The host is held without brackets, but an IPv6 Host header needs them to set the address
    // apart from the port.
    if (family_ == AF_INET6) put("[");
    put(host);
    if (family_ == AF_INET6) put("]");
    if (port != 80) {
        put(":");
        end = std::to_chars(end, host_line + sizeof host_line, port).ptr;
    }
    const HeaderLine defaults[] = {{"Accept", "*/*"},
                                   {"Connection", "close"},
                                   {"Host", std::string_view(host_line, size_t(end - host_line))},
                                   {"User-Agent", AGENT}};
    for (const HeaderLine& d : defaults) {
        const bool given = std::any_of(lines.begin(), lines.begin() + count, [&](const HeaderLine& h) { return same_name(h.name, d.name); });
        if (!given) lines[count++] = d;
    }
    // Sorted without borrowing a buffer from the heap.
    stable_sort_small(lines.begin(), lines.begin() + count, name_before);

    const std::string_view target = parts.target;
    request_.assign("GET ");
    // A target of "?a=1" goes out as "/?a=1", and an empty one as "/".
    if (target.empty() || target.front() != '/') request_ += '/';
    request_ += target;
    request_ += " HTTP/1.1\r\n";
    for (size_t i = 0; i < count; ++i) {
        request_ += lines[i].name;
        request_ += ": ";
        request_ += lines[i].value;
        request_ += "\r\n";
    }
    request_ += "\r\n";

    // NaN and infinity become 10 seconds before the clamp, which would let a NaN through. A
    // timeout of 0 becomes 0.01 and 5000 becomes 3600.
    const double limit = std::clamp(std::isfinite(timeout_seconds) ? timeout_seconds : 10.0, 0.01, 3600.0);
    timeout_ = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(limit));
    max_body_ = max_body_bytes;
    aimed_ = true;
    return true;
}

// True means an outcome will follow, not that the connection stands. A socket or connect failure
// is stored as the outcome and reaches the handler in a frame step like any other.
bool RepeatGet::begin() {
    if (!aimed_ || busy()) return false;
    sent_ = filled_ = scanned_ = head_len_ = content_length_ = 0;
    body_at_ = body_len_ = 0;
    handing_ = false;
    framing_ = Framing::None;
    error_ = HttpError::None;
    status_ = 0;
    deadline_ = steady::now() + timeout_;
    stage_ = Stage::Connecting;
    fd_ = ::socket(family_, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        finish(HttpError::ConnectionFailed);
        return true;
    }
    // A non-blocking connect normally reports EINPROGRESS. After EINTR it also carries on in the
    // background, so both stay in Connecting for advance to settle.
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(address_), socklen_t(address_len_)) == 0) {
        stage_ = Stage::Sending;
    } else if (errno != EINPROGRESS && errno != EINTR) {
        finish(HttpError::ConnectionFailed);
    }
    return true;
}

// Ends the exchange and records its outcome, without calling the handler. A failure clears status
// and body, so a reply that broke off halfway cannot be read as a result; on success the body
// stays in in_ after the socket is closed.
void RepeatGet::finish(HttpError error) {
    close_quietly(fd_);
    error_ = error;
    if (error != HttpError::None) {
        status_ = 0;
        body_at_ = body_len_ = 0;
    }
    stage_ = Stage::Done;
}

// Leaves no outcome and does not touch the service's list; HttpService::drop calls forget before
// it.
void RepeatGet::drop() {
    close_quietly(fd_);
    stage_ = Stage::Idle;
}

// True once an outcome is ready, false when the socket has nothing more to give in this frame. One
// call may pass through several stages.
bool RepeatGet::advance() {
    if (stage_ == Stage::Done) return true;
    if (stage_ == Stage::Idle) return false;
    // The deadline covers the exchange from begin onwards and is tested before the socket, so
    // reply bytes still unread by then do not count.
    if (steady::now() > deadline_) {
        finish(HttpError::Timeout);
        return true;
    }
    if (stage_ == Stage::Connecting) {
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, 0) <= 0) return false;
        int err = 0;
        socklen_t len = sizeof err;
        // A failed connect makes the socket writable too; SO_ERROR tells the two apart.
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            finish(HttpError::ConnectionFailed);
            return true;
        }
        stage_ = Stage::Sending;
    }
    while (stage_ == Stage::Sending) {
        // The system may take only part of the request; sent_ carries the place into the next
        // call. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE.
        const ssize_t n = ::send(fd_, request_.data() + sent_, request_.size() - sent_, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        if (n <= 0) {
            finish(HttpError::Transport);
            return true;
        }
        sent_ += size_t(n);
        if (sent_ == request_.size()) stage_ = Stage::Receiving;
    }
    for (;;) {
        // Must come before recv: with no room left it would return 0, which reads as a close.
        // Growing may move the buffer, which is why the body is kept as an offset.
        if (filled_ == in_.size()) in_.resize(in_.size() * 2);  // the limits below bound it
        const ssize_t n = ::recv(fd_, in_.data() + filled_, in_.size() - filled_, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        if (n < 0) {
            finish(HttpError::Transport);
            return true;
        }
        filled_ += size_t(n);
        // With the connection closed, read_reply returns true on every path, so the loop ends
        // here.
        if (read_reply(n == 0)) return true;
    }
}

// True once the reply is whole or refused (`finish` has run).
bool RepeatGet::read_reply(bool closed) {
    if (head_len_ == 0 && !read_head()) {
        // read_head returns false both for an unfinished head and for a refused one; only the
        // stage tells them apart.
        if (stage_ == Stage::Done) return true;
        if (!closed) return false;
        finish(HttpError::Transport);  // closed before the headers ended
        return true;
    }
    if (stage_ == Stage::Done) return true;
    switch (framing_) {
        case Framing::None: break;
        case Framing::Length:
            // With a head of 100 bytes, a length of 20 and 115 bytes received, 15 have come and
            // the wait goes on. Bytes past the stated length are left out of the body.
            if (filled_ - head_len_ < content_length_) {
                if (!closed) return false;
                finish(HttpError::Transport);
                return true;
            }
            body_len_ = content_length_;
            break;
        case Framing::UntilClose:
            // Checked before the wait for the close, so an endless body is refused as it grows.
            if (filled_ - head_len_ > max_body_) {
                finish(HttpError::BodyTooLarge);
                return true;
            }
            if (!closed) return false;
            body_len_ = filled_ - head_len_;
            break;
        case Framing::Chunked:
            switch (chunks_.read(in_.data(), filled_)) {
                case ChunkedBody::Outcome::Whole: body_len_ = chunks_.body_size(); break;
                case ChunkedBody::Outcome::More:
                    if (!closed) return false;
                    finish(HttpError::Transport);
                    return true;
                case ChunkedBody::Outcome::Broken: finish(HttpError::Transport); return true;
                case ChunkedBody::Outcome::BodyTooLarge: finish(HttpError::BodyTooLarge); return true;
                case ChunkedBody::Outcome::TrailersTooLarge: finish(HttpError::HeadersTooLarge); return true;
            }
            break;
    }
    finish(HttpError::None);
    return true;
}

// Reads the status line and headers once they are whole; false while they are not (or,
// with the exchange ended, when they were refused).
bool RepeatGet::read_head() {
    const std::string_view got(in_.data(), filled_);
    // Steps back three bytes because the blank line may be split between two reads: with 100 bytes
    // searched and ending in CR LF CR, the search resumes at 97 and finds the mark once the LF
    // arrives.
    const size_t end = got.find("\r\n\r\n", scanned_ >= 3 ? scanned_ - 3 : 0);
    if (end == std::string_view::npos) {
        scanned_ = filled_;
        if (filled_ > MAX_HEADER_BYTES) finish(HttpError::HeadersTooLarge);
        return false;
    }
    const size_t head_len = end + 4;
    // One read can bring the end of the head along with bytes past the limit, so a complete head
    // is measured as well.
    if (head_len > MAX_HEADER_BYTES) {
        finish(HttpError::HeadersTooLarge);
        return false;
    }
    // Keeping the last line's CRLF means each find in the loop below succeeds and remove_prefix
    // stays in range.
    std::string_view head = got.substr(0, end + 2);  // each line with its CRLF
    const size_t first_end = head.find("\r\n");
    const std::string_view status_line = head.substr(0, first_end);
    // "HTTP/1.x NNN" and an optional reason.
    const bool well_formed = status_line.size() >= 12 &&
                             (status_line.starts_with("HTTP/1.0 ") || status_line.starts_with("HTTP/1.1 ")) &&
                             std::all_of(status_line.begin() + 9, status_line.begin() + 12, [](char c) { return c >= '0' && c <= '9'; }) &&
                             (status_line.size() == 12 || status_line[12] == ' ');
    if (!well_formed) {
        finish(HttpError::Transport);
        return false;
    }
    status_ = (status_line[9] - '0') * 100 + (status_line[10] - '0') * 10 + (status_line[11] - '0');

    bool chunked = false, has_length = false;
    size_t length = 0;
    head.remove_prefix(first_end + 2);
    while (!head.empty()) {
        const size_t line_end = head.find("\r\n");
        const std::string_view line = head.substr(0, line_end);
        head.remove_prefix(line_end + 2);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;  // not a header: passed over
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trim(line.substr(colon + 1));
        if (same_name(name, "Transfer-Encoding")) {
            chunked = same_name(value, "chunked");
        } else if (same_name(name, "Content-Length")) {
            size_t n = 0;
            const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            // The whole value must be a number: "12abc" parses as 12 but stops short of the end,
            // and an overflow sets ec. A repeated header is accepted only with the same number.
            if (value.empty() || ec != std::errc() || ptr != value.data() + value.size() || (has_length && n != length)) {
                finish(HttpError::Transport);
                return false;
            }
            has_length = true;
            length = n;
        }
    }
    // A nonzero head_len_ tells read_reply that the head is done and need not be parsed again.
    head_len_ = head_len;
    body_at_ = head_len;
    // The order decides: a 204 has no body whatever its headers say, and chunked wins over a
    // length.
    if (status_ == 204) {
        framing_ = Framing::None;
    } else if (chunked) {
        framing_ = Framing::Chunked;
        // Trailer lines get what the head left of the header limit, so both together stay within
        // it.
        chunks_.start(head_len, max_body_, MAX_HEADER_BYTES - head_len);
    } else if (has_length) {
        // Refused on the stated length alone, before the buffer grows to hold the body.
        if (length > max_body_) {
            finish(HttpError::BodyTooLarge);
            return false;
        }
        framing_ = Framing::Length;
        content_length_ = length;
    } else {
        framing_ = Framing::UntilClose;
    }
    return true;
}

}  // namespace eng
