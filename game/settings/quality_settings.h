#pragma once
// Render quality on phones: the stored level turns into the root view's 3D
// render scale and multisampling, and every sun in the group "sun_light" is
// re-tuned. On desktops nothing changes.
//
// On any platform, a GL renderer that draws on the CPU (Mesa's llvmpipe or softpipe)
// gets a lower tier on top: a smaller 3D image and one shadow cascade in a smaller
// atlas, so a frame fits its 16.7 ms. The player's "高清" level lifts it; on a GPU
// there is no tier.

#include <optional>
#include <string_view>

#include "engine/core/scene_tree.h"

namespace game::quality_settings {

/// What the software renderers' tier caps the main view and the suns' shadows to.
constexpr double SOFTWARE_RENDER_SCALE = 0.75;
constexpr int SOFTWARE_SHADOW_CASCADES = 1;
constexpr int SOFTWARE_SHADOW_MAP = 1024;
/// Shadow outlines may stray two texels on that tier: its filter blurs them about as far.
constexpr float SOFTWARE_SHADOW_OUTLINE_TEXELS = 2.0f;
/// No flush through the opaque pass: a flush starts one more batch of work for the
/// rasteriser's threads, which costs them more CPU than the head start on the first half
/// gains in frame time.
constexpr int SOFTWARE_OPAQUE_FLUSHES = 0;
/// The sun's shadow map keeps what stands still and redraws only what moves.
constexpr bool SOFTWARE_KEEP_STILL_SHADOWS = true;
/// The sun shadow's filter takes two of its four look-ups a fragment, the other two on the
/// neighbouring pixels: the edge keeps its soft shape, with a fine grain in the penumbra.
constexpr int SOFTWARE_SHADOW_FILTER_TAPS = 2;
/// The sun's cascade has 32 texels of room each way (its texels about 7 % larger), so that a
/// walking or turning camera keeps one cascade for many frames and the kept map pays.
constexpr int SOFTWARE_SHADOW_SLACK_TEXELS = 32;
/// The glow is blurred in one pass, not a scaled copy and two blurs: two framebuffer
/// switches fewer a glowing frame, and a little smoother.
constexpr bool SOFTWARE_ONE_PASS_GLOW = true;
/// Round things' outlines may stray a pixel and a half (half a pixel elsewhere): far and
/// small ones draw with fewer vertices, which the software renderer shades on the main thread.
constexpr float SOFTWARE_OUTLINE_PIXELS = 1.5f;
/// The sun's shadow map and its kept copy hold 16-bit depth (4 MB less at 1024 a side):
/// one cascade's depth range in 65,536 steps is still finer than its bias.
constexpr bool SOFTWARE_SHADOW_DEPTH_16 = true;

/// 0.75 for power saving, 1.0 for high, 0.9 for every other level.
double scale_for(int level);
/// Multisample count: 2 for high, 0 (off) for every other level.
int msaa_for(int level);
/// On mobile: root view scale and MSAA from the stored level, then every directional light in "sun_light".
/// Then, on any platform, the software renderers' tier (`apply_renderer_tier`).
void apply(eng::SceneTree& tree);

/// Whether a GL renderer string names a software renderer (llvmpipe or softpipe, in any case).
bool is_software_renderer(std::string_view gl_renderer);
/// The tier for the tree's renderer (`RenderService::renderer_name`): its caps on for a software
/// renderer unless the stored level is high, no caps otherwise. Logs what it chose when it
/// turns the tier on.
void apply_renderer_tier(eng::SceneTree& tree);
/// Applies the tier whenever the tree learns its renderer (the windowed loop tells it once its
/// window is open).
void follow_renderer(eng::SceneTree& tree);

/// Whether the game runs on a phone: `eng::os::is_mobile` (Android, or `--mobile`); tests may pretend either way.
bool is_mobile();
void set_mobile_override(std::optional<bool> mobile);

}  // namespace game::quality_settings
