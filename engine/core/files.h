#pragma once
// Whole-file reads and writes. Every file the game writes goes through
// `write_atomic`, so a failed write never leaves a half-written file.
//
// Paths are file-system paths; "user://" and "res://" paths are resolved with
// eng::paths::resolve first (plain relative paths stay relative to the working
// folder).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::files {

/// The file's bytes; nullopt when it is missing, not a regular file or unreadable,
/// with the reason and the path in `error` when given, and errno holding its code
/// (EFBIG for a file over `max_bytes`, EISDIR or EINVAL for a folder or another kind of file).
/// @note A FIFO, device or socket is refused at once, without waiting on it.
std::optional<std::string> read_file(std::string_view path, std::string* error = nullptr);
/// The same, refusing a file of more than `max_bytes` bytes (checked before reading and
/// while reading, so a file that grows meanwhile is refused too).
std::optional<std::string> read_file(std::string_view path, int64_t max_bytes, std::string* error = nullptr);
/// The first `max_bytes` bytes of the file (all of a smaller one), by the same rules.
std::optional<std::string> read_file_start(std::string_view path, int64_t max_bytes, std::string* error = nullptr);
bool exists(std::string_view path);
bool is_dir(std::string_view path);
/// Removes a file or an empty folder; false when nothing was removed.
bool remove(std::string_view path);
/// Names of the regular files in `dir` whose name ends in `extension` ("json" or
/// ".json"; empty for all), sorted by byte value. Empty when `dir` is unreadable.
std::vector<std::string> list_dir(std::string_view dir, std::string_view extension = {});
/// Creates the folder and its parents; true when it exists afterwards.
bool make_dirs(std::string_view dir);

/// Replaces the file's contents: writes a temporary file in the same folder,
/// flushes it to disk and renames it over the old file.
/// @note On any failure the temporary file is removed, the old file is left as it
///       was, the reason goes to `error` when given, and errno holds its code.
/// @note First it removes the folder's stale temporary files (see below).
bool write_atomic(std::string_view path, std::string_view bytes, std::string* error = nullptr);

/// Tests: from now on every `write_atomic` of a path that `refuse` answers true for fails
/// before anything is written, as on a full disk (errno ENOSPC); null lifts it.
void refuse_writes_for_tests(std::function<bool(std::string_view path)> refuse);

/// Who may read the file written by `write_atomic`.
enum class FileAccess {
    Keep,       ///< the old file's permissions; a new file gets rw-r--r--
    OwnerOnly,  ///< rw------- whatever the old file allowed: for keys and other secrets
};
/// The same with the file's permissions chosen; OwnerOnly holds from the first byte
/// written, so no other user ever sees the contents.
bool write_atomic(std::string_view path, std::string_view bytes, FileAccess access, std::string* error = nullptr);

/// A temporary file of an older build's `write_atomic` (no pid in its name) this old was
/// left by a write that was killed.
constexpr int STALE_TEMP_SECONDS = 60;
/// Removes the temporary files that killed writes left in `dir`: those of write_atomic
/// (".NAME.tmp-PID-XXXXXX") whose process no longer runs, and those of older builds
/// (".NAME.tmp-XXXXXX") at least `min_age_seconds` old (0: all of them); how many were removed.
/// @note A file whose writer runs is never removed, however old: its write is under way.
/// @note Takes a file-system path ("user://" is not resolved: the user folder calls it while it is opened).
int remove_stale_temp_files(std::string_view dir, int min_age_seconds = STALE_TEMP_SECONDS);

}  // namespace eng::files
