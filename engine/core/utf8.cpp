/*
 * Decodes, encodes, measures and searches UTF-8 by code point. The counting, cutting and
 * conversion functions walk the text from the front through one decoder, which reports how many
 * bytes it consumed, so they agree on where characters begin even in malformed text. Positions
 * passed in and returned are code-point indices, turned into byte offsets by walking, so their
 * cost grows with the text. The ASCII comparisons work on raw bytes instead.
 */
#include "engine/core/utf8.h"

namespace eng::utf8 {

namespace {

// Continuation bytes have the bit form 10xxxxxx, which is 0x80 to 0xBF.
bool is_cont(unsigned char b) { return (b & 0xC0) == 0x80; }

bool is_ascii_space(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_trim_space(char32_t c) { return is_ascii_space(c) || c == 0x3000; }

// Byte offset of code point `index`, or s.size() when the text is shorter.
size_t offset_of(std::string_view s, int64_t index) {
    // An index of zero or less gives offset 0, since the loop does not run.
    size_t pos = 0;
    for (int64_t i = 0; i < index && pos < s.size(); ++i) {
        size_t size = 0;
        decode(s, pos, size);
        pos += size;
    }
    return pos;
}

// The decoder behind `decode`; `ok` tells a real U+FFFD from a replaced fault.
char32_t decode_checked(std::string_view s, size_t pos, size_t& size, bool& ok) {
    // Requires pos < s.size(), as the lead byte is read unchecked. size becomes 1 before any fault
    // can return, so a caller that adds it to pos always moves forward.
    ok = false;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[pos + i]); };
    const unsigned char lead = byte(0);
    size = 1;
    if (lead < 0x80) {
        ok = true;
        return lead;
    }

    // The well-formed ranges of the Unicode standard: the second byte's range
    // depends on the lead, which rules out overlong forms, surrogates and
    // values past U+10FFFF.
    int extra = 0;
    // These bounds apply to the second byte only; later ones take the full continuation range. In
    // E0 80 80, 80 is below A0, so E0 is replaced alone and each stray 80 after it is replaced
    // too, giving three code points.
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t cp = 0;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return REPLACEMENT;
    }

    // A broken sequence is replaced as one unit up to the first byte that does
    // not fit (the "maximal subpart" practice), so "中" cut short counts once.
    for (int i = 1; i <= extra; ++i) {
        if (pos + i >= s.size()) return REPLACEMENT;
        const unsigned char b = byte(i);
        const bool fits = i == 1 ? (b >= lo && b <= hi) : is_cont(b);
        if (!fits) return REPLACEMENT;
        // size grows only after a byte has fitted, so on a fault it covers just the accepted
        // prefix: E4 B8 at the end of the text gives 2. For the complete E4 B8 AD, cp goes 0x4,
        // 0x138, 0x4E2D.
        size = i + 1;
        cp = (cp << 6) | (b & 0x3F);
    }
    ok = true;
    return cp;
}

}  // namespace

char32_t decode(std::string_view s, size_t pos, size_t& size) {
    bool ok = false;
    return decode_checked(s, pos, size, ok);
}

void append(std::string& out, char32_t cp) {
    // Replaced before the length is chosen, so the output is always well-formed. U+4E2D takes the
    // three-byte branch and becomes E4 B8 AD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = REPLACEMENT;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int64_t length(std::string_view s) {
    int64_t n = 0;
    for (size_t pos = 0; pos < s.size(); ++n) {
        size_t size = 0;
        decode(s, pos, size);
        pos += size;
    }
    return n;
}

std::string cut(std::string_view s, int64_t start, int64_t count) {
    if (start < 0) start = 0;
    const size_t begin = offset_of(s, start);
    if (count < 0) return std::string(s.substr(begin));
    // Counting resumes at begin, which is already a code-point boundary, so the first part is not
    // walked twice. A count past the end stops at the end of the text.
    const size_t end = begin + offset_of(s.substr(begin), count);
    return std::string(s.substr(begin, end - begin));
}

std::string left(std::string_view s, int64_t n) {
    if (n >= 0) return cut(s, 0, n);
    // With three code points and n = -1, keep is 2. Dropping as many as there are, or more, gives
    // an empty text.
    const int64_t keep = length(s) + n;
    return keep > 0 ? cut(s, 0, keep) : std::string();
}

std::string trim(std::string_view s) {
    size_t begin = 0;
    while (begin < s.size()) {
        size_t size = 0;
        if (!is_trim_space(decode(s, begin, size))) break;
        begin += size;
    }
    // Walk forward remembering where the last non-space code point ends:
    // stepping backwards through malformed text would not split it the same way.
    size_t end = begin;
    // If only spaces remain, end never moves from begin and the result is empty. Spaces between
    // words are kept because a later non-space moves end past them.
    for (size_t pos = begin; pos < s.size();) {
        size_t size = 0;
        const char32_t c = decode(s, pos, size);
        pos += size;
        if (!is_trim_space(c)) end = pos;
    }
    return std::string(s.substr(begin, end - begin));
}

int64_t find(std::string_view haystack, std::string_view needle, int64_t from) {
    if (from < 0) from = 0;
    size_t pos = 0;
    int64_t index = 0;
    for (; index < from && pos < haystack.size(); ++index) {
        size_t size = 0;
        decode(haystack, pos, size);
        pos += size;
    }
    // index stopped at the text's length if from lay beyond it, which is the clamping the header
    // promises.
    if (needle.empty()) return index;
    // Only code-point boundaries count as a match start.
    while (pos < haystack.size()) {
        // The comparison is on raw bytes, so a needle holding an encoded U+FFFD does not match a
        // malformed sequence that merely decodes to it.
        if (haystack.substr(pos).starts_with(needle)) return index;
        size_t size = 0;
        decode(haystack, pos, size);
        pos += size;
        ++index;
    }
    return -1;
}

bool contains(std::string_view haystack, std::string_view needle) {
    return find(haystack, needle) >= 0;
}

std::u32string code_points(std::string_view s) {
    std::u32string out;
    // Each code point uses at least one byte, so the byte count is enough room and the string does
    // not regrow.
    out.reserve(s.size());
    code_points_into(s, out);
    return out;
}

void code_points_into(std::string_view s, std::u32string& out) {
    out.clear();
    for (size_t pos = 0; pos < s.size();) {
        size_t size = 0;
        out += decode(s, pos, size);
        pos += size;
    }
}

std::string from_code_points(std::u32string_view cps) {
    std::string out;
    // Enough for pure ASCII only; other code points take two to four bytes, and the string grows
    // as needed.
    out.reserve(cps.size());
    for (char32_t cp : cps) append(out, cp);
    return out;
}

namespace {
// Bytes outside A to Z pass through unchanged, so multi-byte sequences stay intact.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 0x20) : c; }
}  // namespace

bool ascii_lower_equals(std::string_view s, std::string_view lower) {
    // Lowering ASCII never changes the byte count, so differing sizes rule out a match.
    if (s.size() != lower.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (ascii_lower(s[i]) != lower[i]) return false;
    return true;
}

bool ascii_lower_contains(std::string_view s, std::string_view lower) {
    if (lower.size() > s.size()) return false;
    // The last window ends exactly at the end of s, so an empty lower matches even an empty s.
    for (size_t at = 0; at + lower.size() <= s.size(); ++at)
        if (ascii_lower_equals(s.substr(at, lower.size()), lower)) return true;
    return false;
}

std::string to_lower(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t pos = 0; pos < s.size();) {
        size_t size = 0;
        char32_t c = decode(s, pos, size);
        // U+00D7 is the multiplication sign, not a letter. The other capitals lie 0x20 below their
        // small forms, as U+00C9 does to U+00E9, and both take two bytes, so the output is as long
        // as the input.
        const bool upper = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
        if (upper) {
            append(out, c + 0x20);
        } else {
            // Copied byte for byte so that malformed input is not silently repaired.
            out.append(s.substr(pos, size));
        }
        pos += size;
    }
    return out;
}

bool is_valid(std::string_view s) {
    for (size_t pos = 0; pos < s.size();) {
        size_t size = 0;
        bool ok = false;
        // The flag is needed because a properly encoded U+FFFD is valid, yet decodes to the same
        // value as a fault.
        decode_checked(s, pos, size, ok);
        if (!ok) return false;
        pos += size;
    }
    return true;
}

std::string sanitize(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t pos = 0; pos < s.size();) {
        size_t size = 0;
        const char32_t c = decode(s, pos, size);
        // Valid code points are encoded back to the same bytes. A single bad byte becomes the
        // three bytes of U+FFFD, so the result can outgrow the reserved size.
        append(out, c);
        pos += size;
    }
    return out;
}

}  // namespace eng::utf8
