#pragma once
// What the game asks of the operating system: its name, and opening a web page
// in the system's browser.

#include <functional>
#include <string>
#include <string_view>

namespace eng::os {

/// "Android", "Linux", "Windows", "macOS" or "Unknown": the system the build is for.
std::string name();

/// Opens an http:// or https:// address in the system's web browser; false for any other text.
/// @note The address is handed to the browser as one argument, never through a shell.
bool open_url(std::string_view url);
/// Replaces the browser with a recorder (tests); an empty function restores the browser.
void set_open_url_hook(std::function<void(const std::string&)> hook);

}  // namespace eng::os
