#pragma once
// The small codecs the game's web services need: SHA-1 digests in hexadecimal (the
// gift-code service signs with them), bytes from the system's secure random source
// (tokens, keys, nonces: never the seedable game-wide generator, whose sequence a
// `--seed` run repeats), and percent-encoding of a value placed in a URL.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng::web {

/// The 40 lowercase hexadecimal digits of the SHA-1 digest of the bytes.
std::string sha1_hex(std::string_view bytes);
/// The 64 lowercase hexadecimal digits of the SHA-256 digest of the bytes.
std::string sha256_hex(std::string_view bytes);

/// `count` bytes from the operating system's cryptographic source (OpenSSL's RAND_bytes).
/// @note Empty when the source fails, which callers must treat as "no secret made".
std::vector<uint8_t> secure_random_bytes(size_t count);
/// `count` random bytes as 2 × count lowercase hexadecimal digits; empty on failure.
std::string secure_random_hex(size_t count);
/// A uniformly drawn unsigned 32-bit number from the secure source; false on failure.
bool secure_random_u32(uint32_t& out);

/// Every byte but the unreserved ones (A–Z a–z 0–9 - . _ ~) as %XX with upper-case
/// digits, so the value stays one path segment or one query value whatever it holds.
std::string percent_encode(std::string_view value);
/// The reverse; false for a broken escape (a '%' not followed by two hex digits).
bool percent_decode(std::string_view value, std::string& out);

}  // namespace eng::web
