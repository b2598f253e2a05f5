/*
 * Answers platform and build questions, and opens web pages through SDL. The phone and debug
 * answers, and the browser call, each look first at a replaceable file-level value and fall back
 * to the real one. Those values have no lock, so they must not be changed while another thread
 * reads them.
 */
#include "engine/platform/os.h"

#include <SDL.h>

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/core/command_line.h"
#include "engine/core/log.h"

namespace eng::os {

namespace {

std::function<void(const std::string&)> open_url_hook;
std::optional<bool> debug_build_override;
std::optional<bool> mobile_override;

#ifdef NDEBUG
constexpr bool DEBUG_BUILD = false;
#else
constexpr bool DEBUG_BUILD = true;
#endif

const char* built_for() {
#if defined(__ANDROID__)
    return "Android";
#elif defined(__linux__)
    return "Linux";
#elif defined(_WIN32)
    return "Windows";
#elif defined(__APPLE__)
    return "macOS";
#else
    return "Unknown";
#endif
}

// Checks only the lower-case scheme and control characters; the rest is not parsed. Bytes are read
// as unsigned because a signed char would make UTF-8 bytes negative and refuse them as control
// characters.
bool is_web_address(std::string_view url) {
    if (!(url.starts_with("http://") || url.starts_with("https://"))) return false;
    // Control characters have no place in an address and could confuse the launcher.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace

std::string name() { return built_for(); }

bool is_mobile() {
    if (mobile_override) return *mobile_override;
#if defined(__ANDROID__)
    return true;
#else
    return cmdline::mobile();
#endif
}

void set_mobile_override(std::optional<bool> mobile) { mobile_override = mobile; }

void use_offscreen_video_without_desktop() {
#if !defined(__ANDROID__)
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    // Either display variable is enough to keep the desktop driver. SDL reads this setting when
    // its video starts, so the call has to come before that.
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
#endif
}

void return_free_heap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// An override of false still wins, since value_or tests for presence, not truth.
bool is_debug_build() { return debug_build_override.value_or(DEBUG_BUILD); }

void set_debug_build_override(std::optional<bool> debug) { debug_build_override = debug; }

bool open_url(std::string_view url) {
    if (!is_web_address(url)) return false;
    // A string_view need not end in a null character, which SDL's C string needs.
    std::string text(url);
    // The hook comes after the check, so it sees accepted addresses only.
    if (open_url_hook) {
        open_url_hook(text);
        return true;
    }
    if (SDL_OpenURL(text.c_str()) != 0) {
        log::warning("[OS] 无法打开网页: " + text);
        return false;
    }
    return true;
}

void set_open_url_hook(std::function<void(const std::string&)> hook) { open_url_hook = std::move(hook); }

}  // namespace eng::os
