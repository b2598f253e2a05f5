/*
 * Runs each request on its own thread and brings the replies back to the thread that calls poll.
 * send registers a Job and starts its worker, the worker posts to finished_, and poll takes the
 * job out, joins the thread and runs the callback. mutex_ guards the job map and the finished
 * list, and is released before joins, callbacks and connection shutdowns, which could otherwise
 * deadlock or stall the workers.
 */
#include "engine/net/http_client.h"

#include <algorithm>
#include <csignal>
#include <mutex>

#include "engine/net/net_library.h"

namespace eng {

namespace {

HttpReply failure(HttpError error, std::string text) {
    HttpReply r;
    r.error = error;
    r.error_text = std::move(text);
    return r;
}

}  // namespace

const char* http_error_name(HttpError error) {
    switch (error) {
        case HttpError::None: return "none";
        case HttpError::InvalidRequest: return "invalid request";
        case HttpError::ConnectionFailed: return "connection failed";
        case HttpError::Timeout: return "timeout";
        case HttpError::Tls: return "tls";
        case HttpError::Transport: return "transport";
        case HttpError::BodyTooLarge: return "body too large";
        case HttpError::HeadersTooLarge: return "headers too large";
        case HttpError::Cancelled: return "cancelled";
    }
    return "?";
}

std::string HttpReply::header(std::string_view name) const {
    auto same = [&](const std::string& k) {
        // The length test comes first because this std::equal reads name as far as k reaches.
        return k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
                   return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
               });
    };
    for (auto& [k, v] : headers)
        if (same(k)) return v;
    return {};
}

void HttpCancel::cancel() {
    // The flag goes up before the lock is taken, so cancelled() turns true even while another
    // thread holds mutex_.
    flag_ = true;
    std::lock_guard lock(mutex_);
    if (stop_) stop_();
}

HttpReply http_exchange(const HttpRequest& request, HttpCancel* cancel) {
    // TLS writes to a connection the peer (or our own deadline) has shut would raise
    // SIGPIPE and end the game; ignored, they fail like any other write.
    static std::once_flag quiet_pipes;
    std::call_once(quiet_pipes, [] { std::signal(SIGPIPE, SIG_IGN); });
    std::string why;
    const net::Library* lib = net::library(why);
    if (!lib) return failure(HttpError::Transport, "HTTP support is missing: " + why);
    try {
        return lib->exchange(request, cancel);
    } catch (const std::bad_alloc&) {
        return failure(HttpError::Transport, "out of memory while reading the reply");
    } catch (const std::exception& ex) {
        return failure(HttpError::Transport, std::string("failed: ") + ex.what());
    } catch (...) {
        return failure(HttpError::Transport, "failed with an unknown error");
    }
}

// ---- HttpClient ---------------------------------------------------------------

struct HttpClient::Job {
    HttpCancel cancel;
    Callback callback;
    std::thread thread;
    std::atomic<bool> exited{false};
    bool dropped = false;  // cancelled: no callback
};

// Workers capture this and a raw Job pointer, so each thread is joined before the members go away.
// The jobs are swapped out first because a worker needs mutex_ to post its reply: joining under
// the lock would deadlock.
HttpClient::~HttpClient() {
    cancel_all();
    std::unordered_map<RequestId, std::shared_ptr<Job>> jobs;
    {
        std::lock_guard lock(mutex_);
        jobs.swap(jobs_);
    }
    for (auto& [id, job] : jobs)
        if (job->thread.joinable()) job->thread.join();
}

HttpClient::RequestId HttpClient::send(HttpRequest request, Callback on_reply) {
    auto job = std::make_shared<Job>();
    job->callback = std::move(on_reply);
    // Held until the thread is stored in the job: a worker that finishes at once has to wait for
    // mutex_ to post, so poll cannot meet a finished job whose thread is unset.
    std::lock_guard lock(mutex_);
    RequestId id = next_id_++;
    jobs_[id] = job;
    Job* raw = job.get();
    job->thread = std::thread([this, id, raw, request = std::move(request)] {
        HttpReply reply = http_exchange(request, &raw->cancel);  // throws nothing
        std::lock_guard lock(mutex_);
        finished_.emplace_back(id, std::move(reply));
        raw->exited = true;
        finished_cv_.notify_all();
    });
    return id;
}

// The job stays in jobs_ after this; poll removes it once the worker has posted, and skips the
// callback. The shared pointer keeps it alive if poll does so before the shutdown below runs.
void HttpClient::cancel(RequestId id) {
    std::shared_ptr<Job> job;
    {
        std::lock_guard lock(mutex_);
        auto it = jobs_.find(id);
        if (it == jobs_.end()) return;
        job = it->second;
        job->dropped = true;
    }
    job->cancel.cancel();
}

void HttpClient::cancel_all() {
    std::vector<std::shared_ptr<Job>> jobs;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, job] : jobs_) {
            job->dropped = true;
            jobs.push_back(job);
        }
    }
    for (auto& job : jobs) job->cancel.cancel();
}

void HttpClient::poll() {
    std::vector<std::pair<RequestId, HttpReply>> finished;
    std::vector<std::pair<std::shared_ptr<Job>, HttpReply>> deliver;
    {
        std::lock_guard lock(mutex_);
        finished.swap(finished_);
        for (auto& [id, reply] : finished) {
            auto it = jobs_.find(id);
            if (it == jobs_.end()) continue;
            deliver.emplace_back(it->second, std::move(reply));
            jobs_.erase(it);
        }
    }
    // Runs unlocked, so a callback may call send or pending without deadlocking on mutex_.
    for (auto& [job, reply] : deliver) {
        if (job->thread.joinable()) job->thread.join();  // it has posted its reply: only the exit is left
        if (!job->dropped && job->callback) job->callback(reply);
    }
}

int HttpClient::pending() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (auto& [id, job] : jobs_) n += !job->dropped;
    return n;
}

bool HttpClient::wait_finished(double timeout_seconds) const {
    std::unique_lock lock(mutex_);
    // A job counts as finished once its reply is posted, and cancelled jobs are waited for too.
    // With no jobs left in the map the wait returns true at once.
    return finished_cv_.wait_for(lock, std::chrono::duration<double>(timeout_seconds), [&] {
        for (auto& [id, job] : jobs_)
            if (!job->exited) return false;
        return true;
    });
}

}  // namespace eng
