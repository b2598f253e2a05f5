#pragma once
// Animation clips and libraries: keyed position, rotation and scale tracks
// aimed at a node (by path from the player's root) or at one bone of a skeleton.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace eng {

struct AnimationTrack {
    enum class Kind { Position, Rotation, Scale };
    Kind kind = Kind::Position;
    std::string node_path;  ///< from the animation root, e.g. "Model/Skeleton3D"
    std::string bone;       ///< bone of the skeleton at `node_path`; empty: the node itself
    bool step = false;      ///< hold each key instead of interpolating
    std::vector<float> times;          ///< ascending, seconds
    std::vector<glm::vec3> vectors;    ///< Position and Scale keys
    std::vector<glm::quat> rotations;  ///< Rotation keys

    glm::vec3 sample_vector(float t) const;
    glm::quat sample_rotation(float t) const;
};

class Animation {
public:
    std::string name;
    float length = 1.0f;
    bool loop = false;
    std::vector<AnimationTrack> tracks;

    /// Adds a track and returns it for filling.
    AnimationTrack& add_track(AnimationTrack::Kind kind, std::string node_path, std::string bone = {});
};

using AnimationPtr = std::shared_ptr<Animation>;

/// Named clips in their own order; a player holds libraries by name ("" is the default one).
class AnimationLibrary {
public:
    void add_animation(const std::string& name, AnimationPtr animation);
    bool has_animation(std::string_view name) const;
    AnimationPtr get_animation(std::string_view name) const;
    /// Clip names in the order they were added.
    const std::vector<std::string>& animation_names() const { return order_; }

private:
    std::map<std::string, AnimationPtr, std::less<>> clips_;
    std::vector<std::string> order_;
};

using AnimationLibraryPtr = std::shared_ptr<AnimationLibrary>;

}  // namespace eng
