#pragma once
// Which of the sun's shadow casters one shadow cascade needs. A cascade's map is read only
// where something that shows shadows lies inside the cascade's slice of the view (between
// its near and far split), so a caster belongs in it only when the room its shadow sweeps
// through, down along the light to the lowest thing that shows shadows, meets that slice.
// The slice grows by a margin on every side: a lookup reaches a few texels around the point
// it shades (its offset along the surface's normal and its filter).

#include <array>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/aabb.h"

namespace eng {

class CascadeReceivers {
public:
    /// `slice`: the inward-facing planes (unit normals) of the cascade's slice of the view;
    /// `shown`: around everything that shows shadows there (null: no bound beyond the slice);
    /// `dir`: the way the light travels (unit length); `floor_y`: the lowest a shadow falls;
    /// `margin`: how far, in metres, the slice and the box grow on every side.
    CascadeReceivers(const std::array<glm::vec4, 6>& slice, const Aabb* shown, glm::vec3 dir, float floor_y,
                     float margin);

    /// Whether the shadow of a caster inside `box` can fall where the cascade is read.
    bool reached_by(const Aabb& box) const;

private:
    std::array<glm::vec4, 12> planes_{};
    int count_ = 0;
    glm::vec3 dir_;
    float floor_y_;
};

}  // namespace eng
