// tools/check-layers on a small tree of its own: the bodies stand in the order effects <
// characters < player (with the backpack) < world, and an include that runs up that order
// fails the check as any upward include does.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "support/run_command.h"

namespace {

using testing_support::CommandRun;

CommandRun check_layers(const std::string& args) {
    return testing_support::run_command("python3 '" GAME_SOURCE_ROOT "/tools/check-layers' " + args);
}

class BodyLayerCheck : public ::testing::Test {
protected:
    std::string root = eng::paths::make_temp_dir("body_layer_check_");

    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void write(const std::string& path, const std::string& text) {
        ASSERT_TRUE(eng::files::make_dirs((std::filesystem::path(root) / path).parent_path().string()));
        ASSERT_TRUE(eng::files::write_atomic(root + "/" + path, text));
    }
    CommandRun check() { return check_layers("'" + root + "'"); }
};

TEST_F(BodyLayerCheck, IncludesRunDownTheBodiesOrderOnly) {
    ASSERT_FALSE(root.empty());
    // Downward, or within one row: the world places every body, the player stands on the
    // characters, the backpack and the player are one row, and every body asks game/base.
    write("game/base/role.h", "#pragma once\n");
    write("game/effects/fx.h", "#pragma once\n#include \"game/base/role.h\"\n");
    write("game/npc/npc.h", "#pragma once\n#include \"game/effects/fx.h\"\n");
    write("game/player/player.h", "#pragma once\n#include \"game/npc/npc.h\"\n#include \"game/inventory/bag.h\"\n");
    write("game/inventory/bag.h", "#pragma once\n#include \"game/player/player.h\"\n");
    write("game/world/scene.cpp", "#include \"game/player/player.h\"\n#include \"game/effects/fx.h\"\n");
    const CommandRun clean = check();
    EXPECT_EQ(clean.status, 0) << clean.output;

    struct Case {
        const char* path;
        const char* target;
        const char* layers;  ///< what the message says of the target and the includer
    } cases[] = {
        {"game/npc/clone.cpp", "game/player/player.h", "(game/player, game player) from game/npc (game characters)"},
        {"game/effects/arrow.cpp", "game/npc/npc.h", "(game/npc, game characters) from game/effects (game effects)"},
        {"game/player/walk.cpp", "game/world/scene.h", "(game/world, game world) from game/player (game player)"},
        {"game/inventory/use.cpp", "game/world/scene.h", "(game/world, game world) from game/inventory (game player)"},
        {"game/base/role.cpp", "game/effects/fx.h", "(game/effects, game effects) from game/base (game base)"},
    };
    for (const Case& c : cases) {
        write(c.path, std::string("#include <string>\n#include \"") + c.target + "\"\n");
        const CommandRun run = check();
        EXPECT_NE(run.status, 0) << c.path;
        EXPECT_NE(run.output.find(std::string(c.path) + ":2: includes \"" + c.target + "\" " + c.layers),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("check-layers: 1 upward include\n"), std::string::npos) << run.output;
        std::filesystem::remove(root + "/" + c.path);
    }
}

TEST(BodyLayerExplain, PrintsEveryRowWithItsFoldersLowestFirst) {
    const CommandRun run = check_layers("--explain");
    ASSERT_EQ(run.status, 0) << run.output;
    // Each row on a line of its own, in the order the includes may run.
    const char* rows[] = {"engine core ", "game base ", "game rules ", "game effects ", "game characters ",
                          "game player ", "game world ", "game screens ", "executable "};
    size_t at = 0;
    for (const char* row : rows) {
        const size_t found = run.output.find(row, at);
        ASSERT_NE(found, std::string::npos) << row << " after " << at << "\n" << run.output;
        at = found;
    }
    const size_t player = run.output.find("game player ");
    const std::string player_line = run.output.substr(player, run.output.find('\n', player) - player);
    EXPECT_NE(player_line.find("game/player game/inventory"), std::string::npos) << player_line;
}

}  // namespace
