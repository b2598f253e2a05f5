/*
 * Loads files by resource path into shared, cached objects, either at once in load or on worker
 * threads. A threaded request queues a job, a worker reads and builds it, and the result waits in
 * done_ until poll, on the calling thread, runs the format's finish step and stores it in the
 * cache. Nothing requested becomes Loaded without that poll, which the status and get calls make
 * themselves. One mutex guards the shared state and is released around file reading and format
 * callbacks.
 */
#include "engine/io/resource_loader.h"

#include "engine/core/files.h"
#include "engine/core/paths.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace eng {

namespace {

namespace fs = std::filesystem;

// Resource paths come from data files and saves, so they may not climb out of
// the root or name an absolute file.
std::optional<std::string> normalize(std::string_view path) {
    if (path.starts_with("res://")) path.remove_prefix(6);
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return std::nullopt;
    // Checks whole segments between slashes: "a/../b" is refused, while "a..b" passes. Using <=
    // lets the last segment, even an empty one, be looked at before the loop ends.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return std::nullopt;
        start = end + 1;
    }
    return std::string(path);
}

// The dot is kept, "UI/Logo.PNG" giving ".png", so formats must list their extensions in lower
// case with the dot.
std::string lower_extension(const std::string& file) {
    std::string ext = fs::path(file).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

}  // namespace

const char* load_status_name(LoadStatus status) {
    switch (status) {
        case LoadStatus::InvalidResource: return "invalid";
        case LoadStatus::InProgress: return "in progress";
        case LoadStatus::Failed: return "failed";
        case LoadStatus::Loaded: return "loaded";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

// At least one job may run at a time, or requests would wait forever. No thread starts until the
// first queued request.
ResourceLoader::ResourceLoader(std::string root, int max_concurrent)
    : root_(std::move(root)), max_concurrent_(std::max(1, max_concurrent)) {}

ResourceLoader::~ResourceLoader() {
    {
        // Set under the lock so that a worker between testing its condition and going to sleep
        // cannot miss it.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    work_cv_.notify_all();
    // Joined without the mutex, which a worker still building needs before it can see stopping_
    // and leave. Queued jobs are dropped, but a running one is waited for.
    for (auto& t : workers_) t.join();
}

void ResourceLoader::set_root(std::string root) {
    std::lock_guard lock(mutex_);
    root_ = std::move(root);
}

std::string ResourceLoader::root() const {
    std::lock_guard lock(mutex_);
    return root_;
}

bool ResourceLoader::has_format(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return std::any_of(formats_.begin(), formats_.end(), [&](const ResourceFormat& f) { return f.name == name; });
}

void ResourceLoader::add_format(ResourceFormat format) {
    std::lock_guard lock(mutex_);
    formats_.push_back(std::move(format));
}

// Takes the mutex through root(), so call it without holding the lock.
std::string ResourceLoader::file_for(std::string_view path) const {
    auto norm = normalize(path);
    if (!norm) return {};
    std::string root = this->root();
    if (root.empty()) root = paths::data_root();
    fs::path base = fs::path(root) / *norm;
    std::error_code ec;
    if (fs::is_regular_file(base, ec)) return base.string();
    // Only a path without an extension falls back to JSON: "scenes/menu" can find
    // "scenes/menu.json", "menu.txt" cannot. The cache key stays the path as asked for.
    if (!fs::path(*norm).has_extension()) {
        fs::path json = base;
        json += ".json";
        if (fs::is_regular_file(json, ec)) return json.string();
    }
    return {};
}

// A cached resource counts as existing even when its file is gone.
bool ResourceLoader::exists(std::string_view path) const {
    return is_cached(path) || !file_for(path).empty();
}

bool ResourceLoader::is_cached(std::string_view path) const {
    return cached(path) != nullptr;
}

ResourcePtr ResourceLoader::cached(std::string_view path) const {
    auto norm = normalize(path);
    if (!norm) return nullptr;
    std::lock_guard lock(mutex_);
    auto it = cache_.find(*norm);
    return it == cache_.end() ? nullptr : it->second;
}

// A format claiming both the file's extension and the hint wins, then one claiming
// the extension, then one claiming the hint; with none the file loads as bytes.
const ResourceFormat* ResourceLoader::format_for(const std::string& file, std::string_view hint) const {
    std::string ext = lower_extension(file);
    const ResourceFormat* by_ext = nullptr;
    const ResourceFormat* by_hint = nullptr;
    // Runs backwards, so among equal matches the format added last wins. The caller holds the
    // mutex and copies what it needs before letting go, since the result points into formats_.
    for (auto it = formats_.rbegin(); it != formats_.rend(); ++it) {
        bool ext_match = std::find(it->extensions.begin(), it->extensions.end(), ext) != it->extensions.end();
        bool hint_match = !hint.empty() && it->hint == hint;
        if (ext_match && hint_match) return &*it;
        if (ext_match && !by_ext) by_ext = &*it;
        if (hint_match && !by_hint) by_hint = &*it;
    }
    return by_ext ? by_ext : by_hint;
}

// Runs on a worker or on the thread calling load, and several builds may overlap, so a format's
// load function must cope with that.
ResourcePtr ResourceLoader::build(const Job& job, std::string& error) const {
    std::function<ResourcePtr(const std::string&, std::vector<unsigned char>&&, std::string&)> fn;
    {
        std::lock_guard lock(mutex_);
        // The function is copied out so that reading and decoding happen without the lock and do
        // not hold up other calls.
        if (auto* f = format_for(job.file, job.hint)) fn = f->load;
    }
    const std::optional<std::string> text = files::read_file(job.file, &error);
    if (!text) return nullptr;
    std::vector<unsigned char> bytes(text->begin(), text->end());
    ResourcePtr res;
    if (fn) {
        res = fn(job.path, std::move(bytes), error);
        if (!res && error.empty()) error = "cannot load " + job.path;
    } else {
        auto raw = std::make_shared<FileResource>();
        raw->bytes = std::move(bytes);
        res = raw;
    }
    if (res) res->set_resource_path(job.path);
    return res;
}

// Runs on whichever thread calls load or poll. A failed finish clears the resource, so a half-made
// one never reaches the cache; a resource that is already null passes through with its error
// unchanged.
bool ResourceLoader::finish_on_main(const std::string& path, const std::string& file, std::string_view hint,
                                    ResourcePtr& resource, std::string& error) {
    std::function<bool(Resource&, std::string&)> finish;
    {
        std::lock_guard lock(mutex_);
        if (auto* f = format_for(file, hint)) finish = f->finish;
    }
    if (resource && finish && !finish(*resource, error)) {
        if (error.empty()) error = "cannot finish " + path;
        resource = nullptr;
    }
    return resource != nullptr;
}

ResourcePtr ResourceLoader::load(std::string_view path, std::string_view hint, std::string* error) {
    auto norm = normalize(path);
    auto fail = [&](std::string why) -> ResourcePtr {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (!norm) return fail("invalid resource path");

    {
        std::unique_lock lock(mutex_);
        if (auto it = cache_.find(*norm); it != cache_.end()) return it->second;
        auto req = requests_.find(*norm);
        if (req != requests_.end() && req->second.status == LoadStatus::InProgress) {
            // A worker already has this job or will get it, so wait for that instead of building
            // twice. The lock must go first, because load_threaded_get takes it again.
            lock.unlock();
            return load_threaded_get(*norm);
        }
    }

    std::string file = file_for(*norm);
    if (file.empty()) return fail("no resource at " + *norm);
    // The generation is left at 0 because only hand_over looks at it, and this job never passes
    // through there.
    Job job{*norm, file, std::string(hint), 0};
    std::string why;
    ResourcePtr res = build(job, why);
    if (!finish_on_main(*norm, file, hint, res, why)) return fail(why);
    std::lock_guard lock(mutex_);
    cache_[*norm] = res;
    return res;
}

// The caller holds the mutex. The pool only grows; after the limit is lowered, surplus threads
// stay waiting in worker_loop.
void ResourceLoader::start_workers_locked() {
    while (int(workers_.size()) < max_concurrent_) workers_.emplace_back([this] { worker_loop(); });
}

bool ResourceLoader::load_threaded_request(std::string_view path, std::string_view hint) {
    auto norm = normalize(path);
    if (!norm) return false;
    {
        std::lock_guard lock(mutex_);
        if (cache_.count(*norm)) {
            // Recorded so that a later status call reports Loaded, also replacing an earlier
            // Failed entry.
            requests_[*norm] = Request{LoadStatus::Loaded, {}};
            return true;
        }
        auto it = requests_.find(*norm);
        // A second request joins the running one; a Failed path falls through and is tried again.
        if (it != requests_.end() && it->second.status == LoadStatus::InProgress) return true;
    }
    std::string file = file_for(*norm);
    if (file.empty()) return false;

    std::lock_guard lock(mutex_);
    requests_[*norm] = Request{LoadStatus::InProgress, {}};
    // The job carries the current generation, so hand_over can tell whether a reset came in
    // between.
    queue_.push_back(Job{*norm, file, std::string(hint), generation_});
    start_workers_locked();
    work_cv_.notify_one();
    return true;
}

void ResourceLoader::worker_loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // The running_ test enforces a lowered limit even when more threads exist.
        work_cv_.wait(lock, [&] { return stopping_ || (!queue_.empty() && running_ < max_concurrent_); });
        if (stopping_) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        lock.unlock();

        Done done{job, nullptr, {}};
        done.resource = build(job, done.error);

        lock.lock();
        // The count drops and the result is stored under one lock, so reset, on seeing running_ at
        // 0, also finds every finished result in done_.
        --running_;
        done_.push_back(std::move(done));
        done_cv_.notify_all();
        // The freed slot may be what a worker held back by the limit was waiting for.
        work_cv_.notify_one();
    }
}

void ResourceLoader::hand_over(std::vector<Done>& done) {
    for (auto& d : done) {
        // Called before locking, so a finish function may itself use the loader.
        if (d.resource) finish_on_main(d.job.path, d.job.file, d.job.hint, d.resource, d.error);
        std::lock_guard lock(mutex_);
        // Needed for results that poll had already taken out of done_ when the reset cleared it.
        if (d.job.generation != generation_) continue;  // requested before a reset
        auto& req = requests_[d.job.path];
        if (d.resource) {
            cache_[d.job.path] = d.resource;
            req = Request{LoadStatus::Loaded, {}};
        } else {
            req = Request{LoadStatus::Failed, d.error};
        }
    }
}

void ResourceLoader::poll() {
    std::vector<Done> done;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so that workers can keep adding results while the finish functions run.
        done.swap(done_);
    }
    hand_over(done);
}

LoadStatus ResourceLoader::load_threaded_get_status(std::string_view path) {
    poll();
    auto norm = normalize(path);
    if (!norm) return LoadStatus::InvalidResource;
    std::lock_guard lock(mutex_);
    auto it = requests_.find(*norm);
    // A path brought in by load has no request entry, so the cache answers for it.
    if (it == requests_.end()) return cache_.count(*norm) ? LoadStatus::Loaded : LoadStatus::InvalidResource;
    return it->second.status;
}

ResourcePtr ResourceLoader::load_threaded_get(std::string_view path) {
    auto norm = normalize(path);
    if (!norm) return nullptr;
    // The waiting thread polls for itself, so finish steps run here and nobody else has to poll. A
    // wake-up may be for another path's job; then this one is still InProgress and the loop waits
    // again.
    for (;;) {
        poll();
        std::unique_lock lock(mutex_);
        auto it = requests_.find(*norm);
        if (it == requests_.end() || it->second.status != LoadStatus::InProgress) {
            auto c = cache_.find(*norm);
            return c == cache_.end() ? nullptr : c->second;
        }
        done_cv_.wait(lock, [&] { return !done_.empty(); });
    }
}

// Covers threaded requests only; load reports through its own error argument.
std::string ResourceLoader::load_error(std::string_view path) const {
    auto norm = normalize(path);
    if (!norm) return "invalid resource path";
    std::lock_guard lock(mutex_);
    auto it = requests_.find(*norm);
    return it == requests_.end() ? std::string() : it->second.error;
}

void ResourceLoader::set_max_concurrent(int n) {
    std::lock_guard lock(mutex_);
    max_concurrent_ = std::max(1, n);
    // With an empty queue no thread is started now; the next request does it. Jobs already running
    // are not stopped by a lower limit.
    if (!queue_.empty()) start_workers_locked();
    work_cv_.notify_all();
}

int ResourceLoader::max_concurrent() const {
    std::lock_guard lock(mutex_);
    return max_concurrent_;
}

int ResourceLoader::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

// Counts requests until poll hands them over, not just those being built: with three requested and
// a limit of 2, running() is at most 2 while this gives 3.
int ResourceLoader::in_flight() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (auto& [path, req] : requests_) n += req.status == LoadStatus::InProgress;
    return n;
}

void ResourceLoader::evict(std::string_view path) {
    auto norm = normalize(path);
    if (!norm) return;
    std::lock_guard lock(mutex_);
    cache_.erase(*norm);
    auto it = requests_.find(*norm);
    // A Loaded entry without its cached resource would report Loaded while get returned null. A
    // request in progress is kept and will fill the cache again; holders of the old pointer keep
    // their resource.
    if (it != requests_.end() && it->second.status == LoadStatus::Loaded) requests_.erase(it);
}

void ResourceLoader::clear_cache() {
    std::lock_guard lock(mutex_);
    cache_.clear();
    std::erase_if(requests_, [](auto& kv) { return kv.second.status == LoadStatus::Loaded; });
}

void ResourceLoader::reset() {
    std::unique_lock lock(mutex_);
    queue_.clear();
    ++generation_;
    // Waiting releases the mutex, which running workers need to store their results; those are
    // then thrown away below. Formats and the root survive a reset.
    done_cv_.wait(lock, [&] { return running_ == 0; });
    done_.clear();
    requests_.clear();
    cache_.clear();
}

ResourceLoader& resources() {
    // Built on the first call and destroyed at program exit, when its destructor joins the
    // workers.
    static ResourceLoader loader({}, 2);
    return loader;
}

}  // namespace eng
