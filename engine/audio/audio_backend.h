#pragma once
// Where the audio server's voices sound: the SDL2_mixer device, or a silent
// stand-in that keeps time the same way (headless runs, tests, no device).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace eng {

using VoiceId = uint64_t;

/// What a voice plays and how loud; the server has already folded the bus chain into `gain`.
struct VoiceStart {
    std::shared_ptr<AudioClip> clip;
    double from_seconds = 0.0;
    double gain = 1.0;   ///< linear, device level
    double pitch = 1.0;  ///< speed and pitch factor
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    virtual bool has_device() const = 0;
    /// Starts a voice; false when it cannot sound (no channel, a clip the device cannot decode).
    virtual bool start(VoiceId voice, const VoiceStart& params) = 0;
    virtual void stop(VoiceId voice) = 0;
    virtual void set_gain(VoiceId voice, double gain) = 0;
    virtual bool is_playing(VoiceId voice) const = 0;
    /// Seconds into the clip.
    virtual double position(VoiceId voice) const = 0;
    /// Once per frame on the main thread; voices that ended by themselves go to `ended`.
    virtual void update(double delta, std::vector<VoiceId>& ended) = 0;
};

std::unique_ptr<AudioBackend> make_silent_audio_backend();
/// Opens the default audio device through SDL2_mixer; null with the reason in `error` when it cannot.
std::unique_ptr<AudioBackend> make_sdl_audio_backend(std::string& error);

}  // namespace eng
