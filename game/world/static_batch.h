#pragma once
// Static decor batching: once per scene, every plain decor model that the scene
// file placed is replaced by instances of a multi-mesh, one holder per distinct
// mesh and shadow mode. The fade registry remembers which holder instance now
// draws each merged model that sat under a collision object, so the camera's
// obstacle fading can hide exactly those instances and restore them.

#include <map>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/node.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance.h"

namespace game::static_batch {

constexpr int MIN_INSTANCES = 4;
constexpr const char* NO_BATCH_GROUP = "no_batch";
constexpr const char* NAME_PREFIX = "StaticBatch";

/// One merged model under a collision object, and the handle that hiding returns.
struct FadeEntry {
    eng::NodeRef<eng::MultiMeshInstance3D> holder;
    int index = 0;
    glm::mat4 xform{1.0f};  ///< the instance's transform in the holder's space
    eng::MeshPtr mesh;
    eng::ShadowCasting shadow = eng::ShadowCasting::On;
};
using FadeHandle = FadeEntry;

struct Stats {
    int holders = 0;
    int instances = 0;  ///< transforms merged into the holders
    int removed = 0;    ///< candidate nodes removed
};

/// Merges the root's plain decor into holders added under the root; the number of holders made.
int batch(eng::Node* root);
/// Hides every instance registered for the collision object (scaled to nothing) and returns their handles.
std::vector<FadeHandle> fade_hide_instances(const eng::Node* collider);
/// Puts hidden instances back.
void fade_restore_instances(const std::vector<FadeHandle>& handles);

/// Collision object id -> its merged models, from the last batch run that was not refused.
const std::map<eng::NodeId, std::vector<FadeEntry>>& fade_registry();
/// Figures of the last run that reached the building stage (diagnostics).
const Stats& last_stats();
bool enabled();
void set_enabled(bool on);
/// Registry, figures and switch back to their start (tests, return to the menu).
void reset();

/// Whether a node is a physics body of any kind or a trigger area.
bool is_collision_object(const eng::Node* node);

}  // namespace game::static_batch
