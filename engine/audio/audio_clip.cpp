/*
 * Turns the bytes of WAV and Ogg Vorbis files into an AudioClip and registers both with the
 * resource loader. The loader's callback goes through decode_audio, which picks a decoder by file
 * extension. WAV data is converted to 16-bit samples right away, while an Ogg file is kept encoded
 * and just its headers are read. A decoder that rejects its input returns null and puts the reason
 * in the error string.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/io/resource_loader.h"

namespace eng {

namespace {

// These readers build little-endian values byte by byte, so they work on any host byte order and
// on unaligned addresses. The caller checks the bounds.
uint16_t u16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t u32(const unsigned char* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint64_t u64(const unsigned char* p) { return uint64_t(u32(p)) | (uint64_t(u32(p + 4)) << 32); }

constexpr uint16_t WAVE_PCM = 1;
constexpr uint16_t WAVE_FLOAT = 3;
constexpr uint16_t WAVE_EXTENSIBLE = 0xFFFE;
constexpr int MAX_CHANNELS = 8;
constexpr int MAX_RATE = 384000;

// Reads one sample at p, which must have bits / 8 readable bytes. Integer samples wider than 16
// bits keep their top two bytes; floats are clamped to -1..1 and scaled, so 0.5 becomes 16384.
int16_t to_s16(const unsigned char* p, int bits, bool is_float) {
    if (is_float) {
        double v;
        if (bits == 32) {
            float f;
            uint32_t raw = u32(p);
            std::memcpy(&f, &raw, 4);
            v = f;
        } else {
            uint64_t raw = u64(p);
            std::memcpy(&v, &raw, 8);
        }
        // NaN would pass through the clamp and has no defined integer result, so it becomes
        // silence, as infinities do.
        if (!std::isfinite(v)) v = 0.0;
        return int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
    }
    switch (bits) {
        // 8-bit WAV samples are unsigned with silence at 128: 128 gives 0, 0 gives -32768 and 255
        // gives 32512.
        case 8: return int16_t((int(p[0]) - 128) << 8);
        case 16: return int16_t(u16(p));
        case 24: return int16_t(uint16_t(p[1] | (p[2] << 8)));
        default: return int16_t(uint16_t(p[2] | (p[3] << 8)));  // 32-bit: the top half
    }
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::from_samples(std::vector<int16_t> samples, int channels, int sample_rate) {
    auto clip = std::make_shared<AudioClip>();
    clip->channels_ = std::max(1, channels);
    clip->sample_rate_ = std::max(1, sample_rate);
    clip->source_bits_ = 16;
    // A trailing partial frame is dropped: 7 samples in 2 channels make 3 frames, so 6 samples and
    // 12 bytes remain.
    clip->frames_ = int64_t(samples.size()) / clip->channels_;
    samples.resize(size_t(clip->frames_ * clip->channels_));
    clip->data_bytes_ = int64_t(samples.size()) * 2;
    clip->samples_ = std::move(samples);
    return clip;
}

// Each format has its own loop setting: WAV clips use the loop mode, others the plain flag.
bool AudioClip::is_looping() const {
    return format_ == AudioFormat::Wav ? loop_mode_ == LoopMode::Forward : loop_;
}

// The end is exclusive. Zero, a negative value or one past the clip means the clip's full length.
int64_t AudioClip::effective_loop_end() const {
    return (loop_end_ <= 0 || loop_end_ > frames_) ? frames_ : loop_end_;
}

// Falls back to 0 when the begin is not before the effective end, so the looped range is not empty
// unless the clip is.
int64_t AudioClip::effective_loop_begin() const {
    int64_t end = effective_loop_end();
    return (loop_begin_ < 0 || loop_begin_ >= end) ? 0 : loop_begin_;
}

std::shared_ptr<AudioClip> decode_wav(const unsigned char* bytes, size_t size, std::string& error) {
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        error = "not a WAV file";
        return nullptr;
    }
    const unsigned char* fmt = nullptr;
    size_t fmt_size = 0;
    const unsigned char* data = nullptr;
    size_t data_size = 0;
    const unsigned char* smpl = nullptr;
    size_t smpl_size = 0;

    size_t pos = 12;
    while (pos + 8 <= size) {
        const unsigned char* id = bytes + pos;
        size_t len = u32(bytes + pos + 4);
        size_t body = pos + 8;
        // Cannot wrap around, as the loop condition guarantees that the 8-byte chunk header fits.
        size_t avail = size - body;
        if (std::memcmp(id, "data", 4) == 0) {
            // A writer that never patched the size leaves it too large: take what is there.
            data = bytes + body;
            data_size = std::min(len, avail);
        } else if (len <= avail) {
            if (std::memcmp(id, "fmt ", 4) == 0) fmt = bytes + body, fmt_size = len;
            if (std::memcmp(id, "smpl", 4) == 0) smpl = bytes + body, smpl_size = len;
        }
        // A chunk that claims more than is left gives no reliable place for the next one, so the
        // walk ends here.
        if (len > avail) break;
        // Chunks are padded to an even length: one at 12 with 5 bytes has its body at 20 and is
        // followed by a chunk at 26.
        pos = body + len + (len & 1);
    }
    if (!fmt || fmt_size < 16) {
        error = "WAV file without a format chunk";
        return nullptr;
    }
    if (!data) {
        error = "WAV file without sample data";
        return nullptr;
    }

    uint16_t tag = u16(fmt);
    int channels = u16(fmt + 2);
    uint32_t rate = u32(fmt + 4);
    int block_align = u16(fmt + 12);
    int bits = u16(fmt + 14);
    // The extensible format stores the real sample format in the first two bytes of its subformat
    // field, at offset 24, hence the minimum of 26 bytes.
    if (tag == WAVE_EXTENSIBLE && fmt_size >= 26) tag = u16(fmt + 24);
    bool is_float = tag == WAVE_FLOAT;
    bool bits_ok = is_float ? (bits == 32 || bits == 64) : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if ((tag != WAVE_PCM && !is_float) || !bits_ok) {
        error = "unsupported WAV sample format";
        return nullptr;
    }
    // The block size must match exactly, for example 6 for two 24-bit channels. This also rules
    // out a zero divisor in the frame count below and keeps the sample reads inside the data.
    if (channels < 1 || channels > MAX_CHANNELS || rate < 1 || rate > MAX_RATE ||
        block_align != channels * (bits / 8)) {
        error = "WAV format chunk is inconsistent";
        return nullptr;
    }

    auto clip = std::make_shared<AudioClip>();
    clip->format_ = AudioFormat::Wav;
    clip->channels_ = channels;
    clip->sample_rate_ = int(rate);
    clip->source_bits_ = bits;
    // Division drops an incomplete last frame: 10 bytes in blocks of 4 give 2 frames, while the
    // byte count below stays 10.
    clip->frames_ = int64_t(data_size / size_t(block_align));
    clip->data_bytes_ = int64_t(data_size);
    clip->samples_.resize(size_t(clip->frames_) * size_t(channels));
    int width = bits / 8;
    for (size_t i = 0; i < clip->samples_.size(); ++i) clip->samples_[i] = to_s16(data + i * width, bits, is_float);

    // smpl: 36 bytes of header, then loops of 24 bytes (id, type, start, end inclusive, ...).
    if (smpl && smpl_size >= 36 + 24 && u32(smpl + 28) > 0) {
        const unsigned char* loop = smpl + 36;
        int64_t start = u32(loop + 8);
        // The stored end is the last frame played, so one is added for the exclusive end used
        // here: 0 to 999 becomes 0 to 1000. The sum is done in 64 bits so that it cannot overflow.
        int64_t end = int64_t(u32(loop + 12)) + 1;
        // A loop that is empty or runs past the decoded frames is ignored, and the clip still
        // loads.
        if (start < end && end <= clip->frames_) {
            clip->loop_mode_ = LoopMode::Forward;
            clip->loop_begin_ = start;
            clip->loop_end_ = end;
        }
    }
    return clip;
}

std::shared_ptr<AudioClip> decode_ogg(const unsigned char* bytes, size_t size, std::string& error) {
    // The first page carries the Vorbis identification header in its first packet.
    if (size < 28 || std::memcmp(bytes, "OggS", 4) != 0 || bytes[4] != 0) {
        error = "not an Ogg file";
        return nullptr;
    }
    size_t segments = bytes[26];
    // An Ogg page header is 27 bytes, followed by a table with one byte per segment; the first
    // packet starts after that table.
    size_t packet = 27 + segments;
    // Needs 16 bytes of the packet because the sample rate read below ends there.
    if (packet + 16 > size || bytes[packet] != 1 || std::memcmp(bytes + packet + 1, "vorbis", 6) != 0) {
        error = "Ogg file without a Vorbis stream";
        return nullptr;
    }
    int channels = bytes[packet + 11];
    uint32_t rate = u32(bytes + packet + 12);
    if (channels < 1 || channels > MAX_CHANNELS || rate < 1 || rate > MAX_RATE) {
        error = "Vorbis header is inconsistent";
        return nullptr;
    }

    // The last page's granule position is the stream's length in sample frames.
    int64_t frames = 0;
    // Searches backwards, starting at size - 27 so that a whole page header fits; the size check
    // above keeps this from wrapping.
    for (size_t p = size - 27 + 1; p-- > 0;) {
        if (std::memcmp(bytes + p, "OggS", 4) == 0) {
            uint64_t granule = u64(bytes + p + 6);
            // All bits set means that no packet ends on this page, so the search goes on to an
            // earlier one.
            if (granule != ~uint64_t(0)) {
                frames = int64_t(std::min<uint64_t>(granule, uint64_t(INT64_MAX)));
                break;
            }
        }
    }

    auto clip = std::make_shared<AudioClip>();
    clip->format_ = AudioFormat::OggVorbis;
    clip->channels_ = channels;
    clip->sample_rate_ = int(rate);
    clip->frames_ = frames;
    // The whole file is copied, so the clip does not depend on the caller's buffer.
    clip->encoded_.assign(bytes, bytes + size);
    return clip;
}

std::shared_ptr<AudioClip> decode_audio(std::string_view path, const unsigned char* bytes, size_t size,
                                        std::string& error) {
    // Just the path is lowered, so the extensions passed in must be lower case; "A.WAV" matches
    // ".wav".
    auto ends_with = [&](std::string_view ext) {
        if (path.size() < ext.size()) return false;
        for (size_t i = 0; i < ext.size(); ++i)
            if (std::tolower((unsigned char)path[path.size() - ext.size() + i]) != ext[i]) return false;
        return true;
    };
    if (ends_with(".wav")) return decode_wav(bytes, size, error);
    if (ends_with(".ogg")) return decode_ogg(bytes, size, error);
    error = "not a sound file";
    return nullptr;
}

void register_audio_formats(ResourceLoader& loader) {
    // Makes a repeated call on the same loader harmless.
    if (loader.has_format("AudioClip")) return;
    loader.add_format(ResourceFormat{
        "AudioClip",
        {".wav", ".ogg"},
        "AudioClip",
        [](const std::string& path, std::vector<unsigned char>&& bytes, std::string& error) -> ResourcePtr {
            return decode_audio(path, bytes.data(), bytes.size(), error);
        },
        nullptr,
    });
}

}  // namespace eng
