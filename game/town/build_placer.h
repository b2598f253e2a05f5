#pragma once
// The town's build placer in a scene: where new buildings may stand and which scene
// file placed buildings are recorded under. Every outdoor scene gets one at start,
// and rebuilds the buildings placed there earlier through it.

#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/node.h"

namespace eng {
class SceneTree;
}

namespace game {

class BuildPlacer : public eng::Node {
public:
    static constexpr const char* NODE_NAME = "BuildPlacer";
    static constexpr const char* GROUP = "build_placer";

    /// A rectangle on the ground: corner (x, z), width along x, depth along z; a zero one holds no point.
    struct Rect {
        float x = 0.0f, z = 0.0f, w = 0.0f, d = 0.0f;
        bool has_point(float px, float pz) const { return w > 0 && d > 0 && px >= x && px < x + w && pz >= z && pz < z + d; }
        bool operator==(const Rect&) const = default;
    };

    BuildPlacer();

    /// The player body that places buildings.
    eng::NodeRef<eng::Node> player;
    /// Where every building but the city hall must stand.
    Rect build_rect{-40.0f, -40.0f, 80.0f, 80.0f};
    /// The scene file placed buildings are recorded under; the current scene's when left empty.
    std::string scene_path;

    // Edit mode, which only the placement controller runs: the player's build bag opens it.
    /// Whether this placer runs edit mode at all.
    virtual bool has_edit_mode() const { return false; }
    /// Starts edit mode: hides the touch controls and sets the player's build input lock.
    virtual void enter_edit_mode() {}
    /// Ends edit mode and gives the player the screen back.
    virtual void exit_edit_mode() {}
    /// Takes the build bag's hot bar and refreshes it.
    virtual void bind_hotbar(eng::Node*) {}
    /// Starts a placement preview of one build item of the type.
    virtual void start_placing(std::string_view) {}

    /// Rebuilds one placed building at the position, turned by the yaw and tagged with the uid.
    /// @note Places nothing yet: building models and bodies come with the town.
    void _spawn_real(std::string_view type, const glm::vec3& position, double yaw, std::string_view uid);

protected:
    void _enter_tree() override;
};

namespace build_placer_ref {

/// The current scene's direct child named "BuildPlacer", or null (no tree, no current
/// scene, no such child, or a child of that name that is no placer).
BuildPlacer* get_placer(const eng::SceneTree* tree);

}  // namespace build_placer_ref

}  // namespace game
