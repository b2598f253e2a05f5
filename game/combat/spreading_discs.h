#pragma once
// The glowing discs that spread over the ground from a unit (taunts, heals, refreshes,
// blasts). A fight shows one every few seconds, so their nodes are kept: a disc whose
// spread and fade are over is hidden, leaves its group and waits in the scene for the
// next disc of its name, which shows it again with its own colour, place and size. Each
// frame moves a showing disc's scale and alpha by hand, the straight lines a tween gave,
// paused nodes or not, as tweens step.

#include <string_view>

#include <glm/glm.hpp>

namespace eng {
class MeshInstance3D;
class Node;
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

/// True for a kept disc that is not showing now (a node that is no disc: false).
bool parked(const eng::Node* node);

/// Makes the one mesh every disc is drawn with (a pooled unit cylinder), so the first disc
/// of a fight asks the heap for no geometry.
void make_mesh();

}  // namespace game::spreading_discs
