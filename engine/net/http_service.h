#pragma once
// HTTP for the scene tree: requests belong to a node, replies arrive in the tree's
// frame step on the main thread (by callback or by `co_await`), and a request whose
// owner node is freed is cancelled without a reply. A GET repeated from kept storage
// (RepeatGet) is moved on by the same frame step.

#include <vector>

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/core/task.h"
#include "engine/net/http_client.h"

namespace eng {

class RepeatGet;

class HttpService : public TreeService {
public:
    explicit HttpService(SceneTree& tree);
    ~HttpService() override;  ///< kept GETs under way are dropped, without replies

    /// Sends a request owned by `owner` (null: owned by nobody, never cancelled by a free).
    HttpClient::RequestId request(const Node* owner, HttpRequest request, HttpClient::Callback on_reply);
    /// The same, as a value to `co_await` from a task of the owner.
    Future<HttpReply> fetch(const Node* owner, HttpRequest request);
    void cancel(HttpClient::RequestId id) { client_.cancel(id); }
    /// Starts a kept GET for `owner` (null: nobody); its `on_reply` runs in a later frame
    /// step, and never once the owner is freed or queued for freeing. False when it is
    /// unaimed or already under way.
    bool start(RepeatGet& get, const Node* owner);
    /// Ends a kept GET under way without a reply.
    void drop(RepeatGet& get);
    int pending() const { return client_.pending() + int(repeats_.size()); }

    void frame_step(double delta) override;
    HttpClient& client() { return client_; }

private:
    friend class RepeatGet;
    void forget(RepeatGet& get);
    void step_repeats();

    HttpClient client_;
    std::unordered_map<HttpClient::RequestId, NodeId> owners_;
    std::vector<RepeatGet*> repeats_;  // kept GETs under way
};

}  // namespace eng
