#pragma once
// The camera node: field of view, clip planes, which camera a view uses, and
// the screen arithmetic (project a world point, the ray through a pixel).

#include <glm/vec2.hpp>

#include "engine/render/camera_view.h"
#include "engine/scene/node3d.h"

namespace eng {

class Camera3D : public Node3D {
public:
    explicit Camera3D(std::string name = "Camera3D") : Node3D(std::move(name)) {}
    const char* kind() const override { return "Camera3D"; }

    float fov = 75.0f;  ///< vertical, degrees
    float near = 0.05f;
    float far = 4000.0f;
    /// The view draws through its current camera; without one it takes the first camera it finds.
    bool current = false;
    /// Makes this the current camera of its view (clearing the flag on the others there).
    void make_current();

    CameraView view() const;
    /// The size in pixels of the view this camera draws (set by the app loop; defaults to 1280 × 720).
    static glm::vec2 viewport_size();
    static void set_viewport_size(glm::vec2 size);

    glm::vec2 unproject_position(const glm::vec3& world) const { return view().unproject_position(world, viewport_size()); }
    bool is_position_behind(const glm::vec3& world) const { return view().is_position_behind(world); }
    glm::vec3 project_ray_origin(glm::vec2 pixel) const { return view().project_ray_origin(pixel, viewport_size()); }
    glm::vec3 project_ray_normal(glm::vec2 pixel) const { return view().project_ray_normal(pixel, viewport_size()); }
};

/// The camera the view holding `node` draws through: its current camera, else the first
/// shown one found; null when the view has none. Needs no renderer (headless runs too).
Camera3D* current_camera_of(const Node* node);

}  // namespace eng
