#pragma once
// Builds sound files in memory for tests: WAV of any channel count and sample width,
// and the headers of an Ogg Vorbis stream (enough to read, not to decode).

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

inline void put16(std::vector<unsigned char>& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
inline void put32(std::vector<unsigned char>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
inline void put_tag(std::vector<unsigned char>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(tag[i]));
}

/// A RIFF WAV with `frames` frames of silence-free ramp data; `format_tag` 1 is PCM, 3 float.
inline std::vector<unsigned char> wav_bytes(int channels, int bits, int rate, int frames, int format_tag = 1,
                                            std::vector<unsigned char> extra_chunks = {}) {
    std::vector<unsigned char> data;
    int width = bits / 8;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            for (int k = 0; k < width; ++k) data.push_back(static_cast<unsigned char>((f * 7 + c * 3 + k) & 0xFF));
    std::vector<unsigned char> b;
    put_tag(b, "RIFF");
    put32(b, uint32_t(4 + 8 + 16 + extra_chunks.size() + 8 + data.size()));
    put_tag(b, "WAVE");
    put_tag(b, "fmt ");
    put32(b, 16);
    put16(b, format_tag);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * channels * width);
    put16(b, channels * width);
    put16(b, bits);
    b.insert(b.end(), extra_chunks.begin(), extra_chunks.end());
    put_tag(b, "data");
    put32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

/// A 16-bit mono WAV of `seconds` length.
inline std::vector<unsigned char> short_wav(double seconds, int rate = 22050) {
    return wav_bytes(1, 16, rate, int(seconds * rate));
}

/// An Ogg file holding a Vorbis identification header and a last page giving the length.
inline std::vector<unsigned char> ogg_bytes(int channels, uint32_t rate, uint64_t frames) {
    std::vector<unsigned char> b;
    auto page = [&](unsigned char type, uint64_t granule, std::vector<unsigned char> packet) {
        put_tag(b, "OggS");
        b.push_back(0);
        b.push_back(type);
        put32(b, uint32_t(granule));
        put32(b, uint32_t(granule >> 32));
        put32(b, 1234);  // serial
        put32(b, 0);     // sequence
        put32(b, 0);     // checksum (not checked)
        b.push_back(packet.empty() ? 0 : 1);
        if (!packet.empty()) b.push_back(static_cast<unsigned char>(packet.size()));
        b.insert(b.end(), packet.begin(), packet.end());
    };
    std::vector<unsigned char> id{1, 'v', 'o', 'r', 'b', 'i', 's'};
    put32(id, 0);
    id.push_back(static_cast<unsigned char>(channels));
    put32(id, rate);
    for (int i = 0; i < 3; ++i) put32(id, 0);
    id.push_back(0xB8);
    id.push_back(1);
    page(2, 0, id);
    page(4, frames, {});
    return b;
}

inline void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace testing_support
