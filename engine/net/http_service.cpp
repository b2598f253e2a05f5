#include "engine/net/http_service.h"

#include <algorithm>

#include "engine/net/repeat_get.h"

namespace eng {

HttpService::HttpService(SceneTree&) { repeats_.reserve(4); }

HttpService::~HttpService() {
    for (RepeatGet* get : repeats_) {
        get->service_ = nullptr;
        get->drop();
    }
}

bool HttpService::start(RepeatGet& get, const Node* owner) {
    if (!get.begin()) return false;
    get.service_ = this;
    get.owner_ = owner ? owner->id() : 0;
    repeats_.push_back(&get);
    return true;
}

void HttpService::drop(RepeatGet& get) {
    if (get.service_ != this) return;
    forget(get);
    get.drop();
}

void HttpService::forget(RepeatGet& get) {
    std::erase(repeats_, &get);
    get.service_ = nullptr;
}

void HttpService::step_repeats() {
    for (size_t i = 0; i < repeats_.size();) {
        RepeatGet& get = *repeats_[i];
        const Node* owner = get.owner_ ? node_from_id(get.owner_) : nullptr;
        if (get.owner_ && (owner == nullptr || owner->is_queued_for_deletion())) {
            drop(get);
            continue;
        }
        get.handing_ = get.advance();
        ++i;
    }
    // Handed over one at a time: a handler may start, drop or free any of them (one it
    // starts again is handed over in a later step).
    for (;;) {
        const auto done = std::find_if(repeats_.begin(), repeats_.end(), [](const RepeatGet* g) { return g->handing_; });
        if (done == repeats_.end()) break;
        RepeatGet& get = **done;
        forget(get);
        get.handing_ = false;
        get.stage_ = RepeatGet::Stage::Idle;  // its outcome stays to be read
        if (get.on_reply) get.on_reply(get);
    }
}

HttpClient::RequestId HttpService::request(const Node* owner, HttpRequest request, HttpClient::Callback on_reply) {
    auto shared = std::make_shared<HttpClient::RequestId>(0);
    auto id = client_.send(std::move(request), [this, shared, cb = std::move(on_reply)](const HttpReply& reply) {
        owners_.erase(*shared);
        if (cb) cb(reply);
    });
    *shared = id;
    if (owner) owners_[id] = owner->id();
    return id;
}

Future<HttpReply> HttpService::fetch(const Node* owner, HttpRequest request) {
    Promise<HttpReply> promise;
    this->request(owner, std::move(request), [promise](const HttpReply& reply) mutable { promise.resolve(reply); });
    return promise.future();
}

void HttpService::frame_step(double) {
    // An owner already queued for freeing gets no reply either: it may be gone by the
    // time its handler would look at it, and a fast reply must not win that race.
    for (auto it = owners_.begin(); it != owners_.end();) {
        const Node* owner = node_from_id(it->second);
        if (owner == nullptr || owner->is_queued_for_deletion()) {
            client_.cancel(it->first);
            it = owners_.erase(it);
        } else {
            ++it;
        }
    }
    client_.poll();
    if (!repeats_.empty()) step_repeats();
}

}  // namespace eng
