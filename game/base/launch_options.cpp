#include "game/base/launch_options.h"

#include "engine/core/command_line.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

namespace game::launch_options {

bool is_script_run() {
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
    if (!eng::cmdline::check(known_options(), error)) return false;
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

}  // namespace game::launch_options
