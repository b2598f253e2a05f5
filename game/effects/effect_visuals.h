#pragma once
// The pieces effect objects draw themselves with: glowing see-through materials whose
// opacity an object changes as it fades, flat crescent bands lying on the ground, and
// jagged lightning bolts drawn as two crossed-over ribbons (a wide glow and a bright
// core). Meshes that repeat come from the shared mesh pool; materials are per object.

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/random.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace eng {
class Node;
class MeshInstance3D;
}  // namespace eng

namespace game::effect_visuals {

/// An unshaded, see-through material of the colour (its alpha the opacity) that glows
/// in `glow` with the energy, drawn from both sides and casting no shadow.
std::shared_ptr<eng::StandardMaterial> glow_material(glm::vec4 colour, glm::vec3 glow, float energy);
/// A lit, opaque material (rocks, spikes, slabs).
std::shared_ptr<eng::StandardMaterial> solid_material(glm::vec4 colour, float roughness = 0.9f);
/// A mesh child of `parent` drawn with the material and casting no shadow.
eng::MeshInstance3D* add_mesh(eng::Node* parent, const std::string& name, eng::MeshPtr mesh,
                              std::shared_ptr<eng::Material> material, glm::vec3 position = glm::vec3(0.0f));

/// A flat band in the x-z plane around +z, from `from_deg` to `to_deg` (degrees from +z
/// toward +x), between the two radii, in `segments` pieces.
eng::MeshPtr crescent_band(float inner_radius, float outer_radius, float from_deg, float to_deg, int segments);

/// The points of a jagged line from `from` to `to` in `pieces` pieces: each inner point
/// at share t is moved across the line by a uniform draw within ±a and along the second
/// cross direction within ±a × `second_share`, with a = `amplitude` × sin(π t), so the
/// ends stay where they are.
std::vector<glm::vec3> jagged_line(glm::vec3 from, glm::vec3 to, int pieces, float amplitude, float second_share,
                                   eng::Rng& rng);
/// A flat ribbon of the half width through the points, lying across `side` (a unit vector
/// crossing the line).
eng::MeshPtr ribbon(const std::vector<glm::vec3>& points, glm::vec3 side, float half_width);
/// A unit vector across the segment from `from` to `to`, level where it can be.
glm::vec3 side_of(glm::vec3 from, glm::vec3 to);

}  // namespace game::effect_visuals
