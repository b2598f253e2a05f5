/*
 * Points the X library's compose cache at a per-game folder through an environment variable.
 * use_for asks folder_for for a path and, if there is one, has name_folder create it and export
 * it. folder_for touches neither disk nor environment itself, since its inputs come in as
 * arguments.
 */
#include "engine/platform/compose_cache.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#if !defined(__ANDROID__) && defined(__linux__)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace eng::compose_cache {

namespace fs = std::filesystem;

std::optional<std::string> folder_for(const std::function<const char*(const char*)>& env, bool root,
                                      const std::string& game_id) {
    const auto absolute = [&](const char* name) -> const char* {
        const char* v = env(name);
        return v && v[0] == '/' ? v : nullptr;
    };
    const char* named = env("XCOMPOSECACHE");
    // An empty id would drop out of the path and leave a "compose" folder shared by every such
    // game.
    if ((named && *named) || root || game_id.empty()) return std::nullopt;
    // The XDG rules ignore a relative XDG_CACHE_HOME.
    if (const char* cache = absolute("XDG_CACHE_HOME")) return (fs::path(cache) / game_id / "compose").string();
    // For example, HOME=/home/u and the id "g" give /home/u/.cache/g/compose.
    if (const char* home = absolute("HOME")) return (fs::path(home) / ".cache" / game_id / "compose").string();
    return std::nullopt;
}

bool name_folder(const std::string& folder) {
#if !defined(__ANDROID__) && defined(__linux__)
    std::error_code ec;
    // The error-code form reports failure without throwing; a folder that already exists is no
    // error.
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) return false;
    // The library uses a folder only when it is the user's and nobody else may write in it.
    if (chmod(folder.c_str(), 0700) != 0) return false;
    // The final 0 keeps a value already present, and that still counts as success.
    return setenv("XCOMPOSECACHE", folder.c_str(), 0) == 0;
#else
    (void)folder;
    return false;
#endif
}

void use_for(const std::string& game_id) {
#if !defined(__ANDROID__) && defined(__linux__)
    const auto folder = folder_for([](const char* name) { return std::getenv(name); }, getuid() == 0, game_id);
    if (folder) name_folder(*folder);
#else
    (void)game_id;
#endif
}

}  // namespace eng::compose_cache
