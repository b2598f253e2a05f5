#pragma once
// The sun of a world scene on phones: joins "sun_light" when it enters the scene
// and takes its shadow cascades and distance from the stored quality level.

#include <string>

#include "engine/render/light3d.h"

namespace game::sun_shadow_mobile {

constexpr const char* GROUP = "sun_light";
constexpr double NEAR_MAX_DISTANCE = 60.0;
constexpr double FAR_MAX_DISTANCE = 100.0;

/// On mobile, for a present light: 2 splits at power saving, else 4; 100 m at high, else 60 m.
/// @note Never turns shadows on or off.
void apply(eng::DirectionalLight3D* light);

}  // namespace game::sun_shadow_mobile

namespace game {

/// A sun light that follows the quality level (scene files name it by its script path).
class SunShadowMobile : public eng::DirectionalLight3D {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/sun_shadow_mobile";
    explicit SunShadowMobile(std::string name = "Sun") : eng::DirectionalLight3D(std::move(name)) {}

protected:
    void _enter_tree() override;
};

}  // namespace game
