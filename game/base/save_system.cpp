#include "game/base/save_system.h"

#include <cerrno>
#include <filesystem>

#include <sys/stat.h>

#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/format.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "game/base/cloud_buffer.h"
#include "game/base/game_state.h"
#include "game/base/launch_options.h"
#include "game/base/notice_target.h"
#include "game/base/player_record_source.h"
#include "game/base/save_sections.h"
#include "game/base/scene_cell_source.h"

#ifndef GAME_VERSION
#define GAME_VERSION ""
#endif

namespace game::save_system {

namespace {

int64_t g_save_write_count = 0;
std::string g_last_load_error;
std::string g_last_load_save_version;
std::string g_last_load_detail;
std::string g_alternative_path;
bool g_unread_save_held = false;
// The failed saves since the last one that reached the disk, and when the player was last told.
int64_t g_failed_in_a_row = 0;
int64_t g_failure_told_at_msec = 0;

/// A run marked headless writes and reads no save unless it was given a file of its own.
bool headless_guard() { return alternative_save_path().empty() && launch_options::is_script_run(); }

/// The player hears of the first failed save of a streak, again while it lasts only every
/// few minutes (saves come at every portal and purchase), and once when one lands again.
void tell_player_of_save(eng::Node* player, bool written) {
    auto* notice = dynamic_cast<NoticeTarget*>(player);
    if (written) {
        if (g_failed_in_a_row > 0 && notice) notice->show_notice(SAVE_RECOVERED_NOTICE, "info");
        g_failed_in_a_row = 0;
        return;
    }
    const int64_t now = eng::clock::ticks_msec();
    const bool first = g_failed_in_a_row++ == 0;
    if (!first && now - g_failure_told_at_msec < SAVE_FAILURE_RETELL_MSEC) return;
    g_failure_told_at_msec = now;
    if (notice) notice->show_notice(SAVE_FAILED_NOTICE, "warn");
}

/// Why the save file could not be read, in the player's words: its kind or the system's reason.
std::string unreadable_reason(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return "存档位置是一个文件夹，而不是文件";
        if (!S_ISREG(st.st_mode)) return "存档位置不是普通文件";
    }
    const int err = errno;
    if (err == EACCES || err == EPERM) return "没有读取存档文件的权限";
    return "系统无法读取该文件";
}

/// The file-system path of the save in force.
std::string os_save_path() {
    std::string path = save_path();
    if (path.starts_with("user://") || path.starts_with("res://")) return eng::paths::resolve(path);
    return path;
}

/// The digits of a version component, without leading zeros ("" for none). Compared
/// as text, so a component of any length from a save cannot overflow a number.
std::string component_digits(std::string_view component) {
    std::string digits;
    for (char c : component)
        if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits.push_back(c);
    return digits;
}

std::vector<std::string_view> split_at_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

}  // namespace

bool save(eng::Node* scene, eng::Node* player, std::string_view cell, std::optional<glm::vec3> pos_override) {
    auto* body = dynamic_cast<PlayerRecordSource*>(player);
    if (!scene || !body) {
        // A record without the player's part would overwrite a good save with a useless one.
        eng::log::warning("存档中止：scene 或 player 为空");
        return false;
    }
    if (headless_guard()) return false;
    if (g_unread_save_held) return false;

    std::string own_cell;
    if (auto* source = dynamic_cast<const SceneCellSource*>(scene); source && cell.empty()) cell = own_cell = source->save_cell();
    const SaveTarget target = redirect_save_target(scene->scene_file_path, cell, pos_override);

    eng::Dict record;
    record.set("version", VERSION);
    record.set("app_version", app_version());
    record.set("saved_at", eng::clock::unix_time());
    record.set("character_id", body->character_id());
    record.set("scene", target.scene);
    record.set("cell", target.cell);
    // The shared nodes belong to the running game, not to the scene: a scene already
    // taken out of its tree still saves the running tree's town, never an empty stand-in.
    save_sections::SaveContext context;
    context.scene = scene;
    context.tree = scene->is_inside_tree() ? scene->tree() : eng::SceneTree::current();
    context.player = body;
    context.player_position = target.position;
    // Every module's part, in the table's order; what they gather stays in the run
    // state even when the write below fails.
    save_sections::write_all(record, context);
    if (!record.has("player")) {
        eng::log::warning("存档中止：存档表中没有玩家记录");
        return false;
    }

    const std::string path = os_save_path();
    const std::string text = eng::json::print(record, {.indent = "\t", .sort_keys = true});
    if (std::string why; !eng::files::write_atomic(path, text, &why)) {
        eng::log::error("[SaveSystem] " + why);
        eng::log::error("存档失败：无法打开 " + path);
        // The old file stays as it was; the next scene still gets what was collected,
        // so a full disk costs the file, not the player's progress in this run. The
        // player is told: what is played from here on is not on disk until a save lands.
        game_state::set_transition_save(record);
        tell_player_of_save(player, false);
        return false;
    }
    ++g_save_write_count;
    tell_player_of_save(player, true);

    game_state::set_transition_save(record);
    if (cloud_buffer::is_android()) cloud_buffer::set_memory_save(record);
    eng::log::print("[SaveSystem] 已存档 -> " + path);
    return true;
}

eng::Dict load_raw() {
    g_last_load_error.clear();
    g_last_load_save_version.clear();
    g_last_load_detail.clear();

    eng::Dict record;
    if (cloud_buffer::is_android()) {
        // The cloud buffer is the save there; the file is only its upload copy.
        record = cloud_buffer::get_memory_save();
    } else {
        if (headless_guard()) return eng::Dict();

        const std::string path = os_save_path();
        if (!eng::files::exists(path)) return eng::Dict();
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        if (!ec && size > uint64_t(MAX_SAVE_FILE_BYTES)) {
            // Read whole it could stall the start for minutes; no save the game writes is near it.
            eng::log::error("存档过大（超过 64 MiB），拒绝读取：" + path);
            g_last_load_error = "too_large";
            return eng::Dict();
        }
        std::string why;
        const std::optional<std::string> bytes = eng::files::read_file(path, &why);
        if (!bytes) {
            // A save the game cannot open (a folder, a FIFO, no rights) is refused like a
            // damaged one: the title says why instead of offering a continue that does nothing.
            eng::log::error("[SaveSystem] " + why);
            g_last_load_error = "unreadable";
            g_last_load_detail = unreadable_reason(path);
            return eng::Dict();
        }

        const eng::Var parsed = eng::json::parse_or_null(*bytes);
        if (!parsed.is_dict()) {
            eng::log::error("存档损坏：无法解析 " + path);
            g_last_load_error = "corrupt";
            return eng::Dict();
        }
        record = parsed.as_dict();

        // A save from the future means a clock that was set back to replay timed rewards.
        const eng::Var* saved_at = record.find("saved_at");
        if (saved_at && !saved_at->is_null() && saved_at->as_real() > eng::clock::unix_time() + SAVE_TIME_TOLERANCE) {
            eng::log::error(eng::format("存档时间戳异常（写档时刻 %d 晚于本地时间），拒绝读取，视为损坏存档",
                                        saved_at->as_int()));
            g_last_load_error = "timestamp";
            return eng::Dict();
        }
    }

    const std::string save_version = eng::text(record, "app_version");
    if (save_version.empty()) return record;
    const std::string current = app_version();
    if (version_cmp(save_version, current) == 1) {
        eng::log::error(eng::format("存档来自更高版本 %s（当前 %s），拒绝读取，请升级游戏", save_version, current));
        g_last_load_error = "version";
        g_last_load_save_version = save_version;
        return eng::Dict();
    }
    return record;
}

std::string refusal_of(const eng::Dict& record) {
    const eng::Var* saved_at = record.find("saved_at");
    if (saved_at && !saved_at->is_null() && saved_at->as_real() > eng::clock::unix_time() + SAVE_TIME_TOLERANCE)
        return "timestamp";
    const std::string save_version = eng::text(record, "app_version");
    if (!save_version.empty() && version_cmp(save_version, app_version()) == 1) return "version";
    return {};
}

std::string file_path() { return os_save_path(); }

LoadedSave load() {
    LoadedSave read;
    read.record = load_raw();
    read.error = g_last_load_error;
    read.save_version = g_last_load_save_version;
    read.detail = g_last_load_detail;
    return read;
}

bool has_save() {
    if (cloud_buffer::is_android()) return cloud_buffer::has_memory_save();
    return eng::files::exists(os_save_path());
}

void delete_save() {
    const std::string path = os_save_path();
    if (eng::files::exists(path)) eng::files::remove(path);
}

SaveTarget redirect_save_target(std::string_view scene_path, std::string_view cell,
                                std::optional<glm::vec3> position) {
    if (scene_path == DUNGEON_SCENE_PATH)
        return {std::string(DUNGEON_CHECKPOINT_SCENE), "", DUNGEON_CHECKPOINT_POS};
    if (scene_path == DAILY_DUNGEON_SCENE_PATH)
        return {std::string(DAILY_DUNGEON_RETURN_SCENE), "", DAILY_DUNGEON_RETURN_POS};
    return {std::string(scene_path), std::string(cell), position};
}

std::string app_version() {
    constexpr std::string_view built = GAME_VERSION;
    return built.empty() ? "0.0.0" : std::string(built);
}

int version_cmp(std::string_view a, std::string_view b) {
    const std::vector<std::string_view> pa = split_at_dots(a);
    const std::vector<std::string_view> pb = split_at_dots(b);
    for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const std::string da = i < pa.size() ? component_digits(pa[i]) : "";
        const std::string db = i < pb.size() ? component_digits(pb[i]) : "";
        if (da == db) continue;
        const bool a_larger = da.size() != db.size() ? da.size() > db.size() : da > db;
        return a_larger ? 1 : -1;
    }
    return 0;
}

std::string default_path() {
    return (std::filesystem::path(eng::paths::user_dir()) / DEFAULT_FILE_NAME).string();
}

std::string save_path() {
    const std::string alternative = alternative_save_path();
    return alternative.empty() ? default_path() : alternative;
}

std::string alternative_save_path() {
    if (!g_alternative_path.empty()) return g_alternative_path;
    return launch_options::save_path().value_or("");
}

void set_alternative_save_path(std::string path) { g_alternative_path = std::move(path); }

void hold_unread_save() {
    if (!alternative_save_path().empty()) return;
    g_unread_save_held = true;
    eng::log::print("[SaveSystem] 由命令行场景启动：本次运行不写入存档，除非从主菜单继续或开始新游戏");
}

void release_unread_save() { g_unread_save_held = false; }

bool unread_save_held() { return g_unread_save_held; }

int64_t save_write_count() { return g_save_write_count; }
const std::string& last_load_error() { return g_last_load_error; }
const std::string& last_load_save_version() { return g_last_load_save_version; }

void reset_for_tests() {
    g_save_write_count = 0;
    g_last_load_error.clear();
    g_last_load_save_version.clear();
    g_last_load_detail.clear();
    g_alternative_path.clear();
    g_unread_save_held = false;
    g_failed_in_a_row = 0;
    g_failure_told_at_msec = 0;
}

}  // namespace game::save_system
