#pragma once
// The parts of an http(s) URL, read in place: both HTTP roads (the general exchange and the
// kept repeated GET) take and refuse the same URLs, and the repeated GET reads them on every
// poll without asking the heap for anything.

#include <algorithm>
#include <string_view>

namespace eng {

inline bool has_control_chars(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

struct UrlParts {
    bool https = false;
    std::string_view host;    ///< without the brackets of an IPv6 address
    bool bracketed = false;   ///< the host was written in brackets
    int port = 0;             ///< the scheme's own when none is written
    std::string_view target;  ///< path and query, without any fragment; empty means "/"
};

/// False for what is no http(s) URL, has credentials in it, or a port out of range.
inline bool parse_url_parts(std::string_view url, UrlParts& out) {
    if (has_control_chars(url) || url.find(' ') != std::string_view::npos) return false;
    std::string_view rest;
    if (url.starts_with("http://")) {
        rest = url.substr(7);
        out.https = false;
    } else if (url.starts_with("https://")) {
        rest = url.substr(8);
        out.https = true;
    } else {
        return false;
    }
    const size_t slash = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, slash);
    // Credentials in the URL would travel to whoever the host turns out to be: refused.
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;

    std::string_view host = authority, port;
    out.bracketed = false;
    if (authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && (after.front() != ':' || after.size() == 1)) return false;
        if (!after.empty()) port = after.substr(1);
        out.bracketed = true;
    } else if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty()) return false;
    out.host = host;
    out.port = out.https ? 443 : 80;
    if (!port.empty() || authority.back() == ':') {
        if (port.empty() || port.size() > 5) return false;
        int value = 0;
        for (char c : port) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535) return false;
        out.port = value;
    }
    std::string_view target = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    if (const size_t hash = target.find('#'); hash != std::string_view::npos) target = target.substr(0, hash);
    out.target = target;
    return true;
}

}  // namespace eng
