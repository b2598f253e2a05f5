/*
 * Simulates a fixed pool of particles on the CPU and turns the living ones into instance
 * transforms for drawing. Each simulate call first ages and moves what is alive, then compares the
 * births due by the emitter's clock with those already made and spawns the difference into the
 * pool's slots in turn. Positions and velocities are in world space, so moving the node affects
 * only later births. The drawing methods refill cached mutable objects, so a returned reference
 * shows the latest call's contents.
 */
#include "engine/render/cpu_particles3d.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "engine/render/sprite3d.h"

namespace eng {

CPUParticles3D::CPUParticles3D(std::string name) : GeometryInstance3D(std::move(name)) {
    cast_shadow = ShadowCasting::Off;
}

void CPUParticles3D::set_emitting(bool on) {
    // Tested before the flag changes: only a one-shot emitter that was off starts over, while a
    // continuous one resumes with its clock and living particles.
    if (on && !emitting && one_shot) restart();
    emitting = on;
}

void CPUParticles3D::restart() {
    particles_.clear();
    time_ = 0.0f;
    spawned_ = 0;
    emitting = true;
}

int CPUParticles3D::alive_count() const {
    return int(std::count_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.alive; }));
}

void CPUParticles3D::spawn(Particle& p) {
    glm::vec3 e = emission_box_extents;
    glm::vec3 local(float(rng_.randf_range(-e.x, e.x)), float(rng_.randf_range(-e.y, e.y)),
                    float(rng_.randf_range(-e.z, e.z)));
    // A direction inside the spread cone around `direction`.
    glm::vec3 dir = glm::length(direction) > 0 ? glm::normalize(direction) : glm::vec3(0, 1, 0);
    float cone = glm::radians(std::clamp(spread, 0.0f, 180.0f));
    // Drawing the cosine evenly, not the angle, spreads directions evenly over the cone's cap; a
    // 45 degree spread gives cosines from about 0.707 to 1.
    float cos_t = float(1.0 - rng_.randf() * (1.0 - std::cos(cone)));
    float sin_t = std::sqrt(std::max(0.0f, 1.0f - cos_t * cos_t));
    float phi = float(rng_.randf()) * glm::two_pi<float>();
    // A nearly vertical direction is almost parallel to Y, and their cross product would be too
    // short to normalize, so X stands in.
    glm::vec3 helper = std::abs(dir.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    glm::vec3 u = glm::normalize(glm::cross(dir, helper)), v = glm::cross(dir, u);
    glm::vec3 d = dir * cos_t + (u * std::cos(phi) + v * std::sin(phi)) * sin_t;
    Transform3D g = global_transform();
    p.position = g.xform(local);
    p.velocity = g.orthonormal_basis() * d * float(rng_.randf_range(initial_velocity_min, initial_velocity_max));
    p.scale = float(rng_.randf_range(scale_amount_min, scale_amount_max));
    p.age = 0.0f;
    p.alive = true;
}

void CPUParticles3D::simulate(double delta) {
    int n = std::max(amount, 0);
    if (int(particles_.size()) != n) {
        particles_.resize(size_t(n));
        // Room for every particle alive at once: the draw's list shrinks to those alive and
        // keeps that room, so it never grows in a fight.
        instances_.set_instance_count(n);
    }
    float dt = float(delta);
    // The floor keeps the divisions and the fmod below away from zero.
    float life = std::max(lifetime, 0.001f);
    for (Particle& p : particles_) {
        if (!p.alive) continue;
        p.age += dt;
        if (p.age >= life) {
            p.alive = false;
            continue;
        }
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
    }
    // Returning only here lets particles already born live out their time after emission stops.
    if (!emitting) return;
    time_ += dt;
    // Births are spread over one lifetime, or bunched at its start by the explosiveness.
    float window = life * (1.0f - std::clamp(explosiveness, 0.0f, 1.0f));
    int cycle_births = window <= 0.0f ? n : std::min(n, int(std::floor(std::fmod(time_, life) / window * n)) + 1);
    int cycles = int(time_ / life);
    // Total births owed since the start: with 8 particles, a lifetime of 1 s, no explosiveness and
    // a clock at 1.3 s, one full cycle gives 8 and the current one floor(2.4) + 1 = 3, so 11.
    int due = one_shot ? std::min(n, cycles > 0 ? n : cycle_births) : cycles * n + cycle_births;
    while (spawned_ < due) {
        Particle& p = particles_[size_t(spawned_ % std::max(n, 1))];
        if (n > 0) spawn(p);
        ++spawned_;
    }
    if (one_shot && spawned_ >= n && alive_count() == 0 && time_ > life) emitting = false;
}

const MeshPtr& CPUParticles3D::draw_mesh() const { return mesh ? mesh : SpriteBase3D::quad_mesh(); }

const StandardMaterial& CPUParticles3D::draw_material() const {
    if (!material_) material_ = std::make_shared<StandardMaterial>();
    material_->albedo_color = color;
    material_->unshaded = !mesh;
    material_->cull_mode = StandardMaterial::Cull::Disabled;
    if (color.a < 1.0f) material_->transparency = StandardMaterial::Transparency::Alpha;
    return *material_;
}

const MultiMesh& CPUParticles3D::instances_for(const glm::mat3& camera_basis) const {
    // Written straight into the multi-mesh, whose list keeps its room from frame to frame.
    int alive = 0;
    for (const Particle& p : particles_) alive += p.alive ? 1 : 0;
    instances_.mesh = draw_mesh();
    instances_.set_instance_count(alive);
    int i = 0;
    for (const Particle& p : particles_) {
        if (!p.alive) continue;
        // Meshes keep the world axes, whatever the emitter's rotation.
        glm::mat3 b = mesh ? glm::mat3(1.0f) : camera_basis * quad_size;
        glm::mat4 m(glm::vec4(b[0] * p.scale, 0), glm::vec4(b[1] * p.scale, 0), glm::vec4(b[2] * p.scale, 0),
                    glm::vec4(p.position, 1));
        instances_.set_instance_transform(i++, m);
    }
    return instances_;
}

void CPUParticles3D::write_digest(StateDigest& digest) const {
    digest.add(int64_t(emitting));
    for (const Particle& p : particles_) {
        // Dead slots still hold values from their last life, which must not affect the digest.
        if (!p.alive) continue;
        digest.add(p.position);
        digest.add(double(p.age));
    }
}

}  // namespace eng
