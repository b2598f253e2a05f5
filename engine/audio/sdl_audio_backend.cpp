// The device backend on SDL2_mixer: every voice owns one mixer channel. Clips are
// converted once to the device format (pitched voices get their own resampled
// copy), and a loop is a slice of that buffer played with endless repeats.

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "engine/audio/audio_backend.h"
#include "engine/audio/device_samples.h"
#include "engine/audio/mixer_library.h"

namespace eng {

namespace {

constexpr int START_CHANNELS = 64;
constexpr int MAX_CHANNELS = 256;

// SDL_mixer's functions, set when the device opens (before any other use).
const mixer::Library* g_mix = nullptr;

// SDL_mixer reports finished channels through a plain function, from its audio
// thread; the device is one per process, so this state is too.
std::mutex g_finished_mutex;
std::vector<std::pair<int, uint32_t>> g_finished;
std::array<std::atomic<uint32_t>, MAX_CHANNELS> g_channel_generation{};

void SDLCALL on_channel_finished(int channel) {
    if (channel < 0 || channel >= MAX_CHANNELS) return;
    std::lock_guard lock(g_finished_mutex);
    g_finished.emplace_back(channel, g_channel_generation[channel].load());
}

/// A clip's samples in the device's format, at the clip's own pitch.
struct DeviceBuffer {
    std::vector<Uint8> owned;
    Mix_Chunk* decoded = nullptr;  // Ogg: SDL_mixer decoded it and owns the bytes
    Uint8* data = nullptr;
    Uint32 len = 0;
    ~DeviceBuffer() {
        if (decoded) g_mix->FreeChunk(decoded);
    }
};

class SdlAudioBackend final : public AudioBackend {
public:
    bool open(std::string& error) {
        g_mix = mixer::library(error);
        if (!g_mix) return false;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        g_mix->Init(MIX_INIT_OGG);
        if (g_mix->OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
            error = Mix_GetError();
            g_mix->Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        int channels = 0;
        g_mix->QuerySpec(&rate_, &format_, &channels);
        channels_ = channels;
        frame_bytes_ = int(SDL_AUDIO_BITSIZE(format_) / 8) * channels_;
        channel_count_ = g_mix->AllocateChannels(START_CHANNELS);
        channel_voice_.assign(MAX_CHANNELS, 0);
        g_mix->ChannelFinished(on_channel_finished);
        open_ = true;
        return true;
    }

    ~SdlAudioBackend() override {
        if (!open_) return;
        g_mix->ChannelFinished(nullptr);
        g_mix->HaltChannel(-1);
        for (auto& [id, v] : voices_) free_chunks(v);
        voices_.clear();
        buffers_.clear();
        g_mix->CloseAudio();
        g_mix->Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        std::lock_guard lock(g_finished_mutex);
        g_finished.clear();
    }

    const char* name() const override { return "sdl2_mixer"; }
    bool has_device() const override { return true; }

    bool start(VoiceId voice, const VoiceStart& params) override {
        stop(voice);
        if (!params.clip) return false;
        auto base = buffer_for(params.clip);
        if (!base || base->len < Uint32(frame_bytes_)) return false;
        int channel = free_channel();
        if (channel < 0) return false;

        Voice v;
        v.clip = params.clip;
        v.base = base;
        v.channel = channel;
        v.pitch = params.pitch > 0.0 ? params.pitch : 1.0;
        v.from = std::max(0.0, params.from_seconds);
        Uint8* data = base->data;
        Uint32 len = base->len;
        if (std::abs(v.pitch - 1.0) > 1e-3) {
            if (!resample(*base, v.pitch, v.pitched)) return false;
            data = v.pitched.data();
            len = Uint32(v.pitched.size());
        }

        // Clip frames map onto device frames in proportion, whatever the rates and pitch.
        const AudioClip& clip = *params.clip;
        int64_t total = len / frame_bytes_;
        int64_t clip_frames = std::max<int64_t>(1, clip.frame_count());
        auto device_frame = [&](int64_t f) { return std::clamp<int64_t>(f * total / clip_frames, 0, total); };
        auto slice = [&](int64_t from, int64_t to) -> Mix_Chunk* {
            if (to <= from) return nullptr;
            return g_mix->QuickLoad_RAW(data + from * frame_bytes_, Uint32((to - from) * frame_bytes_));
        };
        int64_t start_frame = clip.frame_count() > 0 ? int64_t(v.from * clip.sample_rate()) : 0;
        if (clip.format() == AudioFormat::OggVorbis && clip.frame_count() <= 0)
            start_frame = 0;  // no length known: offsets cannot be placed

        bool looping = clip.is_looping();
        int64_t begin = 0, end = total;
        if (looping && clip.format() == AudioFormat::Wav) {
            begin = device_frame(clip.effective_loop_begin());
            end = device_frame(clip.effective_loop_end());
            if (end <= begin) begin = 0, end = total;
        }
        int64_t first = device_frame(start_frame);
        if (looping) {
            if (first >= end) first = begin;
            v.loop = slice(begin, end);
            if (first != begin) v.head = slice(first, end);
        } else {
            v.head = slice(first, total);
        }
        if (!v.head && !v.loop) return false;

        g_channel_generation[channel].fetch_add(1);
        channel_voice_[channel] = voice;
        g_mix->Volume(channel, volume_of(params.gain));
        int ok = v.head ? g_mix->PlayChannel(channel, v.head, 0) : g_mix->PlayChannel(channel, v.loop, -1);
        if (ok < 0) {
            channel_voice_[channel] = 0;
            free_chunks(v);
            return false;
        }
        v.in_loop = v.head == nullptr;
        v.started_ms = SDL_GetTicks64();
        v.length = clip.length_seconds();
        voices_[voice] = std::move(v);
        return true;
    }

    void stop(VoiceId voice) override {
        auto it = voices_.find(voice);
        if (it == voices_.end()) return;
        int channel = it->second.channel;
        channel_voice_[channel] = 0;
        g_mix->HaltChannel(channel);
        free_chunks(it->second);
        voices_.erase(it);
    }

    void set_gain(VoiceId voice, double gain) override {
        auto it = voices_.find(voice);
        if (it != voices_.end()) g_mix->Volume(it->second.channel, volume_of(gain));
    }

    bool is_playing(VoiceId voice) const override { return voices_.count(voice) > 0; }

    double position(VoiceId voice) const override {
        auto it = voices_.find(voice);
        if (it == voices_.end()) return 0.0;
        const Voice& v = it->second;
        double t = v.from + double(SDL_GetTicks64() - v.started_ms) / 1000.0 * v.pitch;
        if (v.clip->is_looping() && v.length > 0.0) return std::fmod(t, v.length);
        return std::min(t, v.length);
    }

    void update(double, std::vector<VoiceId>& ended) override {
        std::vector<std::pair<int, uint32_t>> finished;
        {
            std::lock_guard lock(g_finished_mutex);
            finished.swap(g_finished);
        }
        for (auto [channel, generation] : finished) {
            if (generation != g_channel_generation[channel].load()) continue;
            VoiceId id = channel_voice_[channel];
            auto it = voices_.find(id);
            if (id == 0 || it == voices_.end()) continue;
            Voice& v = it->second;
            if (!v.in_loop && v.loop) {
                // The lead-in before the loop ended: the loop itself takes over.
                v.in_loop = true;
                g_channel_generation[channel].fetch_add(1);
                g_mix->PlayChannel(channel, v.loop, -1);
                continue;
            }
            channel_voice_[channel] = 0;
            free_chunks(v);
            voices_.erase(it);
            ended.push_back(id);
        }
        std::erase_if(buffers_, [](auto& kv) { return kv.second.clip.expired() && kv.second.buffer.use_count() == 1; });
    }

private:
    struct Voice {
        std::shared_ptr<AudioClip> clip;
        std::shared_ptr<DeviceBuffer> base;
        std::vector<Uint8> pitched;
        Mix_Chunk* head = nullptr;
        Mix_Chunk* loop = nullptr;
        bool in_loop = false;
        int channel = -1;
        double pitch = 1.0;
        double from = 0.0;
        double length = 0.0;
        Uint64 started_ms = 0;
    };
    struct CachedBuffer {
        std::weak_ptr<AudioClip> clip;
        std::shared_ptr<DeviceBuffer> buffer;
    };

    static int volume_of(double gain) {
        return int(std::lround(std::clamp(gain, 0.0, 1.0) * MIX_MAX_VOLUME));
    }

    static void free_chunks(Voice& v) {
        // QuickLoad chunks do not own their bytes: freeing them only frees the header.
        if (v.head) g_mix->FreeChunk(v.head);
        if (v.loop) g_mix->FreeChunk(v.loop);
        v.head = v.loop = nullptr;
    }

    int free_channel() {
        for (int c = 0; c < channel_count_; ++c)
            if (channel_voice_[c] == 0 && !g_mix->Playing(c)) return c;
        if (channel_count_ >= MAX_CHANNELS) return -1;
        int first_new = channel_count_;
        channel_count_ = g_mix->AllocateChannels(std::min(MAX_CHANNELS, channel_count_ * 2));
        return first_new < channel_count_ ? first_new : -1;
    }

    std::shared_ptr<DeviceBuffer> buffer_for(const std::shared_ptr<AudioClip>& clip) {
        auto it = buffers_.find(clip.get());
        if (it != buffers_.end() && !it->second.clip.expired()) return it->second.buffer;

        auto buf = std::make_shared<DeviceBuffer>();
        if (clip->format() == AudioFormat::OggVorbis) {
            SDL_RWops* rw = SDL_RWFromConstMem(clip->encoded().data(), int(clip->encoded().size()));
            buf->decoded = rw ? g_mix->LoadWAV_RW(rw, 1) : nullptr;
            if (!buf->decoded) return nullptr;
            buf->data = buf->decoded->abuf;
            buf->len = buf->decoded->alen;
        } else if (!convert(*clip, buf->owned)) {
            return nullptr;
        } else {
            buf->data = buf->owned.data();
            buf->len = Uint32(buf->owned.size());
        }
        buffers_[clip.get()] = CachedBuffer{clip, buf};
        return buf;
    }

    // A clip's samples in the device's format, in a buffer of just their size.
    bool convert(const AudioClip& clip, std::vector<Uint8>& out) const {
        return convert_to_device(clip.samples().data(), clip.samples().size(), clip.channels(), clip.sample_rate(),
                                 format_, channels_, rate_, out);
    }

    // Playing the device-rate samples as if recorded at rate × pitch raises the pitch
    // and shortens the sound together, as a tape run faster would.
    bool resample(const DeviceBuffer& base, double pitch, std::vector<Uint8>& out) const {
        SDL_AudioCVT cvt;
        int src_rate = std::max(1, int(std::lround(rate_ * pitch)));
        if (SDL_BuildAudioCVT(&cvt, format_, Uint8(channels_), src_rate, format_, Uint8(channels_), rate_) < 0)
            return false;
        out.resize(size_t(base.len) * size_t(std::max(1, cvt.len_mult)));
        std::memcpy(out.data(), base.data, base.len);
        cvt.buf = out.data();
        cvt.len = int(base.len);
        if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return false;
        out.resize(size_t(cvt.needed ? cvt.len_cvt : int(base.len)));
        out.resize(out.size() - out.size() % size_t(frame_bytes_));
        return !out.empty();
    }

    bool open_ = false;
    int rate_ = 44100;
    Uint16 format_ = AUDIO_S16SYS;
    int channels_ = 2;
    int frame_bytes_ = 4;
    int channel_count_ = 0;
    std::vector<VoiceId> channel_voice_;
    std::unordered_map<VoiceId, Voice> voices_;
    std::unordered_map<const AudioClip*, CachedBuffer> buffers_;
};

}  // namespace

std::unique_ptr<AudioBackend> make_sdl_audio_backend(std::string& error) {
    auto backend = std::make_unique<SdlAudioBackend>();
    if (!backend->open(error)) return nullptr;
    return backend;
}

}  // namespace eng
