#pragma once
// The basic arrow (`scripts/arrow`, scene `scenes/Arrow`): the projectile of the
// player's bow attack. It flies straight at 22 m/s from where it was shot and is gone
// after its range. It strikes enemies as a basic attack (physical damage against
// defence, no skill id): the shooter's critical roll on the arrow's damage, its proc
// passives, the poison roll on what the hit cost, its basic-hit passives and the bow
// sets' hit effects; then it is spent, unless the shooter's bow set makes it pierce,
// when it deals the pierce bonus and flies on, striking each body on its line once.
// Stealthed bodies and the shooter's friends are flown through; a body that takes no
// damage stops it.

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
    static constexpr double DEFAULT_MAX_DISTANCE = 10.0;
    static constexpr double DEFAULT_DAMAGE = 25.0;
    /// Practice targets and characters; the arrow takes no other mask.
    static constexpr uint32_t HIT_MASK = 6;
    /// The hit box: thin across, the shared 8 m band, a little longer than the shaft.
    static constexpr glm::vec3 HIT_BOX{0.12f, 8.0f, 0.7f};

    explicit Arrow(const eng::Dict& exports = eng::Dict());

    double speed = SPEED;

    /// Sets off along the direction (made unit length) with its damage, range and shooter;
    /// tells the bow sets it was released.
    void shoot(const glm::vec3& dir, double dmg = DEFAULT_DAMAGE, double max_dist = DEFAULT_MAX_DISTANCE,
               eng::Node* shooter = nullptr);

    /// One touch of a body: flown through, struck, or the end of the arrow.
    void _on_body_entered(eng::CollisionObject3D* body);

    glm::vec3 direction() const { return dir_; }
    double damage() const { return dmg_; }
    double max_distance() const { return max_dist_; }
    double travelled() const { return travelled_; }
    eng::Node* shooter() const { return shooter_.get(); }
    bool spent() const { return spent_; }

protected:
    void _ready() override;
    void _physics_process(double delta) override;

private:
    void end();

    glm::vec3 dir_{0.0f, 0.0f, 1.0f};
    double dmg_ = DEFAULT_DAMAGE;
    double max_dist_ = DEFAULT_MAX_DISTANCE;
    double travelled_ = 0.0;
    bool flying_ = false;
    bool spent_ = false;
    eng::NodeRef<> shooter_;
    std::vector<eng::NodeId> hit_;
};

}  // namespace game
