/*
 * Holds a promise for each accepted load until the loader stops reporting that path as in
 * progress; frame_step then settles it with the cached resource, or with null for any other
 * outcome.
 */
#include "engine/io/resource_service.h"

namespace eng {

Future<ResourcePtr> ResourceService::load_async(const std::string& path, const std::string& hint) {
    Promise<ResourcePtr> promise;
    if (!resources().load_threaded_request(path, hint)) {
        promise.resolve(nullptr);
    } else {
        // Even a path that is already cached settles in frame_step, not here.
        waiting_.push_back(Waiting{path, promise});
    }
    return promise.future();
}

void ResourceService::frame_step(double) {
    ResourceLoader& loader = resources();
    loader.poll();
    std::vector<Waiting> still;
    for (auto& w : waiting_) {
        LoadStatus status = loader.load_threaded_get_status(w.path);
        if (status == LoadStatus::InProgress) {
            still.push_back(std::move(w));
        } else {
            w.promise.resolve(status == LoadStatus::Loaded ? loader.cached(w.path) : nullptr);
        }
    }
    waiting_ = std::move(still);
}

}  // namespace eng
