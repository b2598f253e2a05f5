// Vertex buffers hold only the arrays a surface has, merged geometry lets go of its CPU copy
// once uploaded, and a label outside the view makes no picture: none of it may change what
// is drawn, nor what comes back after the GPU copy is lost.

#include <cmath>

#include "engine/render/label3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/static_batches.h"
#include "engine/render/texture.h"
#include "render_fixture.h"

namespace {

/// A quad facing +z of two triangles, with every optional array but bones filled in with
/// the values a left-out array is read as (normal up, UV 0, colour white).
eng::SurfaceArrays filled_quad() {
    eng::SurfaceArrays a;
    a.positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    a.normals.assign(4, glm::vec3(0, 1, 0));
    a.uvs.assign(4, glm::vec2(0.0f));
    a.colors.assign(4, glm::vec4(1.0f));
    a.indices = {0, 1, 2, 0, 2, 3};
    return a;
}

/// A lit material that reads every array: vertex colours as albedo, a texture of four
/// colours (UV 0 reads the top-left one) and the sun on the normals.
eng::MaterialPtr reading_everything() {
    auto m = eng::StandardMaterial::colored({1, 1, 1, 1});
    m->vertex_color_use_as_albedo = true;
    m->albedo_texture = eng::Texture::from_pixels(
        2, 2, {200, 60, 60, 255, 60, 200, 60, 255, 60, 60, 200, 255, 200, 200, 60, 255});
    m->albedo_texture->repeat = false;
    return m;
}

class SurfaceUploadTest : public RenderTest {
protected:
    std::vector<uint8_t> draw_quad(const eng::SurfaceArrays& arrays) {
        eng::Node3D* w = make_world({0, 0, 4}, {0, 0, 0});
        env_->environment.ambient_energy = 0.3f;
        auto* sun = w->make_child<eng::DirectionalLight3D>();
        sun->set_rotation({-0.9f, 0.4f, 0.0f});
        auto mesh = std::make_shared<eng::Mesh>();
        mesh->add_surface(arrays, reading_everything());
        auto* node = w->make_child<eng::MeshInstance3D>();
        node->mesh = mesh;
        draw();
        return pixels_;
    }
};

// Each optional array left out draws as the same array filled with its constant: the
// buffer's layout and the constants read in its place are right for every mix.
TEST_F(SurfaceUploadTest, ALeftOutArrayDrawsAsItsFilledInValue) {
    const std::vector<uint8_t> full = draw_quad(filled_quad());
    ASSERT_GT(lit_pixels(full), 300);
    struct Case {
        const char* name;
        bool normals, uvs, colours;
    };
    const Case cases[] = {{"no normals", false, true, true},
                          {"no UVs", true, false, true},
                          {"no colours", true, true, false},
                          {"positions only", false, false, false}};
    for (const Case& c : cases) {
        eng::SurfaceArrays a = filled_quad();
        if (!c.normals) a.normals.clear();
        if (!c.uvs) a.uvs.clear();
        if (!c.colours) a.colors.clear();
        EXPECT_EQ(differing(draw_quad(a), full), 0) << c.name;
    }
    // A different colour array does show: the comparison sees the arrays at all.
    eng::SurfaceArrays red = filled_quad();
    red.colors.assign(4, glm::vec4(1, 0, 0, 1));
    EXPECT_GT(differing(draw_quad(red), full), 300);
}

/// Two boxes, the second turned, as the members of one merged mesh.
struct Members {
    std::shared_ptr<eng::BoxMesh> box = std::make_shared<eng::BoxMesh>(glm::vec3(1.0f, 0.5f, 0.8f));
    std::vector<eng::MergedMesh::Member> list() const {
        std::vector<eng::MergedMesh::Member> m;
        const glm::mat4 a = glm::translate(glm::mat4(1.0f), {-0.9f, 0.0f, 0.0f});
        const glm::mat4 b = glm::rotate(glm::translate(glm::mat4(1.0f), {0.9f, 0.2f, 0.3f}), 0.7f, {0.3f, 1.0f, 0.2f});
        for (const glm::mat4& world : {a, b}) {
            const eng::Aabb box_world = box->aabb().transformed(world);
            m.push_back({box.get(), 0, world, {0.8f, 0.5f, 0.2f, 1.0f}, false, 0.5f * glm::length(box_world.size),
                         box_world});
        }
        return m;
    }
};

// A merged mesh knows its bounds and triangles before its arrays are made, and they are
// the arrays' own (a turned member's corners, not its box's).
TEST(MergedMeshArrays, BoundsAndTrianglesMatchTheBakeMadeLater) {
    Members members;
    eng::MergedMesh merged;
    merged.set_members(members.list(), true, eng::StandardMaterial::colored({1, 1, 1, 1}));
    const eng::Aabb told = merged.aabb();
    const size_t triangles = merged.surface_triangle_count(0);
    const eng::SurfaceArrays& baked = merged.surface_arrays(0);
    EXPECT_EQ(triangles, baked.triangle_count());
    EXPECT_EQ(triangles, 2 * members.box->surface_arrays(0).triangle_count());
    const eng::Aabb exact = baked.bounds();
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(told.position[k], exact.position[k]) << k;
        EXPECT_FLOAT_EQ(told.size[k], exact.size[k]) << k;
    }
    EXPECT_EQ(baked.colors.size(), baked.positions.size());
}

// A view's pick of a cell's members is baked only when drawn: what it told before (its
// triangles, its bounds) is what the bake holds, its CPU copy goes once uploaded, and made
// again (a lost GPU copy) it is the same. More views than a cell keeps take turns in its
// slots; each bake is still of its own pick.
TEST(MergedMeshArrays, AViewsBakeMadeAtItsUploadIsWhatItTold) {
    auto sphere = std::make_shared<eng::SphereMesh>(0.6f, 1.2f);
    auto box = std::make_shared<eng::BoxMesh>(glm::vec3(1.0f));
    const eng::Mesh& coarse = sphere->level_of_detail(4.0f);
    ASSERT_NE(&coarse, sphere.get());
    ASSERT_LT(coarse.surface_arrays(0).triangle_count(), sphere->surface_arrays(0).triangle_count());
    std::vector<eng::MergedMesh::Member> members;
    const eng::Mesh* shapes[] = {sphere.get(), box.get(), sphere.get()};
    for (int i = 0; i < 3; ++i) {
        const glm::mat4 world = glm::translate(glm::mat4(1.0f), {3.0f * float(i), 0.0f, 0.0f});
        const eng::Aabb at = shapes[i]->aabb().transformed(world);
        members.push_back({shapes[i], 0, world, {0.3f, 0.6f, 0.9f, 1.0f}, false, 0.5f * glm::length(at.size), at});
    }
    eng::MergedMesh merged;
    merged.set_members(members, true, eng::StandardMaterial::colored({1, 1, 1, 1}));
    const size_t s_full = sphere->surface_arrays(0).triangle_count(), s_coarse = coarse.surface_arrays(0).triangle_count();
    const size_t b = box->surface_arrays(0).triangle_count();
    struct Case {
        std::vector<const eng::Mesh*> picks;
        size_t triangles;
    };
    const Case cases[] = {
        {{nullptr, box.get(), sphere.get()}, b + s_full},
        {{&coarse, box.get(), &coarse}, 2 * s_coarse + b},
        {{sphere.get(), nullptr, nullptr}, s_full},
        {{&coarse, nullptr, sphere.get()}, s_coarse + s_full},
        {{nullptr, nullptr, &coarse}, s_coarse},
        {{sphere.get(), box.get(), &coarse}, s_full + b + s_coarse},
        {{&coarse, box.get(), nullptr}, s_coarse + b},
        {{nullptr, box.get(), nullptr}, b},
    };
    static_assert(std::size(cases) > 6, "more views than a cell keeps bakes for");
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "pass " << pass << ", case " << (&c - cases));
            const eng::Mesh& view = merged.level_for(c.picks);
            ASSERT_NE(&view, &merged);
            EXPECT_EQ(view.surface_triangle_count(0), c.triangles) << "told before the bake";
            const eng::Aabb told = view.aabb();
            const eng::SurfaceArrays first = view.surface_arrays(0);
            EXPECT_EQ(first.triangle_count(), c.triangles);
            const eng::Aabb baked = first.bounds();
            for (int k = 0; k < 3; ++k) {
                EXPECT_LE(told.position[k], baked.position[k] + 1e-5f) << k;
                EXPECT_GE(told.end()[k], baked.end()[k] - 1e-5f) << k;
            }
            view.arrays_uploaded(0);
            EXPECT_FALSE(view.holds_arrays(0)) << "no CPU copy kept once uploaded";
            const eng::SurfaceArrays& again = view.surface_arrays(0);
            EXPECT_EQ(again.positions, first.positions);
            EXPECT_EQ(again.colors, first.colors);
            EXPECT_EQ(again.indices, first.indices);
            view.arrays_uploaded(0);
        }
    }
}

// A merged mesh made again after another let go of a larger bake bakes into that room: it
// holds exactly its own geometry (no vertex or array left from the other), and the other,
// made again in turn, is what it was.
TEST(MergedMeshArrays, ABakeMadeInTheRoomOfAnotherHoldsOnlyItsOwnGeometry) {
    Members members;
    std::vector<eng::MergedMesh::Member> many;
    for (int i = 0; i < 20; ++i)
        for (eng::MergedMesh::Member m : members.list()) many.push_back(m);
    auto material = eng::StandardMaterial::colored({1, 1, 1, 1});
    eng::MergedMesh large, small, fresh;
    large.set_members(many, true, material);
    small.set_members({members.list().front()}, false, material);
    fresh.set_members({members.list().front()}, false, material);
    const eng::SurfaceArrays expected = fresh.surface_arrays(0);
    const eng::SurfaceArrays large_first = large.surface_arrays(0);
    large.arrays_uploaded(0);  // as after an upload: its room is given back
    (void)small.surface_arrays(0);
    small.arrays_uploaded(0);  // and given back again
    const eng::SurfaceArrays& made = small.surface_arrays(0);
    EXPECT_GE(made.positions.capacity(), large_first.positions.size()) << "baked in the kept room";
    EXPECT_EQ(made.positions, expected.positions);
    EXPECT_EQ(made.indices, expected.indices);
    EXPECT_TRUE(made.normals.empty() && made.colors.empty() && made.uvs.empty()) << "nothing of the coloured bake";
    small.arrays_uploaded(0);
    const eng::SurfaceArrays& again = large.surface_arrays(0);
    EXPECT_EQ(again.positions, large_first.positions);
    EXPECT_EQ(again.normals, large_first.normals);
    EXPECT_EQ(again.colors, large_first.colors);
    EXPECT_EQ(again.indices, large_first.indices);
}

// Drawn, a merged mesh lets go of its arrays; when its GPU copy is gone (as with a lost
// context) the next draw makes them again and the picture is the same.
TEST_F(SurfaceUploadTest, AMergedMeshDrawsTheSameAfterItsGpuCopyIsLost) {
    Members members;
    auto merged = std::make_shared<eng::MergedMesh>();
    auto material = eng::StandardMaterial::colored({1, 1, 1, 1});
    material->vertex_color_use_as_albedo = true;
    merged->set_members(members.list(), true, material);
    eng::Node3D* w = make_world({0, 1.5f, 4}, {0, 0, 0});
    auto* node = w->make_child<eng::MeshInstance3D>();
    node->mesh = merged;
    draw();
    const std::vector<uint8_t> first = pixels_;
    ASSERT_GT(lit_pixels(first), 100);
    EXPECT_FALSE(merged->holds_arrays(0));
    merged->gpu_surface(0).release();
    draw();
    EXPECT_EQ(differing(pixels_, first), 0);
    EXPECT_FALSE(merged->holds_arrays(0));
    // A plain mesh keeps its arrays: nothing could make them again.
    auto plain = std::make_shared<eng::Mesh>();
    plain->add_surface(members.box->surface_arrays(0));
    node->mesh = plain;
    draw();
    EXPECT_TRUE(plain->holds_arrays(0));
}

// A label makes its picture only once it can show: not behind the camera nor beyond its
// far plane, but at the edge of the view when its text reaches in, and at once when the
// camera turns to it.
TEST_F(SurfaceUploadTest, ALabelMakesItsPictureOnlyWhereItCanShow) {
    eng::Node3D* w = make_world({0, 0, 5}, {0, 0, 0});
    auto* cam = w->find_child_of<eng::Camera3D>();
    ASSERT_NE(cam, nullptr);
    cam->far = 60.0f;
    struct Case {
        const char* name;
        const char* text;
        glm::vec3 at;
        bool shows;
    };
    const Case cases[] = {
        {"ahead", "前", {0, 0, 0}, true},
        {"behind the camera", "后", {0, 0, 40}, false},
        {"beyond the far plane", "远", {0, 0, -70}, false},
        {"centre past the left edge, text reaching in", "左边很长很长的一行字", {-6.5f, 0, 0}, true},
        {"far past the left edge", "左", {-30, 0, 0}, false},
    };
    std::vector<eng::Label3D*> labels;
    for (const Case& c : cases) {
        auto* label = w->make_child<eng::Label3D>();
        label->text = c.text;
        label->font_size = 16;
        label->outline_size = 2;
        label->pixel_size = 0.08f;
        label->billboard = true;
        label->set_position(c.at);
        labels.push_back(label);
    }
    draw();
    int page = 0;
    glm::vec4 uv;
    for (size_t i = 0; i < labels.size(); ++i)
        EXPECT_EQ(labels[i]->atlas_place(&page, &uv), cases[i].shows) << cases[i].name;
    int left_edge = 0;
    for (int y = 0; y < H; ++y) left_edge += px(0, y).r + px(0, y).g + px(0, y).b > 30;
    EXPECT_GT(left_edge, 0) << "the long label's text reaches into the view";
    // Turned round, the label behind shows in the first frame.
    cam->look_at({0, 0, 40});
    draw();
    EXPECT_TRUE(labels[1]->atlas_place(&page, &uv));
    EXPECT_GT(lit_pixels(pixels_), 0);
}

}  // namespace
