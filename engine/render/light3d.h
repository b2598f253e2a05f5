#pragma once
// Lights and the environment: the directional sun (with cascaded shadows), omni
// lights (no shadows) and the world environment (background, ambient, fog, glow).

#include <glm/vec3.hpp>

#include "engine/render/render_scene.h"
#include "engine/scene/node3d.h"

namespace eng {

class Light3D : public Node3D {
public:
    using Node3D::Node3D;
    glm::vec3 light_color{1.0f};
    float light_energy = 1.0f;
    bool shadow_enabled = false;
};

/// Shines along its -z axis.
class DirectionalLight3D : public Light3D {
public:
    explicit DirectionalLight3D(std::string name = "DirectionalLight3D") : Light3D(std::move(name)) {}
    const char* kind() const override { return "DirectionalLight3D"; }
    enum class ShadowMode { Orthogonal = 1, Parallel2Splits = 2, Parallel4Splits = 4 };
    ShadowMode shadow_mode = ShadowMode::Parallel4Splits;
    float shadow_max_distance = 100.0f;
    DirectionalLightInfo info() const;
};

class OmniLight3D : public Light3D {
public:
    explicit OmniLight3D(std::string name = "OmniLight3D") : Light3D(std::move(name)) {}
    const char* kind() const override { return "OmniLight3D"; }
    float omni_range = 5.0f;
    OmniLightInfo info() const;
};

class WorldEnvironment : public Node {
public:
    explicit WorldEnvironment(std::string name = "WorldEnvironment") : Node(std::move(name)) {}
    const char* kind() const override { return "WorldEnvironment"; }
    EnvironmentSettings environment;
};

}  // namespace eng
