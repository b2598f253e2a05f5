#pragma once
// What a 3D view's picture is drawn from, as a PicturePrint: the camera, the environment, the
// lights and every draw with its geometry's version, its material's settings and its pose.
// A view whose print is the one of the frame on the window would draw that frame again.

#include "engine/core/picture_print.h"
#include "engine/render/render_scene.h"

namespace eng {

/// Writes the print of `scene` drawn at `size` with `settings` and `limits`; false when its
/// picture changes by itself from frame to frame (a shader that reads the time) or holds a
/// material it cannot tell apart (then no two frames count as alike).
bool print_scene(const RenderScene& scene, glm::ivec2 size, const ViewportSettings& settings,
                 const RenderLimits& limits, PicturePrint& out);

}  // namespace eng
