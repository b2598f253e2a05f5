#pragma once
// Sound clips: WAV files decoded to 16-bit samples (any channel count, 8/16/24/32-bit
// integer or float in the file), with forward loop points in sample frames; Ogg Vorbis
// files kept encoded for the device to decode, with a loop flag.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/resource.h"

namespace eng {

class ResourceLoader;

enum class AudioFormat { Wav, OggVorbis };
enum class LoopMode { Disabled, Forward };

class AudioClip : public Resource {
public:
    /// A WAV-kind clip made in code from interleaved 16-bit samples.
    static std::shared_ptr<AudioClip> from_samples(std::vector<int16_t> samples, int channels, int sample_rate);

    AudioFormat format() const { return format_; }
    int sample_rate() const { return sample_rate_; }
    int channels() const { return channels_; }
    /// Bits per sample as stored in the file (8, 16, 24, 32; 0 for Ogg).
    int source_bits() const { return source_bits_; }
    /// Length in sample frames (one frame holds one sample per channel).
    int64_t frame_count() const { return frames_; }
    /// Size of the file's sample data in bytes, as stored (WAV only).
    int64_t data_bytes() const { return data_bytes_; }
    double length_seconds() const { return sample_rate_ > 0 ? double(frames_) / sample_rate_ : 0.0; }

    /// Interleaved 16-bit samples (WAV kind); empty for Ogg.
    const std::vector<int16_t>& samples() const { return samples_; }
    /// The file's bytes (Ogg kind); empty for WAV.
    const std::vector<unsigned char>& encoded() const { return encoded_; }

    // WAV kind: forward looping between two sample frames.
    void set_loop_mode(LoopMode mode) { loop_mode_ = mode; }
    LoopMode loop_mode() const { return loop_mode_; }
    void set_loop_begin(int64_t frame) { loop_begin_ = frame; }
    void set_loop_end(int64_t frame) { loop_end_ = frame; }
    int64_t loop_begin() const { return loop_begin_; }
    int64_t loop_end() const { return loop_end_; }

    // Ogg kind: the whole stream loops.
    void set_loop(bool loop) { loop_ = loop; }
    bool loop() const { return loop_; }

    /// Loops by either mechanism, as its kind uses.
    bool is_looping() const;
    /// The loop range actually played, in frames: an end at 0 or past the clip is the clip's end,
    /// and a begin at or past the end restarts from 0.
    int64_t effective_loop_begin() const;
    int64_t effective_loop_end() const;

private:
    friend std::shared_ptr<AudioClip> decode_wav(const unsigned char*, size_t, std::string&);
    friend std::shared_ptr<AudioClip> decode_ogg(const unsigned char*, size_t, std::string&);

    AudioFormat format_ = AudioFormat::Wav;
    int sample_rate_ = 0;
    int channels_ = 0;
    int source_bits_ = 0;
    int64_t frames_ = 0;
    int64_t data_bytes_ = 0;
    std::vector<int16_t> samples_;
    std::vector<unsigned char> encoded_;
    LoopMode loop_mode_ = LoopMode::Disabled;
    int64_t loop_begin_ = 0;
    int64_t loop_end_ = 0;
    bool loop_ = false;
};

/// Decodes a RIFF WAV file; a "smpl" chunk's first loop becomes the clip's loop points.
/// Null with the reason in `error` for anything that is not a sound WAV file.
std::shared_ptr<AudioClip> decode_wav(const unsigned char* bytes, size_t size, std::string& error);
/// Reads an Ogg Vorbis file's channels, rate and length and keeps its bytes.
std::shared_ptr<AudioClip> decode_ogg(const unsigned char* bytes, size_t size, std::string& error);
/// Decodes by the path's extension (".wav" or ".ogg").
std::shared_ptr<AudioClip> decode_audio(std::string_view path, const unsigned char* bytes, size_t size,
                                        std::string& error);

/// Teaches a resource loader to load .wav and .ogg files as clips (once; repeating is harmless).
void register_audio_formats(ResourceLoader& loader);

}  // namespace eng
