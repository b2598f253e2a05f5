/*
 * Ties a player to the scene tree, whose audio service updates the server each frame and so lets
 * endings reach the signal.
 */
#include "engine/audio/audio_stream_player.h"

#include "engine/audio/audio_server.h"

namespace eng {

AudioStreamPlayer::AudioStreamPlayer(std::string name) : Node(std::move(name)) {
    player_.on_finished = [this] { finished.emit(); };
}

void AudioStreamPlayer::_enter_tree() { tree()->service<AudioService>(); }

void AudioStreamPlayer::_ready() {
    // A sound already playing is not restarted.
    if (autoplay && !player_.is_playing()) player_.play();
}

void AudioStreamPlayer::_exit_tree() { player_.stop(); }

void AudioService::frame_step(double delta) { audio_server().update(delta); }

}  // namespace eng
