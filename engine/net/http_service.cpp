#include "engine/net/http_service.h"

namespace eng {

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
}

}  // namespace eng
