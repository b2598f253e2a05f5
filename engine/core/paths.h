#pragma once
// Where the game's files are: the data root (data/, scenes/, audio/, asserts/)
// and the user data folder. Thread-safe.

#include <string>
#include <string_view>

namespace eng::paths {

/// The game's id: the name of its user data folder.
constexpr std::string_view GAME_ID = "night_patrol";

/// The folder holding data/, scenes/, audio/ and asserts/.
/// @note First of: $GAME_DATA_ROOT; the executable's folder or one of its three
///       parents that holds data/; the source tree the build came from.
std::string data_root();
/// Overrides the data root (empty: look it up again).
void set_data_root(std::string dir);

/// The user data folder, created on first use: $XDG_DATA_HOME/night_patrol,
/// else ~/.local/share/night_patrol, unless `set_user_dir` chose another.
/// @note Opening it holds it for as long as this process runs (or opens another one), when
///       no other process holds it; the holder removes the temporary files that killed
///       writes left there, never one whose writer still runs.
std::string user_dir();
/// Another process held the user folder when this one opened it: another game runs there.
bool user_dir_held_elsewhere();
/// Chooses the user data folder (--user-dir; tests use a fresh temporary folder).
/// Empty: back to the default.
void set_user_dir(std::string dir);

/// The file-system path of a game path: "user://x" lies in user_dir(), "res://x"
/// and relative paths in data_root(); absolute paths are kept.
/// @note A virtual or relative path whose ".." would climb out of its folder gives "".
std::string resolve(std::string_view path);

/// Makes a new, empty, uniquely named folder under the system's temporary folder;
/// "" on failure.
std::string make_temp_dir(std::string_view prefix);

}  // namespace eng::paths
