#pragma once
// Which scenes each monster type lives in, as the spawn tables place it: the table behind
// data/monster_scenes.json, which the codex and the quests read.

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace game::monster_scenes {

constexpr std::string_view PATH = "data/monster_scenes.json";

/// Every monster type of the character data (race "monster") but the world bosses and demon
/// lords, in the data's order, to the
/// list of scene ids whose spawners place it (table order; empty when none does). Null, with
/// the reason, when the character data cannot be read.
std::optional<eng::Dict> from_tables(std::string* why = nullptr);
/// The file's text: one type per line, so a change shows as the types it touches.
std::string file_text(const eng::Dict& table);

}  // namespace game::monster_scenes
