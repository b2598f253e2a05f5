#pragma once
// Base64 (RFC 4648, standard alphabet, "=" padding), the form cloud services carry
// file contents in.

#include <optional>
#include <string>
#include <string_view>

namespace eng::base64 {

std::string encode(std::string_view bytes);
/// The bytes, or nullopt for text that is not Base64: a character outside the alphabet,
/// a length that is not a multiple of 4, padding anywhere but at the end, or padding
/// that hides set bits. Line breaks and spaces are refused as well.
std::optional<std::string> decode(std::string_view text);

}  // namespace eng::base64
