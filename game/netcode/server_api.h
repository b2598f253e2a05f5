#pragma once
// The game server's client: logs in with the player's open id, keeps the token in memory
// and sends the account's calls (mailbox claims, withdrawals from server-side storage).
// A call waits for its reply (TIMEOUT). Every failure comes back as a reply with `ok`
// false and an `error` code; `err_text` turns codes into the player's texts.
// One node named "ServerAPI" under the tree's root; `server_api` finds it.

#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/var.h"

namespace eng {
class SceneTree;
}

namespace game {

class ServerAPI : public eng::Node {
public:
    static constexpr std::string_view NODE_NAME = "ServerAPI";
    static constexpr double TIMEOUT = 10.0;
    /// The installation's own id while nobody is logged in on the store platform.
    static constexpr std::string_view LOCAL_ID_PATH = "user://server_local_id";
    static constexpr std::string_view DEFAULT_BASE_URL = "http://127.0.0.1:8787";

    ServerAPI();

    std::string base_url{DEFAULT_BASE_URL};

    /// One request as it stands: POST when `method` is "POST", else GET (without a body).
    /// The reply object with `_http` set, or {ok false, error "network_error" / "bad_response"}.
    eng::Dict request(std::string_view method, std::string_view path, const eng::Dict& body = {},
                      std::string_view key = {});
    /// Logs in first when no token is held; a rejected token makes one fresh log-in and one repeat.
    eng::Dict authed_request(std::string_view method, std::string_view path, const eng::Dict& body = {},
                             std::string_view key = {});
    bool ensure_login(bool force = false);

    eng::Dict claim_mail(std::string_view mail_id, std::string_view key = {});
    eng::Dict withdraw(std::string_view item_uid);

    /// The store platform's user id while logged in there, else the local id.
    std::string open_id();
    bool has_token() const { return !_token.empty(); }
    bool is_online() const { return _online; }

    /// The player's text of an error code; empty for an empty code, an unknown code as it is.
    static std::string err_text(std::string_view code);
    /// "network_error" for an empty reply, empty for an ok one, else its error.
    static std::string err_of(const eng::Dict& reply);

private:
    std::string _local_id;
    std::string _token;
    bool _online = false;

    void _load_local_id();
    std::string _nickname() const;
};

/// The client registered under the tree's root, or null.
ServerAPI* server_api(const eng::SceneTree* tree);

}  // namespace game
