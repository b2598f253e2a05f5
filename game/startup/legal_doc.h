#pragma once
// `LegalDoc`: the game's legal bundle (user agreement, privacy policy, age-rating
// texts, operator details and a version), loaded from the shipped data file when
// the node is made and optionally replaced from a web endpoint. Registered under
// the scene root for the whole run; readers look it up by name and cope with its
// absence.
//
// The endpoint and the privacy page's address are settings of the build, read from
// the optional data file LEGAL_CONFIG_PATH ({"policy_url": ..., "privacy_policy_url": ...});
// both are empty without it, which switches the refresh off and the link away.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/core/var.h"

namespace game {

class LegalDoc : public eng::Node {
public:
    /// The node's name under the scene root.
    static constexpr std::string_view NODE_NAME = "LegalDoc";
    static constexpr std::string_view SHIPPED_BUNDLE_PATH = "data/policies.json";
    static constexpr std::string_view LEGAL_CONFIG_PATH = "data/legal_config.json";
    static constexpr double REFRESH_TIMEOUT_SEC = 4.0;

    /// Loads the shipped bundle and the settings.
    LegalDoc();
    ~LegalDoc() override;
    const char* kind() const override { return "LegalDoc"; }

    /// `version` of the bundle, or "1.0.0".
    std::string version() const;
    std::string user_agreement() const;
    std::string privacy_policy() const;
    /// `age_rating` of the bundle, or "12+".
    std::string age_rating() const;
    std::string age_rating_desc() const;
    std::string operator_name() const;
    std::string copyright_owner() const;
    /// The page of the latest privacy policy (a setting).
    const std::string& privacy_policy_url() const { return PRIVACY_POLICY_URL; }

    /// Starts one refresh request to POLICY_URL unless one is in flight.
    /// @note Only an https:// endpoint is asked; the answer replaces the bundle only
    ///       when its version is higher than the current one.
    void refresh_from_server();
    bool refresh_in_flight() const { return _http != 0; }
    /// Judges a finished refresh (status 0 when the request failed); true when the bundle was replaced.
    bool apply_refresh_answer(int status, std::string_view body);

    /// The bundle was replaced by a newer one from the endpoint.
    eng::Signal<> legal_updated;

    /// Endpoint of the optional refresh; must be https://.
    std::string POLICY_URL;
    /// Page of the latest privacy policy.
    std::string PRIVACY_POLICY_URL;
    /// A PEM file of certificates the endpoint is checked against; empty: the system's trusted roots.
    std::string POLICY_CA_CERT;

    const eng::Dict& bundle() const { return _bundle; }

private:
    std::string text_of(const char* key, std::string_view fallback) const;

    eng::Dict _bundle;
    uint64_t _http = 0;  ///< the refresh request in flight, 0 when none
};

/// The node under the tree's root, or null.
LegalDoc* legal_doc(const eng::SceneTree* tree);

}  // namespace game
