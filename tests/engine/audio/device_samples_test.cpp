/*
 * Feeds synthetic 16-bit clips to convert_to_device and examines the bytes that come back. One
 * test measures length, spare capacity and loudness, one takes the case where clip and device
 * already agree, and one compares the result with a single SDL_ConvertAudio call over the whole
 * clip. All of them draw their samples from the same formula, so each run sees the same input.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/audio/device_samples.h"

using namespace eng;

namespace {

// Builds interleaved samples, truncating seconds * rate to whole frames. The i % 2 term shifts the
// second sine by one radian on odd samples, so in a stereo clip the right side differs from the
// left.
std::vector<int16_t> tone(double seconds, int rate, int channels) {
    std::vector<int16_t> s(size_t(seconds * rate) * size_t(channels));
    for (size_t i = 0; i < s.size(); ++i) {
        const size_t frame = i / size_t(channels);
        // The two amplitudes add up to at most 12000, well inside int16_t, so the cast cannot
        // overflow.
        s[i] = int16_t(9000 * std::sin(double(frame) * 0.031) + 3000 * std::sin(double(frame) * 0.0071 + double(i % 2)));
    }
    return s;
}

}  // namespace

// Converting whole in place needs room for many times the result; the clip keeps only its own.
TEST(DeviceSamples, AConvertedClipHasTheDevicesLengthAndNoRoomBeyondIt) {
    struct Case {
        int channels, rate;
        uint16_t format;
        int to_channels, to_rate;
    };
    const Case cases[] = {{1, 22050, AUDIO_S16SYS, 2, 44100},
                          {2, 44100, AUDIO_S16SYS, 2, 48000},
                          {1, 44100, AUDIO_F32SYS, 2, 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.rate << " Hz -> " << c.to_channels << " ch "
                                        << c.to_rate << " Hz, format " << c.format);
        const std::vector<int16_t> clip = tone(1.7, c.rate, c.channels);
        std::vector<uint8_t> out;
        ASSERT_TRUE(convert_to_device(clip.data(), clip.size(), c.channels, c.rate, c.format, c.to_channels,
                                      c.to_rate, out));
        // Bytes per output frame: 16 / 8 * 2 = 4 for 16-bit stereo, 32 / 8 * 2 = 8 for float
        // stereo.
        const size_t frame = size_t(SDL_AUDIO_BITSIZE(c.format) / 8) * size_t(c.to_channels);
        ASSERT_EQ(out.size() % frame, 0u);
        EXPECT_EQ(out.capacity(), out.size()) << "no room kept past the samples";
        // Scales the frame count by the rate ratio: 1.7 s at 22050 Hz is 37485 frames, so 74970
        // are expected at 44100 Hz. The tolerance of two frames leaves room for rounding in the
        // resampler.
        const double expected = double(clip.size() / size_t(c.channels)) * c.to_rate / c.rate;
        EXPECT_NEAR(double(out.size() / frame), expected, 2.0);
        // Stereo from mono: both sides the same; the tone is there, not silence.
        double loudest = 0;
        for (size_t f = 0; f + frame <= out.size(); f += frame) {
            if (c.format == AUDIO_S16SYS) {
                int16_t l, r;
                std::memcpy(&l, &out[f], 2);
                std::memcpy(&r, &out[f + 2], 2);
                // Only a mono source must give equal sides; the stereo case has different channels
                // by construction.
                if (c.channels == 1) ASSERT_EQ(l, r) << "frame " << f / frame;
                loudest = std::max(loudest, double(std::abs(l)));
            } else {
                float l, r;
                std::memcpy(&l, &out[f], 4);
                std::memcpy(&r, &out[f + 4], 4);
                ASSERT_EQ(l, r) << "frame " << f / frame;
                // Brings float samples, where full scale is 1.0, to the 16-bit scale so that one
                // loudness limit serves both formats.
                loudest = std::max(loudest, double(std::abs(l)) * 32768.0);
            }
        }
        EXPECT_GT(loudest, 8000.0);
    }
}

TEST(DeviceSamples, TheDevicesOwnFormatIsCopiedAsItIsUpToTheLastWholeFrame) {
    std::vector<int16_t> clip = tone(0.1, 44100, 2);
    // 4410 stereo frames are 8820 samples; this one makes 8821, and the output must stop at 8820 *
    // 2 = 17640 bytes.
    clip.push_back(1234);  // half a frame at the end
    std::vector<uint8_t> out;
    ASSERT_TRUE(convert_to_device(clip.data(), clip.size(), 2, 44100, AUDIO_S16SYS, 2, 44100, out));
    ASSERT_EQ(out.size(), (clip.size() - 1) * sizeof(int16_t));
    EXPECT_EQ(std::memcmp(out.data(), clip.data(), out.size()), 0);
    // The vector still holds the previous result, so an empty clip has to succeed and also clear
    // it.
    ASSERT_TRUE(convert_to_device(clip.data(), 0, 2, 44100, AUDIO_S16SYS, 2, 22050, out));
    EXPECT_TRUE(out.empty());
}

// A mono clip for a stereo device comes out as SDL converts it in one go, byte for byte.
TEST(DeviceSamples, MonoForAStereoDeviceIsWhatSdlMakesOfItWhole) {
    struct Case {
        int rate;
        uint16_t format;
        int to_rate;
    };
    const Case cases[] = {{22050, AUDIO_S16SYS, 44100}, {44100, AUDIO_S16SYS, 48000}, {22050, AUDIO_F32SYS, 48000},
                          {48000, AUDIO_S16SYS, 44100}, {44100, AUDIO_S16SYS, 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz -> " << c.to_rate << " Hz, format " << c.format);
        const std::vector<int16_t> clip = tone(0.9, c.rate, 1);
        SDL_AudioCVT cvt;
        // SDL returns 0 when no conversion is needed and 1 when one is; only a negative result is
        // an error.
        ASSERT_GE(SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, c.rate, c.format, 2, c.to_rate), 0);
        // SDL converts in place, so the buffer needs len * len_mult bytes from the start, not just
        // the size of the input.
        std::vector<uint8_t> whole(clip.size() * 2 * size_t(std::max(1, cvt.len_mult)));
        std::memcpy(whole.data(), clip.data(), clip.size() * 2);
        cvt.buf = whole.data();
        cvt.len = int(clip.size() * 2);
        ASSERT_EQ(SDL_ConvertAudio(&cvt), 0);
        const size_t frame = size_t(SDL_AUDIO_BITSIZE(c.format) / 8) * 2;
        // Cuts SDL's output to whole frames before the sizes are compared.
        whole.resize(size_t(cvt.len_cvt) / frame * frame);
        std::vector<uint8_t> out;
        ASSERT_TRUE(convert_to_device(clip.data(), clip.size(), 1, c.rate, c.format, 2, c.to_rate, out));
        ASSERT_EQ(out.size(), whole.size());
        EXPECT_EQ(std::memcmp(out.data(), whole.data(), out.size()), 0);
        EXPECT_EQ(out.capacity(), out.size());
    }
}
