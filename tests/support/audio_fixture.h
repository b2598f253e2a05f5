#pragma once
// Tests that touch sound: a silent audio server with Master alone, and an
// empty resource cache, before and after each test.

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_server.h"
#include "engine/io/resource_loader.h"
#include "support/game_data_fixture.h"
#include "support/sound_bytes.h"

class AudioTest : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        clean_audio();
    }
    void TearDown() override {
        clean_audio();
        GameDataTest::TearDown();
    }
    static void clean_audio() {
        eng::audio_server().use_silent_backend();
        eng::audio_server().reset();
        eng::resources().reset();
        eng::register_audio_formats(eng::resources());
    }
    /// A WAV file under the data root in force.
    void write_wav(std::string_view game_path, int channels = 1, int bits = 16, int frames = 2205) {
        auto bytes = testing_support::wav_bytes(channels, bits, 22050, frames);
        write_data(game_path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
};
