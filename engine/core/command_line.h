#pragma once
// The process's command line (without the program name), and the engine's own
// options on it; the game reads its own words through `value` and `has`. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::cmdline {

/// Keeps argv[1..argc-1].
void set(int argc, char** argv);
void set(std::vector<std::string> args);
const std::vector<std::string>& args();

/// Whether `flag` is given, alone or as "flag=value".
bool has(std::string_view flag);
/// The value of "flag value" or "flag=value" (the last one given); nullopt when
/// absent or when the next argument is another "--" option.
std::optional<std::string> value(std::string_view flag);

/// --headless, --fast without --screenshot, or no display to open a window on (no DISPLAY
/// or WAYLAND_DISPLAY, and SDL_VIDEODRIVER is not "offscreen").
bool headless();
/// --fast: frames as fast as the machine allows, on clocks that advance one frame per step.
bool fast();
/// --seed N: the game-wide generator's seed; nullopt when absent or not a whole number >= 0.
std::optional<uint64_t> seed();
/// --user-dir DIR
std::optional<std::string> user_dir();
/// --scene PATH
std::optional<std::string> scene();
/// --quit-after-frames N; -1 when absent or not a whole number >= 0.
int quit_after_frames();
/// --screenshot FILE
std::optional<std::string> screenshot();
/// --frames N; -1 when absent or not a whole number >= 0.
int frames();

}  // namespace eng::cmdline
