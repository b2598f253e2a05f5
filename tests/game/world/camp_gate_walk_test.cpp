// The camp's gates walked by the hero of a new game: round the east gate's end toward the
// room between it and the edge wall, and straight through it. Whatever way the hero goes,
// standing behind the gate means having passed it, so the gate has fired; and the scene
// checker finds the camp as it was, its gates open at the ends, and passes it as it is.

#include <algorithm>
#include <cmath>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/scene/scene_files.h"
#include "game/game_setup.h"
#include "game/player/player.h"
#include "game/startup/menu_flow.h"
#include "game/world/forest_camp.h"
#include "game/world/scene_bodies.h"
#include "game/world/scene_check.h"
#include "game/world/scene_layout.h"
#include "world_fixture.h"

namespace game::testing {
namespace {

// The east gate: a box 1.8 × 12 at (67.5, 0): its back at x 68.4, its ends at z ±6.
constexpr float GATE_BACK_X = 68.4f;
constexpr float GATE_HALF_Z = 6.0f;

class CampGateWalk : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        menu_flow::prepare_new_game(&tree, "male_a");
        ASSERT_TRUE(tree.change_scene_to_file("scenes/ForestCamp"));
        for (int i = 0; i < 120 && !player(); ++i) frames(1);
        ASSERT_TRUE(player());
        player()->close_operation_guide();
        frames(150);  // past the arrival's quiet time
    }

    Player* player() const {
        auto* driver = dynamic_cast<ForestCamp*>(tree.current_scene());
        return driver ? dynamic_cast<Player*>(driver->_player.get()) : nullptr;
    }
    bool left_camp() const { return tree.current_scene_path() != "scenes/ForestCamp"; }

    /// Walks the hero by the stick toward `stick` (x east, y south) for at most `steps` frames or
    /// until the camp is left; whether the hero ever stood behind the gate while still in the camp.
    bool walk(glm::vec2 stick, int steps) {
        bool stood_behind = false;
        for (int i = 0; i < steps && !left_camp(); ++i) {
            Player* p = player();
            if (!p) break;
            if (p->_quest_dialog_open) p->set_quest_dialog_open(false);  // the camp's naming offer
            for (eng::Node* n : tree.get_nodes_in_group("npc")) scene_bodies::despawn(n);
            p->camera_yaw = 0.0;
            p->touch_move = stick;
            frames(1);
            if ((p = player()) && !left_camp()) {
                const glm::vec3 at = p->global_position();
                stood_behind = stood_behind || (at.x > GATE_BACK_X && std::abs(at.z) < GATE_HALF_Z);
            }
        }
        if (Player* p = player()) p->touch_move = {0, 0};
        return stood_behind;
    }
};

TEST_F(CampGateWalk, RoundTheEastGatesEndTheHeroReachesNothingBehindItUnfired) {
    player()->set_global_position({62.0f, 0.2f, 10.0f});
    frames(2);
    // East past the gate's south end to the edge wall, north along it toward the middle of
    // the gate's back, then west toward where the gate stands.
    bool stood_behind = walk({1, 0}, 240);
    stood_behind = walk({0, -1}, 240) || stood_behind;
    stood_behind = walk({-1, 0}, 120) || stood_behind;
    EXPECT_FALSE(stood_behind) << "the hero stood behind the east gate and it did not fire";
    ASSERT_FALSE(left_camp()) << "walked round, not through";
    const glm::vec3 at = player()->global_position();
    EXPECT_GE(std::abs(at.z), GATE_HALF_Z) << "kept out at the gate's end, at " << at.x << ", " << at.z;
}

TEST_F(CampGateWalk, StraightThroughTheEastGateTheHeroGoesToTheForestEdge) {
    player()->set_global_position({60.0f, 0.2f, 0.0f});
    frames(2);
    walk({1, 0}, 240);
    for (int i = 0; i < 120 && tree.current_scene_path() != "scenes/ForestEdge"; ++i) frames(1);
    EXPECT_EQ(tree.current_scene_path(), "scenes/ForestEdge");
}

TEST_F(CampGateWalk, TheCheckerFailsTheCampWithItsGatesOpenAtTheEndsAndPassesItAsItIs) {
    const auto text = eng::files::read_file(std::string(GAME_SOURCE_ROOT) + "/scenes/ForestCamp.json");
    ASSERT_TRUE(text);
    const eng::Dict mended = eng::json::parse(*text).value.as_dict();
    // The camp as it was: the same file without the wings at its gates' ends.
    eng::Dict open = mended.duplicate(true);
    for (const eng::Var& c : open.get("root").as_dict().get("children").as_array()) {
        if (eng::text(c.as_dict(), "name") != "Walls") continue;
        eng::Array kept;
        for (const eng::Var& wall : c.as_dict().get("children").as_array())
            if (eng::text(wall.as_dict(), "name").find("Wing") == std::string::npos) kept.push_back(wall);
        c.as_dict().set("children", kept);
    }
    struct Case {
        const char* what;
        const eng::Dict& doc;
        std::vector<std::string> open_gates;
    };
    const Case cases[] = {
        {"as it was", open, {"PortalNorth", "PortalEast", "PortalWest"}},
        {"as it is", mended, {}},
    };
    for (const Case& c : cases) {
        std::string error;
        std::unique_ptr<eng::Node> camp = eng::scene_files::load_text(eng::json::print(c.doc), "scenes/ForestCamp", &error);
        ASSERT_TRUE(camp) << error;
        std::vector<std::string> problems;
        scene_layout::check_gates_closed(*camp, "scenes/ForestCamp", problems);
        std::vector<std::string> named;
        for (const std::string& gate : c.open_gates) {
            const auto said = std::count_if(problems.begin(), problems.end(), [&](const std::string& p) {
                return p.find("\"Portals/" + gate + "\"") != std::string::npos;
            });
            EXPECT_EQ(said, 2) << c.what << ": both ends of " << gate;
        }
        EXPECT_EQ(problems.size(), 2 * c.open_gates.size()) << c.what << (problems.empty() ? "" : ": " + problems[0]);
    }
}

}  // namespace
}  // namespace game::testing
