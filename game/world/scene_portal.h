#pragma once
// Scene portals: trigger areas that take the player to another scene. A portal that
// the player walks into records where the player will arrive, saves the game with the
// player placed just outside the gate, asks for a cloud upload and changes the scene
// at the end of the frame through the scene teleport. Characters that walk in are
// removed silently.
//
// The class-level state (namespace `scene_portal`) carries the arrival point and the
// deep-forest cell over the scene change; the next scene's driver consumes it.

#include <string>
#include <utility>

#include <glm/vec3.hpp>

#include "engine/core/var.h"
#include "engine/physics/area_3d.h"

namespace eng {
class Node3D;
}

namespace game {

class ScenePortal : public eng::Area3D {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/scene_portal";
    /// The collision-layer bit of character bodies, added to every portal's detection mask.
    static constexpr uint32_t NPC_LAYER = 4;

    /// Exports: `target_scene`, `hint`, `target_cell` (texts), `arrival` (a point),
    /// `mirror_axis` (text), `arrive_in`, `along_clamp` (numbers).
    explicit ScenePortal(const eng::Dict& exports = eng::Dict());

    /// Resource path of the scene to go to.
    std::string target_scene;
    /// A short description of the gate, used in warnings.
    std::string hint;
    /// The deep-forest cell handed to the next scene; empty elsewhere.
    std::string target_cell;
    /// Fixed arrival point in the target scene; (0, 0, 0) means there is none.
    glm::vec3 arrival{0.0f};
    /// "x" or "z": the arrival is derived from where the player crossed.
    std::string mirror_axis;
    /// The arrival coordinate on the mirror axis.
    float arrive_in = 0.0f;
    /// The coordinate kept along the edge is clamped to ±this.
    float along_clamp = 17.0f;
    /// Set when the portal fires; never cleared: a portal fires at most once in its life.
    bool _fired = false;

    /// A body entered the area: removes characters, and fires for the player (see the .cpp).
    virtual void _on_body_entered(eng::CollisionObject3D* body);
    /// Where the save puts the player: stepped out along the way from the portal's centre
    /// until this portal's area no longer holds the point, then 0.75 m further (8 m at most).
    virtual glm::vec3 _save_pos_clear_of_gate(const eng::Node3D& body) const;

protected:
    void _ready() override;
};

namespace scene_portal {

/// The deep-forest cell the next deep-forest scene opens at; empty when none.
const std::string& pending_cell();
void set_pending_cell(std::string cell);
/// A portal arrival point waits for the next scene.
bool has_pending_arrival();
void set_has_pending_arrival(bool waiting);
/// Where the next scene's driver places the player; keeps its last value, only the flag
/// says whether it counts.
glm::vec3 pending_arrival();
void set_pending_arrival(const glm::vec3& point);
/// Until this time (milliseconds of the game's clock) the player's contacts with portals are ignored.
int64_t arrival_suppress_ms();
/// Ignores the player's portal contacts for `duration_ms` from now.
void suppress_arrival(int64_t duration_ms = 2000);

/// Turns the player away from the nearest portal of the scene (every area with a target
/// scene, searched depth first; of equally near ones the first found wins).
void apply_arrival_facing(eng::Node* player, eng::Node* scene_root);
/// The search behind apply_arrival_facing: updates `best` (portal, distance) from `node`'s subtree.
void _nearest_portal(eng::Node* node, const glm::vec3& position, std::pair<ScenePortal*, float>& best);

/// The pending cell a firing portal replaces is kept until its scene change is through,
/// so that a change that fails can give it back.
void replace_pending_cell_for_change(std::string cell);
/// A scene change failed: nothing is pending any more and the cell is the one before it.
void undo_pending_change();
/// A scene change went through: the kept cell is forgotten.
void commit_pending_change();

/// Every field back to its start value.
void reset();

}  // namespace scene_portal

}  // namespace game
