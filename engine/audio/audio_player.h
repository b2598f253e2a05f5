#pragma once
// A sound player: a clip on a bus with its own level in dB and pitch scale.
// Playing again restarts from the beginning, cutting off the sound it was playing.

#include <functional>
#include <memory>
#include <string>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"

namespace eng {

class AudioPlayer {
public:
    AudioPlayer();
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    /// Changing the clip stops what was playing.
    void set_stream(std::shared_ptr<AudioClip> clip);
    const std::shared_ptr<AudioClip>& stream() const { return clip_; }
    /// A bus that does not exist plays on Master.
    void set_bus(std::string bus);
    const std::string& bus() const { return bus_; }
    void set_volume_db(double db);
    double volume_db() const { return volume_db_; }
    /// Speed and pitch factor; values at or below zero are ignored.
    void set_pitch_scale(double scale);
    double pitch_scale() const { return pitch_scale_; }

    /// Starts the clip at `from_seconds` (0: the beginning); without a clip nothing plays.
    void play(double from_seconds = 0.0);
    void stop();
    bool is_playing() const;
    /// Seconds into the clip; 0 when stopped.
    double playback_position() const;

    /// Runs on the main thread when the sound ends by itself (not on stop or restart).
    std::function<void()> on_finished;

private:
    friend class AudioServer;
    std::shared_ptr<AudioClip> clip_;
    std::string bus_ = "Master";
    double volume_db_ = 0.0;
    double pitch_scale_ = 1.0;
    VoiceId voice_ = 0;
};

}  // namespace eng
