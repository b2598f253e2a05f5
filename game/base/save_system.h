#pragma once
// The one save of the game: save.json in the user's data folder, a JSON object that
// gathers every module's state that must survive the end of the program. A write
// also hands the record to the run state as the transition save (and, on Android,
// to the cloud buffer); a read checks the record against the clock and the game's
// version before anyone uses it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/var.h"

namespace eng {
class Node;
}

namespace game::save_system {

/// The save file's name in the user's data folder.
constexpr std::string_view DEFAULT_FILE_NAME = "save.json";
/// Record format number written to `version`; no reader checks it.
constexpr int64_t VERSION = 1;
/// How far `saved_at` may lie ahead of the clock, in seconds.
constexpr double SAVE_TIME_TOLERANCE = 5.0;
/// A save file larger than this is refused unread ("too_large") instead of exhausting memory.
constexpr int64_t MAX_SAVE_FILE_BYTES = int64_t(64) << 20;

/// What the player is told when a save does not reach the disk, and when one does again.
constexpr const char* SAVE_FAILED_NOTICE = "存档失败：进度没有写入磁盘，将在下次存档时重试";
constexpr const char* SAVE_RECOVERED_NOTICE = "存档已恢复，进度已写入磁盘";
/// While saves keep failing, the player is told again no sooner than this.
constexpr int64_t SAVE_FAILURE_RETELL_MSEC = 5 * 60 * 1000;

/// A save made on an endless-dungeon floor puts the player at the checkpoint outside.
constexpr std::string_view DUNGEON_SCENE_PATH = "scenes/DungeonFloor";
constexpr std::string_view DUNGEON_CHECKPOINT_SCENE = "scenes/GreenOutskirts";
constexpr glm::vec3 DUNGEON_CHECKPOINT_POS{44.0f, 0.1f, -31.5f};
/// A save made in the daily dungeon puts the player back in the forest camp.
constexpr std::string_view DAILY_DUNGEON_SCENE_PATH = "scenes/JunglePractice";
constexpr std::string_view DAILY_DUNGEON_RETURN_SCENE = "scenes/ForestCamp";
constexpr glm::vec3 DAILY_DUNGEON_RETURN_POS{0.0f, 0.1f, 8.0f};

/// Where the player is put when a record is written.
struct SaveTarget {
    std::string scene;
    std::string cell;
    std::optional<glm::vec3> position;  ///< none: the body's own position
};

/// Writes the save record of the scene (the current scene's root) and the player
/// body; true when it is on disk.
/// @note The file is replaced whole: a failed write leaves the old save as it was.
///       The collected record still becomes the transition save, so the next scene
///       keeps the player's state; the write count stays and the result is false.
/// @note An empty `cell` takes the scene's own when the scene is a SceneCellSource.
/// @note False without writing in a headless run (--script / -s) unless an
///       alternative save path is set, while `hold_unread_save` holds, when the player is
///       not a player body, and when the save-section table writes no player record.
/// @note A failed write is told to the player (a NoticeTarget): the first of a streak,
///       then at most every SAVE_FAILURE_RETELL_MSEC, and the first save that lands again.
bool save(eng::Node* scene, eng::Node* player, std::string_view cell = {},
          std::optional<glm::vec3> pos_override = std::nullopt);
/// The save record; empty when there is none or it is refused (then
/// `last_load_error` says why: "corrupt", "unreadable" (it cannot be opened or read:
/// a folder, a FIFO, no rights), "too_large", "timestamp" or "version").
/// @note On Android the cloud buffer's record itself, not a copy; the file is not read.
eng::Dict load_raw();

/// Why a parsed save record would be refused: "timestamp" (written in the future),
/// "version" (written by a newer game) or "" when it can be read. Logs nothing.
std::string refusal_of(const eng::Dict& record);
/// The file-system path of the save in force (`save_path` with "user://" resolved).
std::string file_path();

/// One read of the save with its verdict, for a caller that keeps it.
struct LoadedSave {
    eng::Dict record;          ///< empty when there is none or it was refused
    std::string error;         ///< why it was refused: "", "corrupt", "unreadable", "too_large", "timestamp" or "version"
    std::string save_version;  ///< the `app_version` of a save refused as too new
    std::string detail;        ///< for "unreadable": why, in the player's words
};
/// `load_raw`, with what `last_load_error` and `last_load_save_version` then say.
LoadedSave load();
/// On Android, whether the cloud buffer holds a record; elsewhere whether the save
/// file exists. Headless runs answer too.
bool has_save();
/// Removes the save file if there is one; the cloud buffer's copy is left alone.
void delete_save();

/// The scene, cell and position a save stores: both dungeons send the player out.
SaveTarget redirect_save_target(std::string_view scene_path, std::string_view cell,
                                std::optional<glm::vec3> position);
/// The game's version text; "0.0.0" when the build sets none.
std::string app_version();
/// 1 when a is the newer version, -1 when older, 0 when equal ("1.2" equals "1.2.0").
int version_cmp(std::string_view a, std::string_view b);

/// `save.json` in the user's data folder.
std::string default_path();
/// The path every operation uses: the alternative save path when set, else the default.
std::string save_path();
/// The alternative save path: the setter's when set, else --save-path; empty when neither.
std::string alternative_save_path();
/// Tests and tools: an alternative save path that also lifts the headless guard
/// (empty: back to --save-path or the default).
void set_alternative_save_path(std::string path);

/// A run that opens a scene named on the command line plays a fresh hero and has not
/// read the save: from here no save is written over it (a line says so), until a game is
/// continued or begun from the menu. Nothing is held with an alternative save path.
void hold_unread_save();
/// The run now plays the saved or a new game of the player's own: saves are written again.
void release_unread_save();
/// Whether `hold_unread_save` holds.
bool unread_save_held();

/// Successful writes since the program started.
int64_t save_write_count();
/// Why the last load was refused: "", "corrupt", "unreadable", "too_large", "timestamp" or "version".
const std::string& last_load_error();
/// The `app_version` of a save refused as too new; empty otherwise.
const std::string& last_load_save_version();

/// Forgets the write count, the load results and the alternative path (tests).
void reset_for_tests();

}  // namespace game::save_system
