#include "game/base/launch_options.h"

#include "engine/core/command_line.h"

namespace game::launch_options {

bool is_script_run() {
    for (const std::string& a : eng::cmdline::args())
        if (a == "--script" || a == "-s") return true;
    return false;
}

std::optional<std::string> save_path() { return eng::cmdline::value("--save-path"); }

}  // namespace game::launch_options
