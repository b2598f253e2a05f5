#pragma once
// The update notice's memory of which game version the player has seen, and the
// decision, when play begins, whether the notice opens by itself in the first
// scene: once after every change of version, never on a fresh install.
// (The notice panel itself belongs to the player's screens.)

#include <string>
#include <string_view>

namespace game::announcement {

/// The seen file: {"version": <the version last recorded>}, written whole.
constexpr std::string_view SEEN_PATH = "user://announcement_seen.json";
/// Whether a first install opens the notice too.
constexpr bool SHOW_ON_FRESH_INSTALL = false;

/// The recorded version; empty when the file is missing, unreadable or not an object.
std::string seen_version();
/// Records a version (empty: the application version); logs and does nothing more when it cannot be written.
void mark_seen(std::string_view version = {});
/// Whether the notice would open by itself now (no side effect).
bool should_auto_show();
/// Decides at the start of play and records the application version; arms or clears the request.
void prepare_auto_show();
/// True once after `prepare_auto_show` armed the request; clears it.
bool consume_pending();
/// Forgets the request (tests).
void reset();

}  // namespace game::announcement
