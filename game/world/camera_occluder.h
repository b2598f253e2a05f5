#pragma once
// Fades the obstacle between camera and hero: its meshes get a translucent
// override, and decor that static batching merged into holders is hidden there
// and shown as translucent copies in its place. One fader per scene driver;
// only one obstacle is faded at a time.

#include <map>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/render/material.h"
#include "game/world/static_batch.h"

namespace game {

class CameraOccluder {
public:
    static constexpr float FADE_ALPHA = 0.26f;
    static inline const glm::vec3 FADE_COLOR{0.62f, 0.78f, 0.95f};

    /// Fades `collider` (restoring the previous one first); none or a freed node restores everything.
    void apply(eng::Node* collider);
    /// Restores whatever is faded.
    void clear();

    eng::Node* faded_collider() const { return collider_.get(); }
    const std::vector<static_batch::FadeHandle>& hidden_handles() const { return hidden_; }
    /// The temporary copies standing in for hidden batched instances (freed ones answer null).
    std::vector<eng::Node*> temporary_copies() const;
    const std::shared_ptr<eng::StandardMaterial>& fade_material() const { return material_; }

private:
    eng::NodeRef<eng::Node> collider_;
    std::map<eng::NodeId, eng::MaterialPtr> saved_;
    std::vector<static_batch::FadeHandle> hidden_;
    std::vector<eng::NodeRef<eng::Node>> copies_;
    std::shared_ptr<eng::StandardMaterial> material_;
};

}  // namespace game
