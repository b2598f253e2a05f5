#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/audio/audio_player.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/decibels.h"

using namespace eng;

namespace {

std::shared_ptr<AudioClip> tone(double seconds, int rate = 22050, int channels = 1) {
    std::vector<int16_t> s(size_t(seconds * rate) * channels);
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(8000 * std::sin(double(i) * 0.05));
    auto clip = AudioClip::from_samples(std::move(s), channels, rate);
    clip->set_resource_path("audio/test_tone.wav");
    return clip;
}

class AudioServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio_server().use_silent_backend();
        audio_server().reset();
    }
    void TearDown() override {
        audio_server().use_silent_backend();
        audio_server().reset();
    }
    AudioServer& server = audio_server();

    int add_named(const std::string& name) {
        server.add_bus();
        int index = server.bus_count() - 1;
        server.set_bus_name(index, name);
        return index;
    }
};

}  // namespace

TEST_F(AudioServerTest, MasterIsFirstAndNewBusesSendToIt) {
    EXPECT_EQ(server.bus_count(), 1);
    EXPECT_EQ(server.bus_name(0), "Master");
    server.add_bus();
    server.add_bus();
    EXPECT_EQ(server.bus_name(1), "New Bus");
    EXPECT_EQ(server.bus_name(2), "New Bus 2");
    EXPECT_EQ(server.bus_send(1), "Master");
    server.set_bus_name(2, "New Bus");  // taken: numbered
    EXPECT_EQ(server.bus_name(2), "New Bus 2");
    server.set_bus_name(0, "Other");  // Master keeps its name
    EXPECT_EQ(server.get_bus_index("Master"), 0);
    EXPECT_EQ(server.get_bus_index("missing"), -1);
    server.remove_bus(0);
    EXPECT_EQ(server.bus_count(), 3);
}

TEST_F(AudioServerTest, GainFollowsTheSendChainAndMutes) {
    int music = add_named("Music");
    int sub = add_named("Sub");
    server.set_bus_send(sub, "Music");
    server.set_bus_volume_db(0, -6.0);
    server.set_bus_volume_db(music, -6.0);
    server.set_bus_volume_db(sub, -6.0);
    EXPECT_NEAR(linear_to_db(server.bus_gain("Sub")), -18.0, 1e-9);
    EXPECT_NEAR(linear_to_db(server.bus_gain("Music")), -12.0, 1e-9);
    EXPECT_NEAR(linear_to_db(server.bus_gain("nowhere")), -6.0, 1e-9) << "an unknown bus plays on Master";

    server.set_bus_mute(music, true);
    EXPECT_EQ(server.bus_gain("Sub"), 0.0);
    EXPECT_NEAR(linear_to_db(server.bus_gain("Master")), -6.0, 1e-9);

    // A send to a missing bus, or a send loop, ends at Master instead of hanging.
    server.set_bus_mute(music, false);
    server.set_bus_send(music, "Sub");
    EXPECT_GT(server.bus_gain("Sub"), 0.0);
    server.set_bus_send(sub, "gone");
    EXPECT_NEAR(linear_to_db(server.bus_gain("Sub")), -12.0, 1e-9);
}

TEST_F(AudioServerTest, LinearLevelsUseTheSixtyDecibelFloor) {
    int bus = add_named("SFX");
    struct Case {
        double linear, db;
        bool mute;
    } cases[] = {{1.0, 0.0, false},  {0.8, -1.9382, false},    {0.5, -6.0206, false}, {0.0011, -59.1721, false},
                 {0.001, -60.0, true}, {0.0, -60.0, true},      {-3.0, -60.0, true},   {1.5, 0.0, false},
                 {std::nan(""), -60.0, true}};
    for (auto c : cases) {
        SCOPED_TRACE(c.linear);
        server.set_bus_linear_volume(bus, c.linear);
        EXPECT_NEAR(server.bus_volume_db(bus), c.db, 1e-3);
        EXPECT_EQ(server.is_bus_mute(bus), c.mute);
    }
}

TEST_F(AudioServerTest, PlayerRecordsWhatItPlayedAndRestarts) {
    add_named("SFX");
    AudioPlayer player;
    player.play();
    EXPECT_FALSE(player.is_playing()) << "nothing to play without a clip";
    EXPECT_TRUE(server.play_log().empty());

    player.set_stream(tone(0.5));
    player.set_bus("SFX");
    player.set_volume_db(-6.0);
    player.set_pitch_scale(1.5);
    player.set_pitch_scale(0.0);  // ignored
    player.play();
    server.update(0.1);
    EXPECT_NEAR(player.playback_position(), 0.15, 1e-9);
    player.play();  // restart from the beginning
    EXPECT_EQ(player.playback_position(), 0.0);
    ASSERT_EQ(server.play_log().size(), 2u);
    const PlayRecord& r = server.play_log().back();
    EXPECT_EQ(r.clip, "audio/test_tone.wav");
    EXPECT_EQ(r.bus, "SFX");
    EXPECT_EQ(r.volume_db, -6.0);
    EXPECT_EQ(r.pitch_scale, 1.5);
    EXPECT_FALSE(r.looping);
    EXPECT_NEAR(r.gain, db_to_linear(-6.0), 1e-12);
    EXPECT_EQ(server.playing_count(), 1);
}

TEST_F(AudioServerTest, OneShotEndsAfterItsLengthAndReportsItOnce) {
    AudioPlayer player;
    int finished = 0;
    player.on_finished = [&] { ++finished; };
    player.set_stream(tone(0.25));
    player.set_pitch_scale(2.0);  // twice as fast: over after 0.125 s
    player.play();
    server.update(0.1);
    EXPECT_TRUE(player.is_playing());
    server.update(0.05);
    EXPECT_FALSE(player.is_playing());
    server.update(0.05);
    EXPECT_EQ(finished, 1);

    player.play();
    player.stop();  // a stop is not an end
    server.update(1.0);
    EXPECT_EQ(finished, 1);
}

TEST_F(AudioServerTest, LoopingClipWrapsIntoItsLoopRange) {
    auto clip = tone(1.0, 1000);
    clip->set_loop_mode(LoopMode::Forward);
    clip->set_loop_begin(200);
    clip->set_loop_end(600);
    AudioPlayer player;
    player.set_stream(clip);
    player.play();
    server.update(0.7);  // 0.1 s past the loop end
    EXPECT_TRUE(player.is_playing());
    EXPECT_NEAR(player.playback_position(), 0.3, 1e-9);
    for (int i = 0; i < 100; ++i) server.update(0.1);
    EXPECT_TRUE(player.is_playing());
    EXPECT_TRUE(server.play_log().back().looping);
}

TEST_F(AudioServerTest, DestroyedPlayerStopsItsVoice) {
    {
        AudioPlayer player;
        player.set_stream(tone(1.0));
        player.play();
        EXPECT_EQ(server.playing_count(), 1);
    }
    EXPECT_EQ(server.playing_count(), 0);
    server.update(2.0);
}

// The device backend on SDL's dummy driver: the mixer really runs, so sounds end,
// loops keep going and pitched copies play, and nothing is heard.
TEST_F(AudioServerTest, DeviceBackendPlaysEndsAndLoops) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(server.open_device());
    EXPECT_TRUE(server.has_device());
    EXPECT_STREQ(server.backend_name(), "sdl2_mixer");

    AudioPlayer once, looped, pitched;
    int finished = 0;
    once.on_finished = [&] { ++finished; };
    once.set_stream(tone(0.05, 22050, 2));
    auto loop_clip = tone(0.05, 22050);
    loop_clip->set_loop_mode(LoopMode::Forward);
    loop_clip->set_loop_begin(300);
    looped.set_stream(loop_clip);
    pitched.set_stream(tone(0.05));
    pitched.set_pitch_scale(0.5);
    once.play();
    looped.play();
    pitched.play(0.01);
    EXPECT_TRUE(once.is_playing() && looped.is_playing() && pitched.is_playing());

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (finished == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        server.update(0.005);
    }
    EXPECT_EQ(finished, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    server.update(0.15);
    EXPECT_TRUE(looped.is_playing()) << "the loop took over after its lead-in";
    looped.stop();
    EXPECT_FALSE(looped.is_playing());
    server.use_silent_backend();
    EXPECT_FALSE(pitched.is_playing()) << "switching backends stops what played";
}

// The game opens the device after its first frame: what started silently before goes on
// there from the place the silent clock reached, at its level, without a second start.
TEST_F(AudioServerTest, OpeningTheDeviceCarriesOnWhatPlaysSilently) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    int music_bus = add_named("Music");
    server.set_bus_volume_db(music_bus, -6.0);
    auto loop_clip = tone(1.0);
    loop_clip->set_loop_mode(LoopMode::Forward);
    AudioPlayer music, voice, ended;
    music.set_stream(loop_clip);
    music.set_bus("Music");
    voice.set_stream(tone(3.0));
    ended.set_stream(tone(0.1));
    music.play();
    voice.play(0.5);
    ended.play();
    server.update(1.3);  // the music wrapped once, the short clip ended
    ASSERT_FALSE(ended.is_playing());
    const size_t starts = server.play_log().size();

    ASSERT_TRUE(server.open_device());
    EXPECT_TRUE(music.is_playing());
    EXPECT_TRUE(voice.is_playing());
    EXPECT_FALSE(ended.is_playing());
    EXPECT_EQ(server.playing_count(), 2);
    EXPECT_NEAR(music.playback_position(), 0.3, 0.1);
    EXPECT_NEAR(voice.playback_position(), 1.8, 0.1);
    EXPECT_EQ(server.play_log().size(), starts) << "a carried-over sound is not a new start";

    // Still driven by the device: stopping and the end of a clip behave as on it.
    music.stop();
    EXPECT_EQ(server.playing_count(), 1);
}
