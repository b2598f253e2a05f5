/*
 * Reads the platform's settings from one JSON file on first use and serves them by key from a map
 * shared by the whole process. Each getter goes through setting(), which loads the file if needed
 * and turns a missing key into empty text. The board lookups first translate a board key into its
 * setting key.
 */
#include "game/store_platform/taptap_config.h"

#include <map>

#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "game/base/data_loader.h"

namespace game::taptap_config {

namespace {

bool loaded = false;
std::map<std::string, std::string, std::less<>> values;

struct BoardInfo {
    std::string_view key;
    std::string_view id_setting;
    std::string_view name;
};
constexpr std::array<BoardInfo, 4> BOARD_INFO = {{
    {"dungeon", "leaderboard_dungeon_id", "无限地牢·最高层数"},
    {"level", "leaderboard_level_id", "玩家等级"},
    {"pet_score", "leaderboard_pet_score_id", "宠物评分"},
    {"enhance", "leaderboard_enhance_id", "单装备最高强化次数"},
}};

void ensure_loaded() {
    if (loaded) return;
    // Set before reading, so a missing or malformed file is not tried again until reset().
    loaded = true;
    const std::string path(PLATFORM_CONFIG_PATH);
    if (!eng::files::exists(eng::paths::resolve(path))) return;
    eng::Var config = DataLoader::load_json(path);
    if (!config.is_dict()) return;
    // Members that are not text are skipped: an id written as a number reads back as empty.
    for (const auto& [key, value] : config.as_dict())
        if (value.is_text()) values.emplace(key.as_text(), value.as_text());
}

std::string setting(std::string_view key) {
    ensure_loaded();
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

}  // namespace

std::string CLIENT_ID() { return setting("client_id"); }
std::string FORUM_URL() { return setting("forum_url"); }
std::string GROUP_URL() { return setting("group_url"); }
std::string CLIENT_TOKEN() { return setting("client_token"); }
std::string AD_MEDIA_ID() { return setting("ad_media_id"); }
std::string AD_MEDIA_KEY() { return setting("ad_media_key"); }
std::string AD_CLEAR_CD_SPACE_ID() { return setting("ad_clear_cd_space_id"); }
std::string AD_UNLOCK_SLOT_SPACE_ID() { return setting("ad_unlock_slot_space_id"); }

// Works in two steps: "level" gives the setting key "leaderboard_level_id", whose value is the id.
std::string leaderboard_id_of(std::string_view board) {
    for (const auto& info : BOARD_INFO)
        if (info.key == board) return setting(info.id_setting);
    return {};
}

std::array<std::string_view, 4> leaderboard_boards() { return BOARDS; }

std::string leaderboard_name_of(std::string_view board) {
    for (const auto& info : BOARD_INFO)
        if (info.key == board) return std::string(info.name);
    return std::string(board);
}

bool leaderboard_configured(std::string_view board) { return !leaderboard_id_of(board).empty(); }

// The unlock-slot space id is not part of the test, so this can be true while that id is empty.
bool ad_configured() {
    return AD_ENABLED && !AD_MEDIA_ID().empty() && !AD_MEDIA_NAME.empty() && !AD_MEDIA_KEY().empty() &&
           !AD_CLEAR_CD_SPACE_ID().empty();
}

bool is_configured() { return !CLIENT_ID().empty() && !CLIENT_TOKEN().empty(); }

void set_setting(std::string_view key, std::string value) {
    // Loading first lets the replacement override the file's value.
    ensure_loaded();
    values.insert_or_assign(std::string(key), std::move(value));
}

void reset() {
    loaded = false;
    values.clear();
}

}  // namespace game::taptap_config
