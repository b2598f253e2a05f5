#include "engine/audio/mixer_library.h"

#include "engine/platform/system_library.h"

namespace eng::mixer {

namespace {

#if defined(GAME_MIXER_ON_DEMAND)

// Fills one entry from the opened library; false names the missing function.
template <typename Function>
bool find(void* opened, const char* name, Function& entry, std::string& error) {
    entry = reinterpret_cast<Function>(os::system_library_symbol(opened, name));
    if (!entry) error = std::string("SDL_mixer has no ") + name;
    return entry != nullptr;
}

bool load(Library& lib, std::string& error) {
    void* opened = os::open_system_library("libSDL2_mixer-2.0.so.0", error);
    if (!opened) return false;
    return find(opened, "Mix_Init", lib.Init, error) && find(opened, "Mix_Quit", lib.Quit, error) &&
           find(opened, "Mix_OpenAudio", lib.OpenAudio, error) &&
           find(opened, "Mix_CloseAudio", lib.CloseAudio, error) &&
           find(opened, "Mix_QuerySpec", lib.QuerySpec, error) &&
           find(opened, "Mix_AllocateChannels", lib.AllocateChannels, error) &&
           find(opened, "Mix_ChannelFinished", lib.ChannelFinished, error) &&
           find(opened, "Mix_LoadWAV_RW", lib.LoadWAV_RW, error) &&
           find(opened, "Mix_QuickLoad_RAW", lib.QuickLoad_RAW, error) &&
           find(opened, "Mix_FreeChunk", lib.FreeChunk, error) &&
           find(opened, "Mix_HaltChannel", lib.HaltChannel, error) &&
           find(opened, "Mix_PlayChannel", lib.PlayChannel, error) &&
           find(opened, "Mix_Playing", lib.Playing, error) && find(opened, "Mix_Volume", lib.Volume, error);
}

#else

bool load(Library& lib, std::string&) {
    lib = Library{Mix_Init,       Mix_Quit,      Mix_OpenAudio,     Mix_CloseAudio,    Mix_QuerySpec,
                  Mix_AllocateChannels, Mix_ChannelFinished, Mix_LoadWAV_RW, Mix_QuickLoad_RAW, Mix_FreeChunk,
                  Mix_HaltChannel, Mix_PlayChannel, Mix_Playing, Mix_Volume};
    return true;
}

#endif

}  // namespace

const Library* library(std::string& error) {
    static os::OpenedOnce once;
    static Library lib{};
    return once.open(error, [](std::string& why) { return load(lib, why); }) ? &lib : nullptr;
}

}  // namespace eng::mixer
