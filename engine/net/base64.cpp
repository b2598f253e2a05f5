/*
 * Packs bytes into 24-bit groups written as four 6-bit characters, and unpacks them strictly, so
 * text that decodes is exactly what encode would write for those bytes. Both directions share
 * ALPHABET, from which the reverse table is built at compile time.
 */
#include "engine/net/base64.h"

#include <array>
#include <cstdint>

namespace eng::base64 {

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Marks bytes outside the alphabet, '=' included, with -1, so decode has to handle padding before
// it looks a character up.
constexpr std::array<int8_t, 256> make_table() {
    std::array<int8_t, 256> t{};
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[uint8_t(ALPHABET[i])] = int8_t(i);
    return t;
}
constexpr std::array<int8_t, 256> TABLE = make_table();

}  // namespace

std::string encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        out += ALPHABET[n >> 18 & 63];
        out += ALPHABET[n >> 12 & 63];
        out += ALPHABET[n >> 6 & 63];
        out += ALPHABET[n & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest) {
        // A lone byte 0x4D gives n = 0x4D0000, whose top two sextets are 19 and 16: "TQ==".
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += ALPHABET[n >> 18 & 63];
        out += ALPHABET[n >> 12 & 63];
        out += rest == 2 ? ALPHABET[n >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    size_t pad = 0;
    // Counts at most two; a third '=' reaches the table and fails the decode.
    if (!text.empty() && text.back() == '=') pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        uint32_t n = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            int v;
            if (c == '=' && last && k >= 4 - pad) {
                v = 0;
            } else {
                v = TABLE[uint8_t(c)];
                if (v < 0) return std::nullopt;
            }
            n = n << 6 | uint32_t(v);
        }
        // "TQ==" gives n = 0x4D0000 and passes; "TR==" gives 0x4D1000, which would yield the same
        // byte 'M', and is refused.
        if (last && pad) {
            // Bits below the last byte kept must be zero, so every byte string has one spelling.
            if ((pad == 1 && (n & 0xFF) != 0) || (pad == 2 && (n & 0xFFFF) != 0)) return std::nullopt;
        }
        out += char(n >> 16 & 0xFF);
        if (!(last && pad == 2)) out += char(n >> 8 & 0xFF);
        if (!(last && pad >= 1)) out += char(n & 0xFF);
    }
    return out;
}

}  // namespace eng::base64
