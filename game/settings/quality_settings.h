#pragma once
// Render quality on phones: the stored level turns into the root view's 3D
// render scale and multisampling, and every sun in the group "sun_light" is
// re-tuned. On desktops nothing changes.

#include <optional>

#include "engine/core/scene_tree.h"

namespace game::quality_settings {

/// 0.75 for power saving, 1.0 for high, 0.9 for every other level.
double scale_for(int level);
/// Multisample count: 2 for high, 0 (off) for every other level.
int msaa_for(int level);
/// On mobile: root view scale and MSAA from the stored level, then every directional light in "sun_light".
void apply(eng::SceneTree& tree);

/// Whether the game runs on a phone (Android builds); tests may pretend either way.
bool is_mobile();
void set_mobile_override(std::optional<bool> mobile);

}  // namespace game::quality_settings
