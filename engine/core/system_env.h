#pragma once
// What the lowest layer needs to know of the system it runs on: where the executable
// lies, which folders the environment names, whether a display is there. Declared here
// so core code can ask; answered by engine/platform, which alone reads environment
// variables and the desktop's conventions (a phone has other answers).

#include <optional>
#include <string>
#include <string_view>

namespace eng::system_env {

/// GAME_DATA_ROOT when set and not empty: a data folder chosen from outside.
std::optional<std::string> data_root_override();
/// The running executable's path, when the system tells it.
std::optional<std::string> executable_path();
/// The default folder for the game's user data: $XDG_DATA_HOME/`game_id` when that is an
/// absolute path, else ~/.local/share/`game_id` (the app's own storage on Android).
std::string default_user_dir(std::string_view game_id);
/// Whether a window can be opened: a desktop session (DISPLAY or WAYLAND_DISPLAY), SDL's
/// offscreen video driver, or a phone.
bool display_available();

}  // namespace eng::system_env
