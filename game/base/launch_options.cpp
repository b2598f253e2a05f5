/*
 * Defines the game's own command-line options and validates a start before anything else runs. The
 * option list from known_options feeds both the help text and check, so an option added there is
 * printed and accepted together. The remaining functions answer single questions about the run:
 * whether it is headless, which save file it was given, and whether its user folder is already
 * taken.
 */
#include "game/base/launch_options.h"

#include "engine/core/command_line.h"
#include "engine/core/files.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"

namespace game::launch_options {

bool is_script_run() {
    // Only whole arguments match, so "--script=x" does not mark a headless run.
    for (const std::string& a : eng::cmdline::args())
        if (a == "--script" || a == "-s") return true;
    return false;
}

std::optional<std::string> save_path() { return eng::cmdline::value("--save-path"); }

std::string usage() { return eng::cmdline::usage(PROGRAM, known_options()); }

std::vector<eng::cmdline::Option> known_options() {
    using eng::cmdline::Takes;
    std::vector<eng::cmdline::Option> known = eng::cmdline::engine_options();
    known.insert(known.end(),
                 {{"--script", Takes::Nothing, 0, "", "a headless run that neither saves nor loads unless --save-path is given"},
                  {"-s", Takes::Nothing, 0, "", "the same as --script"},
                  {"--save-path", Takes::Value, 0, "FILE", "save to and load from FILE"},
                  {"--fake-store-plugin", Takes::OptionalValue, 0, "SCRIPT",
                   "walk the store platform's flows with a scripted stand-in"},
                  {"--build-debug", Takes::Nothing, 0, "", "show the build bar's debug button"}});
    return known;
}

bool check(std::string* error) {
    // Unknown options are refused first, so a mistyped command line returns before the user folder
    // is created below.
    if (!eng::cmdline::check(known_options(), error)) return false;
    // The option was given but did not parse; leaving it out altogether is fine.
    if (eng::cmdline::has("--window-size") && !eng::cmdline::window_size()) {
        if (error)
            *error = "[CommandLine] --window-size expects WIDTHxHEIGHT (1 to 16384 each), got \"" +
                     eng::log::printable(eng::cmdline::value("--window-size").value_or("")) + "\"";
        return false;
    }
    // A file there would leave the game without a user folder: nothing saved, nothing said.
    if (auto dir = eng::cmdline::user_dir(); dir && !eng::files::make_dirs(*dir)) {
        if (error) *error = "[CommandLine] --user-dir " + eng::log::printable(*dir) + " is not a folder and cannot be made one";
        return false;
    }
    return true;
}

std::string folder_in_use_message() {
    if (!eng::paths::user_dir_held_elsewhere()) return {};
    return eng::format("另一个夜巡手札正在使用存档文件夹 %s。同一个文件夹里同时只能运行一个游戏，"
                       "否则两边的进度会互相覆盖。请先关闭另一个游戏，再打开这一个。",
                       eng::paths::user_dir());
}

}  // namespace game::launch_options
