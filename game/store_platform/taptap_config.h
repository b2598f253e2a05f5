#pragma once
// The game's fixed settings for the store platform: its identity there, the ad
// network's identifiers and the leaderboards.
//
// The identifiers and keys are settings of the build, not literals in the code:
// they are read once from the data file PLATFORM_CONFIG_PATH (plain or scrambled,
// through the data loader), an object whose members are the keys below; every
// missing key is empty. The repository ships no such file, so a build made from it
// has ads and leaderboards switched off until the release team supplies one:
//   {"client_id": "...", "client_token": "...", "ad_media_id": "...",
//    "ad_media_key": "...", "ad_clear_cd_space_id": "...", "ad_unlock_slot_space_id": "...",
//    "leaderboard_dungeon_id": "...", "leaderboard_level_id": "...",
//    "leaderboard_pet_score_id": "...", "leaderboard_enhance_id": "..."}

#include <array>
#include <string>
#include <string_view>

namespace game::taptap_config {

constexpr std::string_view PLATFORM_CONFIG_PATH = "data/taptap_config.json";

constexpr std::string_view PACKAGE_NAME = "com.lvsongshu.yexunshouzha";
/// Upper-cased to "CN" at initialisation.
constexpr std::string_view REGION = "cn";
constexpr bool USE_BUILTIN_ACCOUNT = true;
constexpr bool AD_ENABLED = true;
constexpr std::string_view AD_MEDIA_NAME = "夜巡手札";

/// Board keys in their fixed order (the order of the leaderboard dialog's buttons).
constexpr std::array<std::string_view, 4> BOARDS = {"dungeon", "level", "pet_score", "enhance"};

// Settings of the build (empty when not configured).
std::string CLIENT_ID();
std::string CLIENT_TOKEN();
std::string AD_MEDIA_ID();
/// The ad network's media key: a secret of the build, never written to the log.
std::string AD_MEDIA_KEY();
std::string AD_CLEAR_CD_SPACE_ID();
std::string AD_UNLOCK_SLOT_SPACE_ID();
/// The game's discussion page on the platform and the players' chat-group invitation (the update notice's links).
std::string FORUM_URL();
std::string GROUP_URL();

/// The board's id on the platform; empty for an unknown key or an unconfigured board.
std::string leaderboard_id_of(std::string_view board);
std::array<std::string_view, 4> leaderboard_boards();
/// The board's display name; any other key comes back unchanged.
std::string leaderboard_name_of(std::string_view board);
/// The board has a non-empty id.
bool leaderboard_configured(std::string_view board = "dungeon");
/// Ads enabled and the media id, name, key and the revive-cooldown space id all set.
bool ad_configured();
/// Client id and token both set.
bool is_configured();

/// Replaces one setting for the rest of the run (tests); the file is not read again.
void set_setting(std::string_view key, std::string value);
/// Forgets the settings: the next read takes the file again (tests).
void reset();

}  // namespace game::taptap_config
