#pragma once
// The store platform's gift-code service: one signed HTTPS request per code, a reply
// checked for freshness and for its signature, and the outcome as a GiftReply:
// {status "ok", prizes [{name, number}…]} or {status "not_found" / "error" / "network", msg}.
// `redeem` is asynchronous: the caller's task awaits it while the game runs on. The node
// keeps no state between calls and delivers nothing itself. One node named "TapGift"
// under the tree's root; `tap_gift` finds it.
//
// The reply's signature is keyed by the public client id, so it proves no more than the
// verified certificate of the https:// host does; it is checked as the service defines it.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "engine/core/var.h"

namespace eng {
class SceneTree;
}

namespace game {

namespace taptap_gift {

constexpr std::string_view API_PATH = "/api/v1.0/cdk/game/submit-simple";
/// The built-in host: the local stand-in of tools/game-server (--gift-port 8789).
constexpr std::string_view DEFAULT_HOST = "https://127.0.0.1:8789";
constexpr double TIMEOUT = 10.0;
constexpr int64_t TS_WINDOW = 300;
constexpr int NONCE_LEN = 5;
constexpr std::string_view NONCE_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

/// Whether this build names its client at the service: without one no code can be redeemed
/// there, and the redeem chain passes a code on as it does where there is no service.
bool configured();
/// The service's error code as the player's text; empty for a code the table lacks.
std::string err_text(int64_t code);
/// Empty when the call may go ahead, else a GiftReply with status "error".
eng::Dict _validate_params(std::string_view code, std::string_view character_id);
/// The GiftReply for a parsed reply, given the local Unix time in whole seconds.
eng::Dict _interpret(const eng::Dict& reply, int64_t local_time);
/// 40 lowercase hexadecimal digits of the SHA-1 of the text's bytes.
std::string _sha1_hex(std::string_view text);
/// A fresh nonce of NONCE_LEN characters from NONCE_CHARS, drawn from the secure source
/// (never the seedable game-wide generator, which a `--seed` run repeats).
std::string _rand_nonce();
/// The request signature: the timestamp's digits, the nonce, the client id.
std::string request_sign(int64_t timestamp, std::string_view nonce, std::string_view client_id);

}  // namespace taptap_gift

class TapGift : public eng::Node {
public:
    static constexpr std::string_view NODE_NAME = "TapGift";
    TapGift() : eng::Node(std::string(NODE_NAME)) {}

    /// The service's host, "https://host[:port]"; plain http:// only on the loopback address.
    std::string host{taptap_gift::DEFAULT_HOST};
    /// A PEM file of trusted certificates for the host; empty: the system's roots.
    std::string ca_cert_path;

    /// Redeems a store gift code for the character id (the game server client's open id).
    eng::Future<eng::Dict> redeem(std::string_view code, std::string_view character_id);

private:
    eng::Task _redeem_task(eng::Promise<eng::Dict> out, std::string code, std::string character_id);
};

/// The client registered under the tree's root, or null.
TapGift* tap_gift(const eng::SceneTree* tree);

}  // namespace game
