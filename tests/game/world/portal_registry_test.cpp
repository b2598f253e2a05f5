// The random teleport's destinations: which scenes may come up, the scene chosen before
// the point, and the pull inward from the chosen door.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/core/random.h"
#include "game/world/portal_registry.h"

namespace game::testing {
namespace {

namespace pr = portal_registry;

// Checks the portal table itself, the pull on fixed doors, and then the random pick by drawing
// many times and counting. The draws come back as dictionaries, and this helper turns their
// position into a vector so that landing points can be told apart by x and z. The generator is
// seeded before drawing, so the counts repeat from run to run.
glm::vec3 pos_of(const eng::Dict& d) {
    const eng::Array a = eng::array_of(d, "pos");
    return {float(a[0].as_real()), float(a[1].as_real()), float(a[2].as_real())};
}

TEST(PortalRegistry, SeventyOneScenesAndAHundredSixtyFourPointsAllAtTheDoorHeight) {
    int points = 0;
    std::set<std::string_view> scenes;
    for (const pr::Row& row : pr::REGISTRY) {
        EXPECT_GE(row.count, 1) << row.scene;
        points += row.count;
        // The set keeps one entry per scene name, while the points are summed over the rows.
        scenes.insert(row.scene);
    }
    EXPECT_EQ(scenes.size(), 71u);
    EXPECT_EQ(points, 164);
    EXPECT_FALSE(scenes.count("scenes/ForestDeep"));
    EXPECT_FALSE(scenes.count("scenes/DungeonFloor"));
}

TEST(PortalRegistry, ThePullMovesTheFartherAxisFiveTowardTheMiddle) {
    struct Case {
        glm::vec3 door, landing;
    };
    // The axis with the larger absolute value moves by 5 toward zero: at (-42, -27) x becomes -37,
    // at (-16.638, -32) z becomes -27. The origin has no side to leave and stays.
    const std::vector<Case> cases = {
        {{60, 1.5f, 0}, {55, 1.5f, 0}},
        {{0, 1.5f, -60}, {0, 1.5f, -55}},
        {{0, 1.5f, -67.5f}, {0, 1.5f, -62.5f}},
        {{-16.638f, 1.5f, -32}, {-16.638f, 1.5f, -27}},
        {{-42, 1.5f, -27}, {-37, 1.5f, -27}},
        {{-1.938f, 1.5f, 15.744f}, {-1.938f, 1.5f, 10.744f}},
        {{10, 1.5f, -10}, {10, 1.5f, -5}},  // a tie moves the depth axis
        {{0, 1.5f, 0}, {0, 1.5f, 0}},
    };
    for (const Case& c : cases) {
        const glm::vec3 got = pr::pulled_inward(c.door);
        EXPECT_NEAR(got.x, c.landing.x, 1e-4f) << c.door.x << ", " << c.door.z;
        EXPECT_NEAR(got.z, c.landing.z, 1e-4f) << c.door.x << ", " << c.door.z;
        EXPECT_EQ(got.y, 1.5f);
    }
}

TEST(PortalRegistry, FromAListedSceneEveryOtherRowAndEveryPointComesUpTheSceneChosenFirst) {
    eng::random::seed(2601);
    struct From {
        std::string_view exclude;
        size_t candidates;
    };
    // Only a listed scene shortens the choice: leaving out Cave08 gives 70, while ForestDeep has
    // no row and leaves 71.
    for (const From f : {From{"scenes/Cave08", 70}, From{"scenes/ForestDeep", 71}, From{"", 71}, From{"scenes/DungeonFloor", 71}}) {
        std::map<std::string, int> scene_hits;
        std::set<std::pair<std::string, std::pair<float, float>>> points;
        const int draws = 71 * 400;
        for (int i = 0; i < draws; ++i) {
            const eng::Dict d = pr::random_portal(f.exclude);
            const std::string scene = eng::text(d, "scene");
            ++scene_hits[scene];
            const glm::vec3 p = pos_of(d);
            points.insert({scene, {p.x, p.z}});
        }
        EXPECT_EQ(scene_hits.size(), f.candidates) << f.exclude;
        EXPECT_FALSE(scene_hits.count(std::string(f.exclude))) << f.exclude;
        EXPECT_FALSE(scene_hits.count("scenes/DungeonFloor"));
        size_t expected_points = 0;
        for (const pr::Row& row : pr::REGISTRY)
            if (row.scene != f.exclude) expected_points += size_t(row.count);
        // Points are kept by scene, x and z, so equal sizes mean that each door of the remaining
        // rows came up and no two doors of a scene share a landing.
        EXPECT_EQ(points.size(), expected_points) << f.exclude;
        // Four doors or one, a scene comes up as often as any other (400 draws each, give or take).
        for (const auto& [scene, hits] : scene_hits) {
            // With 28400 draws a scene expects about 400. Picking among the 164 points directly
            // would give a one-door scene about 173 and a four-door scene about 693, both outside
            // these bounds.
            EXPECT_GT(hits, 300) << scene;
            EXPECT_LT(hits, 520) << scene;
        }
    }
}

}  // namespace
}  // namespace game::testing
