#pragma once
// The sound player as a node: plays while it is in the tree, stops when it leaves,
// and can start by itself when ready (a scene's music). The tree's audio service
// steps the audio server once per frame, so `finished` arrives on the main thread.

#include <memory>
#include <string>

#include "engine/audio/audio_player.h"
#include "engine/core/node.h"
#include "engine/core/scene_tree.h"

namespace eng {

class AudioStreamPlayer : public Node {
public:
    explicit AudioStreamPlayer(std::string name = {});
    const char* kind() const override { return "AudioStreamPlayer"; }

    AudioPlayer& player() { return player_; }
    const AudioPlayer& player() const { return player_; }
    void set_stream(std::shared_ptr<AudioClip> clip) { player_.set_stream(std::move(clip)); }
    const std::shared_ptr<AudioClip>& stream() const { return player_.stream(); }
    void set_bus(std::string bus) { player_.set_bus(std::move(bus)); }
    const std::string& bus() const { return player_.bus(); }
    void set_volume_db(double db) { player_.set_volume_db(db); }
    double volume_db() const { return player_.volume_db(); }
    void set_pitch_scale(double scale) { player_.set_pitch_scale(scale); }
    double pitch_scale() const { return player_.pitch_scale(); }
    void play(double from_seconds = 0.0) { player_.play(from_seconds); }
    void stop() { player_.stop(); }
    bool is_playing() const { return player_.is_playing(); }

    /// Starts playing when the node is ready.
    bool autoplay = false;
    /// The sound ended by itself.
    Signal<> finished;

    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;

private:
    AudioPlayer player_;
};

/// Steps the audio server in every frame of the tree.
class AudioService : public TreeService {
public:
    explicit AudioService(SceneTree& tree) {}
    void frame_step(double delta) override;
};

}  // namespace eng
