/*
 * Keeps a player's settings and leaves the sounding part to the shared audio server, which knows
 * it by a voice id, with 0 for stopped. Level and bus changes reach a playing voice at once
 * through refresh, while the pitch scale is read when a voice starts.
 */
#include "engine/audio/audio_player.h"

#include <cmath>

#include "engine/audio/audio_server.h"

namespace eng {

AudioPlayer::AudioPlayer() { audio_server().enlist(*this); }

AudioPlayer::~AudioPlayer() { audio_server().forget(*this); }

void AudioPlayer::set_stream(std::shared_ptr<AudioClip> clip) {
    stop();
    clip_ = std::move(clip);
}

void AudioPlayer::set_bus(std::string bus) {
    bus_ = std::move(bus);
    audio_server().refresh(*this);
}

void AudioPlayer::set_volume_db(double db) {
    if (std::isnan(db)) return;
    volume_db_ = db;
    audio_server().refresh(*this);
}

void AudioPlayer::set_pitch_scale(double scale) {
    if (!(scale > 0.0) || !std::isfinite(scale)) return;
    pitch_scale_ = scale;
}

void AudioPlayer::play(double from_seconds) {
    stop();
    voice_ = audio_server().start(*this, from_seconds);
}

void AudioPlayer::stop() {
    if (voice_ == 0) return;
    // The server drops its voice entry but leaves voice_ alone, so it is zeroed here.
    audio_server().stop(voice_);
    voice_ = 0;
}

bool AudioPlayer::is_playing() const { return voice_ != 0; }

double AudioPlayer::playback_position() const {
    return voice_ != 0 ? audio_server().backend_->position(voice_) : 0.0;
}

}  // namespace eng
