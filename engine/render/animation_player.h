#pragma once
// Plays named clips from animation libraries onto the nodes and bones below its
// root (the player's parent). Clip names are "name" in the default library and
// "lib/name" in a named one.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/signal.h"
#include "engine/render/animation.h"
#include "engine/scene/node3d.h"
#include "engine/scene/state_digest.h"

namespace eng {

class AnimationPlayer : public Node, public DigestSource {
public:
    explicit AnimationPlayer(std::string name = "AnimationPlayer") : Node(std::move(name)) {}
    const char* kind() const override { return "AnimationPlayer"; }

    /// Adds (or replaces) a library; "" is the default library.
    void add_animation_library(const std::string& name, AnimationLibraryPtr library);
    /// Library names in the order they were added.
    std::vector<std::string> get_animation_library_list() const;
    /// The libraries by name, in the order they were added (read without copying).
    const std::vector<std::pair<std::string, AnimationLibraryPtr>>& libraries() const { return libraries_; }
    AnimationLibraryPtr get_animation_library(std::string_view name) const;
    /// Every clip as "name" or "lib/name", libraries in order.
    std::vector<std::string> get_animation_list() const;
    bool has_animation(std::string_view name) const;
    AnimationPtr get_animation(std::string_view name) const;

    /// Starts a clip from its beginning (a clip already playing restarts). Unknown names are ignored.
    void play(const std::string& name, float speed = 1.0f);
    /// Stops and, unless `keep_state`, leaves the pose where it is.
    void stop();
    bool is_playing() const { return playing_; }
    /// The clip playing now (empty when stopped).
    const std::string& current_animation() const { return playing_ ? current_ : empty_; }
    /// The last clip played, kept after it finished.
    const std::string& assigned_animation() const { return current_; }
    float current_animation_position() const { return position_; }
    float current_animation_length() const;
    /// The clip and where it stands.
    void write_digest(StateDigest& digest) const override;
    /// Moves the playhead and applies the pose there.
    void seek(float seconds);
    /// Advances the playing clip; the tree's frame step calls it.
    void advance(double delta);

    /// Emitted with the clip's name when a clip that does not loop reaches its end. The name
    /// stays valid for the whole emission, also when a handler starts another clip.
    Signal<std::string_view> animation_finished;

protected:
    void _process(double delta) override { advance(delta); }

private:
    void apply(const Animation& anim, float t);
    std::vector<std::pair<std::string, AnimationLibraryPtr>> libraries_;
    std::string current_;
    /// The finished clip's name during its emission (kept, so emitting makes no string).
    std::string finished_;
    AnimationPtr anim_;
    float position_ = 0.0f;
    float speed_ = 1.0f;
    bool playing_ = false;
    const std::string empty_;
};

}  // namespace eng
