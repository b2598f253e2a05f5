#pragma once
// SDL_mixer's functions that the device backend calls, reached through one table.
//
// On the Linux desktop the library is opened when the sound device first opens (after the
// first frame is on screen), not at launch: with its codecs and synthesiser it brings 16
// shared libraries of its own that every start would otherwise map and relocate before
// main(). Where the build links it (Android, Windows) the table holds the linked functions.

#include <string>

#include <SDL.h>
#include <SDL_mixer.h>

namespace eng::mixer {

struct Library {
    int(SDLCALL* Init)(int flags);
    void(SDLCALL* Quit)();
    int(SDLCALL* OpenAudio)(int frequency, Uint16 format, int channels, int chunk_size);
    void(SDLCALL* CloseAudio)();
    int(SDLCALL* QuerySpec)(int* frequency, Uint16* format, int* channels);
    int(SDLCALL* AllocateChannels)(int count);
    void(SDLCALL* ChannelFinished)(void(SDLCALL* callback)(int channel));
    Mix_Chunk*(SDLCALL* LoadWAV_RW)(SDL_RWops* source, int free_source);
    Mix_Chunk*(SDLCALL* QuickLoad_RAW)(Uint8* bytes, Uint32 length);
    void(SDLCALL* FreeChunk)(Mix_Chunk* chunk);
    int(SDLCALL* HaltChannel)(int channel);
    int(SDLCALL* PlayChannel)(int channel, Mix_Chunk* chunk, int loops);
    int(SDLCALL* Playing)(int channel);
    int(SDLCALL* Volume)(int channel, int volume);
};

/// The library's functions, opening it on the first call (later calls give the same table
/// or the same failure). nullptr, with the reason in `error`, when the library or one of
/// the functions is missing: the caller then keeps the silent backend.
const Library* library(std::string& error);

}  // namespace eng::mixer
