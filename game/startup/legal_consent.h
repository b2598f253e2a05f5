#pragma once
// The consent file: the player agreed to the user agreement and the privacy policy.
// A JSON object {"agreed": true, "version": <the legal bundle's version then>} in the
// user data folder. The stored version is never compared with the current bundle:
// a new bundle version does not ask again.

#include <string>
#include <string_view>

namespace game::legal_consent {

constexpr std::string_view CONSENT_PATH = "user://legal_consent.json";

/// The file holds an object whose `agreed` is true; false when missing, unreadable or not an object.
bool _consent_agreed();
/// Writes the agreement whole (temporary file, then rename); false when it could not be written.
bool write_consent(std::string_view version);
/// Removes the file (the settings screen's revoke); true when nothing is left.
bool revoke();

}  // namespace game::legal_consent
