#pragma once
// The titles a player sees for scenes, from data/scene_titles.json: a scene's file name
// without folder and extension → its Chinese title. A text that names a scene (a toast, a
// message line, a report) shows its title, never its path.

#include <string>
#include <string_view>

namespace game::scene_titles {

constexpr std::string_view TITLES_PATH = "data/scene_titles.json";

/// The scene's id: its path's file name without folder and extension ("scenes/GreenCity" → "GreenCity").
std::string_view scene_id(std::string_view scene_path);
/// The scene's title ("scenes/GreenCity" → "绿缘城"); its id when the table has none.
/// @note A missing or broken table gives the id too: a path never reaches the player.
std::string title_of(std::string_view scene_path);

}  // namespace game::scene_titles
