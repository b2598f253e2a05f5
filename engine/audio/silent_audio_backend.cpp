// The silent backend: no device, but every voice keeps its clock, ends when its
// clip ends and wraps around its loop, so game code sees the same states.

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/audio/audio_backend.h"

namespace eng {

namespace {

class SilentAudioBackend final : public AudioBackend {
public:
    const char* name() const override { return "silent"; }
    bool has_device() const override { return false; }

    bool start(VoiceId voice, const VoiceStart& params) override {
        if (!params.clip) return false;
        voices_[voice] = Voice{params.clip, std::max(0.0, params.from_seconds), params.pitch};
        return true;
    }

    void stop(VoiceId voice) override { voices_.erase(voice); }
    void set_gain(VoiceId, double) override {}
    bool is_playing(VoiceId voice) const override { return voices_.count(voice) > 0; }

    double position(VoiceId voice) const override {
        auto it = voices_.find(voice);
        return it == voices_.end() ? 0.0 : it->second.position;
    }

    void update(double delta, std::vector<VoiceId>& ended) override {
        for (auto it = voices_.begin(); it != voices_.end();) {
            Voice& v = it->second;
            const AudioClip& clip = *v.clip;
            double rate = std::max(1, clip.sample_rate());
            double length = clip.length_seconds();
            v.position += delta * v.pitch;
            if (clip.is_looping()) {
                double begin = clip.format() == AudioFormat::Wav ? clip.effective_loop_begin() / rate : 0.0;
                double end = clip.format() == AudioFormat::Wav ? clip.effective_loop_end() / rate : length;
                if (end - begin <= 0.0) {
                    v.position = begin;
                } else if (v.position >= end) {
                    v.position = begin + std::fmod(v.position - end, end - begin);
                }
                ++it;
            } else if (v.position >= length) {
                ended.push_back(it->first);
                it = voices_.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    struct Voice {
        std::shared_ptr<AudioClip> clip;
        double position = 0.0;
        double pitch = 1.0;
    };
    std::unordered_map<VoiceId, Voice> voices_;
};

}  // namespace

std::unique_ptr<AudioBackend> make_silent_audio_backend() { return std::make_unique<SilentAudioBackend>(); }

}  // namespace eng
