#include "engine/core/paths.h"

#include "engine/core/files.h"
#include "engine/core/system_env.h"

#include <filesystem>
#include <mutex>
#include <optional>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace eng::paths {

namespace {

std::mutex g_mutex;
std::optional<std::string> g_data_root;  // cached lookup or the override
std::string g_user_dir;                  // chosen folder; empty for the default
bool g_user_dir_made = false;
int g_user_dir_hold = -1;                // the open folder this process holds, or -1
bool g_user_dir_held_elsewhere = false;  // another process held the folder when it was opened

// Holds the folder for as long as this process runs (or opens another one): true when no
// other process holds it. The hold is an advisory lock on the folder itself, which the
// system lets go of when the process ends, however it ends.
bool hold_folder(const std::string& dir) {
    if (g_user_dir_hold >= 0) ::close(g_user_dir_hold);
    g_user_dir_hold = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    g_user_dir_held_elsewhere = false;
    if (g_user_dir_hold >= 0 && ::flock(g_user_dir_hold, LOCK_EX | LOCK_NB) == 0) return true;
    g_user_dir_held_elsewhere = g_user_dir_hold >= 0 && errno == EWOULDBLOCK;
    if (g_user_dir_hold >= 0) ::close(g_user_dir_hold);
    g_user_dir_hold = -1;
    return false;
}

bool is_dir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

std::string find_data_root() {
    if (auto chosen = system_env::data_root_override()) return *chosen;

    if (const auto exe = system_env::executable_path()) {
        fs::path dir = fs::path(*exe).parent_path();
        for (int level = 0; level <= 3 && !dir.empty(); ++level) {
            if (is_dir(dir / "data")) return dir.string();
            if (dir == dir.root_path()) break;
            dir = dir.parent_path();
        }
    }
    return GAME_SOURCE_ROOT;
}


std::string data_root_locked() {
    if (!g_data_root) g_data_root = find_data_root();
    return *g_data_root;
}

std::string user_dir_locked() {
    if (g_user_dir.empty()) g_user_dir = system_env::default_user_dir(GAME_ID);
    if (!g_user_dir_made) {
        std::error_code ec;
        fs::create_directories(g_user_dir, ec);
        g_user_dir_made = is_dir(g_user_dir);
        // Saves, settings and state files whose writes were killed left their temporary
        // files here. Only the holder clears them, and only those whose writer is gone (or,
        // unnamed by older builds, none of which can be writing with the folder free).
        if (g_user_dir_made && hold_folder(g_user_dir)) files::remove_stale_temp_files(g_user_dir, 0);
    }
    return g_user_dir;
}

// `rel` joined under `root`, or "" when its ".." parts would leave `root`.
std::string join_inside(const std::string& root, std::string_view rel) {
    // "user:///x" means "user://x": a leading slash must not turn it absolute.
    while (rel.starts_with('/')) rel.remove_prefix(1);
    const fs::path relative = fs::path(rel).lexically_normal();
    if (!relative.empty() && *relative.begin() == "..") return "";
    if (relative.empty() || relative == ".") return root;
    return (fs::path(root) / relative).string();
}

}  // namespace

std::string data_root() {
    std::lock_guard lock(g_mutex);
    return data_root_locked();
}

void set_data_root(std::string dir) {
    std::lock_guard lock(g_mutex);
    if (dir.empty()) {
        g_data_root.reset();
    } else {
        g_data_root = std::move(dir);
    }
}

std::string user_dir() {
    std::lock_guard lock(g_mutex);
    return user_dir_locked();
}

bool user_dir_held_elsewhere() {
    std::lock_guard lock(g_mutex);
    user_dir_locked();
    return g_user_dir_held_elsewhere;
}

void set_user_dir(std::string dir) {
    std::lock_guard lock(g_mutex);
    g_user_dir = std::move(dir);
    g_user_dir_made = false;
}

std::string resolve(std::string_view path) {
    if (path.empty()) return "";
    std::lock_guard lock(g_mutex);
    if (path.starts_with("user://")) return join_inside(user_dir_locked(), path.substr(7));
    if (path.starts_with("res://")) return join_inside(data_root_locked(), path.substr(6));
    if (path.front() == '/') return std::string(path);
    return join_inside(data_root_locked(), path);
}

std::string make_temp_dir(std::string_view prefix) {
    if (prefix.find('/') != std::string_view::npos) return "";
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return "";
    return pattern;
}

}  // namespace eng::paths
