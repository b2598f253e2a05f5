/*
 * Builds view and projection matrices and maps between world points and pixels. Normalised y
 * points up while pixel y points down, hence the flips. Perspective rays share an origin and
 * orthogonal rays share a direction, so each ray function returns early for one kind. Viewport
 * sizes must be non-zero.
 */
#include "engine/render/camera_view.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace eng {

glm::mat4 CameraView::view() const { return glm::inverse(transform); }

glm::mat4 CameraView::projection(float aspect) const {
    aspect = aspect > 0.0f ? aspect : 1.0f;
    if (orthogonal) {
        float h = size * 0.5f, w = h * aspect;
        return glm::ortho(-w, w, -h, h, near, far);
    }
    return glm::perspective(glm::radians(fov), aspect, near, far);
}

glm::vec3 CameraView::forward() const { return -glm::normalize(glm::vec3(transform[2])); }

glm::vec2 CameraView::unproject_position(const glm::vec3& world, glm::vec2 viewport) const {
    glm::vec4 clip = projection(viewport.x / viewport.y) * view() * glm::vec4(world, 1.0f);
    // In perspective w is zero on the camera plane. Points behind it still yield a pixel, so
    // callers need is_position_behind to reject them.
    if (std::abs(clip.w) < 1e-9f) return {0.0f, 0.0f};
    glm::vec3 ndc = glm::vec3(clip) / clip.w;
    // In an 800x600 viewport, ndc (0.5, 0.5) lands on pixel (600, 150).
    return {(ndc.x * 0.5f + 0.5f) * viewport.x, (0.5f - ndc.y * 0.5f) * viewport.y};
}

bool CameraView::is_position_behind(const glm::vec3& world) const {
    return glm::dot(world - position(), forward()) < 0.0f;
}

glm::vec3 CameraView::project_ray_origin(glm::vec2 pixel, glm::vec2 viewport) const {
    if (!orthogonal) return position();
    glm::vec2 ndc(pixel.x / viewport.x * 2.0f - 1.0f, 1.0f - pixel.y / viewport.y * 2.0f);
    float h = size * 0.5f, w = h * viewport.x / viewport.y;
    // Parallel rays start at their own pixel's point on the near plane.
    return glm::vec3(transform * glm::vec4(ndc.x * w, ndc.y * h, -near, 1.0f));
}

glm::vec3 CameraView::project_ray_normal(glm::vec2 pixel, glm::vec2 viewport) const {
    if (orthogonal) return forward();
    glm::vec2 ndc(pixel.x / viewport.x * 2.0f - 1.0f, 1.0f - pixel.y / viewport.y * 2.0f);
    float t = std::tan(glm::radians(fov) * 0.5f);
    // With a 90 degree fov t is 1, so the right edge of an 800x400 viewport gives x = 2. The zero
    // w below leaves out the camera's position.
    glm::vec3 local(ndc.x * t * viewport.x / viewport.y, ndc.y * t, -1.0f);
    return glm::normalize(glm::vec3(transform * glm::vec4(local, 0.0f)));
}

glm::mat4 look_at_transform(const glm::vec3& eye, const glm::vec3& target, glm::vec3 up) {
    glm::vec3 f = target - eye;
    // Coinciding points give no direction to normalise, so the result is unrotated.
    if (glm::length(f) < 1e-6f) return glm::translate(glm::mat4(1.0f), eye);
    f = glm::normalize(f);
    // lookAt crosses f with up, which degenerates when they are nearly parallel.
    if (std::abs(glm::dot(f, glm::normalize(up))) > 0.999f) up = glm::vec3(0.0f, 0.0f, -1.0f);
    return glm::inverse(glm::lookAt(eye, target, up));
}

}  // namespace eng
