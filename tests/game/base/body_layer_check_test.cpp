// tools/check-layers on a small tree of its own: the rules row stands in its own order
// (combat < items < … < world_events), the bodies in the order effects < the town's bodies <
// characters < player (with the backpack) < world, and an include that runs up either order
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

    /// One file whose second line includes a header of a higher layer.
    struct Upward {
        const char* path;
        const char* target;
        const char* layers;  ///< what the message says of the target and the includer
    };
    /// Added to a clean tree, the file fails the check with its one line, and is taken away again.
    void expect_fails_alone(const Upward& c) {
        write(c.path, std::string("#include <string>\n#include \"") + c.target + "\"\n");
        const CommandRun run = check();
        EXPECT_NE(run.status, 0) << c.path;
        EXPECT_NE(run.output.find(std::string(c.path) + ":2: includes \"" + c.target + "\" " + c.layers),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("check-layers: 1 upward include\n"), std::string::npos) << run.output;
        std::filesystem::remove(root + "/" + c.path);
    }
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

    const Upward cases[] = {
        {"game/npc/clone.cpp", "game/player/player.h", "(game/player, game player) from game/npc (game characters)"},
        {"game/effects/arrow.cpp", "game/npc/npc.h", "(game/npc, game characters) from game/effects (game effects)"},
        {"game/player/walk.cpp", "game/world/scene.h", "(game/world, game world) from game/player (game player)"},
        {"game/inventory/use.cpp", "game/world/scene.h", "(game/world, game world) from game/inventory (game player)"},
        {"game/base/role.cpp", "game/effects/fx.h", "(game/effects, game effects) from game/base (game base)"},
    };
    for (const Upward& c : cases) expect_fails_alone(c);
}

TEST(BodyLayerExplain, PrintsEveryRowWithItsFoldersLowestFirst) {
    const CommandRun run = check_layers("--explain");
    ASSERT_EQ(run.status, 0) << run.output;
    // Each row on a line of its own, in the order the includes may run.
    const char* rows[] = {"engine core ", "game base ", "game rules: combat ", "game rules: citizens ",
                          "game rules: siege ", "game rules: world_events ", "game effects ", "game town bodies ",
                          "game characters ", "game player ", "game world ", "game screens ", "executable "};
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

// The rules row has a direction of its own: the town's rules stand below the citizens and
// the sieges, its bodies above them, and an include against that order fails like any other.
TEST_F(BodyLayerCheck, IncludesRunDownTheRulesRowOnly) {
    ASSERT_FALSE(root.empty());
    write("game/combat/rules.h", "#pragma once\n");
    write("game/items/item_db.h", "#pragma once\n#include \"game/combat/rules.h\"\n");
    write("game/quests/quests.h", "#pragma once\n#include \"game/items/item_db.h\"\n");
    write("game/town/build_state.h", "#pragma once\n#include \"game/quests/quests.h\"\n");
    write("game/citizens/citizens.h", "#pragma once\n#include \"game/town/build_state.h\"\n");
    write("game/siege/siege.h", "#pragma once\n#include \"game/citizens/citizens.h\"\n");
    write("game/world_events/boss.h", "#pragma once\n#include \"game/siege/siege.h\"\n");
    write("game/town_bodies/placer.h",
          "#pragma once\n#include \"game/siege/siege.h\"\n#include \"game/citizens/citizens.h\"\n");
    write("game/npc/house_walk.cpp", "#include \"game/town_bodies/placer.h\"\n");
    const CommandRun clean = check();
    EXPECT_EQ(clean.status, 0) << clean.output;

    const Upward cases[] = {
        {"game/items/shop.cpp", "game/quests/quests.h",
         "(game/quests, game rules: quests) from game/items (game rules: items)"},
        {"game/quests/manor.cpp", "game/town/build_state.h",
         "(game/town, game rules: town) from game/quests (game rules: quests)"},
        {"game/town/record.cpp", "game/citizens/citizens.h",
         "(game/citizens, game rules: citizens) from game/town (game rules: town)"},
        {"game/siege/announce.cpp", "game/world_events/boss.h",
         "(game/world_events, game rules: world_events) from game/siege (game rules: siege)"},
        {"game/siege/gates.cpp", "game/town_bodies/placer.h",
         "(game/town_bodies, game town bodies) from game/siege (game rules: siege)"},
        {"game/town_bodies/walker.cpp", "game/npc/npc.h",
         "(game/npc, game characters) from game/town_bodies (game town bodies)"},
    };
    for (const Upward& c : cases) expect_fails_alone(c);
}

TEST(RulesRowExplain, PrintsTheRowInItsOrder) {
    const CommandRun run = check_layers("--explain");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("rules row, lowest first: combat < items < store_platform < netcode < quests < codex < "
                              "town < citizens < siege < world_events\n"),
              std::string::npos)
        << run.output;
}

}  // namespace
