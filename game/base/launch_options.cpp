#include "game/base/launch_options.h"

#include "engine/core/command_line.h"
#include "engine/core/files.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"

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

std::string folder_in_use_message() {
    if (!eng::paths::user_dir_held_elsewhere()) return {};
    return eng::format("另一个夜巡手札正在使用存档文件夹 %s。同一个文件夹里同时只能运行一个游戏，"
                       "否则两边的进度会互相覆盖。请先关闭另一个游戏，再打开这一个。",
                       eng::paths::user_dir());
}

}  // namespace game::launch_options
