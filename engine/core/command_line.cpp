#include "engine/core/command_line.h"

#include "engine/core/log.h"
#include "engine/core/system_env.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace eng::cmdline {

namespace {

std::vector<std::string> g_args;

// A count option: -1 when absent; a bad value is reported and counts as absent.
int count_value(std::string_view flag) {
    const auto text = value(flag);
    if (!text) return -1;
    int n = -1;
    const char* end = text->data() + text->size();
    const auto [ptr, ec] = std::from_chars(text->data(), end, n);
    if (ec != std::errc() || ptr != end || n < 0) {
        log::warning("[CommandLine] " + std::string(flag) + " expects a whole number >= 0, got \"" + log::printable(*text) + "\"");
        return -1;
    }
    return n;
}

}  // namespace

void set(int argc, char** argv) {
    g_args.clear();
    for (int i = 1; i < argc; ++i) g_args.emplace_back(argv[i] ? argv[i] : "");
}

void set(std::vector<std::string> args) { g_args = std::move(args); }

const std::vector<std::string>& args() { return g_args; }

bool has(std::string_view flag) {
    for (const std::string& a : g_args) {
        if (a == flag) return true;
        if (a.size() > flag.size() && a.starts_with(flag) && a[flag.size()] == '=') return true;
    }
    return false;
}

std::optional<std::string> value(std::string_view flag) {
    // The last occurrence wins, as a later option overrides an earlier one.
    std::optional<std::string> found;
    for (size_t i = 0; i < g_args.size(); ++i) {
        const std::string& a = g_args[i];
        if (a.size() > flag.size() && a.starts_with(flag) && a[flag.size()] == '=') {
            found = a.substr(flag.size() + 1);
        } else if (a == flag) {
            // "--scene --headless" is a missing value, not a scene named "--headless".
            if (i + 1 < g_args.size() && !g_args[i + 1].starts_with("--")) {
                found = g_args[i + 1];
            } else {
                found.reset();
            }
        }
    }
    return found;
}

bool headless() {
    if (has("--headless") || (fast() && !screenshot())) return true;
    return !system_env::display_available();
}

bool fast() { return has("--fast"); }

std::optional<uint64_t> seed() {
    const auto text = value("--seed");
    if (!text) return std::nullopt;
    uint64_t n = 0;
    const char* end = text->data() + text->size();
    const auto [ptr, ec] = std::from_chars(text->data(), end, n);
    if (text->empty() || ec != std::errc() || ptr != end) {
        log::warning("[CommandLine] --seed expects a whole number >= 0, got \"" + log::printable(*text) + "\"");
        return std::nullopt;
    }
    return n;
}

std::optional<std::string> user_dir() { return value("--user-dir"); }
std::optional<std::string> scene() { return value("--scene"); }
int quit_after_frames() { return count_value("--quit-after-frames"); }
std::optional<std::string> screenshot() { return value("--screenshot"); }
int frames() { return count_value("--frames"); }
int max_fps() { return count_value("--max-fps"); }
bool gles() { return has("--gles"); }
bool mobile() { return has("--mobile"); }

std::optional<std::pair<int, int>> window_size() {
    const auto text = value("--window-size");
    if (!text) return std::nullopt;
    const size_t x = text->find_first_of("xX");
    if (x == std::string::npos) return std::nullopt;
    int w = 0, h = 0;
    const char* mid = text->data() + x;
    const char* end = text->data() + text->size();
    const auto [pw, ew] = std::from_chars(text->data(), mid, w);
    const auto [ph, eh] = std::from_chars(mid + 1, end, h);
    if (ew != std::errc() || pw != mid || eh != std::errc() || ph != end) return std::nullopt;
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return std::nullopt;
    return std::pair(w, h);
}

bool help() { return has("--help") || has("-h"); }

std::vector<Option> engine_options() {
    return {
        {"--help", Takes::Nothing, 0, "", "print these options and exit"},
        {"-h", Takes::Nothing, 0, "", "the same as --help"},
        {"--headless", Takes::Nothing, 0, "", "run without a window (also the default without a display)"},
        {"--user-dir", Takes::Value, 0, "DIR", "the user data folder (save, settings) instead of the usual one"},
        {"--scene", Takes::Value, 0, "scenes/NAME", "open this scene instead of the main menu"},
        {"--quit-after-frames", Takes::Count, INT32_MAX, "N", "stop after N frames"},
        {"--screenshot", Takes::Value, 0, "FILE", "draw the frames, write the last one to FILE (PNG) and stop"},
        {"--frames", Takes::Count, INT32_MAX, "N", "frames to draw before the screenshot (default 60)"},
        {"--fast", Takes::Nothing, 0, "", "a headless run as fast as the machine allows, on clocks of 1/60 s a frame"},
        {"--seed", Takes::Count, UINT64_MAX, "N", "seed the game-wide random generator"},
        {"--max-fps", Takes::Count, 1000, "N", "cap the window's frame rate where the display sets none (0: no cap)"},
        {"--gles", Takes::Nothing, 0, "", "draw on OpenGL ES 3.0, as a phone does"},
        {"--mobile", Takes::Nothing, 0, "", "treat the machine as a phone"},
        {"--window-size", Takes::Value, 0, "WxH", "open the window (or a headless screen) at W × H pixels"},
    };
}

std::string usage(std::string_view program, const std::vector<Option>& known) {
    std::string out = "Usage: " + std::string(program) + " [OPTION]...\n";
    for (const Option& o : known) {
        std::string left = "  " + std::string(o.name);
        if (!o.value_name.empty()) left += (o.takes == Takes::OptionalValue ? "[=" : " ") + std::string(o.value_name) +
                                           (o.takes == Takes::OptionalValue ? "]" : "");
        if (left.size() < 32) left.resize(32, ' ');
        else left += "  ";
        out += left + std::string(o.help) + "\n";
    }
    return out;
}

bool check(const std::vector<Option>& known, std::string* error) {
    const auto fail = [&](const std::string& why) {
        if (error) *error = "[CommandLine] " + why;
        return false;
    };
    for (size_t i = 0; i < g_args.size(); ++i) {
        const std::string& a = g_args[i];
        if (a.size() < 2 || a[0] != '-') continue;  // a value, or a word the game reads itself
        const size_t eq = a.find('=');
        const std::string_view name = std::string_view(a).substr(0, eq);
        const auto option = std::find_if(known.begin(), known.end(), [&](const Option& o) { return o.name == name; });
        // A mistyped option would start a run that does something else than asked.
        if (option == known.end()) return fail("unknown option \"" + log::printable(name) + "\"");
        if (option->takes == Takes::OptionalValue) continue;
        // "--headless=yes" would read as on, and "--fast=0" too: a switch takes no value.
        if (option->takes == Takes::Nothing) {
            if (eq != std::string::npos)
                return fail(std::string(name) + " takes no value, got \"" + log::printable(a.substr(eq + 1)) + "\"");
            continue;
        }

        std::string text;
        if (eq != std::string::npos) {
            text = a.substr(eq + 1);
        } else if (i + 1 < g_args.size() && !g_args[i + 1].starts_with("--")) {
            text = g_args[++i];
        } else {
            return fail(std::string(name) + " needs a value" +
                        (i + 1 < g_args.size() ? ", not the option \"" + log::printable(g_args[i + 1]) + "\"" : ""));
        }
        if (text.empty() && option->takes == Takes::Value) return fail(std::string(name) + " needs a value, not an empty one");
        if (option->takes != Takes::Count) continue;
        uint64_t n = 0;
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, n);
        if (text.empty() || ec != std::errc() || ptr != end || n > option->most)
            return fail(std::string(name) + " expects a whole number >= 0, got \"" + log::printable(text) + "\"");
    }
    return true;
}

}  // namespace eng::cmdline
