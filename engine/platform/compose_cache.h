#pragma once
// A folder of the game's own for the X keyboard library's compose-table cache.
//
// Opening the window's input method makes the X library read the locale's compose table
// (half a megabyte of text, read a character at a time): about 15 ms of the main thread's
// start before the first frame, every start. The library keeps a ready-made copy of the
// parsed table in a cache folder when one exists ($XCOMPOSECACHE, else ~/.compose-cache)
// and maps that copy on later starts; it never makes the folder itself. The copy is the
// same table, checked by the library against the file it came from, so dead keys, compose
// sequences and input-method servers (Chinese input through fcitx or ibus) behave exactly
// as without it.

#include <functional>
#include <optional>
#include <string>

namespace eng::compose_cache {

/// The folder to name, or nullopt to leave the library as it is: the user named one
/// already, the run is root's (the library keeps root to the system-wide folder), or no
/// absolute cache or home folder is known. `env` reads an environment variable (nullptr
/// when unset). The folder is $XDG_CACHE_HOME/<game_id>/compose, else ~/.cache/…
std::optional<std::string> folder_for(const std::function<const char*(const char*)>& env, bool root,
                                      const std::string& game_id);

/// Makes `folder` (with its parents) owner-only, as the library requires of it, and names
/// it in XCOMPOSECACHE unless that is set already. False, with nothing named, when the
/// folder cannot be made so or on a system without the X library's cache.
bool name_folder(const std::string& folder);

/// name_folder(folder_for(the process's environment, …)). Call it before any thread starts
/// (it sets an environment variable) and before the video start opens the input method.
void use_for(const std::string& game_id);

}  // namespace eng::compose_cache
