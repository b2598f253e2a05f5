#pragma once
// A walking (kinematic) body: moved by setting a velocity and sliding along what it
// meets. The slide move reports floor and wall contact, the velocity really
// achieved and the collisions of the last move. Its collision is a capsule whose
// bottom is normally at the body's origin.

#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/collision_object_3d.h"

namespace eng {

/// One contact of a slide move.
struct SlideCollision {
    NodeRef<CollisionObject3D> collider;  ///< null once the collider is freed
    NodeId collider_id = 0;
    glm::vec3 position{0.0f};  ///< the contact point
    glm::vec3 normal{0.0f};    ///< points away from the collider, toward the body
};

class CharacterBody3D : public CollisionObject3D {
public:
    static constexpr float DEFAULT_FLOOR_MAX_ANGLE = 0.785398163f;  ///< 45 degrees

    explicit CharacterBody3D(std::string name = "CharacterBody3D");
    const char* kind() const override { return "CharacterBody3D"; }

    glm::vec3 velocity{0.0f};
    /// Steepest surface that counts as floor, in radians from level.
    float floor_max_angle = DEFAULT_FLOOR_MAX_ANGLE;
    /// Gap kept to what the body slides against.
    float safe_margin = 0.001f;
    /// A body that is not rising is pulled onto floor at most this far below it.
    float floor_snap_length = 0.1f;
    int max_slides = 6;
    /// Downward acceleration applied while not on floor (m/s²); 0, the default, means no gravity.
    float gravity = 0.0f;

    /// The capsule the body collides with: radius, total height and the offset of its centre from the origin.
    /// @note creates the child "CollisionShape3D" when the body has no shape yet.
    void set_capsule(float radius, float height, const glm::vec3& centre_offset);
    void set_capsule(float radius, float height) { set_capsule(radius, height, glm::vec3(0.0f, height * 0.5f, 0.0f)); }
    float capsule_radius() const;
    float capsule_height() const;

    /// Pushes the body out of what it overlaps, moves it by velocity × the physics step and slides
    /// along what it meets. True when it touched anything.
    bool move_and_slide();

    bool is_on_floor() const { return on_floor_; }
    bool is_on_wall() const { return on_wall_; }
    bool is_on_ceiling() const { return on_ceiling_; }
    glm::vec3 floor_normal() const { return floor_normal_; }
    glm::vec3 wall_normal() const { return wall_normal_; }
    /// The velocity of the last move as it happened (its displacement over the step).
    glm::vec3 real_velocity() const { return real_velocity_; }
    /// The contacts of the last move, in the order they happened.
    const std::vector<SlideCollision>& slide_collisions() const { return collisions_; }
    int slide_collision_count() const { return int(collisions_.size()); }
    const SlideCollision* last_slide_collision() const { return collisions_.empty() ? nullptr : &collisions_.back(); }

private:
    bool on_floor_ = false;
    bool on_wall_ = false;
    bool on_ceiling_ = false;
    glm::vec3 floor_normal_{0.0f};
    glm::vec3 wall_normal_{0.0f};
    glm::vec3 real_velocity_{0.0f};
    std::vector<SlideCollision> collisions_;
};

}  // namespace eng
