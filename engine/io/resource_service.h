#pragma once
// Background loads for the scene tree: finished loads are handed over in every
// frame step, and a task can `co_await` a load.

#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/core/task.h"
#include "engine/io/resource_loader.h"

namespace eng {

class ResourceService : public TreeService {
public:
    explicit ResourceService(SceneTree& tree) {}

    /// Requests a background load of the game's loader; the value is null when it fails or nothing is there.
    Future<ResourcePtr> load_async(const std::string& path, const std::string& hint = {});

    void frame_step(double delta) override;
    int priority() const override { return -10; }  // before services that use what it hands over

private:
    struct Waiting {
        std::string path;
        Promise<ResourcePtr> promise;
    };
    std::vector<Waiting> waiting_;
};

}  // namespace eng
