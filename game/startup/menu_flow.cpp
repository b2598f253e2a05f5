/*
 * Turns a save record into run state for a continue, clears and reseeds that state for a new game,
 * and lists the asset paths to load beforehand. A scene path read from a record passes the same
 * two filters, the place list and the file check, whether it is to be opened or warmed. The state
 * itself lives in other modules (game_state, the save sections, save_system), so the order of the
 * calls matters: a continue sets the hero before the sections are read, a new game sets it after
 * they are reset.
 */
#include "game/startup/menu_flow.h"

#include <algorithm>

#include "engine/core/files.h"
#include "engine/core/format.h"
#include "engine/core/paths.h"
#include "engine/core/var.h"
#include "engine/scene/scene_files.h"
#include "game/base/character_catalog.h"
#include "game/base/game_state.h"
#include "game/base/save_sections.h"
#include "game/base/save_system.h"
#include "game/npc/npc_config.h"
#include "game/quests/daily_system.h"
#include "game/world/cave_layout.h"
#include "game/world/deep_cell.h"
#include "game/world/scene_portal.h"
#include "game/world/world_map_data.h"

namespace game::menu_flow {

bool is_known_scene(std::string_view path) {
    if (!eng::scene_files::is_scene_path(path)) return false;
    std::string file = eng::paths::resolve(eng::scene_files::file_of(path));
    // An empty result from resolve counts as no scene, so the disk is asked only about a path that
    // did resolve.
    return !file.empty() && eng::files::exists(file);
}

bool is_world_place(std::string_view path) {
    if (!eng::scene_files::is_scene_path(path)) return false;
    // Reduces the path to a bare name: "scenes/ForestCamp.json" and "scenes/ForestCamp" both
    // become "ForestCamp". Without a slash, find gives npos, and npos + 1 wraps to 0, which keeps
    // the whole text.
    std::string_view name = path.substr(path.find('/') + 1);
    if (name.ends_with(".json")) name.remove_suffix(5);
    for (const world_map_data::CardPlace& card : world_map_data::CARD_PLACES)
        if (card.scene == name) return true;
    if (cave_layout::cave_index_of(name) > 0) return true;
    // The prefix goes back on because the two dungeon constants are compared as full paths; `path`
    // itself may still carry the ".json" that was cut from the name.
    const std::string scene = "scenes/" + std::string(name);
    return scene == save_system::DUNGEON_SCENE_PATH || scene == save_system::DAILY_DUNGEON_SCENE_PATH;
}

const save_system::LoadedSave& MenuSave::get() {
    // The optional records that a read took place, so an empty or refused save is kept as well and
    // not read again. The returned reference points into this object and is no longer valid after
    // forget().
    if (!read_) read_ = save_system::load();
    return *read_;
}

ContinueResult restore_saved_game(const eng::SceneTree* tree) { return restore_saved_game(tree, save_system::load()); }

ContinueResult restore_saved_game(const eng::SceneTree* tree, const save_system::LoadedSave& save) {
    ContinueResult result;
    const eng::Dict& record = save.record;
    // The error text splits the two empty cases: without one the default kind NoSave stands, with
    // one the refusal is passed on with its version for the dialog.
    if (record.empty()) {
        if (!save.error.empty()) {
            result.kind = ContinueResult::Kind::Rejected;
            result.reason = save.error;
            result.save_version = save.save_version;
        }
        return result;
    }
    std::string character_id = eng::text(record, "character_id");
    if (character_id.empty()) {
        result.kind = ContinueResult::Kind::NoCharacter;
        return result;
    }

    // Hero and pending record are in place before the sections are read, so a section that looks
    // at either finds this save's values.
    game_state::set_character(character_id);
    game_state::set_pending_save(record);
    // Every module restores its own member, in the table's order.
    save_sections::read_all(record, tree);

    std::string scene = eng::text(record, "scene", NEXT_SCENE);
    // Only a place of the world is continued into: a piece scene (the hero, an arrow, the
    // menu) has no driver that restores the hero, and its first save would overwrite the record.
    result.scene = is_world_place(scene) && is_known_scene(scene) ? scene : std::string(NEXT_SCENE);

    // Set even when the record holds no cell, so that a cell left pending earlier cannot carry
    // over into this continue.
    scene_portal::set_pending_cell(eng::text(record, "cell"));
    scene_portal::set_has_pending_arrival(false);

    result.kind = ContinueResult::Kind::Ready;
    // The save was read: what this run writes from here is the player's own game.
    save_system::release_unread_save();
    return result;
}

// The reason is matched by its exact text, and an unknown or empty one falls to the general
// message at the end. Only the "version" and "unreadable" texts use `saved`; the other branches
// ignore it.
std::string _rejected_save_message(std::string_view reason, std::string_view saved) {
    std::string first, second;
    if (reason == "version") {
        first = eng::format("该存档来自更高版本的游戏（%s），当前版本（%s）无法读取。", saved, save_system::app_version());
        second = eng::format("请将游戏升级到 %s 或以上版本后再继续游戏；或选择「开始新游戏」覆盖当前存档。", saved);
    } else if (reason == "timestamp") {
        first = "检测到存档的保存时间晚于当前系统时间，该存档已被拒绝读取（视为损坏）。";
        second =
            "这通常是因为系统时间被向前调整过（例如用于刷取世界 BOSS 等时间相关进度）。请将系统时间校正为正确时间后重新进入游戏；或选择「开始新游戏」覆盖当前存档。";
    } else if (reason == "too_large") {
        first = "存档文件过大（超过 64 MiB），已拒绝读取。";
        second = "可选择「开始新游戏」覆盖当前存档，或退出游戏。";
    } else if (reason == "unreadable") {
        first = eng::format("存档文件无法打开（%s），已拒绝读取。", saved);
        second = "请检查存档位置后重新进入游戏；或选择「开始新游戏」覆盖当前存档。";
    } else if (reason == "corrupt") {
        first = "存档文件已损坏，无法解析，已拒绝读取。";
        second = "可选择「开始新游戏」覆盖当前存档，或退出游戏。";
    } else {
        first = "存档无法读取，已拒绝加载。";
        second = "可选择「开始新游戏」覆盖当前存档，或退出游戏。";
    }
    return first + "\n\n" + second;
}

int prepare_new_game(const eng::SceneTree* tree, std::string_view character_id) {
    // Every module with run state back to its start, the waiting pending save included.
    save_sections::reset_all(tree);
    daily_system::auto_reset_on_new_day();
    // Set only after the reset, so nothing the reset does to the run state can undo the choice.
    game_state::set_character(character_id);
    // The player chose a new game over whatever save there was: it is theirs to write.
    save_system::release_unread_save();
    // A hero level below 1 is raised to 1 for both daily picks and the return value: 0 gives 1, 7
    // stays 7.
    const int level = std::max(1, character_catalog::get_character(character_id).level());

    // The hunt first, so the commission can pick another monster.
    daily_system::ensure_daily_hunt(level);
    daily_system::ensure_daily_forge(level);
    return level;
}

// Paths are joined without removing duplicates, so a save that stands in NEXT_SCENE can list that
// scene twice.
std::vector<std::string> start_warmup_paths(const eng::Dict& saved) {
    std::vector<std::string> paths = {std::string(NEXT_SCENE), "scenes/Player", "scenes/NPC"};
    for (std::string& model : npc::warm_model_paths(CAMP_WARM_TYPES)) paths.push_back(std::move(model));
    for (const std::string& model : character_catalog::all_model_paths()) paths.push_back(model);
    for (std::string& path : continue_warmup_paths(saved)) paths.push_back(std::move(path));
    return paths;
}

std::vector<std::string> continue_warmup_paths(const eng::Dict& saved) {
    std::vector<std::string> paths;
    std::string scene = eng::text(saved, "scene");
    // Unlike a continue, an unusable scene does not fall back to NEXT_SCENE here; the list stays
    // empty, and start_warmup_paths already names that scene itself.
    if (scene.empty() || !is_world_place(scene) || !is_known_scene(scene)) return paths;

    paths.push_back(scene);
    if (scene == deep_cell::SCENE_PATH)
        for (std::string& model : deep_cell::warm_paths()) paths.push_back(std::move(model));
    return paths;
}

}  // namespace game::menu_flow
