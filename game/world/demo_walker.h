#pragma once
// The render demo's walker (`scripts/demo_walker`): walks its node around a circle
// about where the scene file put it, facing the way it goes (+z, as models face),
// and plays a clip on the first model below it, so a stand-in hero reads as
// walking. With radius 0 it stands where it is and plays.

#include <string>

#include "engine/core/var.h"
#include "engine/scene/node3d.h"

namespace game {

class DemoWalker : public eng::Node3D {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/demo_walker";

    /// Exports: `animation` (clip name, default "walk"), `radius` (m, default 2.2),
    /// `speed` (radians per second, default 0.5), `angle` (start, degrees, default 34).
    explicit DemoWalker(const eng::Dict& exports = eng::Dict());

    std::string animation;
    float radius;
    float speed;
    /// Where on the circle the walker is now (radians; 0 is +z of the centre).
    float angle() const { return angle_; }

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    void place();
    glm::vec3 center_{0.0f};
    float angle_;
};

}  // namespace game
