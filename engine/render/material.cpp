/*
 * Resolves shader materials against one registry of definitions keyed by path. A ShaderMaterial
 * keeps its path and own parameter values and looks the definition up on each query, so one
 * registered later still takes effect.
 */
#include "engine/render/material.h"


namespace eng {

namespace {

std::map<std::string, ShaderDefinition>& registry() {
    // Built on the first call, so code running during static initialisation can already add or
    // find shaders, with the shield in place.
    static std::map<std::string, ShaderDefinition> shaders = [] {
        std::map<std::string, ShaderDefinition> m;
        // The shield bubble: a translucent shell whose rim glows; fade_ratio 0 hides it, 1 shows it fully.
        ShaderDefinition shield;
        shield.path = "scripts/shield_effect";
        // Before fade_ratio, the default alpha runs from 0.136 to 0.16 face-on (rim 0) and from
        // 0.6375 to 0.75 at the silhouette (rim 1), as ripple swings between 0 and 1.
        shield.fragment = R"(
vec4 shade(Surface s) {
    float facing = abs(dot(normalize(s.normal), normalize(s.view_dir)));
    float rim = pow(1.0 - facing, rim_power);
    float ripple = 0.5 + 0.5 * sin(s.time * 2.0 + s.world_pos.y * 6.0);
    float a = mix(shield_color.a, edge_alpha, rim) * (0.85 + 0.15 * ripple);
    vec3 c = shield_color.rgb * (1.0 + rim * 0.8);
    return vec4(c, clamp(a, 0.0, 1.0) * clamp(fade_ratio, 0.0, 1.0));
}
)";
        shield.defaults = {{"shield_color", glm::vec4(0.537f, 0.949f, 1.0f, 0.16f)},
                           {"edge_alpha", 0.75f},
                           {"rim_power", 2.5f},
                           {"fade_ratio", 1.0f}};
        m[shield.path] = shield;
        return m;
    }();
    return shaders;
}

}  // namespace

std::shared_ptr<StandardMaterial> StandardMaterial::colored(glm::vec4 color) {
    auto m = std::make_shared<StandardMaterial>();
    m->albedo_color = color;
    if (color.a < 1.0f) m->transparency = Transparency::Alpha;
    return m;
}

ShaderMaterial::ShaderMaterial(std::string shader_path) : path_(std::move(shader_path)) {}

// The material's own value wins, then the definition's default: an unset rim_power on the shield
// reads 2.5. An unknown name yields a float 0.
ShaderValue ShaderMaterial::get_shader_parameter(const std::string& name) const {
    auto it = params_.find(name);
    if (it != params_.end()) return it->second;
    if (const ShaderDefinition* def = definition()) {
        auto d = def->defaults.find(name);
        if (d != def->defaults.end()) return d->second;
    }
    if (name == shader_registry::ALPHA_PARAM) return 1.0f;
    return 0.0f;
}

const ShaderDefinition* ShaderMaterial::definition() const { return shader_registry::find(path_); }

bool ShaderMaterial::is_transparent() const {
    const ShaderDefinition* def = definition();
    if (!def) return false;
    if (def->blend || def->additive) return true;
    auto it = params_.find(shader_registry::ALPHA_PARAM);
    // Only a float set on this material counts here: 0.5 makes it transparent, 1.0 does not, and
    // the definition's defaults are not consulted.
    return it != params_.end() && std::holds_alternative<float>(it->second) && std::get<float>(it->second) < 1.0f;
}

namespace shader_registry {

void add(ShaderDefinition definition) {
    std::string path = definition.path;
    // Adding a known path overwrites its entry in place, so pointers from find() stay valid and
    // see the new definition.
    registry()[path] = std::move(definition);
}

const ShaderDefinition* find(const std::string& path) {
    auto& r = registry();
    auto it = r.find(path);
    return it == r.end() ? nullptr : &it->second;
}

std::vector<const ShaderDefinition*> all() {
    std::vector<const ShaderDefinition*> out;
    for (const auto& [path, def] : registry()) out.push_back(&def);
    return out;
}

}  // namespace shader_registry

}  // namespace eng
