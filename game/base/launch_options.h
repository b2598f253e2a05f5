#pragma once
// The game's own words on the command line, read from the engine's copy of it:
// `--script` / `-s`, the headless-run marker that turns saving and the event
// schedulers off, and `--save-path FILE`, an alternative save file for tests and tools.

#include <optional>
#include <string>

namespace game::launch_options {

/// Any argument exactly "--script" or "-s".
bool is_script_run();
/// --save-path FILE
std::optional<std::string> save_path();

}  // namespace game::launch_options
