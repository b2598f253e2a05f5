// Which point lights reach a draw's box, and the lights a draw is given.

#include <gtest/gtest.h>

#include <iterator>

#include "engine/render/draw_lights.h"

namespace {

TEST(DrawLights, ALightReachesABoxWhenItsSphereMeetsTheBox) {
    const eng::Aabb box{{0, 0, 0}, {2, 1, 2}};
    struct Case {
        const char* what;
        glm::vec4 light;
        bool reaches;
    };
    const Case cases[] = {
        {"inside", {1, 0.5f, 1, 0.1f}, true},
        {"beside a face, within range", {3.9f, 0.5f, 1, 2}, true},
        {"beside a face, beyond range", {4.1f, 0.5f, 1, 2}, false},
        {"above, within range", {1, 3.9f, 1, 3}, true},
        // Within range of the corner's planes one by one, but farther than range from the corner.
        {"off a corner, beyond range", {3.5f, 0.5f, 3.5f, 2}, false},
        {"off a corner, within range", {3.3f, 0.5f, 3.3f, 2}, true},
        {"far below", {1, -50, 1, 10}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(eng::light_reaches(c.light, box), c.reaches) << c.what;
}

TEST(DrawLights, ADrawIsGivenTheLightsThatReachItInTheirOrder) {
    const glm::vec4 pos_range[] = {
        {0, 0, 0, 1}, {10, 0, 0, 1}, {0, 0, 0.5f, 2}, {20, 0, 0, 30}, {-9, 0, 0, 1},
    };
    const glm::vec3 colours[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}};
    const eng::Aabb box{{-0.5f, -0.5f, -0.5f}, {1, 1, 1}};
    const eng::LightMask mask = eng::lights_reaching(pos_range, int(std::size(pos_range)), box);
    EXPECT_EQ(mask, 0b01101u);
    glm::vec4 pos[8];
    glm::vec3 col[8];
    ASSERT_EQ(eng::pick_lights(mask, pos_range, colours, int(std::size(pos_range)), pos, col), 3);
    EXPECT_EQ(pos[0], pos_range[0]);
    EXPECT_EQ(col[1], colours[2]);
    EXPECT_EQ(pos[2], pos_range[3]);
    // Every light, but only as many as the frame has.
    EXPECT_EQ(eng::pick_lights(eng::ALL_LIGHTS, pos_range, colours, 2, pos, col), 2);
    EXPECT_EQ(eng::pick_lights(0, pos_range, colours, 5, pos, col), 0);
}

}  // namespace
