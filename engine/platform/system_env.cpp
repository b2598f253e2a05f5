/*
 * Answers questions about the host from environment variables, /proc and the password database, or
 * from SDL on Android. The functions keep no state and can be called in any order. A missing
 * answer comes back as nullopt or a fallback path, and no directory is created or checked here.
 */
#include "engine/core/system_env.h"

#include <cstdlib>
#include <filesystem>

#if defined(__ANDROID__)
#include <SDL_system.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace eng::system_env {

namespace {

namespace fs = std::filesystem;

bool env_set(const char* name) {
    // A variable that is set but empty counts as unset.
    const char* v = std::getenv(name);
    return v && *v;
}

#if !defined(__ANDROID__)
std::string home_dir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // getpwuid is not thread-safe; the one caller (the paths module) holds its lock.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}
#endif

}  // namespace

std::optional<std::string> data_root_override() {
    if (const char* env = std::getenv("GAME_DATA_ROOT"); env && *env) return std::string(env);
    return std::nullopt;
}

std::optional<std::string> executable_path() {
    std::error_code ec;
    // The error_code overload reports a failed read through ec instead of throwing.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return exe.string();
}

std::string default_user_dir(std::string_view game_id) {
#if defined(__ANDROID__)
    const char* internal = SDL_AndroidGetInternalStoragePath();
    return (fs::path(internal ? internal : ".") / game_id).string();
#else
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return (fs::path(xdg) / game_id).string();
    // With HOME=/home/a and game_id "demo" this gives /home/a/.local/share/demo.
    return (fs::path(home_dir()) / ".local" / "share" / game_id).string();
#endif
}

bool display_available() {
#if defined(__ANDROID__)
    return true;
#else
    if (env_set("DISPLAY") || env_set("WAYLAND_DISPLAY")) return true;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // Without either display variable only the exact name "offscreen" counts; "dummy" gives false.
    return driver && std::string_view(driver) == "offscreen";
#endif
}

}  // namespace eng::system_env
