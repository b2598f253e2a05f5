#include "engine/platform/gl_preload.h"

#include <cstdint>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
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

#include "engine/platform/system_library.h"

namespace eng::gl_preload {

namespace {

std::mutex g_mutex;
std::thread g_thread;
bool g_started = false;
// Whether the helper may load the driver itself (see release()).
std::mutex g_release_mutex;
std::condition_variable g_release_signal;
bool g_released = false;
// Whether the main thread waits for the helper already (finish() was called).
bool g_waited_for = false;

#if !defined(__ANDROID__) && defined(__linux__)

bool waited_for() {
    std::lock_guard lock(g_release_mutex);
    return g_waited_for;
}

void wait_for_release() {
    std::unique_lock lock(g_release_mutex);
    g_release_signal.wait(lock, [] { return g_released; });
}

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

// Mesa's software driver does process-wide work once, when its first screen is made: it
// reads the CPU's make-up (on some CPUs by moving the thread onto each core in turn, every
// move a wait for that core on a busy machine) and starts LLVM. A throwaway EGL display
// with no window system behind it makes (and drops) such a screen on the helper thread,
// so the window's GL start, on the main thread after the display connection, skips that
// work. It speaks to no display server; where EGL or its surfaceless platform is missing
// nothing is done.
void warm_software_driver() {
    using Display = void*;
    using GetProcAddress = void* (*)(const char*);
    using QueryString = const char* (*)(Display, int32_t);
    using GetPlatformDisplay = Display (*)(uint32_t, void*, const int32_t*);
    using Initialize = unsigned (*)(Display, int32_t*, int32_t*);
    using Terminate = unsigned (*)(Display);
    using ReleaseThread = unsigned (*)();
    constexpr int32_t EXTENSIONS = 0x3055;
    constexpr uint32_t PLATFORM_SURFACELESS = 0x31DD;
    std::string error;
    void* egl = os::open_system_library("libEGL.so.1", error);
    if (!egl) return;
    auto proc = reinterpret_cast<GetProcAddress>(os::system_library_symbol(egl, "eglGetProcAddress"));
    auto query = reinterpret_cast<QueryString>(os::system_library_symbol(egl, "eglQueryString"));
    auto initialize = reinterpret_cast<Initialize>(os::system_library_symbol(egl, "eglInitialize"));
    auto terminate = reinterpret_cast<Terminate>(os::system_library_symbol(egl, "eglTerminate"));
    auto release = reinterpret_cast<ReleaseThread>(os::system_library_symbol(egl, "eglReleaseThread"));
    if (!proc || !query || !initialize || !terminate || !release) return;
    const char* client = query(nullptr, EXTENSIONS);
    if (!client || !std::strstr(client, "EGL_MESA_platform_surfaceless")) return;
    auto platform_display = reinterpret_cast<GetPlatformDisplay>(proc("eglGetPlatformDisplayEXT"));
    if (!platform_display) return;
    Display display = platform_display(PLATFORM_SURFACELESS, nullptr, nullptr);
    int32_t major = 0, minor = 0;
    if (display && initialize(display, &major, &minor)) terminate(display);
    release();
}

void load(bool egl) {
    std::vector<std::string> files;
    if (egl) {
        files = {"libEGL.so.1", "libEGL_mesa.so.0"};
    } else {
        files = {"libGL.so.1", "libGLX_mesa.so.0"};
    }
    bool software_driver = false;
    if (software_rendering()) {
        const std::string folder = driver_folder();
        software_driver = !folder.empty() && exists(folder + "/swrast_dri.so");
        if (software_driver) files.push_back(folder + "/swrast_dri.so");
    }
    // Handles are kept: the driver stays loaded for the run, as the window's GL library does.
    // A file that cannot be loaded is the window's GL start's to report. The small front
    // libraries load at once; the driver (with LLVM, tens of milliseconds under the loader's
    // lock) once the main thread has let it.
    std::string error;
    for (size_t i = 0; i < files.size(); ++i) {
        if (software_driver && i + 1 == files.size()) wait_for_release();
        (void)os::open_system_library(files[i].c_str(), error);
    }
    // The offscreen and Wayland windows make their own EGL display: the warm-up's stays apart.
    // It pays only while the main thread has its own start to get on with (the display
    // connection, the input method's tables): once that thread waits here, the window's GL
    // start does the same work at once, without a throwaway screen and its threads.
    if (software_driver && !egl && !waited_for()) warm_software_driver();
}

#endif

}  // namespace

void start() {
#if !defined(__ANDROID__) && defined(__linux__)
    std::lock_guard lock(g_mutex);
    if (g_started) return;
    g_started = true;
    const bool egl = through_egl();
    // SDL's event start (the first step of its video start) opens D-Bus through the dynamic
    // loader, whose lock the helper holds for tens of milliseconds while it loads the driver:
    // started here first, the video start on this thread never waits for the helper.
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    try {
        g_thread = std::thread([egl] { load(egl); });
    } catch (const std::system_error&) {
        // No thread to spare: the window's GL start loads the driver as before.
    }
#endif
}

void release() {
    {
        std::lock_guard lock(g_release_mutex);
        g_released = true;
    }
    g_release_signal.notify_all();
}

void finish() {
    {
        std::lock_guard lock(g_release_mutex);
        g_released = true;
        g_waited_for = true;
    }
    g_release_signal.notify_all();
    std::lock_guard lock(g_mutex);
    if (g_thread.joinable()) g_thread.join();
}

}  // namespace eng::gl_preload
