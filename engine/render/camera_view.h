#pragma once
// Camera arithmetic shared by the camera node and the renderer: view and
// projection matrices, projecting a world point to the screen and the ray
// through a screen point. Pure maths, usable headless.

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace eng {

struct CameraView {
    glm::mat4 transform{1.0f};  ///< camera to world; the camera looks down its local -z
    float fov = 75.0f;          ///< vertical field of view, degrees
    float near = 0.05f;
    float far = 4000.0f;
    bool orthogonal = false;
    float size = 10.0f;         ///< orthogonal: visible height in metres

    glm::mat4 view() const;
    glm::mat4 projection(float aspect) const;
    glm::vec3 position() const { return glm::vec3(transform[3]); }
    glm::vec3 forward() const;

    /// Pixel position (origin top-left) of a world point in a viewport of `size` pixels.
    glm::vec2 unproject_position(const glm::vec3& world, glm::vec2 viewport) const;
    /// Whether a world point lies behind the camera plane.
    bool is_position_behind(const glm::vec3& world) const;
    /// Origin and unit direction of the ray through a pixel.
    glm::vec3 project_ray_origin(glm::vec2 pixel, glm::vec2 viewport) const;
    glm::vec3 project_ray_normal(glm::vec2 pixel, glm::vec2 viewport) const;
};

/// A camera-to-world transform at `eye` looking at `target` (falls back to +z up when looking straight down).
glm::mat4 look_at_transform(const glm::vec3& eye, const glm::vec3& target, glm::vec3 up = {0.0f, 1.0f, 0.0f});

}  // namespace eng
