#pragma once
// Where a scene-anchored visual goes and what it is drawn with: the one parent and the one
// material every skill visual, spreading disc and channel beam shares.

#include <memory>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace eng {
class Node;
class Node3D;
class StandardMaterial;
}  // namespace eng

namespace game::skill_effects {

/// Where scene-anchored visuals of the anchor's tree go: its current scene, else its root;
/// null when the anchor is in no tree.
eng::Node* fx_parent(const eng::Node* anchor);
/// Adds a node to the anchor's current scene (the tree's root without one) at a world
/// position; null (the node is dropped) when the anchor is in no tree.
eng::Node3D* _fx_attach(const eng::Node* anchor, std::unique_ptr<eng::Node3D> node, glm::vec3 position);
/// The unshaded, alpha-blended material of a visual, glowing in `glow` at `energy`.
std::shared_ptr<eng::StandardMaterial> _fx_material(glm::vec4 colour, glm::vec3 glow, float energy,
                                                    bool double_sided);

}  // namespace game::skill_effects
