// The scene-file loader on any bytes, with every node kind and script class of the
// game registered: a tree or a refusal with a reason, never a crash. Instances may
// name the repository's own scenes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/scene/scene_files.h"
#include "game/game_setup.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (game::game_setup::register_scene_types(), true);
    (void)registered;
    eng::log::Capture quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    eng::scene_files::LoadCost cost;
    std::unique_ptr<eng::Node> root = eng::scene_files::load_text(text, "scenes/Fuzz", &error, &cost);
    fuzz::check(root != nullptr || !error.empty(), "a refusal without a reason");
    fuzz::check(cost.nodes <= eng::scene_files::MAX_SCENE_NODES + 1, "the node cap did not hold");
    return 0;
}
