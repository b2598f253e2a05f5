#include "engine/net/net_library.h"

#include "engine/core/log.h"
#include "engine/core/system_env.h"
#include "engine/platform/system_library.h"

#if defined(GAME_NET_ON_DEMAND)
#include <unistd.h>
#else
extern "C" const eng::net::Library* night_patrol_net_library();
#endif

namespace eng::net {

namespace {

#if defined(GAME_NET_ON_DEMAND)

constexpr const char* MODULE_FILE = "libnight_patrol_net.so";

// Beside the running program first (the game, a tool, an installed copy); then where the
// build put it, for programs that run from other folders of the build tree (tests, benches).
std::string module_path() {
    if (const auto exe = system_env::executable_path()) {
        const std::string beside = exe->substr(0, exe->rfind('/') + 1) + MODULE_FILE;
        if (::access(beside.c_str(), F_OK) == 0) return beside;
    }
#if defined(GAME_NET_MODULE_BUILT)
    if (::access(GAME_NET_MODULE_BUILT, F_OK) == 0) return GAME_NET_MODULE_BUILT;
#endif
    return MODULE_FILE;  // the loader's own search, and its reason when that fails too
}

#endif

}  // namespace

const Library* open_library(const std::string& path, std::string& error) {
#if defined(GAME_NET_ON_DEMAND)
    void* opened = os::open_system_library(path.c_str(), error);
    if (!opened) return nullptr;
    using Entry = const Library* (*)();
    auto entry = reinterpret_cast<Entry>(os::system_library_symbol(opened, "night_patrol_net_library"));
    const Library* lib = entry ? entry() : nullptr;
    if (!lib) error = path + ": not the game's network module";
    else if (lib->version != LIBRARY_VERSION) error = path + ": a network module of another version of the game";
    else return lib;
    return nullptr;
#else
    (void)path;
    (void)error;
    return night_patrol_net_library();
#endif
}

const Library* library(std::string& error) {
    static os::OpenedOnce once;
    static const Library* lib = nullptr;
    const bool opened = once.open(error, [](std::string& why) {
#if defined(GAME_NET_ON_DEMAND)
        lib = open_library(module_path(), why);
#else
        lib = open_library({}, why);
#endif
        if (!lib) log::error("[Net] HTTP and digests unavailable: " + log::printable(why));
        return lib != nullptr;
    });
    return opened ? lib : nullptr;
}

}  // namespace eng::net
