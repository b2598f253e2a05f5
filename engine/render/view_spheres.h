#pragma once
// Whether a ball can show in a camera's view: the six planes of its view volume, tested
// against a centre and radius. Used where a thing costs memory or work only to be seen (a
// label's picture), so it asks for it only once the thing can show.

#include <array>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/camera_view.h"

namespace eng {

/// The six planes (left, right, bottom, top, near, far) of the clip volume of `view_proj`,
/// each facing inwards and not normalised.
std::array<glm::vec4, 6> clip_planes(const glm::mat4& view_proj);

class ViewSpheres {
public:
    /// The view of `camera` in a viewport of `viewport` pixels (none: every ball shows).
    ViewSpheres(const CameraView& camera, glm::vec2 viewport);
    /// False only when the whole ball lies outside the view volume.
    bool may_show(const glm::vec3& centre, float radius) const;

private:
    std::array<glm::vec4, 6> planes_{};
    bool all_ = false;
};

}  // namespace eng
