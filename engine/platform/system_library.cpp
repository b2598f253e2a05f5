/*
 * Wraps the dynamic loader on desktop Linux; elsewhere opening fails with a message and every
 * lookup gives null.
 */
#include "engine/platform/system_library.h"

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#endif

namespace eng::os {

#if defined(__linux__) && !defined(__ANDROID__)

void* open_system_library(const char* file, std::string& error) {
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps the library's names from resolving symbols of libraries loaded later.
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = why ? why : std::string(file) + ": cannot be opened";
    }
    return library;
}

void* system_library_symbol(void* library, const char* name) { return library ? dlsym(library, name) : nullptr; }

#else

void* open_system_library(const char* file, std::string& error) {
    error = std::string(file) + ": libraries are linked on this platform";
    return nullptr;
}

void* system_library_symbol(void*, const char*) { return nullptr; }

#endif

}  // namespace eng::os
