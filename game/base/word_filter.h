#pragma once
// Whether a name a player types (their own, a pet's) holds a banned word. Texts are
// compared in a normalised form in which separators, full-width letters and capitals
// no longer matter, after whitelisted phrases have been cut out.

#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace game::word_filter {

constexpr std::string_view WORD_LIST_PATH = "data/bad_words.json";

/// The first banned word (as the list file writes it) found in the text, or "".
/// @note Banned words are tried in file order, so the earliest in the file wins
///       wherever the words stand in the text.
std::string find_hit(std::string_view text);
/// Whether the text holds no banned word.
bool is_valid(std::string_view text);
/// { "hit": find_hit(text) }.
eng::Dict check(std::string_view text);
/// Forgets both lists and loads them again (from the data loader's cached parse).
void reload_words();
/// Forgets both lists; the next check loads them again (tests, return to the menu).
void reset();

/// Separators dropped, full-width ASCII forms turned into ASCII, then lower case.
std::string normalize(std::string_view text);

}  // namespace game::word_filter
