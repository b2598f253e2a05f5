#pragma once
// Whole-file reads and writes. Every file the game writes goes through
// `write_atomic`, so a failed write never leaves a half-written file.
//
// Paths are file-system paths; "user://" and "res://" paths are resolved with
// eng::paths::resolve first (plain relative paths stay relative to the working
// folder).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::files {

/// The file's bytes; nullopt when it is missing, not a regular file or unreadable.
std::optional<std::string> read_file(std::string_view path);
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
bool write_atomic(std::string_view path, std::string_view bytes, std::string* error = nullptr);

}  // namespace eng::files
