// The caves as places: the door network, what the cave rules find in a broken cave file,
// and the portal registry's rule against the scene files.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <queue>

#include "engine/core/paths.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/scene/marker3d.h"
#include "engine/scene/scene_files.h"
#include "game/game_setup.h"
#include "game/world/cave_layout.h"
#include "game/world/cave_scene.h"
#include "game/world/portal_registry.h"
#include "game/world/registry_layout.h"
#include "game/world/scene_layout.h"
#include "game/world/scene_portal.h"
#include "game/world/signpost.h"
#include "support/game_data_fixture.h"

namespace game::testing {
namespace {

namespace cl = cave_layout;

// Each door adds to its passage under the smaller and the larger cave number, so the door from 1
// to 12 and the one from 12 back to 1 both land on {1, 12} and make its count 2. Doors with target
// 0 lead out of the caves and are counted apart, since they have no door back in this table.
TEST(CaveNetwork, TwentyThreePassagesBothWaysAndOneWayOutMatchingTheRegistryDoorForDoor) {
    std::map<std::pair<int, int>, int> passages;
    std::map<int, std::string> sides;
    int exits = 0;
    for (const cl::Door& d : cl::DOORS) {
        // The letters are appended in table order, so the comparison with the registry below also
        // holds DOORS to listing a cave's sides as N, E, S, W.
        sides[d.cave] += d.side;
        if (d.to == 0) ++exits;
        else ++passages[{std::min(d.cave, d.to), std::max(d.cave, d.to)}];
        EXPECT_NE(d.to, d.cave);
        EXPECT_NE(cl::door_point(d.cave, d.side), glm::vec3(0.0f)) << d.cave << d.side;
    }
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(passages.size(), 23u);
    for (const auto& [pair, count] : passages) EXPECT_EQ(count, 2) << pair.first << "-" << pair.second << " is not both ways";
    // Each cave's doors are its registry row, in the row's order north, east, south, west.
    for (int cave = 1; cave <= cl::CAVE_COUNT; ++cave) {
        // Cave rows follow one another from index 51, so cave 1 is row 51 and cave 20 is row 70.
        // The path is asserted first, for a registry row inserted before them would otherwise have
        // its count compared with the wrong cave.
        const portal_registry::Row& row = portal_registry::REGISTRY[size_t(50 + cave)];
        ASSERT_EQ(row.scene, cl::cave_path(cave));
        // Sides are filled without gaps: a cave with two doors must have "NE", never "NS".
        EXPECT_EQ(sides[cave], std::string("NESW").substr(0, size_t(row.count))) << cave;
    }
    EXPECT_EQ(cl::door_target(cl::DOORS[0]), "scenes/ForestEdge");
    EXPECT_EQ(cl::DOORS[0].side, 'N');
}

// A breadth-first walk from cave 1 gives every cave its least number of doors from there; levels
// and the boss cave's place are then judged by that depth.
TEST(CaveNetwork, EveryCaveIsReachedFromTheFirstLevelsRiseAwayFromItAndTheBossCaveLiesFarthest) {
    std::map<int, std::vector<int>> next;
    for (const cl::Door& d : cl::DOORS)
        if (d.to != 0) next[d.cave].push_back(d.to);
    // The map is also the record of visited caves: a cave gets its depth the first time it is
    // reached, which is by a shortest way, and is not queued again.
    std::map<int, int> depth{{1, 0}};
    std::queue<int> q;
    q.push(1);
    while (!q.empty()) {
        const int c = q.front();
        q.pop();
        for (int n : next[c])
            if (!depth.count(n)) depth[n] = depth[c] + 1, q.push(n);
    }
    // Twenty entries mean that no cave is cut off, so the checks below cover them all.
    ASSERT_EQ(depth.size(), 20u);
    // A cave with a boss is measured by the boss's lowest level, any other by that of its first
    // row alone.
    auto lowest = [](int cave) {
        const CaveScene::Monsters& m = *CaveScene::monsters_of(cave);
        return m.has_boss ? m.boss.lv_min : m.rows[0].lv_min;
    };
    for (const auto& [cave, d] : depth) {
        if (cave == 1) continue;
        // Some way in to the cave comes from a cave nearer the exit and no stronger.
        const bool rises = std::any_of(next[cave].begin(), next[cave].end(),
                                       [&](int n) { return depth[n] == d - 1 && lowest(n) <= lowest(cave); });
        EXPECT_TRUE(rises) << cl::cave_id(cave);
    }
    const int farthest = std::max_element(depth.begin(), depth.end(), [](auto& a, auto& b) { return a.second < b.second; })->second;
    // Another cave may lie equally deep, but none deeper. The single door checked next makes the
    // boss cave a dead end.
    EXPECT_EQ(depth[13], farthest);
    EXPECT_EQ(next[13].size(), 1u);
}

TEST(CaveNetwork, NamesTitlesAndArrivals) {
    EXPECT_EQ(cl::cave_id(7), "Cave07");
    EXPECT_EQ(cl::cave_title(13), "废弃矿洞 13");
    // Only the exact two-digit form within 1 to 20 gives an index; a number out of range, a
    // missing zero or other letters give 0.
    for (const auto& [name, index] : std::vector<std::pair<std::string, int>>{
             {"Cave07", 7}, {"Cave20", 20}, {"Cave21", 0}, {"Cave00", 0}, {"IceCave", 0}, {"Cave7", 0}, {"CaveAB", 0}})
        EXPECT_EQ(cl::cave_index_of(name), index) << name;
    // Four in from the door that leads back, on the floor.
    EXPECT_EQ(cl::door_arrival({12, 'N', 1}), glm::vec3(32.0f - 4.0f, 0.2f, -7.051f));
    // The arrival lies in the cave the door leads to, beside the door back: from cave 1's east
    // door the hero comes in at cave 12's north wall, at z −32 + 4 = −28.
    EXPECT_EQ(cl::door_arrival({1, 'E', 12}), glm::vec3(17.063f, 0.2f, -28.0f));
    // The way out has no door back to measure from, so it has a fixed arrival point.
    EXPECT_EQ(cl::door_arrival({1, 'N', 0}), cl::EXIT_ARRIVAL);
}

// The shipped two-level cave, broken one way per case.
class CaveRuleTest : public GameDataTest {
protected:
    // The scene types are registered before a cave is loaded, because the cases cast its nodes to
    // game types such as CaveScene and SignpostHint.
    void SetUp() override {
        GameDataTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        game_setup::register_scene_types();
    }
    // Loads a fresh copy, edits it in memory and then runs the rule on it, so no case sees the
    // damage of another and the scene file stays as it is. A failed load has already failed the
    // test when the empty list is returned.
    std::vector<std::string> problems_after(const std::string& path, const std::function<void(eng::Node&)>& edit,
                                            void (*rule)(const eng::Node&, const std::string&, std::vector<std::string>&)) {
        std::unique_ptr<eng::Node> root = eng::scene_files::load(path);
        EXPECT_TRUE(root) << path;
        if (!root) return {};
        edit(*root);
        std::vector<std::string> problems;
        rule(*root, path, problems);
        return problems;
    }
};

bool any_has(const std::vector<std::string>& problems, const std::string& part) {
    return std::any_of(problems.begin(), problems.end(), [&](const std::string& p) { return p.find(part) != std::string::npos; });
}

// The path must name a Node3D that exists in the scene, for the result is a reference and cannot
// say "none".
eng::Node3D& at(eng::Node& root, const char* path) { return *dynamic_cast<eng::Node3D*>(root.get_node(path)); }

TEST_F(CaveRuleTest, EachBrokenThingOfATwoLevelCaveIsNamed) {
    struct Case {
        const char* what;
        std::function<void(eng::Node&)> edit;
        const char* problem;
    };
    // The intact cave comes first as the control: without it, a rule that always complains would
    // pass the other cases. Renaming a node stands for taking it away, as with Sign_N, which
    // leaves one signpost for two portals.
    const std::vector<Case> cases = {
        {"intact", [](eng::Node&) {}, ""},
        {"room half", [](eng::Node& r) { dynamic_cast<CaveScene&>(r).room_half = 16; }, "room_half is 16"},
        {"index", [](eng::Node& r) { dynamic_cast<CaveScene&>(r).cave_index = 8; }, "cave_index is 8, not 7"},
        {"no mezzanine", [](eng::Node& r) { dynamic_cast<CaveScene&>(r).mezzanine = false; }, "lacks mezzanine"},
        {"a railing", [](eng::Node& r) { r.get_node("Upper")->make_child<eng::Node3D>("RailEast"); }, "a railing"},
        {"a plate too low", [](eng::Node& r) { at(r, "Upper/MezzFloor/Plate_05").set_position({20, 2.5f, -8}); }, "not at height 3"},
        {"a plate outside the zone", [](eng::Node& r) { at(r, "Upper/MezzFloor/Plate_01").set_position({-4, 3, -8}); },
         "outside the platform zone"},
        {"the ramp short of the edge", [](eng::Node& r) { at(r, "Upper/StairRamp").set_position({-3.0f, 1.3f, 0}); },
         "does not meet the platform"},
        {"one step only", [](eng::Node& r) { r.get_node("Upper/StairSeg_1")->set_name("Rock"); r.get_node("Upper/StairSeg_2")->set_name("Rock2"); },
         "StairSeg"},
        {"spawn on the stairs", [](eng::Node& r) { at(r, "PlayerSpawn").set_position({-3, 0, 0}); }, "spawn marker"},
        {"spawn on the platform", [](eng::Node& r) { at(r, "PlayerSpawn").set_position({12, 0, 12}); }, "spawn marker"},
        {"a sign missing", [](eng::Node& r) { r.get_node("Portals/Sign_N")->set_name("Board"); }, "1 signposts for 2 portals"},
        {"a sign's hint", [](eng::Node& r) { dynamic_cast<SignpostHint*>(r.get_node("Portals/Sign_E"))->hint_text = "东"; },
         "does not begin with 前方是"},
        {"a door off the wall", [](eng::Node& r) { at(r, "Portals/Portal_E").set_position({30, 1.5f, 13.18f}); }, "does not stand on a wall"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> problems = problems_after("scenes/Cave07", c.edit, cl::check_cave);
        // An empty problem text demands an empty list. A broken case needs its own message among
        // those found, and further ones are allowed, since one edit can break several rules.
        if (std::string(c.problem).empty()) EXPECT_TRUE(problems.empty()) << c.what << ": " << (problems.empty() ? "" : problems[0]);
        else EXPECT_TRUE(any_has(problems, c.problem)) << c.what << ": " << (problems.empty() ? "no problem" : problems[0]);
    }
}

TEST_F(CaveRuleTest, AOneLevelCaveMaySpawnWherePlatformsWouldStandButNotSetMezzanine) {
    // The same marker point is refused in Cave07 above, where the platform stands over it.
    EXPECT_TRUE(problems_after("scenes/Cave01", [](eng::Node& r) { at(r, "PlayerSpawn").set_position({12, 0, 12}); }, cl::check_cave).empty());
    EXPECT_TRUE(any_has(problems_after("scenes/Cave01", [](eng::Node& r) { dynamic_cast<CaveScene&>(r).mezzanine = true; }, cl::check_cave),
                        "a one-level cave sets mezzanine"));
}

TEST_F(CaveRuleTest, TheRegistryRowAndTheScenesPortalsAgreePointForPointAndItsLandingsAreClear) {
    struct Case {
        const char* scene;
        std::function<void(eng::Node&)> edit;
        std::vector<const char*> problems;
    };
    // The listed problems are the whole of what may be found. Moving the west portal from z 14.8
    // to z 10 gives two: the row's point has lost its portal, and the portal has lost its row
    // entry. The south portal pulled in to z 27.5 gives a third, as it then covers its own landing
    // at z 27.
    const std::vector<Case> cases = {
        {"scenes/Cave08", [](eng::Node&) {}, {}},
        {"scenes/GreenOutskirts", [](eng::Node&) {}, {}},
        {"scenes/Cave08",
         [](eng::Node& r) { at(r, "Portals/Portal_W").set_position({-32, 1.5f, 10}); },
         {"point (-32, 14.8) has no portal there", "\"Portals/Portal_W\" is missing from the portal registry's row"}},
        {"scenes/Cave08",
         [](eng::Node& r) {
             auto* rock = r.make_child<eng::StaticBody3D>("Boulder");
             // The landing is five in from the wall point (−32, 14.8); the box reaches one to each
             // side of its centre, so it encloses that spot.
             rock->set_position({-27, 1, 14.8f});
             rock->make_child<eng::CollisionShape3D>(eng::Shape::box({2, 2, 2}), "Col");
         },
         {"landing (-27, 14.8) lies in the body \"Boulder\""}},
        {"scenes/Cave08",
         [](eng::Node& r) { at(r, "Portals/Portal_S").set_position({-19.785f, 1.5f, 27.5f}); },
         {"point (-19.785, 32) has no portal there", "landing (-19.785, 27) lies inside the portal \"Portals/Portal_S\"",
          "\"Portals/Portal_S\" is missing"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> problems = problems_after(c.scene, c.edit, registry_layout::check_registry_row);
        // The equal count catches any complaint beyond the expected ones, which the search for
        // parts of messages would let through.
        EXPECT_EQ(problems.size(), c.problems.size()) << c.scene << ": " << (problems.empty() ? "" : problems[0]);
        for (const char* p : c.problems) EXPECT_TRUE(any_has(problems, p)) << p;
    }
}

}  // namespace
}  // namespace game::testing
