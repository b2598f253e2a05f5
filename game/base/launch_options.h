#pragma once
// The game's own words on the command line, read from the engine's copy of it:
// `--script` / `-s`, the headless-run marker that turns saving and the event
// schedulers off, and `--save-path FILE`, an alternative save file for tests and tools.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/command_line.h"

namespace game::launch_options {

/// Any argument exactly "--script" or "-s".
bool is_script_run();
/// --save-path FILE
std::optional<std::string> save_path();

/// The executable's name, as the usage gives it.
constexpr std::string_view PROGRAM = "night_patrol";

/// Every option the game takes: the engine's and the game's own.
std::vector<eng::cmdline::Option> known_options();
/// What `--help` prints: one line per option of known_options.
std::string usage();
/// The command line checked before anything starts (eng::cmdline::check against
/// known_options: an unknown option is an error), a --window-size that reads as W × H, and a
/// --user-dir that is a folder or can be made one.
/// @note False with one line in `error`: the game then exits with status 2.
bool check(std::string* error);

/// The exit status of a start refused because another game uses the user folder.
constexpr int FOLDER_IN_USE_STATUS = 3;
/// What the player is told when another game already runs in the user folder (two games
/// there would write over each other's progress, gifts and keys); empty when this run has
/// the folder to itself.
/// @note Opens the user folder: call it once the folder is chosen, before anything is read.
std::string folder_in_use_message();

}  // namespace game::launch_options
