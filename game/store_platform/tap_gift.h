#pragma once
// The store platform's gift-code service, as the redeem screen asks it: a code and the
// player's id in, a status out. "ok" comes with `prizes`, a list of {name, number}; any
// other status ("not_found", "error", "network") with a `message`. This machine has no
// platform service, so the one client here is a scriptable stand-in; the Android build's
// bridge implements the same interface. One node named "TapGift" under the tree's root.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/var.h"

namespace eng {
class SceneTree;
}

namespace game {

class TapGift : public eng::Node {
public:
    static constexpr std::string_view NODE_NAME = "TapGift";
    TapGift() : eng::Node(std::string(NODE_NAME)) {}

    /// {status, prizes} or {status, message}.
    virtual eng::Dict redeem(std::string_view code, std::string_view player_id) = 0;
};

/// Answers from a table of codes; a code it does not hold is "not_found".
class FakeTapGift : public TapGift {
public:
    struct Call {
        std::string code, player_id;
    };
    /// The code's prizes: {name, number} maps.
    void script_prizes(std::string code, eng::Array prizes);
    /// Another answer for the code ("error", "network", ...).
    void script_status(std::string code, std::string status, std::string message);

    eng::Dict redeem(std::string_view code, std::string_view player_id) override;
    const std::vector<Call>& calls() const { return _calls; }

private:
    std::map<std::string, eng::Dict, std::less<>> _answers;
    std::vector<Call> _calls;
};

/// The client registered under the tree's root, or null.
TapGift* tap_gift(const eng::SceneTree* tree);

}  // namespace game
