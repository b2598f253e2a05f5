#pragma once
// Text counted in code points: names have limits in characters, not bytes, and
// every player-facing text is Chinese.
//
// Every function here reads malformed UTF-8 the same way: each maximal invalid
// byte sequence counts as one code point, U+FFFD, so lengths and cuts agree with
// what `sanitize` would give.

#include <cstdint>
#include <string>
#include <string_view>

namespace eng::utf8 {

constexpr char32_t REPLACEMENT = 0xFFFD;

/// Number of code points.
int64_t length(std::string_view s);
/// `count` code points from code point `start`; a negative count takes the rest.
/// @note Out-of-range starts give an empty text; a negative start counts as 0.
std::string cut(std::string_view s, int64_t start, int64_t count = -1);
/// The first n code points; a negative n drops the last -n instead.
std::string left(std::string_view s, int64_t n);
/// Drops leading and trailing ASCII white space and the ideographic space U+3000.
std::string trim(std::string_view s);
/// Code-point index of the first `needle` at or after code point `from`, or -1.
/// @note An empty needle is found at `from` (clamped to the length).
int64_t find(std::string_view haystack, std::string_view needle, int64_t from = 0);
/// Whether `needle` occurs in `haystack`; an empty needle always does.
bool contains(std::string_view haystack, std::string_view needle);

/// Decoded code points.
std::u32string code_points(std::string_view s);
/// The same into `out` (its room reused).
void code_points_into(std::string_view s, std::u32string& out);
/// UTF-8 text of the code points; surrogates and values past U+10FFFF become U+FFFD.
std::string from_code_points(std::u32string_view cps);
/// Appends the UTF-8 form of one code point (U+FFFD for an invalid one).
void append(std::string& out, char32_t cp);

/// Lower case for ASCII and the Latin-1 letters (À..Þ); everything else unchanged.
std::string to_lower(std::string_view s);
/// Whether `s` with its ASCII letters lowered equals / contains `lower` (itself lower case);
/// nothing is copied, for names compared every frame.
bool ascii_lower_equals(std::string_view s, std::string_view lower);
bool ascii_lower_contains(std::string_view s, std::string_view lower);

/// Whether `s` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid(std::string_view s);
/// `s` with every maximal invalid sequence replaced by U+FFFD.
std::string sanitize(std::string_view s);

/// Decodes the code point at byte offset `pos`; stores its byte length in `size`.
/// @note Malformed input gives U+FFFD with the length of the invalid sequence (at least 1).
char32_t decode(std::string_view s, size_t pos, size_t& size);

}  // namespace eng::utf8
