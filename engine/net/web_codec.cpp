/*
 * Turns bytes into lowercase hex digests, draws secure random bytes, and escapes or unescapes URL
 * values. Digests and random draws both ask net::library for the loaded library on each call, and
 * its absence is reported like a failed call: an empty result or false. The percent codecs need no
 * library.
 */
#include "engine/net/web_codec.h"

#include "engine/net/net_library.h"

namespace eng::web {

namespace {

constexpr char HEX[] = "0123456789abcdef";

std::string hex_of(const unsigned char* bytes, size_t n) {
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += HEX[bytes[i] >> 4];
        out += HEX[bytes[i] & 15];
    }
    return out;
}

std::string digest_hex(net::Digest which, std::string_view bytes) {
    std::string why;
    const net::Library* lib = net::library(why);
    // SHA-256, the longer digest used here, fills 32 of these 64 bytes; len says how many count.
    unsigned char out[64];
    unsigned int len = 0;
    if (!lib || !lib->digest(which, bytes, out, len)) return {};
    return hex_of(out, len);
}

bool random_bytes(unsigned char* out, int count) {
    std::string why;
    const net::Library* lib = net::library(why);
    return lib && lib->random_bytes(out, count);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string sha1_hex(std::string_view bytes) { return digest_hex(net::Digest::Sha1, bytes); }
std::string sha256_hex(std::string_view bytes) { return digest_hex(net::Digest::Sha256, bytes); }

std::vector<uint8_t> secure_random_bytes(size_t count) {
    std::vector<uint8_t> out(count);
    // A count of 0 never asks the source, so an empty result means failure only when count is
    // above 0.
    if (count > 0 && !random_bytes(out.data(), int(count))) return {};
    return out;
}

std::string secure_random_hex(size_t count) {
    const std::vector<uint8_t> bytes = secure_random_bytes(count);
    if (bytes.size() != count) return {};
    return hex_of(bytes.data(), bytes.size());
}

bool secure_random_u32(uint32_t& out) {
    unsigned char b[4];
    if (!random_bytes(b, 4)) return false;
    // First byte highest, whatever the machine's byte order: 01 02 03 04 gives 0x01020304.
    out = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
    return true;
}

std::string percent_encode(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    // Unsigned, so bytes from 0x80 up index the digit table correctly: 0xC3 becomes %C3.
    for (unsigned char c : value) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += char(c);
        } else {
            out += '%';
            out += "0123456789ABCDEF"[c >> 4];
            out += "0123456789ABCDEF"[c & 15];
        }
    }
    return out;
}

// `out` is cleared first, so `value` must not view it; on failure it keeps what was decoded before
// the broken escape. A '+' stays a '+'.
bool percent_decode(std::string_view value, std::string& out) {
    out.clear();
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        // Both digits must exist: "%4" has size 2, and 0 + 2 >= 2 refuses it.
        if (i + 2 >= value.size()) return false;
        const int hi = hex_value(value[i + 1]);
        const int lo = hex_value(value[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return true;
}

}  // namespace eng::web
