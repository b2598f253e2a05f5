#pragma once
// What the game asks of the operating system and the build: the system's name,
// whether it is a phone, whether this is a debug build, and opening a web page in the
// system's browser.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace eng::os {

/// "Android", "Linux", "Windows", "macOS" or "Unknown": the system the build is for.
std::string name();

/// Whether the game treats the machine as a phone: on Android builds, or on a desktop run with
/// `--mobile`. Everything that differs by platform asks this one question: the render quality
/// levels and sun shadows, the in-memory save, the store plug-in's gate.
bool is_mobile();
/// Makes `is_mobile` answer `mobile` (tests); nullopt gives the build's and the command line's answer back.
void set_mobile_override(std::optional<bool> mobile);

/// Without a desktop session (no DISPLAY or WAYLAND_DISPLAY) windows go to SDL's offscreen
/// video driver, which still gives a GL context on Mesa: a screenshot needs no screen.
/// A driver chosen beforehand is kept.
void use_offscreen_video_without_desktop();

/// Whether this is a debug build: what the store plug-in and its ad network are told.
bool is_debug_build();
/// Makes `is_debug_build` answer `debug` whatever the build type (tests); nullopt gives the build's own answer back.
void set_debug_build_override(std::optional<bool> debug);

/// Hands the heap's free pages back to the system (glibc's `malloc_trim`; nothing elsewhere).
/// A scene's load frees what it parsed and decoded on the way, and the pages of those holes
/// would otherwise stay resident, counted against the game, until something reuses them.
void return_free_heap();

/// Opens an http:// or https:// address in the system's web browser; false for any other text.
/// @note The address is handed to the browser as one argument, never through a shell.
bool open_url(std::string_view url);
/// Replaces the browser with a recorder (tests); an empty function restores the browser.
void set_open_url_hook(std::function<void(const std::string&)> hook);

}  // namespace eng::os
