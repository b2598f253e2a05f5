#pragma once
// Materials: the standard material most things use, and shader materials that
// run one of the game's own registered shaders (by script path) with named
// parameters. Materials are shared by pointer; `duplicate` makes a private copy
// for a node that wants to change one without touching others.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/texture.h"

namespace eng {

class Material {
public:
    virtual ~Material() = default;
    virtual std::shared_ptr<Material> duplicate() const = 0;
    /// Whether draws with this material go into the blended (sorted, late) pass.
    virtual bool is_transparent() const = 0;
    /// Drawn later among materials of the same pass when higher.
    int render_priority = 0;
};

using MaterialPtr = std::shared_ptr<Material>;

class StandardMaterial : public Material {
public:
    enum class Transparency { Disabled, Alpha };
    enum class Blend { Mix, Add };
    enum class Cull { Back, Front, Disabled };

    glm::vec4 albedo_color{1.0f};
    TexturePtr albedo_texture;
    float metallic = 0.0f;
    float roughness = 1.0f;
    bool unshaded = false;
    Transparency transparency = Transparency::Disabled;
    Blend blend_mode = Blend::Mix;
    Cull cull_mode = Cull::Back;
    bool no_depth_test = false;
    bool no_depth_write = false;
    /// Emission lights a shaded surface and feeds the glow; on an unshaded one it only glows.
    bool emission_enabled = false;
    glm::vec3 emission{0.0f};
    float emission_energy = 1.0f;
    bool disable_fog = false;
    bool flat_shading = false;
    bool receive_shadows = true;
    bool vertex_color_use_as_albedo = false;
    /// Alpha below which a fragment is dropped (0: none), for leaves and cut-out sprites.
    float alpha_scissor = 0.0f;

    std::shared_ptr<Material> duplicate() const override { return std::make_shared<StandardMaterial>(*this); }
    bool is_transparent() const override {
        return transparency != Transparency::Disabled || blend_mode == Blend::Add;
    }
    /// A plain coloured material.
    static std::shared_ptr<StandardMaterial> colored(glm::vec4 color);
};

using ShaderValue = std::variant<float, glm::vec2, glm::vec3, glm::vec4>;

/// One of the game's own shaders: a fragment function over a fixed set of inputs,
/// and the parameters it reads with their defaults.
struct ShaderDefinition {
    std::string path;  ///< the script path the game names it by, e.g. "scripts/shield_effect"
    /// GLSL body of `vec4 shade(Surface s)`; `s` holds world_pos, normal, view_dir, uv, color, time.
    std::string fragment;
    std::map<std::string, ShaderValue> defaults;
    bool blend = true;       ///< alpha-blended
    bool additive = false;   ///< added onto what is behind
    bool cull_back = false;
    bool depth_write = false;
    bool unshaded = true;
};

class ShaderMaterial : public Material {
public:
    /// A material running the registered shader; an unknown path draws plain magenta.
    explicit ShaderMaterial(std::string shader_path);
    const std::string& shader_path() const { return path_; }
    void set_shader_parameter(const std::string& name, ShaderValue value) { params_[name] = value; }
    /// The parameter's value, else the shader's default, else 0.
    ShaderValue get_shader_parameter(const std::string& name) const;
    const std::map<std::string, ShaderValue>& parameters() const { return params_; }
    const ShaderDefinition* definition() const;

    std::shared_ptr<Material> duplicate() const override { return std::make_shared<ShaderMaterial>(*this); }
    bool is_transparent() const override;

private:
    std::string path_;
    std::map<std::string, ShaderValue> params_;
};

namespace shader_registry {

/// Registers (or replaces) one of the game's shaders.
void add(ShaderDefinition definition);
const ShaderDefinition* find(const std::string& path);
/// Every registered shader, by path.
std::vector<const ShaderDefinition*> all();
/// Every shader material also takes "alpha" (default 1), which multiplies its output alpha.
constexpr const char* ALPHA_PARAM = "alpha";

}  // namespace shader_registry

}  // namespace eng
