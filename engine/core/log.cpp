#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "engine/core/utf8.h"

namespace eng::log {

namespace {

// One lock for the capture list, every capture's lines and the output itself,
// so lines from different threads never interleave.
std::mutex g_mutex;
std::vector<Capture*> g_captures;

}  // namespace

struct CaptureList {
    /// Records the line in every live capture; true when one of them silences output.
    static bool record(Level level, std::string_view line) {
        bool silent = false;
        for (Capture* c : g_captures) {
            c->lines_.push_back({level, std::string(line)});
            silent = silent || c->silence_;
        }
        return silent;
    }
};

namespace {

void write(Level level, std::string_view line) {
    std::lock_guard lock(g_mutex);
    if (CaptureList::record(level, line)) return;

    // Each line is flushed so that stdout and stderr keep their order in a
    // terminal or a test log.
    FILE* out = level == Level::Info ? stdout : stderr;
    if (level == Level::Warning) std::fputs("WARNING: ", out);
    if (level == Level::Error) std::fputs("ERROR: ", out);
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

}  // namespace

void print(std::string_view line) { write(Level::Info, line); }
void warning(std::string_view line) { write(Level::Warning, line); }
void error(std::string_view line) { write(Level::Error, line); }

Capture::Capture(bool silence) : silence_(silence) {
    std::lock_guard lock(g_mutex);
    g_captures.push_back(this);
}

Capture::~Capture() {
    std::lock_guard lock(g_mutex);
    std::erase(g_captures, this);
}

std::vector<Line> Capture::lines() const {
    std::lock_guard lock(g_mutex);
    return lines_;
}

bool Capture::contains(std::string_view text) const {
    std::lock_guard lock(g_mutex);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const Line& l) { return l.text.find(text) != std::string::npos; });
}

bool Capture::contains(std::string_view text, Level level) const {
    std::lock_guard lock(g_mutex);
    return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) {
        return l.level == level && l.text.find(text) != std::string::npos;
    });
}

int Capture::count(Level level) const {
    std::lock_guard lock(g_mutex);
    return int(std::count_if(lines_.begin(), lines_.end(),
                             [&](const Line& l) { return l.level == level; }));
}

void Capture::clear() {
    std::lock_guard lock(g_mutex);
    lines_.clear();
}

std::string printable(std::string_view text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        // A whole valid UTF-8 character of two or more bytes is kept (Chinese paths read as they are).
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (len > 1 && i + len <= text.size() && utf8::is_valid(text.substr(i, len))) {
            out.append(text.substr(i, len));
            i += len;
            continue;
        }
        if (c < 0x20 || c == 0x7F || c >= 0x80 || c == '\\') {
            static constexpr char HEX[] = "0123456789abcdef";
            out += c == '\\' ? std::string("\\\\") : std::string("\\x") + HEX[c >> 4] + HEX[c & 15];
        } else {
            out += char(c);
        }
        ++i;
    }
    return out;
}

}  // namespace eng::log
