#pragma once
// The basic arrow (`scripts/arrow`, scene `scenes/Arrow`): a small trigger that flies
// straight at 22 m/s from where it was shot and is gone after its range. It hits each
// enemy of the shooter it touches once, with the shooter's critical roll, proc and
// basic-hit passives, and then disappears; stealthed bodies and friends are passed
// through, a body that cannot be hurt stops it.

#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/var.h"
#include "engine/physics/area_3d.h"

namespace game {

class Arrow : public eng::Area3D {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/arrow";
    static constexpr const char* SCENE_PATH = "scenes/Arrow";
    static constexpr double SPEED = 22.0;
    /// Practice targets and characters.
    static constexpr uint32_t HIT_MASK = 6;
    static constexpr glm::vec3 TRIGGER_SIZE{0.2f, 0.2f, 0.6f};

    explicit Arrow(const eng::Dict& exports = eng::Dict());

    /// Sets off along the direction (made unit length) with its damage, range and shooter.
    void shoot(const glm::vec3& dir, double dmg, double max_dist, eng::Node* shooter);

    /// One touch of a body: passed through, hit, or the end of the arrow.
    void _on_body_entered(eng::CollisionObject3D* body);

    glm::vec3 direction() const { return dir_; }
    double damage() const { return dmg_; }
    double max_distance() const { return max_dist_; }
    double travelled() const { return travelled_; }
    eng::Node* shooter() const { return shooter_.get(); }

protected:
    void _ready() override;
    void _physics_process(double delta) override;

private:
    glm::vec3 dir_{0.0f, 0.0f, 1.0f};
    double dmg_ = 0.0;
    double max_dist_ = 0.0;
    double travelled_ = 0.0;
    bool flying_ = false;
    bool spent_ = false;
    eng::NodeRef<> shooter_;
    std::vector<eng::NodeId> hit_;
};

}  // namespace game
