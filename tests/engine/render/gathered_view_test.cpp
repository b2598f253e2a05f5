// A view gathered ahead of its draw (the windowed loop does it while a software renderer is
// still drawing the frame before) draws what a draw that gathers for itself draws, and only
// once: the draw after it gathers the tree as it is then.

#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/sub_viewport.h"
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

    renderer_->gather(tree, {W, H});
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

}  // namespace
