#pragma once
// A chunked reply body (HTTP/1.1 chunks, then optional trailer lines) joined in place as
// its bytes come. Both HTTP roads read chunks with it: the kept repeated GET over its own
// buffer, the general exchange over the reply's body. Each chunk's data moves down behind
// the body joined so far, so the buffer holds the body and one chunk's framing, never the
// whole framing. Trailer lines are read and passed over; they count against the room left
// under the header limit, as headers would.

#include <charconv>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace eng {

class ChunkedBody {
public:
    enum class Outcome {
        More,              ///< the rest is on its way
        Whole,             ///< the last chunk and the trailers (if any) have come
        Broken,            ///< not chunked framing
        BodyTooLarge,      ///< the chunks hold more than the body limit
        TrailersTooLarge,  ///< the trailer lines ran past their room
    };

    /// A size line longer than this is no HTTP.
    static constexpr size_t MOST_SIZE_LINE = 1024;

    /// A body whose framing starts at `at` in the buffer.
    void start(size_t at, size_t max_body, size_t trailer_room) {
        body_at_ = next_ = at;
        body_len_ = 0;
        max_body_ = max_body;
        trailer_room_ = trailer_room;
        last_seen_ = false;
    }

    /// Reads what has come: the buffer's first `filled` bytes. What is not read yet moves
    /// down behind the joined body, so `filled` may shrink.
    Outcome read(char* buffer, size_t& filled) {
        Outcome outcome = Outcome::More;
        while (outcome == Outcome::More) {
            const std::string_view got(buffer, filled);
            const size_t line_end = got.find("\r\n", next_);
            if (line_end == std::string_view::npos) {
                const size_t waiting = filled - next_;
                if (last_seen_ && waiting > trailer_room_) return Outcome::TrailersTooLarge;
                if (!last_seen_ && waiting > MOST_SIZE_LINE) return Outcome::Broken;
                break;
            }
            if (last_seen_) {  // trailer lines, up to an empty one
                const size_t line = line_end - next_ + 2;
                next_ = line_end + 2;
                if (line == 2) {
                    outcome = Outcome::Whole;
                } else if (line > trailer_room_) {
                    return Outcome::TrailersTooLarge;
                } else {
                    trailer_room_ -= line;
                }
                continue;
            }
            std::string_view size_text = got.substr(next_, line_end - next_);
            size_text = trim(size_text.substr(0, size_text.find(';')));  // extensions are passed over
            size_t size = 0;
            const auto [ptr, ec] = std::from_chars(size_text.data(), size_text.data() + size_text.size(), size, 16);
            if (size_text.empty() || ec != std::errc() || ptr != size_text.data() + size_text.size())
                return Outcome::Broken;
            if (size == 0) {
                last_seen_ = true;
                next_ = line_end + 2;
                continue;
            }
            if (size > max_body_ - body_len_) return Outcome::BodyTooLarge;
            const size_t data_at = line_end + 2;
            if (filled - data_at < size || filled - data_at - size < 2) break;  // the rest is on its way
            if (got.substr(data_at + size, 2) != "\r\n") return Outcome::Broken;
            std::memmove(buffer + body_at_ + body_len_, buffer + data_at, size);
            body_len_ += size;
            next_ = data_at + size + 2;
        }
        const size_t joined_end = body_at_ + body_len_;
        if (next_ > joined_end) {
            const size_t rest = filled - next_;
            std::memmove(buffer + joined_end, buffer + next_, rest);
            filled = joined_end + rest;
            next_ = joined_end;
        }
        return outcome;
    }

    size_t body_at() const { return body_at_; }
    /// Bytes of body joined so far.
    size_t body_size() const { return body_len_; }

private:
    static std::string_view trim(std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        return s;
    }

    size_t body_at_ = 0, body_len_ = 0;
    size_t next_ = 0;  // the next unread byte of framing
    size_t max_body_ = 0;
    size_t trailer_room_ = 0;
    bool last_seen_ = false;  // the zero-size chunk has come: trailer lines follow
};

}  // namespace eng
