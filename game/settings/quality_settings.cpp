#include "game/settings/quality_settings.h"

#include "engine/render/light3d.h"
#include "engine/render/render_world.h"
#include "game/settings/settings.h"
#include "game/settings/sun_shadow_mobile.h"

namespace game::quality_settings {

namespace {
std::optional<bool> g_mobile_override;
}

bool is_mobile() {
    if (g_mobile_override) return *g_mobile_override;
#if defined(__ANDROID__)
    return true;
#else
    return false;
#endif
}

void set_mobile_override(std::optional<bool> mobile) { g_mobile_override = mobile; }

double scale_for(int level) {
    if (level == settings::QUALITY_POWER) return 0.75;
    if (level == settings::QUALITY_HIGH) return 1.0;
    return 0.9;
}

int msaa_for(int level) { return level == settings::QUALITY_HIGH ? 2 : 0; }

void apply(eng::SceneTree& tree) {
    if (!is_mobile()) return;
    int level = settings::quality();
    eng::RenderService& view = tree.service<eng::RenderService>();
    view.root_view.render_scale = float(scale_for(level));
    view.root_view.msaa = msaa_for(level);
    for (eng::Node* n : tree.get_nodes_in_group(sun_shadow_mobile::GROUP))
        if (auto* light = dynamic_cast<eng::DirectionalLight3D*>(n)) sun_shadow_mobile::apply(light);
}

}  // namespace game::quality_settings
