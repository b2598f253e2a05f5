// A shadow map that keeps its still casters from frame to frame must show what drawing
// every caster shows, every frame: what moves, hides or changes is where it is at once.
// Each frame is drawn with keeping on and then off, and the pictures compared.

#include <functional>

#include "engine/render/mesh_instance.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/static_batches.h"
#include "lit_meshes.h"
#include "render_fixture.h"

namespace {

using lit_meshes::add_mesh;
using lit_meshes::lit;

eng::RenderLimits limits(bool keep, int cascades = 1) {
    eng::RenderLimits l;
    l.max_shadow_cascades = cascades;
    l.shadow_map_size = 1024;
    l.keep_still_shadows = keep;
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
    };
    /// One frame drawn with keeping on, then the same frame with every caster drawn.
    Frame both(int cascades = 1) {
        Frame f;
        for (bool keep : {true, false}) {
            renderer_->renderer().set_limits(limits(keep, cascades));
            renderer_->renderer().reset_counters();
            draw();
            (keep ? f.kept : f.drawn) = pixels_;
            (keep ? f.kept_shadow_calls : f.drawn_shadow_calls) = renderer_->renderer().counters().shadow_draw_calls;
        }
        renderer_->renderer().set_limits(limits(true, cascades));
        return f;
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
    eng::Camera3D* cam = nullptr;
    for (eng::Node* n : w->children())
        if (auto* c = dynamic_cast<eng::Camera3D*>(n)) cam = c;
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

}  // namespace
