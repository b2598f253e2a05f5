#include "engine/net/http_client.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace eng {

namespace {

using steady = std::chrono::steady_clock;

struct Url {
    std::string origin;  // scheme://host:port
    std::string target;  // /path?query
    bool https = false;
};

bool has_control_chars(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

bool parse_url(std::string_view url, Url& out) {
    if (has_control_chars(url) || url.find(' ') != std::string_view::npos) return false;
    std::string_view rest;
    if (url.starts_with("http://")) {
        rest = url.substr(7);
    } else if (url.starts_with("https://")) {
        rest = url.substr(8);
        out.https = true;
    } else {
        return false;
    }
    size_t slash = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, slash);
    // Credentials in the URL would travel to whoever the host turns out to be: refused.
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
    out.origin = std::string(out.https ? "https://" : "http://") + std::string(authority);
    std::string target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    if (size_t hash = target.find('#'); hash != std::string::npos) target.resize(hash);
    if (target.empty() || target[0] != '/') target.insert(target.begin(), '/');
    out.target = std::move(target);
    return true;
}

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
        case HttpError::Cancelled: return "cancelled";
    }
    return "?";
}

std::string HttpReply::header(std::string_view name) const {
    auto same = [&](const std::string& k) {
        return k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
                   return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
               });
    };
    for (auto& [k, v] : headers)
        if (same(k)) return v;
    return {};
}

void HttpCancel::cancel() {
    flag_ = true;
    std::lock_guard lock(mutex_);
    if (stop_) stop_();
}

HttpReply http_exchange(const HttpRequest& request, HttpCancel* cancel) {
    Url url;
    if (!parse_url(request.url, url)) return failure(HttpError::InvalidRequest, "not an http(s) URL");
    for (auto& [k, v] : request.headers)
        if (k.empty() || has_control_chars(k) || has_control_chars(v) || k.find(':') != std::string::npos)
            return failure(HttpError::InvalidRequest, "header with a line break or no name");
    if (has_control_chars(request.content_type)) return failure(HttpError::InvalidRequest, "bad content type");
    if (cancel && cancel->cancelled()) return failure(HttpError::Cancelled, "cancelled");

    httplib::Client client(url.origin);
    if (!client.is_valid()) return failure(HttpError::InvalidRequest, "cannot reach " + url.origin);
    double limit = std::clamp(std::isfinite(request.timeout_seconds) ? request.timeout_seconds : 10.0, 0.01, 3600.0);
    auto seconds = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(limit));
    client.set_connection_timeout(seconds);
    client.set_read_timeout(seconds);
    client.set_write_timeout(seconds);
    client.set_keep_alive(false);
    client.set_follow_location(false);
    if (url.https) {
        client.enable_server_certificate_verification(true);
        if (!request.ca_cert_path.empty()) client.set_ca_cert_path(request.ca_cert_path);
    }

    if (cancel) {
        std::lock_guard lock(cancel->mutex_);
        if (cancel->cancelled()) return failure(HttpError::Cancelled, "cancelled");
        cancel->stop_ = [&client] { client.stop(); };
    }
    struct Unhook {
        HttpCancel* c;
        ~Unhook() {
            if (!c) return;
            std::lock_guard lock(c->mutex_);
            c->stop_ = nullptr;
        }
    } unhook{cancel};

    const auto deadline = steady::now() + seconds;
    bool too_large = false;
    bool late = false;
    HttpReply reply;

    httplib::Request req;
    req.method = request.method == HttpMethod::Post ? "POST" : "GET";
    req.path = url.target;
    for (auto& [k, v] : request.headers) req.headers.emplace(k, v);
    if (request.method == HttpMethod::Post) {
        req.body = request.body;
        if (!req.has_header("Content-Type")) req.headers.emplace("Content-Type", request.content_type);
    }
    auto keep_going = [&] {
        if (cancel && cancel->cancelled()) return false;
        if (steady::now() > deadline) return late = true, false;
        return true;
    };
    req.response_handler = [&](const httplib::Response& r) {
        reply.status = r.status;
        for (auto& [k, v] : r.headers) reply.headers.emplace_back(k, v);
        return keep_going();
    };
    req.content_receiver = [&](const char* data, size_t len, uint64_t, uint64_t) {
        if (reply.body.size() + len > request.max_body_bytes) return too_large = true, false;
        reply.body.append(data, len);
        return keep_going();
    };
    req.progress = [&](uint64_t, uint64_t) { return keep_going(); };

    auto started = steady::now();
    httplib::Result result = client.send(req);
    if (result) return reply;

    httplib::Error err = result.error();
    bool out_of_time = late || steady::now() - started >= seconds * 0.95;
    if (cancel && cancel->cancelled()) return failure(HttpError::Cancelled, "cancelled");
    if (too_large) return failure(HttpError::BodyTooLarge, "reply body over the limit");
    switch (err) {
        case httplib::Error::Connection:
            return failure(out_of_time ? HttpError::Timeout : HttpError::ConnectionFailed,
                           "cannot connect to " + url.origin);
        case httplib::Error::ConnectionTimeout: return failure(HttpError::Timeout, "connection timed out");
        case httplib::Error::SSLConnection:
        case httplib::Error::SSLLoadingCerts:
        case httplib::Error::SSLServerVerification: return failure(HttpError::Tls, httplib::to_string(err));
        default:
            if (out_of_time) return failure(HttpError::Timeout, "no reply within the time limit");
            return failure(HttpError::Transport, httplib::to_string(err));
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
    std::lock_guard lock(mutex_);
    RequestId id = next_id_++;
    jobs_[id] = job;
    Job* raw = job.get();
    job->thread = std::thread([this, id, raw, request = std::move(request)] {
        HttpReply reply = http_exchange(request, &raw->cancel);
        std::lock_guard lock(mutex_);
        finished_.emplace_back(id, std::move(reply));
        raw->exited = true;
        finished_cv_.notify_all();
    });
    return id;
}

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
    return finished_cv_.wait_for(lock, std::chrono::duration<double>(timeout_seconds), [&] {
        for (auto& [id, job] : jobs_)
            if (!job->exited) return false;
        return true;
    });
}

}  // namespace eng
