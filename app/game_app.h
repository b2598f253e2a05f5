#pragma once
// Starting the game: shared nodes, the first scene and the frame loop.

namespace game_app {

/// Runs the game with the options already in eng::cmdline; the process exit code.
int run();

}  // namespace game_app
