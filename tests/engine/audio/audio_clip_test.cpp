#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "support/sound_bytes.h"

using namespace eng;
using testing_support::put16;
using testing_support::put32;
using testing_support::put_tag;
using testing_support::ogg_bytes;
using testing_support::wav_bytes;

namespace {

std::shared_ptr<AudioClip> decode(const std::vector<unsigned char>& b, std::string* why = nullptr) {
    std::string error;
    auto clip = decode_wav(b.data(), b.size(), error);
    if (why) *why = error;
    return clip;
}

}  // namespace

TEST(AudioClip, DecodesEveryChannelCountAndSampleWidthToTheRightFrameCount) {
    struct Case {
        int channels, bits, tag, frames;
    } cases[] = {
        {1, 8, 1, 100}, {1, 16, 1, 100}, {2, 16, 1, 100}, {2, 24, 1, 50}, {6, 32, 1, 10}, {2, 32, 3, 40},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << "ch " << c.bits << "bit tag " << c.tag);
        auto clip = decode(wav_bytes(c.channels, c.bits, 22050, c.frames, c.tag));
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->frame_count(), c.frames);
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->source_bits(), c.bits);
        EXPECT_EQ(clip->data_bytes(), int64_t(c.frames) * c.channels * c.bits / 8);
        EXPECT_EQ(clip->samples().size(), size_t(c.frames * c.channels));
        EXPECT_NEAR(clip->length_seconds(), c.frames / 22050.0, 1e-9);
    }
}

TEST(AudioClip, ConvertsSamplesTo16Bit) {
    // 8-bit is unsigned around 128; 24-bit keeps its top two bytes.
    auto eight = decode(wav_bytes(1, 8, 8000, 2));
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->samples()[0], int16_t((0 - 128) << 8));
    EXPECT_EQ(eight->samples()[1], int16_t((7 - 128) << 8));
    auto wide = decode(wav_bytes(1, 24, 8000, 1));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->samples()[0], int16_t(0x0201));
}

TEST(AudioClip, RefusesBrokenFilesWithAReason) {
    auto good = wav_bytes(1, 16, 22050, 10);
    std::vector<unsigned char> not_riff = good;
    not_riff[0] = 'X';
    std::vector<unsigned char> truncated(good.begin(), good.begin() + 30);
    std::vector<unsigned char> bad_align = good;
    bad_align[32] = 3;  // block align field
    std::vector<unsigned char> bad_bits = good;
    bad_bits[34] = 12;
    std::vector<unsigned char> adpcm = good;
    adpcm[20] = 2;
    std::vector<unsigned char> no_channels = good;
    no_channels[22] = 0;
    for (auto* bytes : {&not_riff, &truncated, &bad_align, &bad_bits, &adpcm, &no_channels}) {
        std::string why;
        EXPECT_FALSE(decode(*bytes, &why));
        EXPECT_FALSE(why.empty());
    }
    std::string why;
    EXPECT_FALSE(decode_wav(nullptr, 0, why));
}

TEST(AudioClip, KeepsTheSamplesThereWhenTheDataSizeWasNeverPatched) {
    auto b = wav_bytes(1, 16, 22050, 10);
    b[40] = 0xFF, b[41] = 0xFF, b[42] = 0xFF, b[43] = 0x7F;  // data size far past the end
    auto clip = decode(b);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->frame_count(), 10);
}

TEST(AudioClip, ReadsLoopPointsFromASamplerChunk) {
    std::vector<unsigned char> smpl;
    put_tag(smpl, "smpl");
    put32(smpl, 36 + 24);
    for (int i = 0; i < 7; ++i) put32(smpl, 0);
    put32(smpl, 1);  // one loop
    put32(smpl, 0);
    put32(smpl, 0);   // id
    put32(smpl, 0);   // forward
    put32(smpl, 20);  // start
    put32(smpl, 79);  // end, inclusive
    put32(smpl, 0);
    put32(smpl, 0);
    auto clip = decode(wav_bytes(1, 16, 22050, 100, 1, smpl));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->loop_mode(), LoopMode::Forward);
    EXPECT_EQ(clip->loop_begin(), 20);
    EXPECT_EQ(clip->loop_end(), 80);
}

TEST(AudioClip, EffectiveLoopRangeStaysInsideTheClip) {
    auto clip = AudioClip::from_samples(std::vector<int16_t>(200, 0), 2, 22050);
    ASSERT_EQ(clip->frame_count(), 100);
    struct Case {
        int64_t begin, end, want_begin, want_end;
    } cases[] = {{0, 0, 0, 100}, {10, 50, 10, 50}, {10, 500, 10, 100}, {60, 50, 0, 50}, {-5, 20, 0, 20}};
    for (auto c : cases) {
        clip->set_loop_begin(c.begin);
        clip->set_loop_end(c.end);
        EXPECT_EQ(clip->effective_loop_begin(), c.want_begin);
        EXPECT_EQ(clip->effective_loop_end(), c.want_end);
    }
}

TEST(AudioClip, ReadsOggVorbisHeadersAndLength) {
    auto b = ogg_bytes(2, 44100, 88200);
    std::string error;
    auto clip = decode_ogg(b.data(), b.size(), error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->format(), AudioFormat::OggVorbis);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->sample_rate(), 44100);
    EXPECT_EQ(clip->frame_count(), 88200);
    EXPECT_EQ(clip->encoded().size(), b.size());
    EXPECT_FALSE(clip->is_looping());
    clip->set_loop(true);
    EXPECT_TRUE(clip->is_looping());

    auto not_vorbis = b;
    not_vorbis[29] = 'X';
    EXPECT_FALSE(decode_ogg(not_vorbis.data(), not_vorbis.size(), error));
    EXPECT_FALSE(decode_ogg(b.data(), 20, error));
    EXPECT_FALSE(decode_audio("a.mp3", b.data(), b.size(), error));
    EXPECT_TRUE(decode_audio("A.OGG", b.data(), b.size(), error));
}
