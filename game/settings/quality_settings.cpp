/*
 * Turns the stored quality level into render settings by two routes. On mobile, `apply` sets the
 * root view's scale and MSAA and updates the grouped sun lights; on every platform it then ends in
 * `apply_renderer_tier`, which limits the work when the renderer draws on the CPU.
 * `follow_renderer` runs that second part again whenever the render service signals that its
 * renderer is known.
 */
#include "game/settings/quality_settings.h"

#include <algorithm>
#include <cctype>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/os.h"
#include "engine/render/gl_context.h"
#include "engine/render/light3d.h"
#include "engine/render/render_world.h"
#include "game/settings/settings.h"
#include "game/settings/sun_shadow_mobile.h"

namespace game::quality_settings {

bool is_mobile() { return eng::os::is_mobile(); }

void set_mobile_override(std::optional<bool> mobile) { eng::os::set_mobile_override(mobile); }

double scale_for(int level) {
    if (level == settings::QUALITY_POWER) return 0.75;
    if (level == settings::QUALITY_HIGH) return 1.0;
    // Any level other than power saving and high lands here, an unknown one included.
    return 0.9;
}

int msaa_for(int level) { return level == settings::QUALITY_HIGH ? 2 : 0; }

void apply(eng::SceneTree& tree) {
    if (is_mobile()) {
        int level = settings::quality();
        eng::RenderService& view = tree.service<eng::RenderService>();
        view.root_view.render_scale = float(scale_for(level));
        view.root_view.msaa = msaa_for(level);
        for (eng::Node* n : tree.get_nodes_in_group(sun_shadow_mobile::GROUP))
            if (auto* light = dynamic_cast<eng::DirectionalLight3D*>(n)) sun_shadow_mobile::apply(light);
    }
    apply_renderer_tier(tree);
}

bool is_software_renderer(std::string_view gl_renderer) { return eng::RenderContext::renderer_draws_on_cpu(gl_renderer); }

void apply_renderer_tier(eng::SceneTree& tree) {
    eng::RenderService& view = tree.service<eng::RenderService>();
    // The tier can come before any scene has read the stored settings.
    settings::load_all();
    // High quality switches the tier off even on a software renderer, so the player's choice wins
    // over the detection.
    const bool tier = is_software_renderer(view.renderer_name()) && settings::quality() != settings::QUALITY_HIGH;
    // Without the tier the wanted limits are the defaults, so changing to high quality also lifts
    // limits set earlier.
    eng::RenderLimits wanted =
        tier ? eng::RenderLimits{float(SOFTWARE_RENDER_SCALE), SOFTWARE_SHADOW_CASCADES, SOFTWARE_SHADOW_MAP,
                                 SOFTWARE_SHADOW_OUTLINE_TEXELS, SOFTWARE_OPAQUE_FLUSHES,
                                 SOFTWARE_KEEP_STILL_SHADOWS, SOFTWARE_SHADOW_FILTER_TAPS,
                                 SOFTWARE_SHADOW_SLACK_TEXELS, SOFTWARE_ONE_PASS_GLOW}
             : eng::RenderLimits{};
    // These two must be filled in before the comparison below; set later, they could make an
    // unchanged tier look new and log its line again.
    if (tier) {
        wanted.outline_pixels = SOFTWARE_OUTLINE_PIXELS;
        wanted.shadow_depth_16 = SOFTWARE_SHADOW_DEPTH_16;
    }
    if (view.limits == wanted) return;
    view.limits = wanted;
    // Said when the tier comes on, not at every re-apply.
    if (tier)
        eng::log::print(eng::format("[QualitySettings] 软件渲染器 %s：3D 渲染比例 %.2f，阴影 %d 级、%d 像素（画质选“%s”可取消）",
                                    view.renderer_name(), SOFTWARE_RENDER_SCALE, SOFTWARE_SHADOW_CASCADES,
                                    SOFTWARE_SHADOW_MAP, settings::QUALITY_NAMES[settings::QUALITY_HIGH]));
}

void follow_renderer(eng::SceneTree& tree) {
    // The lambda holds the tree by reference, so the tree must outlive this connection.
    tree.service<eng::RenderService>().renderer_known.connect([&tree] { apply_renderer_tier(tree); });
}

}  // namespace game::quality_settings
