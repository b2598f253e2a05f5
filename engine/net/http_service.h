#pragma once
// HTTP for the scene tree: requests belong to a node, replies arrive in the tree's
// frame step on the main thread (by callback or by `co_await`), and a request whose
// owner node is freed is cancelled without a reply.

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/core/task.h"
#include "engine/net/http_client.h"

namespace eng {

class HttpService : public TreeService {
public:
    explicit HttpService(SceneTree& tree) {}

    /// Sends a request owned by `owner` (null: owned by nobody, never cancelled by a free).
    HttpClient::RequestId request(const Node* owner, HttpRequest request, HttpClient::Callback on_reply);
    /// The same, as a value to `co_await` from a task of the owner.
    Future<HttpReply> fetch(const Node* owner, HttpRequest request);
    void cancel(HttpClient::RequestId id) { client_.cancel(id); }
    int pending() const { return client_.pending(); }

    void frame_step(double delta) override;
    HttpClient& client() { return client_; }

private:
    HttpClient client_;
    std::unordered_map<HttpClient::RequestId, NodeId> owners_;
};

}  // namespace eng
