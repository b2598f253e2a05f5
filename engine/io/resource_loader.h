#pragma once
// Resources by path: existence, a cache, and background loading on a few worker
// threads whose results are handed over on the main thread.
//
// Resource paths are relative to the loader's root ("audio/bgm.wav",
// "asserts/UI/bag.png"); a path without an extension names its JSON file, as
// scene paths do ("scenes/ForestCamp" is scenes/ForestCamp.json).

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/io/resource.h"

namespace eng {

/// What a background load of a path is doing, as the game polls it.
enum class LoadStatus {
    InvalidResource,  ///< never requested, or the request was refused (empty path, nothing there)
    InProgress,
    Failed,
    Loaded,
};

const char* load_status_name(LoadStatus status);

/// How one kind of file becomes a resource.
struct ResourceFormat {
    std::string name;                     ///< for messages ("AudioClip")
    std::vector<std::string> extensions;  ///< lower case, with the dot (".wav")
    std::string hint;                     ///< the type hint it answers ("AudioClip"); may be empty
    /// Builds the resource from the file's bytes. Runs on a worker thread: it must not
    /// touch the scene tree or any other main-thread state.
    std::function<ResourcePtr(const std::string& path, std::vector<unsigned char>&& bytes, std::string& error)> load;
    /// Optional last step on the main thread when the resource is handed over; false fails the load.
    std::function<bool(Resource& resource, std::string& error)> finish;
};

class ResourceLoader {
public:
    /// `root` is the folder resource paths are relative to (empty: the game's data root as it
    /// is at each look-up); `max_concurrent` the most loads run at once.
    explicit ResourceLoader(std::string root = {}, int max_concurrent = 2);
    ~ResourceLoader();
    ResourceLoader(const ResourceLoader&) = delete;
    ResourceLoader& operator=(const ResourceLoader&) = delete;

    void set_root(std::string root);
    std::string root() const;
    /// Later formats win over earlier ones for the same extension.
    void add_format(ResourceFormat format);
    /// Whether a format of that name was added.
    bool has_format(std::string_view name) const;

    /// The file behind a resource path, or empty when there is none (or the path is unsafe).
    std::string file_for(std::string_view path) const;
    /// A cached resource or a file exists at the path.
    bool exists(std::string_view path) const;
    /// The resource is in the cache: an ordinary load completes at once.
    bool is_cached(std::string_view path) const;
    ResourcePtr cached(std::string_view path) const;

    /// Loads on the calling (main) thread, or returns the cached resource; waits for a
    /// background load of the same path instead of loading it twice. Null on failure.
    ResourcePtr load(std::string_view path, std::string_view hint = {}, std::string* error = nullptr);
    template <class T>
    std::shared_ptr<T> load_as(std::string_view path, std::string_view hint = {}, std::string* error = nullptr) {
        return std::dynamic_pointer_cast<T>(load(path, hint, error));
    }

    /// Queues a background load; false (and the status stays invalid) for an empty path or
    /// a path with nothing behind it. A cached path is loaded at once; a path already in
    /// flight is not queued twice.
    bool load_threaded_request(std::string_view path, std::string_view hint = {});
    /// Hands finished loads over first, then answers for the path.
    LoadStatus load_threaded_get_status(std::string_view path);
    /// The loaded resource, waiting for it when still in flight; null when it failed or was never requested.
    ResourcePtr load_threaded_get(std::string_view path);
    /// Why the path's last load failed; empty otherwise.
    std::string load_error(std::string_view path) const;
    /// Hands finished background loads over to the cache. Main thread only.
    void poll();

    void set_max_concurrent(int n);
    int max_concurrent() const;
    /// Loads running on worker threads right now.
    int running() const;
    /// Loads requested and not yet handed over.
    int in_flight() const;

    void evict(std::string_view path);
    void clear_cache();
    /// Drops queued loads, waits for running ones, and forgets every request and cached resource.
    void reset();

private:
    struct Job {
        std::string path;
        std::string file;
        std::string hint;
        uint64_t generation = 0;
    };
    struct Done {
        Job job;
        ResourcePtr resource;
        std::string error;
    };
    struct Request {
        LoadStatus status = LoadStatus::InvalidResource;
        std::string error;
    };

    const ResourceFormat* format_for(const std::string& file, std::string_view hint) const;
    ResourcePtr build(const Job& job, std::string& error) const;
    bool finish_on_main(const std::string& path, const std::string& file, std::string_view hint,
                        ResourcePtr& resource, std::string& error);
    void worker_loop();
    void start_workers_locked();
    void hand_over(std::vector<Done>& done);

    mutable std::mutex mutex_;
    std::condition_variable work_cv_;
    std::condition_variable done_cv_;
    std::string root_;
    int max_concurrent_;
    int running_ = 0;
    bool stopping_ = false;
    uint64_t generation_ = 1;
    std::vector<ResourceFormat> formats_;
    std::unordered_map<std::string, ResourcePtr> cache_;
    std::unordered_map<std::string, Request> requests_;
    std::deque<Job> queue_;
    std::vector<Done> done_;
    std::vector<std::thread> workers_;
};

/// The game's loader: it follows the game's data root. It knows only the formats added to
/// it: each media module registers its own (register_audio_formats), so this layer names none.
ResourceLoader& resources();

}  // namespace eng
