#pragma once
// Simple particles simulated on the CPU: a number of particles with a lifetime,
// emitted from a box along a direction with a spread, a speed range, gravity and
// a scale range; continuous or one-shot. Drawn as one multi-mesh (camera-facing
// quads when no mesh is given).

#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/random.h"
#include "engine/render/mesh_instance.h"
#include "engine/scene/state_digest.h"

namespace eng {

class CPUParticles3D : public GeometryInstance3D, public DigestSource {
public:
    explicit CPUParticles3D(std::string name = "CPUParticles3D");
    const char* kind() const override { return "CPUParticles3D"; }

    int amount = 8;
    float lifetime = 1.0f;
    bool one_shot = false;
    float explosiveness = 0.0f;          ///< 0 spreads births over the lifetime, 1 emits all at once
    glm::vec3 direction{1.0f, 0.0f, 0.0f};
    float spread = 45.0f;                ///< degrees around `direction`
    float initial_velocity_min = 0.0f, initial_velocity_max = 0.0f;
    glm::vec3 gravity{0.0f, -9.8f, 0.0f};
    float scale_amount_min = 1.0f, scale_amount_max = 1.0f;
    glm::vec3 emission_box_extents{0.0f};  ///< half sizes of the emission box (zero: a point)
    glm::vec4 color{1.0f};
    MeshPtr mesh;                        ///< null: a camera-facing quad of 0.1 m
    float quad_size = 0.1f;

    /// Emitting; a one-shot emitter turns this off once all its particles have lived.
    bool emitting = true;
    void set_emitting(bool on);
    /// Starts over: all particles are dropped and emission begins again.
    void restart();
    /// Particles alive now.
    int alive_count() const;
    /// Advances the simulation (the frame step calls it).
    void simulate(double delta);

    /// Instances for drawing: transforms in world space (quads turned to the camera basis).
    const MultiMesh& instances_for(const glm::mat3& camera_basis) const;
    const MeshPtr& draw_mesh() const;
    const StandardMaterial& draw_material() const;
    /// Every living particle's place and age.
    void write_digest(StateDigest& digest) const override;

protected:
    void _process(double delta) override { simulate(delta); }

private:
    struct Particle {
        glm::vec3 position{0.0f}, velocity{0.0f};
        float age = 0.0f, scale = 1.0f;
        bool alive = false;
    };
    void spawn(Particle& p);
    std::vector<Particle> particles_;
    float time_ = 0.0f;
    int spawned_ = 0;
    Rng rng_;
    mutable MultiMesh instances_;
    mutable std::shared_ptr<StandardMaterial> material_;
};

}  // namespace eng
