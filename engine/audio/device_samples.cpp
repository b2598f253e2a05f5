#include "engine/audio/device_samples.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace eng {

bool convert_to_device(const int16_t* samples, size_t count, int channels, int rate, uint16_t format,
                       int device_channels, int device_rate, std::vector<uint8_t>& out) {
    out.clear();
    channels = std::max(1, channels);
    if (channels == 1 && device_channels == 2 && rate != device_rate) {
        // A mono clip (the music) for a stereo device at another rate: resampled as mono, then
        // each frame doubled, as SDL's own mono-to-stereo step does; the in-place room below
        // is then half as large (for a music track 7.5 MB beside its 1.9 MB result, else).
        std::vector<uint8_t> mono;
        if (!convert_to_device(samples, count, 1, rate, format, 1, device_rate, mono)) return false;
        const size_t sample = size_t(SDL_AUDIO_BITSIZE(format) / 8);
        std::vector<uint8_t> both(mono.size() * 2);
        for (size_t i = 0, frames = mono.size() / sample; i < frames; ++i) {
            std::memcpy(&both[i * 2 * sample], &mono[i * sample], sample);
            std::memcpy(&both[(i * 2 + 1) * sample], &mono[i * sample], sample);
        }
        out = std::move(both);
        return true;
    }
    const auto* src = reinterpret_cast<const uint8_t*>(samples);
    const size_t src_frame = size_t(channels) * sizeof(int16_t);
    const size_t src_len = count * sizeof(int16_t) / src_frame * src_frame;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, uint8_t(channels), std::max(1, rate), format, uint8_t(device_channels),
                          device_rate) < 0)
        return false;
    if (!cvt.needed) {
        out.assign(src, src + src_len);
        return true;
    }
    if (src_len == 0) return true;
    // SDL converts in place in room for many times the result (a minute of mono music at
    // 22 kHz needs 7.5 MB for its 1.9 MB at 44.1 kHz in stereo): that room goes back at once.
    std::vector<uint8_t> work(src_len * size_t(std::max(1, cvt.len_mult)));
    std::memcpy(work.data(), src, src_len);
    cvt.buf = work.data();
    cvt.len = int(src_len);
    if (SDL_ConvertAudio(&cvt) != 0) return false;
    const size_t device_frame = size_t(SDL_AUDIO_BITSIZE(format) / 8) * size_t(std::max(1, device_channels));
    const size_t len = size_t(std::max(0, cvt.len_cvt)) / device_frame * device_frame;
    out = std::vector<uint8_t>(work.data(), work.data() + len);
    return true;
}

}  // namespace eng
