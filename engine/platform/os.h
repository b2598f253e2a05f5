#pragma once
// What the game asks of the operating system and the build: the system's name,
// whether this is a debug build, and opening a web page in the system's browser.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace eng::os {

/// "Android", "Linux", "Windows", "macOS" or "Unknown": the system the build is for.
std::string name();

/// Whether this is a debug build: what the store plug-in and its ad network are told.
bool is_debug_build();
/// Makes `is_debug_build` answer `debug` whatever the build type (tests); nullopt gives the build's own answer back.
void set_debug_build_override(std::optional<bool> debug);

/// Opens an http:// or https:// address in the system's web browser; false for any other text.
/// @note The address is handed to the browser as one argument, never through a shell.
bool open_url(std::string_view url);
/// Replaces the browser with a recorder (tests); an empty function restores the browser.
void set_open_url_hook(std::function<void(const std::string&)> hook);

}  // namespace eng::os
