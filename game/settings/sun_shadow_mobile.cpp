/*
 * Sets a sun's shadow splits and distance from the stored quality level on phones, when the light
 * enters the tree and again whenever `apply` is called on it.
 */
#include "game/settings/sun_shadow_mobile.h"

#include "game/settings/quality_settings.h"
#include "game/settings/settings.h"

namespace game::sun_shadow_mobile {

void apply(eng::DirectionalLight3D* light) {
    // On other platforms the light keeps the shadow values it came with.
    if (!light || !quality_settings::is_mobile()) return;
    int level = settings::quality();
    light->shadow_mode = level == settings::QUALITY_POWER ? eng::DirectionalLight3D::ShadowMode::Parallel2Splits
                                                          : eng::DirectionalLight3D::ShadowMode::Parallel4Splits;
    light->shadow_max_distance = float(level == settings::QUALITY_HIGH ? FAR_MAX_DISTANCE : NEAR_MAX_DISTANCE);
}

}  // namespace game::sun_shadow_mobile

namespace game {

void SunShadowMobile::_enter_tree() {
    eng::DirectionalLight3D::_enter_tree();
    add_to_group(sun_shadow_mobile::GROUP);
    sun_shadow_mobile::apply(this);
}

}  // namespace game
