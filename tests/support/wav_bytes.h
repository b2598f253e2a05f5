/*
 * Lays out RIFF/WAVE byte streams by hand, in memory. The put helpers append little-endian fields
 * and four-character tags to a growing vector; wav_bytes first makes the sample data, then writes
 * the header, the fmt chunk, whatever extra chunks the test passes and the data chunk. short_wav
 * narrows that to one common shape, and write_file puts the bytes on disk for code that wants a
 * path.
 */
#pragma once
// Builds WAV files in memory for tests: any channel count and sample width.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

// Low byte first, as RIFF stores numbers, whatever the host's byte order. Bits above the sixteenth
// are dropped.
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
    // The size leaves out the RIFF tag and itself: ten mono 16-bit frames without extra chunks
    // give 36 + 20 = 56, in a vector of 64 bytes.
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
    // Copied as they are, so the caller supplies whole chunks, headers included.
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

inline void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace testing_support
