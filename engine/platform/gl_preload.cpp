#include "engine/platform/gl_preload.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if !defined(__ANDROID__) && defined(__linux__)
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL2/SDL.h>
#endif

namespace eng::gl_preload {

namespace {

std::mutex g_mutex;
std::thread g_thread;
bool g_started = false;

#if !defined(__ANDROID__) && defined(__linux__)

// Joins the helper at exit, so a run that ends early never unloads the process under it.
struct Joiner {
    ~Joiner() { finish(); }
} g_joiner;

bool exists(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
}

// Whether Mesa will draw on the CPU: no render node of a GPU, or asked for by the user.
bool software_rendering() {
    const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (forced && *forced && std::string(forced) != "0") return true;
    for (int node = 128; node < 136; ++node)
        if (exists("/dev/dri/renderD" + std::to_string(node))) return false;
    return true;
}

// The folder of Mesa's drivers: the user's choice, else the one beside the system's
// libraries (where SDL itself was loaded from).
std::string driver_folder() {
    if (const char* path = std::getenv("LIBGL_DRIVERS_PATH"); path && *path) {
        std::string first(path);
        return first.substr(0, first.find(':'));
    }
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&SDL_Init), &info) == 0 || !info.dli_fname) return {};
    std::string lib(info.dli_fname);
    const size_t slash = lib.rfind('/');
    return slash == std::string::npos ? std::string() : lib.substr(0, slash) + "/dri";
}

// SDL reaches GL through EGL on its offscreen and Wayland windows, through GLX on X11.
bool through_egl() {
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) return std::string(driver) != "x11";
    return !set("DISPLAY") && set("WAYLAND_DISPLAY");
}

void load(bool egl) {
    std::vector<std::string> files;
    if (egl) {
        files = {"libEGL.so.1", "libEGL_mesa.so.0"};
    } else {
        files = {"libGL.so.1", "libGLX_mesa.so.0"};
    }
    if (software_rendering()) {
        const std::string folder = driver_folder();
        if (!folder.empty() && exists(folder + "/swrast_dri.so")) files.push_back(folder + "/swrast_dri.so");
    }
    // Handles are kept: the driver stays loaded for the run, as the window's GL library does.
    // A file that cannot be loaded is the window's GL start's to report.
    for (const std::string& file : files) (void)dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

#endif

}  // namespace

void start() {
#if !defined(__ANDROID__) && defined(__linux__)
    std::lock_guard lock(g_mutex);
    if (g_started) return;
    g_started = true;
    const bool egl = through_egl();
    try {
        g_thread = std::thread([egl] { load(egl); });
    } catch (const std::system_error&) {
        // No thread to spare: the window's GL start loads the driver as before.
    }
#endif
}

void finish() {
    std::lock_guard lock(g_mutex);
    if (g_thread.joinable()) g_thread.join();
}

}  // namespace eng::gl_preload
