#pragma once
// The glowing discs that spread over the ground from a unit (taunts, heals, refreshes,
// blasts). A fight shows one every few seconds, so their nodes are kept: a disc whose
// spread and fade are over is hidden, leaves its group and, at the end of the frame (when
// a freed node would go), leaves the scene too, to wait out of the tree for the next disc
// of its name, which shows it again with its own colour, place and size. Out of the scene,
// a kept disc takes no part in the scene's state or in the numbers later children of the
// same name get. Each frame moves a showing disc's scale and alpha by hand, the straight
// lines a tween gave, paused nodes or not, as tweens step.

#include <string_view>

#include <glm/glm.hpp>

namespace eng {
class MeshInstance3D;
class Node;
class SceneTree;
}  // namespace eng

namespace game::spreading_discs {

/// How thick a disc is (the cone fans lie as flat).
inline constexpr float DISC_HEIGHT = 0.06f;

struct Disc {
    std::string_view name;
    /// The group a showing disc is in (none when empty).
    std::string_view group;
    /// It spreads from half a metre across to `radius` + 0.5.
    double radius = 0.0;
    glm::vec4 colour{1.0f};
    glm::vec3 glow{1.0f};
    float energy = 1.0f;
    double spread_seconds = 0.5;
    /// Its alpha falls from the colour's to 0 over this time; it is hidden once both are over.
    double fade_seconds = 0.5;
};

/// Shows a disc at the unit's feet, in the scene of the unit's tree; null when the unit is
/// not placed in a tree.
eng::MeshInstance3D* show(eng::Node* unit, const Disc& disc);

/// Makes a disc of that name to be kept when the tree keeps none, so the first one shown
/// makes nothing. Nothing when the unit is not placed in a tree.
void keep_one(eng::Node* unit, const Disc& disc);

/// How many discs of that name the tree keeps, showing or waiting.
int kept(const eng::SceneTree& tree, std::string_view name);

/// True for a disc of that tree kept while not showing (a node that is no disc: false).
bool parked(const eng::SceneTree& tree, const eng::Node* node);

/// Makes the one mesh every disc is drawn with (a pooled unit cylinder), so the first disc
/// of a fight asks the heap for no geometry.
void make_mesh();

}  // namespace game::spreading_discs
