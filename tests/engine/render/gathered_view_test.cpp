// A view gathered and sorted ahead of its draw (the windowed loop does it while a software
// renderer is still drawing the frame before) draws what a draw that gathers for itself
// draws, and only once: the draw after it gathers the tree as it is then.

#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/static_batches.h"
#include "engine/render/sub_viewport.h"
#include "lit_meshes.h"
#include "render_fixture.h"

namespace {

eng::MeshInstance3D* unshaded_box(eng::Node* parent, glm::vec3 pos, glm::vec4 color) {
    auto* m = parent->make_child<eng::MeshInstance3D>();
    m->mesh = std::make_shared<eng::BoxMesh>(glm::vec3(1.0f));
    auto mat = eng::StandardMaterial::colored(color);
    mat->unshaded = true;
    m->material_override = mat;
    m->set_position(pos);
    return m;
}

TEST_F(RenderTest, AViewGatheredAheadDrawsAsOneGatheredAtTheDrawAndOnlyOnce) {
    eng::SceneTree tree;
    auto* cam = tree.root()->make_child<eng::Camera3D>();
    cam->set_position({0, 0, 5});
    eng::MeshInstance3D* box = unshaded_box(tree.root(), {1.5f, 0, 0}, {1, 0, 0, 1});
    // A preview beside the main view: gathered with it, drawn before it.
    auto* sv = tree.root()->make_child<eng::SubViewport>();
    sv->size = {16, 16};
    sv->make_child<eng::Camera3D>()->set_position({0, 0, 3});
    unshaded_box(sv, {0, 0, 0}, {0, 1, 0, 1});

    eng::TreeRenderer fresh;
    fresh.draw(tree, target_.framebuffer(), {W, H});
    const std::vector<uint8_t> expected = eng::read_pixels(target_.framebuffer(), {W, H});
    ASSERT_GT(lit_pixels(expected), 0);

    renderer_->gather(tree, {W, H}, target_.framebuffer());
    renderer_->draw(tree, target_.framebuffer(), {W, H});
    EXPECT_EQ(differing(eng::read_pixels(target_.framebuffer(), {W, H}), expected), 0);
    EXPECT_EQ(sv->frames_drawn(), 2) << "the gathered view keeps its preview";

    // The next draw sees the box moved: the gathered view was used up.
    box->set_position({-1.5f, 0, 0});
    renderer_->draw(tree, target_.framebuffer(), {W, H});
    pixels_ = eng::read_pixels(target_.framebuffer(), {W, H});
    const eng::CameraView view = cam->view();
    const glm::vec2 left = view.unproject_position({-1.5f, 0, 0}, {W, H});
    const glm::vec2 right = view.unproject_position({1.5f, 0, 0}, {W, H});
    EXPECT_GT(px(int(left.x), int(left.y)).r, 240);
    EXPECT_EQ(px(int(right.x), int(right.y)), px(0, 0)) << "the background where the box stood";
}

// The pass hook sees each pass of a frame end once, in order, so a bench that waits for the
// GL at each one times every pass and no pass twice; a view sorted ahead has no sort left.
TEST_F(RenderTest, ThePassHookSeesEachPassOfAFrameEndOnceInOrder) {
    using P = eng::RenderPass;
    eng::SceneTree tree;
    auto* cam = tree.root()->make_child<eng::Camera3D>();
    cam->set_position({0, 0, 5});
    unshaded_box(tree.root(), {0, 0, 0}, {1, 0, 0, 1});
    std::vector<P> seen;
    renderer_->renderer().set_pass_hook([&](P pass) { seen.push_back(pass); });

    renderer_->draw(tree, target_.framebuffer(), {W, H});
    EXPECT_EQ(seen, (std::vector<P>{P::Sort, P::Shadow, P::Opaque, P::Blended, P::Glow, P::Composite}));
    seen.clear();
    renderer_->gather(tree, {W, H}, target_.framebuffer());
    renderer_->draw(tree, target_.framebuffer(), {W, H});
    EXPECT_EQ(seen, (std::vector<P>{P::Shadow, P::Opaque, P::Blended, P::Glow, P::Composite}));

    seen.clear();
    renderer_->renderer().set_pass_hook({});
    renderer_->draw(tree, target_.framebuffer(), {W, H});
    EXPECT_TRUE(seen.empty());
}

// A lit yard on the software tier's settings: a sun with kept shadows, two lamps that reach
// only some boxes, a row of boxes of one mesh that settle and merge, one that moves every
// frame and a see-through one. Frame after frame, a renderer that sorts each view ahead
// draws the picture and the counts of one that sorts at the draw (a draw that took the
// last frame's sorting would show the moving box where it stood).
TEST_F(RenderTest, FramesSortedAheadDrawAsFramesSortedAtTheDraw) {
    using lit_meshes::add_mesh;
    using lit_meshes::lit;
    eng::SceneTree tree;
    auto* env = tree.root()->make_child<eng::WorldEnvironment>();
    env->environment.background = {0, 0, 0, 1};
    env->environment.ambient_color = glm::vec3(1.0f);
    env->environment.ambient_energy = 0.2f;
    env->environment.glow_enabled = false;
    auto* cam = tree.root()->make_child<eng::Camera3D>();
    cam->set_position({0, 6, 9});
    cam->look_at({0, 0, 0});
    auto* sun = tree.root()->make_child<eng::DirectionalLight3D>();
    sun->set_rotation({-1.0f, 0.6f, 0});
    sun->shadow_enabled = true;
    for (const glm::vec3 at : {glm::vec3(-3, 1.5f, 0), glm::vec3(3, 1.5f, 0)}) {
        auto* lamp = tree.root()->make_child<eng::OmniLight3D>();
        lamp->set_position(at);
        lamp->omni_range = 2.5f;
        lamp->light_energy = 2.0f;
    }
    add_mesh(tree.root(), std::make_shared<eng::PlaneMesh>(glm::vec2(30.0f)), lit({0.7f, 0.7f, 0.6f, 1}), {0, 0, 0});
    auto box = std::make_shared<eng::BoxMesh>(glm::vec3(0.8f));
    for (int i = 0; i < 7; ++i) add_mesh(tree.root(), box, lit({0.8f, 0.3f, 0.2f, 1}), {float(i) - 3.0f, 0.4f, -1.0f});
    eng::MeshInstance3D* mover = add_mesh(tree.root(), box, lit({0.2f, 0.4f, 0.9f, 1}), {-3, 0.4f, 1.5f});
    auto glass = lit({0.3f, 0.9f, 0.4f, 0.5f});
    glass->transparency = eng::StandardMaterial::Transparency::Alpha;
    add_mesh(tree.root(), std::make_shared<eng::SphereMesh>(0.5f, 1.0f, 16, 8), glass, {1.5f, 0.6f, 1.0f});
    eng::RenderLimits& limits = tree.service<eng::RenderService>().limits;
    limits.max_shadow_cascades = 1;
    limits.shadow_map_size = 1024;
    limits.keep_still_shadows = true;
    limits.shadow_filter_taps = 2;

    eng::TreeRenderer at_draw;
    ASSERT_TRUE(at_draw.ok()) << at_draw.error();
    const int frames = eng::StaticBatches::SETTLE_FRAMES + 10;  // the row merges on the way
    for (int f = 0; f < frames; ++f) {
        mover->set_position({-3.0f + 0.2f * float(f), 0.4f, 1.5f});
        renderer_->gather(tree, {W, H}, target_.framebuffer());
        renderer_->draw(tree, target_.framebuffer(), {W, H});
        const std::vector<uint8_t> ahead = eng::read_pixels(target_.framebuffer(), {W, H});
        const eng::RenderCounters ahead_counts = tree.service<eng::RenderService>().last_frame;
        at_draw.draw(tree, target_.framebuffer(), {W, H});
        const std::vector<uint8_t> fresh = eng::read_pixels(target_.framebuffer(), {W, H});
        const eng::RenderCounters fresh_counts = tree.service<eng::RenderService>().last_frame;
        ASSERT_GT(lit_pixels(fresh), W * H / 2);
        ASSERT_EQ(differing(ahead, fresh), 0) << "frame " << f;
        ASSERT_EQ(ahead_counts.draw_calls, fresh_counts.draw_calls) << "frame " << f;
        ASSERT_EQ(ahead_counts.primitives, fresh_counts.primitives) << "frame " << f;
    }
    // The row did merge: fewer colour draws than the boxes it holds.
    EXPECT_LT(tree.service<eng::RenderService>().last_frame.draw_calls, 9);
}

}  // namespace

// Before the first frame of a software renderer, the loop asks whether the view shows nothing
// 3D (then the whole frame is the UI over the colour the view clears to, and can be painted
// on the CPU). Any draw item, a sub-viewport waiting to be drawn, or a view gathered ahead
// (which the look must not overwrite) says no.
TEST_F(RenderTest, OnlyAViewWithNothingToDrawGivesTheColourItClearsTo) {
    eng::SceneTree tree;
    tree.root()->make_child<eng::Camera3D>()->set_position({0, 0, 5});
    const std::optional<glm::vec4> empty = renderer_->background_only(tree, {W, H});
    ASSERT_TRUE(empty.has_value());
    renderer_->draw(tree, target_.framebuffer(), {W, H});
    pixels_ = eng::read_pixels(target_.framebuffer(), {W, H});
    const glm::ivec4 cleared = px(W / 2, H / 2);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(cleared[c], (*empty)[c] * 255.0f, 1.0f) << "channel " << c;

    auto* sv = tree.root()->make_child<eng::SubViewport>();
    sv->size = {16, 16};
    EXPECT_FALSE(renderer_->background_only(tree, {W, H})) << "a preview waits to be drawn";
    sv->queue_free();
    tree.step(0.0);
    ASSERT_TRUE(renderer_->background_only(tree, {W, H}));

    unshaded_box(tree.root(), {0, 0, 0}, {1, 0, 0, 1});
    EXPECT_FALSE(renderer_->background_only(tree, {W, H}));
    renderer_->gather(tree, {W, H}, target_.framebuffer());
    EXPECT_FALSE(renderer_->background_only(tree, {W, H})) << "a gathered view stays as it was";
    renderer_->draw(tree, target_.framebuffer(), {W, H});
    pixels_ = eng::read_pixels(target_.framebuffer(), {W, H});
    EXPECT_GT(px(W / 2, H / 2).r, 240) << "the gathered view drew the box";
}
