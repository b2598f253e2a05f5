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

std::vector<eng::cmdline::Option> known_options() {
    using eng::cmdline::Takes;
    std::vector<eng::cmdline::Option> known = eng::cmdline::engine_options();
    known.insert(known.end(), {{"--script"}, {"-s"}, {"--save-path", Takes::Value}, {"--fake-store-plugin", Takes::OptionalValue},
                                  {"--build-debug"}});
    return known;
}

bool check(std::string* error) {
    if (!eng::cmdline::check(known_options(), error)) return false;
    // A file there would leave the game without a user folder: nothing saved, nothing said.
    if (auto dir = eng::cmdline::user_dir(); dir && !eng::files::make_dirs(*dir)) {
        if (error) *error = "[CommandLine] --user-dir " + eng::log::printable(*dir) + " is not a folder and cannot be made one";
        return false;
    }
    return true;
}

}  // namespace game::launch_options
