#pragma once
// The process's command line (without the program name), and the engine's own
// options on it; the game reads its own words through `value` and `has`. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
/// --gles: the renderer on OpenGL ES 3.0, as on a phone, instead of desktop OpenGL 3.3 core.
bool gles();
/// --mobile: the game treats the machine as a phone (see `eng::os::is_mobile`).
bool mobile();
/// --max-fps N: the windowed loop's frame cap where the display sets none (0: unpaced,
/// for benchmarks); -1 when absent or not a whole number >= 0.
int max_fps();

/// --window-size WIDTHxHEIGHT: the window's (or a headless run's screen's) size in pixels;
/// nullopt when absent or not two whole numbers from 1 to 16384.
std::optional<std::pair<int, int>> window_size();
/// --help or -h: print the options and stop.
bool help();

/// What an option takes after it ("--name value" or "--name=value").
enum class Takes { Nothing, Value, OptionalValue, Count };
struct Option {
    std::string_view name;
    Takes takes = Takes::Nothing;
    uint64_t most = INT32_MAX;  ///< the largest count taken
    /// What follows the name in the usage ("N", "FILE"); empty for a switch.
    std::string_view value_name = {};
    /// The one line the usage gives it.
    std::string_view help = {};
};
/// The engine's own options above.
std::vector<Option> engine_options();
/// The usage: a line naming `program`, then one line per option of `known` with its help.
std::string usage(std::string_view program, const std::vector<Option>& known);
/// Checks the command line against `known`, before anything starts: an argument that
/// looks like an option but is none of them is an error; so is an option without the
/// value it needs (at the end, or followed by another "--" option) or a count that is not
/// a whole number from 0 to its `most` is an error, and so is an empty value and a value
/// given to a switch ("--headless=yes"): false, with one line saying which in `error`.
bool check(const std::vector<Option>& known, std::string* error);

}  // namespace eng::cmdline
