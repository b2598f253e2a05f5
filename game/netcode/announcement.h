#pragma once
// The update notice: the notes of each version shipped with the game (newest first), the
// body and link settings its panel shows, the memory of which game version the player has
// seen, and the decision, when play begins, whether the notice opens by itself in the
// first scene: once after every change of version, never on a fresh install.
// (The notice panel itself belongs to the player's screens.)

#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace game::announcement {

constexpr std::string_view FORUM_LINK_TEXT = "进入论坛";
constexpr std::string_view LINK_TEXT = "点击加入【夜巡手札游戏交流群】";
/// The body of an entry without lines.
constexpr std::string_view EMPTY_BODY = "本次更新主要为稳定性与体验优化，详细内容请留意后续公告。";

/// The version notes, newest first: [{version, date, title, lines}].
eng::Array entries();
/// The version the game is built as ("0.0.0" when none is configured).
std::string app_version();
/// The first entry of that version; else the newest; an empty entry for an empty table.
eng::Dict entry_for(std::string_view version);
eng::Dict current_entry();
/// The current entry's version, else the application version.
std::string version();
/// The current entry's date, else empty.
std::string date();
/// The current entry's title, else "更新公告".
std::string title();
/// "• " and each line of the current entry with a line end; EMPTY_BODY for an entry without lines.
std::string body_bbcode();
std::string forum_link_text();
/// The store platform's discussion page (a build setting, empty by default).
std::string forum_link_url();
std::string link_text();
/// The players' chat-group invitation (a build setting, empty by default).
std::string link_url();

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
