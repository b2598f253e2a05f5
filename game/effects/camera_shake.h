#pragma once
// A scene driver that can shake its camera (outdoor scenes, caves, dungeon floors)
// answers this role; heavy strikes ask the current scene for it and shake nothing
// when the scene has no such driver.

namespace eng {
class Node;
}

namespace game {

class CameraShaker {
public:
    virtual ~CameraShaker() = default;
    /// Starts or strengthens a shake: the strength becomes the larger of the new and the
    /// running one, the time left the larger of the two durations.
    virtual void shake_camera(double strength, double duration) = 0;
};

/// The current scene of the node's tree as a camera shaker, or null.
CameraShaker* camera_shaker_of(const eng::Node* node);

}  // namespace game
