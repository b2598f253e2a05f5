// The game's executable: reads the command line, opens the first scene and runs
// the frame loop (headless when there is no display or with --headless).

#include <chrono>
#include <thread>

#include "app/game_app.h"
#include "engine/core/command_line.h"

int main(int argc, char** argv) {
    eng::cmdline::set(argc, argv);
    return game_app::run();
}
