// A world label's largest height on the screen and the screen rectangles it keeps off: a
// name close to the camera is drawn no taller than its limit (a far one at its own size),
// and a label marked to keep off the interface is left out where it would cross a
// keep-out rectangle.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/label3d.h"
#include "engine/render/render_world.h"
#include "render_fixture.h"

namespace {

constexpr glm::vec2 VIEW{1280, 720};

class LabelOnScreen : public RenderTest {
protected:
    void TearDown() override {
        eng::Label3D::set_screen_keep_out({});
        RenderTest::TearDown();
    }
    eng::Label3D* label_at(eng::Node3D* world, glm::vec3 at, float cap, bool keep_off) {
        auto* label = world->make_child<eng::Label3D>();
        label->text = "Lv.4 见习骑士";
        label->font_size = 48;
        label->pixel_size = 0.005f;
        label->billboard = true;
        label->max_screen_height = cap;
        label->keep_off_hud = keep_off;
        label->set_position(at);
        return label;
    }
    /// The on-screen heights of the labels drawn, seen from 5 m.
    std::vector<float> drawn_heights(eng::Node3D* world) {
        eng::RenderScene scene;
        eng::collect_scene(world, VIEW, scene);
        std::vector<float> out;
        for (const eng::DrawItem& item : scene.items) {
            const float depth = glm::dot(glm::vec3(item.world[3]) - scene.camera.position(), scene.camera.forward());
            const float view_h = 2.0f * depth * std::tan(glm::radians(scene.camera.fov) * 0.5f);
            out.push_back(glm::length(glm::vec3(item.world[1])) / view_h * VIEW.y);
        }
        return out;
    }
};

TEST_F(LabelOnScreen, ANearNameIsDrawnNoTallerThanItsLimitAFarOneAtItsOwnSize) {
    struct Case {
        const char* what;
        float distance;
        float cap;
        bool capped;
    };
    for (const Case& c : {Case{"near, limited", 0.6f, 40.0f, true}, Case{"far, limited", 20.0f, 40.0f, false},
                          Case{"near, no limit", 0.6f, 0.0f, false}}) {
        SCOPED_TRACE(c.what);
        eng::Node3D* world = make_world({0, 0, 5}, {0, 0, 0});
        label_at(world, {0, 0, 5 - c.distance}, c.cap, false);
        const std::vector<float> h = drawn_heights(world);
        ASSERT_EQ(h.size(), 1u);
        if (c.capped) EXPECT_NEAR(h[0], c.cap, 0.5f);
        else if (c.cap > 0) EXPECT_LT(h[0], c.cap);
        else EXPECT_GT(h[0], 100.0f) << "an unlimited label grows as the camera comes";
    }
}

TEST_F(LabelOnScreen, ALabelKeepsOffTheInterfacesRectanglesWhenMarked) {
    eng::Node3D* world = make_world({0, 0, 5}, {0, 0, 0});
    label_at(world, {0, 0, 0}, 40.0f, true);   // at the view's centre
    label_at(world, {0, 0, 0.01f}, 40.0f, false);  // the same place, unmarked
    EXPECT_EQ(drawn_heights(world).size(), 2u);
    // A rectangle away from the centre changes nothing; one over it takes the marked label away.
    eng::Label3D::set_screen_keep_out({glm::vec4(0, 0, 200, 200)});
    EXPECT_EQ(drawn_heights(world).size(), 2u);
    eng::Label3D::set_screen_keep_out({glm::vec4(0, 0, 200, 200), glm::vec4(600, 340, 80, 40)});
    EXPECT_EQ(drawn_heights(world).size(), 1u);
}

}  // namespace
