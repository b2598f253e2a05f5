// A shadow map that keeps its still casters from frame to frame must show what drawing
// every caster shows, every frame: what moves, hides or changes is where it is at once.
// Each frame is drawn with keeping on and then off, and the pictures compared.

#include <functional>

#include "engine/render/kept_shadows.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/static_batches.h"
#include "engine/render/sub_viewport.h"
#include "lit_meshes.h"
#include "render_fixture.h"

namespace {

using lit_meshes::add_mesh;
using lit_meshes::lit;

eng::RenderLimits limits(bool keep, int cascades = 1, int slack = 1) {
    eng::RenderLimits l;
    l.max_shadow_cascades = cascades;
    l.shadow_map_size = 1024;
    l.keep_still_shadows = keep;
    l.shadow_slack_texels = slack;
    return l;
}

class KeptShadowsTest : public RenderTest {
protected:
    static constexpr glm::vec3 MID{12, 0, 12};  // the middle of one merged cell

    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped()) return;
        eng::Node3D* w = make_world(MID + glm::vec3(0, 9, 12), MID);
        env_->environment.ambient_energy = 0.3f;
        auto* sun = w->make_child<eng::DirectionalLight3D>();
        sun->set_rotation({-1.1f, 0.5f, 0});
        sun->shadow_enabled = true;
        // Larger than a cell: the ground draws on its own.
        add_mesh(w, std::make_shared<eng::PlaneMesh>(glm::vec2(40.0f)), lit({0.8f, 0.8f, 0.7f, 1}), MID);
        auto box = std::make_shared<eng::BoxMesh>(glm::vec3(0.8f, 1.6f, 0.8f));
        for (int i = 0; i < 8; ++i)
            props_.push_back(add_mesh(w, box, lit({0.3f + 0.07f * float(i), 0.7f, 0.4f, 1}),
                                      MID + glm::vec3(float(i % 4) * 2.0f - 3.0f, 0.8f, float(i / 4) * 2.5f - 2.0f)));
        holder_ = w->make_child<eng::MultiMeshInstance3D>();
        holder_->multimesh = std::make_shared<eng::MultiMesh>();
        holder_->multimesh->mesh = std::make_shared<eng::SphereMesh>(0.5f, 1.0f, 16, 8);
        holder_->material_override = lit({0.2f, 0.5f, 0.9f, 1});
        holder_->multimesh->set_instance_count(3);
        for (int i = 0; i < 3; ++i)
            holder_->multimesh->set_instance_transform(
                i, glm::translate(glm::mat4(1.0f), MID + glm::vec3(float(i) * 2.5f - 2.5f, 0.5f, 3.0f)));
        walker_ = add_mesh(w, box, lit({0.9f, 0.3f, 0.2f, 1}), MID + glm::vec3(-5, 0.8f, 0));
        renderer_->renderer().set_limits(limits(true));
        for (int i = 0; i < eng::StaticBatches::SETTLE_FRAMES; ++i) draw();
    }

    struct Frame {
        std::vector<uint8_t> kept, drawn;  ///< keeping on; every caster drawn
        int kept_shadow_calls = 0, drawn_shadow_calls = 0;
        bool from_copy = false;  ///< the kept frame's still casters came from the copy
    };
    /// One frame drawn with keeping on, then the same frame with every caster drawn (both
    /// with `slack` texels of room around the cascade).
    Frame both(int cascades = 1, int slack = 1) {
        Frame f;
        for (bool keep : {true, false}) {
            renderer_->renderer().set_limits(limits(keep, cascades, slack));
            renderer_->renderer().reset_counters();
            draw();
            (keep ? f.kept : f.drawn) = pixels_;
            const eng::RenderCounters& c = renderer_->renderer().counters();
            (keep ? f.kept_shadow_calls : f.drawn_shadow_calls) = c.shadow_draw_calls;
            if (keep) f.from_copy = c.kept_shadow_tiles > 0;
        }
        renderer_->renderer().set_limits(limits(true, cascades, slack));
        return f;
    }

    eng::Camera3D* camera() const {
        for (eng::Node* n : world_->children())
            if (auto* c = dynamic_cast<eng::Camera3D*>(n)) return c;
        return nullptr;
    }

    std::vector<eng::MeshInstance3D*> props_;
    eng::MultiMeshInstance3D* holder_ = nullptr;
    eng::MeshInstance3D* walker_ = nullptr;
};

// The props stand still and one box walks through them: once two frames alike have passed,
// the still ones' shadows come from the kept copy (only the ground and the walker draw), and the
// walker's shadow is where it stands each frame.
TEST_F(KeptShadowsTest, StillCastersComeFromTheKeptCopyAndAMovingOnesShadowFollowsIt) {
    std::vector<uint8_t> before;
    for (int step = 0; step < 7; ++step) {
        SCOPED_TRACE(step);
        walker_->set_position(MID + glm::vec3(-5.0f + 0.7f * float(step), 0.8f, 0));
        const Frame f = both();
        EXPECT_EQ(differing(f.kept, f.drawn), 0) << "the kept map is not the drawn one";
        if (step >= 3) {  // the cell the walker left is rebuilt, then kept
            // Ground, one merged cell, the walker; kept: the ground and the walker.
            EXPECT_EQ(f.drawn_shadow_calls, 3);
            EXPECT_EQ(f.kept_shadow_calls, 2) << "the still cell should come from the kept copy";
        }
        if (step > 0) EXPECT_GT(differing(f.kept, before), 5) << "the walker and its shadow should have moved";
        before = f.kept;
    }
}

// Whatever changes among the still casters shows in the shadow the same frame: a prop moves
// off, one hides, one is freed, the holder's instance is scaled to nothing (obstacle fading)
// and back, the camera moves, and the map goes from one cascade to four, one and four again
// (each time its tiles are laid out anew over what the others kept).
TEST_F(KeptShadowsTest, AChangedStillCasterShowsInTheShadowAtOnce) {
    glm::mat4 nothing(0.0f);
    nothing[3][3] = 1.0f;
    const glm::mat4 ball_at = holder_->multimesh->get_instance_transform(1);
    eng::Node3D* w = world_.get();
    eng::Camera3D* cam = camera();
    ASSERT_NE(cam, nullptr);
    struct Step {
        const char* what;
        std::function<void()> change;
        int cascades;
        bool shows;  ///< the picture changes
    };
    const Step steps[] = {
        {"a prop moves off", [&] { props_[2]->set_position(MID + glm::vec3(4, 0.8f, 6)); }, 1, true},
        {"a prop hides", [&] { props_[5]->set_visible(false); }, 1, true},
        {"a prop is freed", [&] { w->remove_child(props_[6]).reset(); }, 1, true},
        {"a ball fades to nothing", [&] { holder_->multimesh->set_instance_transform(1, nothing); }, 1, true},
        {"the ball comes back", [&] { holder_->multimesh->set_instance_transform(1, ball_at); }, 1, true},
        {"the camera moves",
         [&] {
             cam->set_position(MID + glm::vec3(3, 8, 12));
             cam->look_at(MID);
         },
         1, true},
        {"four cascades", [] {}, 4, false},
        {"one again", [] {}, 1, false},
        {"four again", [] {}, 4, false},
    };
    std::vector<uint8_t> before = both().kept;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Two frames alike first, so the still casters are kept when the change comes.
        both(s.shows ? s.cascades : 1);
        before = both(s.shows ? s.cascades : 1).kept;
        s.change();
        for (int frame = 0; frame < 3; ++frame) {
            const Frame f = both(s.cascades);
            EXPECT_EQ(differing(f.kept, f.drawn), 0) << "frame " << frame << " after the change";
            if (frame == 0 && s.shows) EXPECT_GT(differing(f.kept, before), 4) << "the change should show";
        }
    }
}

// A camera that walks or turns a little each frame: with room around the cascade, its
// projection is held for several frames at a time, so the still casters come from the copy
// in most frames, and each frame's map is still the one drawing every caster gives.
TEST_F(KeptShadowsTest, AMovingCameraKeepsItsStillCastersAndTheirShadowStaysExact) {
    eng::Camera3D* cam = camera();
    ASSERT_NE(cam, nullptr);
    const glm::vec3 eye = cam->position();
    struct Move {
        const char* what;
        std::function<void(int)> at;  ///< places the camera for frame i
    };
    const Move moves[] = {
        {"walking",
         [&](int i) {
             const glm::vec3 step(0.04f * float(i), 0.0f, -0.03f * float(i));
             cam->set_position(eye + step);
             cam->look_at(MID + step);
         }},
        {"turning",
         [&](int i) {
             cam->set_position(eye);
             cam->look_at(MID + glm::vec3(0.05f * float(i), 0.0f, 0.0f));
         }},
    };
    constexpr int FRAMES = 24;
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        int from_copy = 0;
        for (int i = 0; i < FRAMES; ++i) {
            m.at(i);
            const Frame f = both(1, 32);
            EXPECT_EQ(differing(f.kept, f.drawn), 0) << "frame " << i;
            from_copy += f.from_copy;
        }
        // Without the room the projection moves a texel every frame and never keeps.
        EXPECT_GE(from_copy, FRAMES / 2) << "the still casters should come from the copy in most frames";
    }
}

// A held cascade serves only while all a cascade must cover, with the filter's margin, lies
// inside it, its size is the fresh fit's or one step larger, and its depth range holds the
// needed one without running far past it.
TEST(HeldCascade, HoldsOnlyWhileAllItMustCoverIsInsideAndItsSizeAndDepthStillFit) {
    eng::HeldCascade held;
    held.set = true;
    held.tile_px = 1024;
    held.centre = {10.0f, -4.0f};
    held.extent = {20.0f, 16.0f};
    held.near_z = -8.0f;
    held.far_z = 40.0f;
    const glm::vec2 fit = held.extent;
    struct Case {
        const char* what;
        glm::vec2 lo, hi;
        float margin, near, far;
        glm::vec2 fitted;
        int tile;
        bool holds;
    };
    const Case cases[] = {
        {"inside", {-8, -18}, {28, 10}, 0.5f, -6, 38, fit, 1024, true},
        {"touching the edges", {-10, -20}, {30, 12}, 0.0f, -8, 40, fit, 1024, true},
        {"past the right edge", {-8, -18}, {30.5f, 10}, 0.0f, -6, 38, fit, 1024, false},
        {"past the bottom edge", {-8, -20.5f}, {28, 10}, 0.0f, -6, 38, fit, 1024, false},
        {"the filter's margin past the left edge", {-9.8f, -18}, {28, 10}, 0.5f, -6, 38, fit, 1024, false},
        {"one step of the fit larger", {-8, -18}, {28, 10}, 0.5f, -6, 38, fit / 1.0905077f, 1024, true},
        {"two steps larger", {-8, -18}, {28, 10}, 0.5f, -6, 38, fit / 1.19f, 1024, false},
        {"smaller than the fit", {-8, -18}, {28, 10}, 0.5f, -6, 38, fit * 1.01f, 1024, false},
        {"nearer than its depth", {-8, -18}, {28, 10}, 0.5f, -9, 38, fit, 1024, false},
        {"farther than its depth", {-8, -18}, {28, 10}, 0.5f, -6, 41, fit, 1024, false},
        {"depth far past what is needed", {-8, -18}, {28, 10}, 0.5f, 2, 38, fit, 1024, false},
        {"another tile size", {-8, -18}, {28, 10}, 0.5f, -6, 38, fit, 512, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(held.holds(c.lo, c.hi, c.margin, c.near, c.far, c.fitted, c.tile), c.holds) << c.what;
    held.set = false;
    EXPECT_FALSE(held.holds({-8, -18}, {28, 10}, 0.5f, -6, 38, fit, 1024)) << "nothing held yet";
}

using KeptShadowViewsTest = RenderTest;

// Each view the renderer draws into has its own buffers and kept shadow map (4 MB on the
// software tier): a preview that is freed takes them with it, while one that is only not
// drawn this frame keeps them.
TEST_F(KeptShadowViewsTest, AViewThatGoesTakesWhatTheRendererKeptForIt) {
    eng::SceneTree tree;
    tree.service<eng::RenderService>().limits = limits(true);
    auto yard = [](eng::Node* under) {
        auto* cam = under->make_child<eng::Camera3D>();
        cam->set_position({0, 6, 8});
        cam->look_at({0, 0, 0});
        auto* sun = under->make_child<eng::DirectionalLight3D>();
        sun->set_rotation({-1.1f, 0.5f, 0});
        sun->shadow_enabled = true;
        add_mesh(under, std::make_shared<eng::PlaneMesh>(glm::vec2(20.0f)), lit({0.8f, 0.8f, 0.7f, 1}), {0, 0, 0});
        add_mesh(under, std::make_shared<eng::BoxMesh>(glm::vec3(1.0f)), lit({0.3f, 0.6f, 0.9f, 1}), {0, 0.5f, 0});
    };
    yard(tree.root());
    eng::SubViewport* previews[2];
    for (eng::SubViewport*& sv : previews) {
        sv = tree.root()->make_child<eng::SubViewport>();
        sv->size = {32, 32};
        sv->render_target_update_mode = eng::SubViewport::UpdateMode::Always;
        yard(sv);
    }
    auto frame = [&] { renderer_->draw(tree, target_.framebuffer(), {W, H}); };
    frame();
    frame();
    ASSERT_EQ(previews[1]->frames_drawn(), 2);
    EXPECT_EQ(renderer_->renderer().held_targets(), 3);
    previews[1]->render_target_update_mode = eng::SubViewport::UpdateMode::Disabled;
    frame();
    EXPECT_EQ(renderer_->renderer().held_targets(), 3) << "a view not drawn this frame keeps what it had";
    tree.root()->remove_child(previews[0]).reset();
    frame();
    EXPECT_EQ(renderer_->renderer().held_targets(), 2) << "the freed view's buffers and kept map should go";
    tree.root()->remove_child(previews[1]).reset();
    frame();
    EXPECT_EQ(renderer_->renderer().held_targets(), 1);
}

}  // namespace
